"""The binding modules under test: each one's feature level, and the module tested by default."""

LEVELS = {
    "_pyqulsim2025": 2025, "_pyqul_th2025": 2025, "_pyqulsim": 2025, "_pyqulsim2023": 2023,
    "_pyqulsim2022": 2022, "_pyqulsim_alt": 2022, "_pyqulsim2021": 2021, "_pyqulsim2020": 2020,
}
DEFAULT_MODULE = "_pyqulsim2025"
