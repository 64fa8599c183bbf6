"""Saving and reloading through the engine: whatever a command accepts, a save writes in a form
that reads back to the same model; what could not read back is refused by the command."""
import string
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import epanet_reference as epanet  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"

sim = pytest.importorskip("_pyqulsim2025")
hypothesis = pytest.importorskip("hypothesis")
from hypothesis import HealthCheck, given, settings, strategies as st  # noqa: E402

# Characters an identifier may hold: every printable one but blanks, quotes and ';'.
ID_CHARS = "".join(c for c in string.printable if c not in ' \t\n\r\x0b\x0c";')
identifiers = st.text(ID_CHARS, min_size=1, max_size=48).filter(lambda s: not s.startswith("[") and s != "R~")
descriptions = st.text("".join(c for c in string.printable if c not in '\t\n\r\x0b\x0c"'), max_size=60)


@pytest.fixture
def engine(tmp_path):
    assert sim.inivtofld(str(tmp_path)) > 0
    yield tmp_path
    sim.closevto()


def snapshot():
    """Every attribute of every node and link as text, and the demand code table."""
    keywords = [sim.attrkeyword(index) for index in range(1, 41)]
    return [[sim.nstrattr(typelt, num, keyword) for keyword in keywords]
            for typelt in (1, 2) for num in range(1, sim.nbobjects(typelt) + 1)]


def reloads_equal(folder, version):
    """True when the model reads back from its saved file with every attribute, and saves again to the same text
    (which holds what the attributes do not show, such as demand code descriptions)."""
    before = snapshot(), sim.getvar("NODE_COUNT")
    assert sim.savefile("saved.inp", version) == 0
    assert sim.cmd("NEW") == 0
    assert sim.cmd("LOAD saved.inp") == 0, sim.getvar("LAST_ERROR")
    assert sim.savefile("again.inp", version) == 0
    same_text = (folder / "saved.inp").read_bytes() == (folder / "again.inp").read_bytes()
    return same_text and (snapshot(), sim.getvar("NODE_COUNT")) == before


# Each example starts from NEW, so the engine of the fixture serves them all.
@settings(max_examples=40, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(names=st.lists(identifiers, min_size=2, max_size=6, unique=True), text=descriptions)
def test_generated_names_and_texts_survive_save_and_reload(engine, names, text):
    assert sim.cmd("NEW") == 0
    for name in names:
        assert sim.cmd(f"ADD JUNCTION {name} 10") == 0, (name, sim.getvar("LAST_ERROR"))
    assert sim.cmd("ADD RESERVOIR R~ 50") == 0
    assert sim.cmd(f"ADD PIPE P~{names[0][:40]} R~ {names[0]} 100 200 100") == 0
    assert sim.cmd(f'CODE C9 "{text}"') == 0
    assert sim.cmd(f"DEMAND {names[-1]} C9 2") == 0
    assert reloads_equal(engine, "")
    assert text in (engine / "saved.inp").read_text()
    assert reloads_equal(engine, "EPANET")


@pytest.mark.parametrize("command", ["ADD JUNCTION [END] 10", "CODE [PIPES]", 'CODE C9 a"b c', "ZONE [Z] J1"])
def test_what_could_not_read_back_is_refused(engine, command):
    assert sim.cmd("ADD JUNCTION J1 10") == 0
    before = snapshot()
    assert sim.cmd(command) != 0
    assert snapshot() == before


def test_default_format_with_every_extension_opens_in_epanet(engine):
    try:
        epanet.library()
    except OSError as exc:
        pytest.skip(str(exc))
    looped = EXAMPLES / "looped.inp"
    assert sim.cmdfile(str(EXAMPLES / "looped_measures.cmd"), f'"{looped}"') == 0
    assert sim.cmd("SELECT PIPE SMALL WHERE DIAMETER < 150") == 0
    assert sim.savefile("extended.inp", "") == 0
    text = (engine / "extended.inp").read_text()
    for section in ("[DEMAND CODES]", "[ZONES]", "[SELECTIONS]", "[MEASURES]", "[REFDATE]"):
        assert f"\n;@{section}\n" in text
    with epanet.Project(engine / "extended.inp") as project:
        assert project.count(epanet.NODECOUNT) == sim.nbobjects(2)
        assert project.count(epanet.LINKCOUNT) == sim.nbobjects(1)
    assert reloads_equal(engine, "")
