# Objects that depend on the feature level are compiled once per level, the others once for all.

# The lowest feature level: sources that do not depend on the level are compiled at it, where
# only what every level offers is declared.
set(PYQUL_LOWEST_LEVEL 2020)

# pyqul_level_objects(<out_var> <name> <level> <configure> <sources>...): sets <out_var> to the
# object libraries that make up `sources` at feature level `level`. A source that tests
# PYQUL_FEATURE_LEVEL goes into <name>_<level>, compiled at that level; the others go into
# <name>_common, compiled at the lowest level and shared by every level. Each library is made on
# first request, with PYQUL_FEATURE_LEVEL defined, then set up by the function <configure>(target).
function(pyqul_level_objects out_var name level configure)
  set(by_level "")
  set(common "")
  foreach(source IN LISTS ARGN)
    file(STRINGS "${source}" tests_level REGEX "PYQUL_FEATURE_LEVEL" LIMIT_COUNT 1)
    if(tests_level)
      list(APPEND by_level "${source}")
    else()
      list(APPEND common "${source}")
    endif()
    # A source that starts or stops testing the level moves to the other library.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  endforeach()
  set(targets "")
  foreach(part IN ITEMS common ${level})
    set(target ${name}_${part})
    set(sources "${by_level}")
    set(part_level ${level})
    if(part STREQUAL "common")
      set(sources "${common}")
      set(part_level ${PYQUL_LOWEST_LEVEL})
    endif()
    if(sources STREQUAL "")
      continue()
    endif()
    if(NOT TARGET ${target})
      add_library(${target} OBJECT ${sources})
      target_compile_definitions(${target} PRIVATE PYQUL_FEATURE_LEVEL=${part_level})
      cmake_language(CALL ${configure} ${target})
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()
