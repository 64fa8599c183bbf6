# The binding modules: each one's name, the engine library it links and its feature level.
#                  module           engine library      feature level
add_binding_module(_pyqulsim2025    ENGINE VtoWin32     LEVEL 2025)
add_binding_module(_pyqul_th2025    ENGINE VintraWin32  LEVEL 2025)
add_binding_module(_pyqulsim        ENGINE Quillon_SIM  LEVEL 2025)
add_binding_module(_pyqulsim2023    ENGINE VtoWin32     LEVEL 2023)
add_binding_module(_pyqulsim2022    ENGINE VtoWin32     LEVEL 2022)
add_binding_module(_pyqulsim_alt    ENGINE Quillon_SIM  LEVEL 2022)
add_binding_module(_pyqulsim2021    ENGINE VtoWin32     LEVEL 2021)
add_binding_module(_pyqulsim2020    ENGINE VtoWin32     LEVEL 2020)
