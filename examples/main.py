"""Opens the engine, reports its version and closes it."""
import _pyqulsim2025 as sim


def main():
    status = sim.inivto()
    if status <= 0:
        raise SystemExit(f"the engine did not open (status {status})")
    print(f"engine opened, build date code {status}, version {sim.dll_version()}")
    print(f"build date code seen by the version gates: {int(sim.pyqulsim.vers_quldll)}")
    sim.closevto()
    print("engine closed")


if __name__ == "__main__":
    main()
