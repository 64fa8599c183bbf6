"""Our reading of network files against EPANET's, value by value: hand-made cases, the networks that
wntr and epyt ship, and copies of them written by EPANET's own writer."""
import functools
import re

import pytest

epanet_reading = pytest.importorskip("epanet_reading")
epanet = epanet_reading.epanet

try:
    epanet.library()
    _dump, _reason = epanet_reading.dump_tool()
except (OSError, RuntimeError) as exc:
    _dump, _reason = None, str(exc)
pytestmark = pytest.mark.skipif(_dump is None, reason=f"EPANET or the model tools are missing: {_reason}")

BASE = "[JUNCTIONS]\nJ1 10 1\n[RESERVOIRS]\nR1 50\n[PIPES]\nP1 R1 J1 100 200 100\n"
PUMP = "[PUMPS]\nPU1 R1 J1 HEAD C1\n[CURVES]\nC1 1500 250\n"
TANK = "[TANKS]\nT1 20 2 0 6 10\n[PIPES]\nP2 J1 T1 50 150 100\n"
# Pipes whose identifiers order differently as numbers and as texts, for ranges in [REACTIONS].
RANGE_PIPES = "[PIPES]\nB0 J1 R1 1 1 1\n10 J1 R1 1 1 1\n9 J1 R1 1 1 1\n100 J1 R1 1 1 1\n1A J1 R1 1 1 1\n"


@functools.lru_cache(maxsize=None)
def defaults():
    return epanet_reading.epanet_reading(_write_case_file("defaults", BASE))


_folder = None


def _write_case_file(name, text):
    path = _folder / f"{name}.inp"
    path.write_text(text)
    return path


@pytest.fixture(scope="module", autouse=True)
def case_folder(tmp_path_factory):
    global _folder
    _folder = tmp_path_factory.mktemp("cases")
    yield _folder


# Water-quality lines EPANET's reader accepts; they also go through both writers (see below).
QUALITY_ACCEPTED = {
    "sources of every type": "[PATTERNS]\nPT 1 2\n[SOURCES]\nJ1 massy 5 PT extra\nR1 SETPOINT 2\n" + TANK +
                             "[SOURCES]\nT1 FLOWPACED 1.5\n",
    "source without type is a concentration": "[PATTERNS]\nPT 1\n[SOURCES]\nJ1 -2.5 PT\n",
    "later source replaces the earlier": "[SOURCES]\nJ1 MASS 2\nJ1 CONCEN 0\n",
    "mixing models": TANK + "[MIXING]\nT1 2comp 0.3\nJ1 FOO\nR1 FIFO\n",
    "mixing fraction 0 is 1": TANK + "[MIXING]\nT1 2COMP 0\n",
    "mixing fraction only on three fields": TANK + "[MIXING]\nT1 2COMP 0.5 extra\n",
    "mixing fraction only for 2comp": TANK + "[MIXING]\nT1 LIFOX x\n",
    "mixing line without model ignored": TANK + "[MIXING]\nT1\n",
    "reaction keywords by prefix": TANK + "[REACTIONS]\nORDER BULKY 2\nORDER WALL 0\nORDER TANK -2\nGLOB BULK -0.5\n"
                                   "GLOBAL WALL -1\nLIMITED POT 2\nbulk P1 -0.7\nTANKS T1 -0.1\n",
    "reaction value is the last field": "[REACTIONS]\nGLOBAL BULK x 1 2\nLIMITING POTENTIAL 2 3\n",
    "short reaction lines ignored": "[REACTIONS]\nFOO\nWALL P1\nORDER BULK\n",
    "reactions of other elements ignored": TANK + "[REACTIONS]\nBULK PX 1\nTANK J1 1\nBULK J1 1\nTANK R1 1\n",
    "pipe coefficients override the global ones": TANK + "[REACTIONS]\nBULK P2 0\nWALL P2 -3\nGLOBAL BULK -0.5\n"
                                                  "GLOBAL WALL -1\nTANK T1 -0.2\n",
    "reaction ranges as numbers": RANGE_PIPES + "[REACTIONS]\nBULK 9 10 1\nWALL 05 100 2\n",
    "reaction ranges as texts": RANGE_PIPES + TANK + "[REACTIONS]\nBULK 9 P1 1\nWALL B0 P2 2\nBULK P2 B0 3\n"
                                                 "TANK T1 T1 4\n",
    "roughness correlation hazen-williams": "[REACTIONS]\nROUG CORR -3\nGLOBAL WALL 5\n",
    "roughness correlation darcy-weisbach": "[OPTIONS]\nHEADLOSS D-W\n[REACTIONS]\nROUGHNESS CORRELATION 5\n",
    "roughness correlation chezy-manning": "[OPTIONS]\nHEADLOSS C-M\n[REACTIONS]\nROUGHNESS CORRELATION 5\n"
                                           "WALL P1 0.5\n",
    "quality chemical with units": "[OPTIONS]\nQUALITY Chlorine ug/L extra\n",
    "quality chemical keyword": "[OPTIONS]\nQUALITY chem ug/L\n",
    "quality any other word is a chemical": "[OPTIONS]\nQUALITY NON\n",
    "quality chemical name cut": "[OPTIONS]\nQUALITY " + "N" * 40 + " " + "u" * 40 + "\n",
    "quality age": "[OPTIONS]\nQUALITY AGEX\n",
    "quality trace": "[OPTIONS]\nQUALITY trace J1\n",
    "quality trace abbreviated is a chemical": "[OPTIONS]\nQUALITY TRAC J1\n",
    "quality none": "[OPTIONS]\nQUALITY AGE\nQUALITY\nQUALITY none\n",
}

# Lines EPANET's reader accepts: each is added to the three-line network, and our reading must equal EPANET's.
ACCEPTED = {
    **QUALITY_ACCEPTED,
    "pattern option naming no pattern": "[OPTIONS]\nPATTERN 1\n",
    "pressure meters": "[OPTIONS]\nPRESSURE METERS\n",
    "pressure psi kpa bar feet": "[OPTIONS]\nPRESSURE PSI\nPRESSURE KPA\nPRESSURE BAR\nPRESSURE FEET\n",
    "units cms": "[OPTIONS]\nUNITS CMS\n",
    "units si is lps": "[OPTIONS]\nUNITS SI\n",
    "disabled control": PUMP + "[CONTROLS]\nLINK PU1 CLOSED AT TIME 5 DISABLED\n",
    "statistic average": "[TIMES]\nSTATISTIC AVERAGE\n",
    "curve type word": PUMP.replace("C1 1500 250", "C1 1500 250 PUMP") + "[CURVES]\nC2 0 0 VOLUME\nC2 5 50\n",
    "backflow allowed": "[OPTIONS]\nBACKFLOW ALLOWED YES\n",
    "rule action with =": PUMP + "[RULES]\nRULE 1\nIF SYSTEM TIME > 5\nTHEN PUMP PU1 STATUS = OPEN\nPRIORITY 2\n",
    "control object words unchecked": PUMP + TANK + "[CONTROLS]\nPUMP PU1 CLOSED IF TANK T1 ABOVE 4\n",
    "segments ignored": "[OPTIONS]\nSEGMENTS 100\n",
    "specific viscosity": "[OPTIONS]\nSpecific Viscosity 1\n",
    "specific gravity abbreviated": "[OPTIONS]\nSPEC GRAV 2\n",
    "short tank line is a reservoir": "[TANKS]\nT9 20\n[PIPES]\nP9 J1 T9 10 100 100\n",
    "pump closed in status": PUMP + "[STATUS]\nPU1 CLOSED\n",
    "pump opened in status after a speed": PUMP.replace("HEAD C1", "HEAD C1 SPEED 1.2") + "[STATUS]\nPU1 OPEN\n",
    "pump speed in status": PUMP + "[STATUS]\nPU1 0.8\n",
    "gpv starts open": "[JUNCTIONS]\nJ2 5\n[VALVES]\nV1 J1 J2 100 GPV C2\n[CURVES]\nC2 1 2\nC2 3 4\n",
    "valve status lines": "[JUNCTIONS]\nJ2 5\nJ3 5\n[VALVES]\nV1 J1 J2 100 PRV 30\nV2 J2 J3 100 TCV 2\n"
                          "[STATUS]\nV1 CLOSED\nV2 OPEN\n",
    "steps derived from the hydraulic step": "[TIMES]\nHYDRAULIC TIMESTEP 0:05\n",
    "quality step 0 is derived": "[TIMES]\nQUALITY TIMESTEP 0\n",
    "steps held to the hydraulic step": "[TIMES]\nQUALITY TIMESTEP 2:00\nRULE TIMESTEP 3:00\n",
    "hydraulic step held to the pattern step": "[TIMES]\nHYDRAULIC TIMESTEP 2:00\nPATTERN TIMESTEP 1:00\n",
    "report start past the duration": "[TIMES]\nDURATION 2\nREPORT START 3\n",
    "time keywords by prefix": "[TIMES]\nDURA 5\nHYDRAULIC 0:30\nPATT START 1\nSTART 6 PM\nREPO TIME 2\n",
    "time units": "[TIMES]\nDURATION 1.5 DAYS\nPATTERN TIMESTEP 90 MIN\nREPORT TIMESTEP 1800 SEC\n",
    "extra time fields": "[TIMES]\nDURATION 100\nPATTERN START 1:02:03:04\n",
    "option keywords by prefix": "[OPTIONS]\nUNIT LPS\nDEMAND M 3\nEMIT EXP 0.7\nREQ PRES 20\nTRIAL 40\nVISC 2\n",
    "option values by prefix": "[OPTIONS]\nUNITS lpsx\nHEADLOSS d-w\nDEMAND MODEL pda\n",
    "options without value": "[OPTIONS]\nPATTERN\nSPECIFIC GRAVITY\nEMITTER 0.8\n",
    "accuracy held in range": "[OPTIONS]\nACCURACY 1e-9\n",
    "trials truncated": "[OPTIONS]\nTRIALS 40.7\nCHECKFREQ 3.9\n",
    "minimum pressure raises required": "[OPTIONS]\nDEMAND MODEL PDA\nMINIMUM PRESSURE 5\n",
    "control times truncated": PUMP + "[CONTROLS]\nLINK PU1 CLOSED AT TIME 43:33:44\nLINK PU1 OPEN AT TIME 1:05\n"
                               "LINK PU1 0.5 AT CLOCKTIME 6:30 AM\nLINK PU1 OPEN AT TIME 90 MIN\n",
    "demand categories": "[DEMANDS]\nJ1 5 ;domestic\nJ1 2\n",
    "pipe fields defaulted": "[PIPES]\nP2 J1 R1\nP3 J1 R1 100\nP4 J1 R1 100 200\n",
    "pipe defaults follow units and formula": "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[PIPES]\nP2 J1 R1\n",
    "pipe status words": "[PIPES]\nP2 J1 R1 100 200 100 0.5 CV\nP3 J1 R1 100 200 100 CV\nP4 J1 R1 1 2 3 0 Closed\n",
    "junction without elevation": "[JUNCTIONS]\nJ2\nJ3 5 -3\n",
    "tank levels out of order": "[TANKS]\nT2 10 6 0 5 10\nT3 10 1 2 5 10\n",
    "tank without area is a reservoir": "[TANKS]\nT2 10 1 0 5 0\n",
    "tank overflow": "[TANKS]\nT2 10 1 0 5 10 0 * YES\nT3 10 1 0 5 10 0 * NO\n",
    "pump keywords": PUMP + "[PUMPS]\nPU2 R1 J1 head C1 speed 1.5 pattern PT\nPU3 R1 J1 POWER 10\n[PATTERNS]\nPT 1 2\n",
    "pump without curve or power": "[PUMPS]\nPU1 R1 J1\n",
    "valve types and fields": "[JUNCTIONS]\nJ2 5\n[VALVES]\nV1 J1 J2 100 prv 30 0.5\nV2 J1 J2 100 PCV 30\n"
                              "V3 J1 J2 100 TCV 30 0 OPEN\n",
    "valve setting in status": "[JUNCTIONS]\nJ2 5\n[VALVES]\nV1 J1 J2 100 FCV 30\n[STATUS]\nV1 12\n",
    "pipe setting in status ignored": "[STATUS]\nP1 5\nP1 closed\n",
    "demand of a reservoir ignored": "[DEMANDS]\nR1 5\n",
    "emitter of a reservoir ignored": "[EMITTERS]\nJ1 0.5\nR1 0.5\n",
    "map positions of unknown elements ignored": "[COORDINATES]\nJ1 1 2\nJX 1 2\n[VERTICES]\nP1 1 2\nP1 3 4\nPX 5 6\n",
    "kept sections": "[ENERGY]\nGLOBAL EFFIC 80\n[REACTIONS]\nGLOBAL BULK -1\n[SOURCES]\nJ1 CONCEN 1\n"
                     "[MIXING]\nJ1 MIXED\n[REPORT]\nNODES ALL\n[LABELS]\n1 2 \"lab\"\n[BACKDROP]\nUNITS NONE\n"
                     "[LEAKAGE]\nP1 1 2\n[TITLE]\nhello\n[END]\ngarbage\n",
    "leakage of a pump, words after the expansion": PUMP + "[LEAKAGE]\nPU1 1 1\nP1 0 0 extra\n",
    "rule object words unchecked": "[RULES]\nRULE R1\nIF TANK J1 LEVEL > 5\nTHEN PUMP P1 STATUS IS CLOSED\n",
    "rule clauses": "[RULES]\nRULE R1\nIF SYSTEM CLOCKTIME >= 8 AM\nAND SYSTEM DEMAND > 5\nOR NODE J1 HEAD < 3\n"
                    "THEN LINK P1 STATUS IS CLOSED\nAND LINK P1 SETTING IS 3\nELSE PIPE P1 STATUS IS OPEN\nPRIORITY 3\n"
                    "RULE R2\nIF NODE J1 PRESSURE ABOVE 5\nTHEN PIPE P1 STATUS IS CLOSED\n",
    "disabled rule": "[RULES]\nRULE R1\nIF NODE J1 PRESSURE > 5\nTHEN PIPE P1 STATUS IS CLOSED\nPRIORITY 2\nDISABLED\n",
    "tag with more words": "[TAGS]\nLINK P1 a b\n",
    "steps of 0 ignored": "[TIMES]\nHYDRAULIC TIMESTEP 0\nPATTERN TIMESTEP 0\nREPORT TIMESTEP 0\n",
    "clock past midnight and minutes over 59": "[TIMES]\nSTART CLOCKTIME 25:00\nDURATION 1:61\n",
    "relation by prefix": "[RULES]\nRULE R1\nIF NODE J1 PRESSURE >> 5\nTHEN PIPE P1 STATUS IS CLOSED\n",
    "rule without actions": "[RULES]\nRULE R1\nIF NODE J1 PRESSURE > 5\n",
    "control word other than AT": "[CONTROLS]\nLINK P1 CLOSED WHEN NODE J1 ABOVE 5\nLINK P1 OPEN AT CLOCKTIME 25\n",
    "pipe fields after the status": "[PIPES]\nP2 J1 R1 100 200 100 0 OPEN extra\n",
    "one curve point per line": "[CURVES]\nC1 1 2 3 4\nC1 5 6\n",
    "map lines without a point": "[COORDINATES]\nJ1 a b\nR1 1\n[VERTICES]\nP1 1\n",
    "pipe control setting": "[CONTROLS]\nLINK P1 1.5 AT TIME 2\nLINK P1 CLOSED AT CLOCKTIME 11 PM\n"
                            "LINK P1 CLOSED IF NODE J1 BELOW 5\n",
}

# Lines EPANET's reader refuses: ours must refuse them too, naming the file and the line.
REFUSED = {
    "unknown units": "[OPTIONS]\nUNITS XYZ\n",
    "unknown option": "[OPTIONS]\nFOO 1\n",
    "abbreviation too short": "[OPTIONS]\nUNI LPS\n",
    "zero trials": "[OPTIONS]\nTRIALS 0\n",
    "negative demand multiplier": "[OPTIONS]\nDEMAND MULTIPLIER -1\n",
    "unknown pressure units": "[OPTIONS]\nPRESSURE M\n",
    "unknown statistic": "[TIMES]\nSTATISTIC AVG\n",
    "time unit abbreviated": "[TIMES]\nDURATION 2 H\n",
    "pattern keyword alone": "[TIMES]\nPATTERN 2\n",
    "prv at a reservoir": "[VALVES]\nV1 J1 R1 100 PRV 5\n",
    "fcv at a tank": TANK + "[VALVES]\nV1 T1 J1 100 FCV 5\n",
    "node after its link": "[PIPES]\nP5 J1 J7 1 1 1\n[JUNCTIONS]\nJ7 5\n",
    "unknown pipe status": "[PIPES]\nP2 J1 R1 100 200 100 0 XYZ\n",
    "negative minor loss": "[PIPES]\nP2 J1 R1 100 200 100 -1\n",
    "pipe joining a node to itself": "[PIPES]\nP2 J1 J1 100 200 100\n",
    "reservoir without head": "[RESERVOIRS]\nR2\n",
    "tank of five fields": "[TANKS]\nT2 10 1 0 5\n",
    "pump keyword abbreviated": "[PUMPS]\nPU1 R1 J1 POW 10\n",
    "pump power 0": "[PUMPS]\nPU1 R1 J1 POWER 0\n",
    "active in status": "[JUNCTIONS]\nJ2 5\n[VALVES]\nV1 J1 J2 100 PBV 30\n[STATUS]\nV1 ACTIVE\n",
    "unknown demand pattern": "[DEMANDS]\nJ1 5 NOPE\n",
    "pattern without multipliers": "[PATTERNS]\nPX\n",
    "curve of one value": "[CURVES]\nC1 1\n",
    "unknown energy keyword": "[ENERGY]\nFOO BAR\n",
    "source at an unknown node": "[SOURCES]\nJX CONCEN 1\n",
    "leakage of an unknown pipe": "[LEAKAGE]\nPX 1 1\n",
    "leakage without expansion": "[LEAKAGE]\nP1 1\n",
    "negative leak expansion": "[LEAKAGE]\nP1 1 -1\n",
    "leak area not a number": "[LEAKAGE]\nP1 abc 0\n",
    "unknown section": "[FOO]\nx\n",
    "rule at an unknown node": "[RULES]\nRULE R1\nIF NODE JX PRESSURE > 5\nTHEN PIPE P1 STATUS IS CLOSED\n",
    "control without trigger": "[CONTROLS]\nLINK P1 OPEN\n",
    "control without level": "[CONTROLS]\nLINK P1 OPEN IF NODE J1 ABOVE\n",
    "clock time past noon": "[TIMES]\nSTART CLOCKTIME 13 PM\n",
    "viscosity 0": "[OPTIONS]\nVISCOSITY 0\n",
    "negative head error": "[OPTIONS]\nHEADERROR -1\n",
    "negative tolerance": "[OPTIONS]\nTOLERANCE -1\n",
    "required pressure at the minimum": "[OPTIONS]\nMINIMUM PRESSURE 5\nREQUIRED PRESSURE 5\n",
    "negative pressure exponent": "[OPTIONS]\nPRESSURE EXPONENT -1\n",
    "zero check frequency": "[OPTIONS]\nCHECKFREQ 0\n",
    "source type abbreviated": "[SOURCES]\nJ1 CONC 2\n",
    "source type unknown": "[SOURCES]\nJ1 FOO\n",
    "source node alone": "[SOURCES]\nJ1\n",
    "source pattern unknown": "[PATTERNS]\npt 1\n[SOURCES]\nJ1 MASS 2 PT\n",
    "source strength not a number": "[SOURCES]\nJ1 MASS x\n",
    "mixing model unknown": TANK + "[MIXING]\nT1 MIX\n",
    "mixing at an unknown node": "[MIXING]\nTX FIFO\n",
    "mixing fraction not a number": TANK + "[MIXING]\nT1 2COMP x\n",
    "reaction keyword abbreviated": "[REACTIONS]\nORDE BULK 2\n",
    "limiting keyword abbreviated": "[REACTIONS]\nLIMI POT 2\n",
    "reaction target abbreviated": "[REACTIONS]\nORDER BU 2\n",
    "global tank coefficient": "[REACTIONS]\nGLOBAL TANK 1\n",
    "unknown reaction keyword": "[REACTIONS]\nFOO 1 2\n",
    "wall order other than 0 or 1": "[REACTIONS]\nORDER WALL 0.5\n",
    "reaction value not a number": "[REACTIONS]\nBULK P1 x\n",
    "trace without node": "[OPTIONS]\nQUALITY TRACE\n",
    "trace at an unknown node": "[OPTIONS]\nQUALITY TRACE JX\n",
}


def _compare(name, text):
    path = _write_case_file(name.replace(" ", "_"), text)
    ours = epanet_reading.our_readings([path])[0]
    theirs = epanet_reading.epanet_reading(path)
    return ours, theirs


@pytest.mark.parametrize("name", ACCEPTED)
def test_accepted_lines_read_as_epanet_reads_them(name):
    ours, theirs = _compare(name, BASE + ACCEPTED[name])
    assert theirs["status"] == 0, "EPANET refuses the case itself"
    assert ours["status"] == 0, ours.get("message")
    assert epanet_reading.differences(ours, theirs, defaults()) == []


@pytest.mark.parametrize("name", REFUSED)
def test_refused_lines_are_refused_with_file_and_line(name):
    text = BASE + REFUSED[name]
    ours, theirs = _compare(name, text)
    assert theirs["status"] != 0, "EPANET reads the case"
    assert ours["status"] != 0
    assert re.search(rf": {name.replace(' ', '_')}\.inp:\d+: .*\[[A-Z ]+\]$", ours["message"]), ours["message"]


def _quality_in_effect(reading):
    """The water-quality data of a reading as the simulation uses it (own values resolved)."""
    nodes = {n["id"]: (n["source"], n.get("mixing"), n.get("mixing_fraction"), n.get("bulk_in_effect"))
             for n in reading["nodes"]}
    links = {k["id"]: (k["bulk_in_effect"], k["wall_in_effect"]) for k in reading["links"]}
    return nodes, links, reading["reactions"], reading["quality"]


@pytest.mark.parametrize("name", QUALITY_ACCEPTED)
def test_quality_data_survives_both_writers(name, tmp_path):
    source = _write_case_file("written_" + name.replace(" ", "_"), BASE + QUALITY_ACCEPTED[name])
    original = epanet_reading.our_readings([source])[0]
    assert epanet_reading.our_saves([source], tmp_path, epanet_format=True) == [{"status": 0}]
    ours = tmp_path / "0.inp"
    # EPANET reads our copy with the same meaning, and its own copy of it reads back the same in our model.
    assert epanet_reading.differences(original, epanet_reading.epanet_reading(ours), defaults()) == []
    theirs = tmp_path / "epanet.inp"
    with epanet.Project(ours) as project:
        project.save(theirs)
    again = epanet_reading.our_readings([theirs])[0]
    assert epanet_reading.differences(again, epanet_reading.epanet_reading(theirs), defaults()) == []
    # EPANET's writer keeps six decimals.
    assert epanet_reading.same(_quality_in_effect(again), _quality_in_effect(original), rel_tol=1e-6)


def test_messages_name_the_section_once_and_the_rule_where_it_starts():
    bad_option = BASE + "[OPTIONS]\nPRESSURE XYZ\n"
    bad_rule = BASE + PUMP + "[RULES]\nRULE 1\nIF SYSTEM TIME > 5\nTHEN PUMP PU1 STATUS OPEN\n\nRULE 2\nIF SYSTEM TIME > 6\nTHEN PUMP PU1 STATUS IS OPEN\n"
    option, _ = _compare("message option", bad_option)
    rule, _ = _compare("message rule", bad_rule)
    assert option["message"] == "value out of range: message_option.inp:8: PRESSURE 'XYZ' in [OPTIONS]"
    assert rule["message"] == "syntax error: message_rule.inp:12: IS expected in action in [RULES]"


def _packaged():
    try:
        return epanet.packaged_networks()
    except OSError:
        return {}


@functools.lru_cache(maxsize=None)
def _our_packaged_readings():
    """Our reading of every shipped network, by name, read once for all the tests."""
    networks = _packaged()
    return dict(zip(networks, epanet_reading.our_readings(list(networks.values()))))


def test_packaged_networks_read_as_epanet_reads_them(tmp_path):
    networks = _packaged()
    if not networks:
        pytest.skip("neither wntr nor epyt ships networks here")
    ours = _our_packaged_readings()
    failures, loaded, refused = {}, 0, 0
    for (name, path), mine in zip(networks.items(), ours.values()):
        theirs = epanet_reading.epanet_reading(path)
        loaded += theirs["status"] == 0
        refused += theirs["status"] != 0
        diff = epanet_reading.differences(mine, theirs, defaults())
        if diff:
            failures[name] = diff[:5]
        if theirs["status"] != 0:
            assert mine["status"] != 0 and f"{path.name}:" in mine["message"], (name, mine)
    assert failures == {}
    assert loaded > 0


def test_copies_written_by_epanet_read_the_same(tmp_path):
    networks = _packaged()
    if not networks:
        pytest.skip("neither wntr nor epyt ships networks here")
    copies = []
    for index, (name, path) in enumerate(networks.items()):
        try:
            with epanet.Project(path) as project:
                copy = tmp_path / f"{index}.inp"
                project.save(copy)
                copies.append((name, copy))
        except epanet.EpanetError:
            continue
    ours = epanet_reading.our_readings([copy for _, copy in copies])
    failures = {}
    for (name, copy), mine in zip(copies, ours):
        diff = epanet_reading.differences(mine, epanet_reading.epanet_reading(copy), defaults())
        if diff:
            failures[name] = diff[:5]
    assert failures == {}


@pytest.mark.parametrize("epanet_format", [True, False], ids=["epanet format", "default format"])
def test_our_saved_files_open_in_epanet_with_the_same_meaning(tmp_path, epanet_format):
    networks = _packaged()
    if not networks:
        pytest.skip("neither wntr nor epyt ships networks here")
    originals = _our_packaged_readings()
    names = [name for name, reading in originals.items() if reading["status"] == 0]
    statuses = epanet_reading.our_saves([networks[name] for name in names], tmp_path, epanet_format)
    assert statuses == [{"status": 0}] * len(names)
    saved = [(name, tmp_path / f"{n}.inp") for n, name in enumerate(names)]
    failures = {}
    for name, copy in saved:
        diff = epanet_reading.differences(originals[name], epanet_reading.epanet_reading(copy), defaults())
        if diff:
            failures[name] = diff[:5]
    assert failures == {}
    # And our reader reads them back unchanged.
    again = epanet_reading.our_readings([copy for _, copy in saved])
    changed = [name for (name, _), mine in zip(saved, again) if mine != originals[name]]
    assert changed == []
