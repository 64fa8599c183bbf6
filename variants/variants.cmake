# The binding modules: each one's name, the engine library it links and its feature level.
#                  module           engine library      feature level
add_binding_module(_pyqulsim2025    ENGINE VtoWin32     LEVEL 2025)
