# Type stubs of a built module (`<name>-stubs/__init__.pyi`), written after each build by
# importing the module and reading its docstrings, and installed beside it. A cross build
# cannot import what it builds, so it writes no stubs (a native build of the same source
# gives the same ones). Further arguments: targets of the libraries the module loads, whose
# folders Windows must be told.
function(pyqul_add_stubs name)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(library_folders)
  foreach(library IN LISTS ARGN)
    # A user's engine linked by name alone (an interface target) has no file of its own here.
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND library_folders $<TARGET_FILE_DIR:${library}>)
    endif()
  endforeach()
  set(folder ${CMAKE_BINARY_DIR}/stubs)
  # A sanitizer build imports into a plain interpreter only with the sanitizer runtime preloaded.
  set(launcher)
  if(PYQUL_SANITIZE_PRELOAD)
    set(launcher ${CMAKE_COMMAND} -E env "LD_PRELOAD=${PYQUL_SANITIZE_PRELOAD}" ASAN_OPTIONS=detect_leaks=0)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${launcher} ${Python_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/stubs.py $<TARGET_FILE:${name}> ${folder} ${library_folders}
    COMMAND_EXPAND_LISTS VERBATIM)
  install(DIRECTORY ${folder}/${name}-stubs DESTINATION .)
endfunction()
