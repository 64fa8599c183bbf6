"""The eight binding modules side by side: the module tests on each, the engine calls each module
imports and its engine build exports, and which modules can share a process."""
import importlib.util
import pathlib
import shutil
import subprocess
import sys
import textwrap

import pytest

from variant_modules import DEFAULT_MODULE, LEVELS

ROOT = pathlib.Path(__file__).resolve().parents[1]
# The tests whose expectations follow the module (its name, its function set and its level), and
# the hostile calls of its every routine.
PER_MODULE_TESTS = ["tests/frame", "tests/golden", "tests/fuzz/test_calls.py"]

# The engine calls that the functions of a level-2025 module make.
ENGINE_CALLS = set("""
    VBOpenVortelo VBOpenVorteloFld VersionVortelo VBCloseVortelo SetBatchMode cChangeWorkFolder CmdAddForExec
    CmdGen cVtoKeyword cVtoModuleKW GetAttr GetAttrLongName GetIndexAttr CmdCommit CmdExec ReadExecCmdFile
    sGetSysVar GetUnitName GetUnitCoef cGetDateref fSaveFile GetNbObjects GetElementIndex NodeValbyID LinkValbyID
    MeanValbyID TankValbyID GetNodeAttr GetLinkAttr GetTankAttr GetIdElem StrAttrbyID StrAttrbyNum cGetLinkNodes
    cGetAll cGetAllMinMax SetBranchAttr SetNodeAttr SelectLen Selection NodePosbyID GetNbCoudes LinkXYZV LinkXYZDV
    LinkBBox GetSymmetricNodeID GetDistLink SolveH GetNbValProfilResultat GetDateMinMax GetWQTSInfo TSValbyId
    NbMesbyId TSMesbyId GetNbTimeSteps NBTSDemand TSDemand NBTSDemandCZ TSDemandCZ NBTSDevice TSDevice cQuantiles
    cSQuantiles cDuree_Cumulee cSDuree_Cumulee cShearStr GetNBMaxWQcomp GetWQDataInit GetWQData LinkVectLenByID
    LinkVectByID TankVectLenByID TankVectByID Get_HResults_AtPos Get_HResults_AtPos_Extra CSNodebyID GetNbCsmPair
    GetNextCsmPair GetUsedCodes GetNextCodeCSMNodeCount Get_CSM_Pres Get_Code_CSMP_Status GetNbTableEntry
    GetNextTableEntry GetNbTableValues GetNextTableValues GetNbSimErrDevice GetNextSimErrDevice GetControl_Init
    GetControl GetControl_Data GetControlEntity_Init GetControlEntity GetControlEntity_Desc GetControlEntity_Data
    cSetIndCal GetIndCal Retrova_Summary Retrova_Var_Type_Count Retrova_Variable cSetDensity cSHLTableEntry cAddSHL
    cModSHL cClearSHL
    """.split())
# The engine calls of the functions that only higher levels offer, by the first level that does.
LATER_CALLS = {
    2021: "NBTSDemandCZ TSDemandCZ",
    2022: """VersionVortelo GetNbTableValues GetNextTableValues Retrova_Var_Type_Count Retrova_Variable
             LinkVectLenByID LinkVectByID TankVectLenByID TankVectByID GetControl_Init GetControl GetControl_Data
             GetControlEntity_Init GetControlEntity GetControlEntity_Desc GetControlEntity_Data""",
    2023: "GetAttrLongName",
    2025: "Get_HResults_AtPos Get_HResults_AtPos_Extra Get_CSM_Pres Get_Code_CSMP_Status",
}


def calls_of_level(level):
    return ENGINE_CALLS - {name for first, names in LATER_CALLS.items() if first > level for name in names.split()}


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, cwd=ROOT)


@pytest.mark.parametrize("module", sorted(set(LEVELS) - {DEFAULT_MODULE}))
def test_module_tests_pass_on(module, module_name):
    """The per-module tests, on each other module in a process of its own (this process holds
    the default module and its engine)."""
    if module_name != DEFAULT_MODULE:
        pytest.skip("runs from the default module's session")
    result = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", *PER_MODULE_TESTS,
                             f"--pyqul-module={module}"], capture_output=True, text=True, cwd=ROOT)
    assert result.returncode == 0, result.stdout[-6000:] + result.stderr[-2000:]


def dynamic_symbols(path, *options):
    """{name: version} of the dynamic symbols that nm lists with `options`."""
    lines = subprocess.run(["nm", "-D", *options, str(path)], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    symbols = {}
    for line in lines:
        name = line.split()[-1]
        name, _, version = name.replace("@@", "@").partition("@")
        symbols[name] = version
    return symbols


linux_tools = pytest.mark.skipif(not sys.platform.startswith("linux") or shutil.which("nm") is None,
                                 reason="symbol versions and nm: Linux only")


@linux_tools
@pytest.mark.parametrize("module", sorted(LEVELS))
def test_module_and_its_engine_share_exactly_the_calls_of_its_level(module):
    probe = pytest.importorskip("pyqul.probe")
    if not pathlib.Path(probe.library_path(DEFAULT_MODULE)).is_file():
        pytest.skip("built against a real engine library")
    engine = pathlib.Path(probe.library_path(module))
    level = LEVELS[module]
    version = f"PYQUL_ENGINE_{level}"
    exported = dynamic_symbols(engine, "--defined-only")
    exported.pop(version)  # the version node itself
    calls = {name: v for name, v in exported.items() if not name.startswith("pyqul_probe_")}
    assert set(calls) == calls_of_level(level)
    assert set(exported.values()) == {version}
    imported = dynamic_symbols(importlib.util.find_spec(module).origin, "--undefined-only")
    engine_imports = {name: v for name, v in imported.items() if name in ENGINE_CALLS or name.startswith("pyqul_")}
    assert set(engine_imports) == calls_of_level(level)
    assert set(engine_imports.values()) == {version}


@linux_tools
@pytest.mark.parametrize("first, second", [
    ("import _pyqulsim2025", "_pyqulsim2020"),
    ("import _pyqulsim2021", "_pyqulsim2022"),
    ("import _pyqulsim_alt", "_pyqulsim"),
    ("import pyqul.probe as p; p.use('_pyqulsim2023'); p.library()", "_pyqulsim2025"),
])
def test_a_module_refuses_an_engine_of_its_name_and_another_level(first, second):
    """The engine library of that name is already loaded: the module must not bind to it."""
    result = run_python(f"""
        {first}
        try:
            import {second}
        except ImportError as exc:
            print("refused:", exc)
        """)
    assert result.returncode == 0, result.stderr
    version = f"PYQUL_ENGINE_{LEVELS[second]}"
    assert result.stdout.startswith("refused:") and f"version `{version}' not found" in result.stdout


def test_modules_of_different_engine_names_share_a_process_each_with_its_engine():
    result = run_python("""
        import _pyqulsim2025, _pyqul_th2025, _pyqulsim
        modules = [_pyqulsim2025, _pyqul_th2025, _pyqulsim]
        # SetBatchMode returns the engine's previous flag: each module sets its own engine's.
        print([m.batchmode(n) for n, m in enumerate(modules, 5)], [m.batchmode(0) for m in modules])
        """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[0] == "[0, 0, 0] [5, 6, 7]"
