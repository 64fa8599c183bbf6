"""Our model's reading of a network file and EPANET's, in one shape, and the differences between them.

Our reading comes from the `model_dump` tool (one JSON line per file); EPANET's from its library
through `tests/epanet_reference.py`. Both are in the units the file uses.
"""
from __future__ import annotations

import ctypes
import json
import math
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import epanet_reference as epanet  # noqa: E402

from model_build import executable  # noqa: E402

# EPANET's property codes.
ELEVATION, BASEDEMAND, PATTERN, EMITTER, INITQUAL = 0, 1, 2, 3, 4
TANKLEVEL, TANKDIAM, MINVOLUME, VOLCURVE, MINLEVEL, MAXLEVEL, CANOVERFLOW = 8, 17, 18, 19, 20, 21, 26
DIAMETER, LENGTH, ROUGHNESS, MINORLOSS, INITSTATUS, INITSETTING = 0, 1, 2, 3, 4, 5
LINKPATTERN, PUMP_POWER, PUMP_HCURVE = 15, 18, 19
# Water quality: node, link and option codes, source types, mixing models and analysis types.
SOURCEQUAL, SOURCEPAT, SOURCETYPE, MIXMODEL, MIXFRACTION, TANK_KBULK = 5, 6, 7, 15, 22, 23
KBULK, KWALL = 6, 7
BULKORDER, WALLORDER, TANKORDER, CONCENLIMIT = 19, 20, 21, 22
NONEXISTENT_SOURCE = 240
SOURCE_TYPES = ["CONCEN", "MASS", "SETPOINT", "FLOWPACED"]
MIXING_MODELS = ["MIXED", "2COMP", "FIFO", "LIFO"]
QUALITY_TYPES = ["NONE", "CHEMICAL", "AGE", "TRACE"]
NODE_KINDS = {0: 5, 1: 4, 2: 3}  # EPANET node type -> our kind code
LINK_TYPES = {0: "CVPIPE", 1: "PIPE", 2: "PUMP", 3: "PRV", 4: "PSV", 5: "PBV", 6: "FCV", 7: "TCV", 8: "GPV", 9: "PCV"}
FLOW_UNITS = ["CFS", "GPM", "MGD", "IMGD", "AFD", "LPS", "LPM", "MLD", "CMH", "CMD", "CMS"]
HEADLOSS = ["H-W", "D-W", "C-M"]
STATISTICS = ["NONE", "AVERAGED", "MINIMUM", "MAXIMUM", "RANGE"]
# Numeric options: our canonical key -> EPANET's option code.
NUMERIC_OPTIONS = {
    "TRIALS": 0, "ACCURACY": 1, "TOLERANCE": 2, "EMITTER EXPONENT": 3, "DEMAND MULTIPLIER": 4,
    "HEADERROR": 5, "FLOWCHANGE": 6, "SPECIFIC GRAVITY": 12, "CHECKFREQ": 15, "MAXCHECK": 16, "DAMPLIMIT": 17,
}
TIME_PARAMS = {
    "duration": 0, "hydraulic_step": 1, "quality_step": 2, "pattern_step": 3, "pattern_start": 4,
    "report_step": 5, "report_start": 6, "rule_step": 7, "start_clocktime": 10,
}


def dump_tool():
    """The model_dump executable, or (None, reason to skip)."""
    return executable("model_dump")


def our_readings(paths) -> list[dict]:
    """Our model's reading of each file: a dict with "status" 0 and the model, or the status and message."""
    tool, reason = dump_tool()
    if tool is None:
        raise RuntimeError(reason)
    paths = [str(p) for p in paths]
    result = subprocess.run([str(tool), *paths], stdout=subprocess.PIPE, check=True)
    lines = result.stdout.decode("utf-8", "surrogateescape").splitlines()
    assert len(lines) == len(paths), result.stdout[-2000:]
    return [json.loads(line) for line in lines]


def our_saves(sources, folder, epanet_format: bool) -> list[dict]:
    """Reads each file and saves it with our writer as `folder`/<n>.inp; each status (and message) as a dict."""
    tool, reason = dump_tool()
    if tool is None:
        raise RuntimeError(reason)
    flag = "--save-epanet" if epanet_format else "--save"
    result = subprocess.run([str(tool), flag, str(folder), *map(str, sources)], stdout=subprocess.PIPE, check=True)
    return [json.loads(line) for line in result.stdout.decode("utf-8", "surrogateescape").splitlines()]


def _text(project, getter, index) -> str:
    buffer = ctypes.create_string_buffer(256)
    project.call(getter, index, buffer)
    return buffer.value.decode("latin-1")


def _int(project, name, *args) -> int:
    value = ctypes.c_int()
    project.call(name, *args, ctypes.byref(value))
    return value.value


def _double(project, name, *args) -> float:
    value = ctypes.c_double()
    project.call(name, *args, ctypes.byref(value))
    return value.value


def _pattern_id(project, index) -> str:
    return _text(project, "getpatternid", int(index)) if index >= 1 else ""


def _curve_id(project, index) -> str:
    return _text(project, "getcurveid", int(index)) if index >= 1 else ""


def epanet_reading(path) -> dict:
    """EPANET's reading of a file in our dump's shape, or {"status": EPANET's error code}."""
    try:
        project = epanet.Project(path)
    except epanet.EpanetError as error:
        return {"status": error.code}
    try:
        return _read_project(project)
    finally:
        project.close()


def _read_project(p) -> dict:
    nodes = []
    for i in range(1, p.count(epanet.NODECOUNT) + 1):
        kind = NODE_KINDS[_int(p, "getnodetype", i)]
        node = {"id": p.node_id(i), "kind": kind, "elevation": p.node_value(i, ELEVATION),
                "emitter": p.node_value(i, EMITTER) if kind == 5 else 0.0,
                "initial_quality": p.node_value(i, INITQUAL)}
        if kind == 5:
            node["demands"] = [
                {"base": _double(p, "getbasedemand", i, d), "pattern": _pattern_id(p, _int(p, "getdemandpattern", i, d)),
                 "name": _text_demand_name(p, i, d)}
                for d in range(1, _int(p, "getnumdemands", i) + 1)]
        if kind == 4:
            node["pattern"] = _pattern_id(p, p.node_value(i, PATTERN))
        if kind == 3:
            node.update(initial_level=p.node_value(i, TANKLEVEL), min_level=p.node_value(i, MINLEVEL),
                        max_level=p.node_value(i, MAXLEVEL), diameter=p.node_value(i, TANKDIAM),
                        min_volume=p.node_value(i, MINVOLUME),
                        volume_curve=_curve_id(p, p.node_value(i, VOLCURVE)),
                        overflow=bool(p.node_value(i, CANOVERFLOW)))
        node["source"] = _source(p, i)
        if kind == 3:
            node.update(mixing=MIXING_MODELS[int(p.node_value(i, MIXMODEL))],
                        mixing_fraction=p.node_value(i, MIXFRACTION), bulk=p.node_value(i, TANK_KBULK))
        x, y = ctypes.c_double(), ctypes.c_double()
        node["position"] = (None if p._lib.EN_getcoord(p._handle, i, ctypes.byref(x), ctypes.byref(y)) != 0
                            else [x.value, y.value])
        nodes.append(node)
    links = []
    for i in range(1, p.count(epanet.LINKCOUNT) + 1):
        a, b = ctypes.c_int(), ctypes.c_int()
        p.call("getlinknodes", i, ctypes.byref(a), ctypes.byref(b))
        link = {"id": p.link_id(i), "type": LINK_TYPES[_int(p, "getlinktype", i)],
                "from": p.node_id(a.value), "to": p.node_id(b.value),
                "initial_status": p.link_value(i, INITSTATUS), "initial_setting": p.link_value(i, INITSETTING)}
        if link["type"] == "PUMP":
            link.update(power=p.link_value(i, PUMP_POWER), curve=_curve_id(p, p.link_value(i, PUMP_HCURVE)),
                        pattern=_pattern_id(p, p.link_value(i, LINKPATTERN)))
        else:
            link.update(diameter=p.link_value(i, DIAMETER), minor_loss=p.link_value(i, MINORLOSS))
        if link["type"] in ("PIPE", "CVPIPE"):
            link.update(length=p.link_value(i, LENGTH), roughness=p.link_value(i, ROUGHNESS),
                        bulk=p.link_value(i, KBULK), wall=p.link_value(i, KWALL))
        count = _int(p, "getvertexcount", i)
        link["vertices"] = [_vertex(p, i, v) for v in range(1, count + 1)]
        links.append(link)
    patterns = []
    for i in range(1, p.count(epanet.PATCOUNT) + 1):
        factors = [_double(p, "getpatternvalue", i, k) for k in range(1, _int(p, "getpatternlen", i) + 1)]
        patterns.append({"id": _pattern_id(p, i), "factors": factors})
    curves = []
    for i in range(1, p.count(epanet.CURVECOUNT) + 1):
        points = []
        for k in range(1, _int(p, "getcurvelen", i) + 1):
            x, y = ctypes.c_double(), ctypes.c_double()
            p.call("getcurvevalue", i, k, ctypes.byref(x), ctypes.byref(y))
            points.append([x.value, y.value])
        curves.append({"id": _curve_id(p, i), "points": points})
    controls = []
    for i in range(1, p.count(epanet.CONTROLCOUNT) + 1):
        kind, link, node = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        setting, level = ctypes.c_double(), ctypes.c_double()
        p.call("getcontrol", i, ctypes.byref(kind), ctypes.byref(link), ctypes.byref(setting),
               ctypes.byref(node), ctypes.byref(level))
        controls.append({"type": kind.value, "link": p.link_id(link.value), "enabled": bool(_int(p, "getcontrolenabled", i)),
                         "node": p.node_id(node.value) if node.value > 0 else "",
                         "setting": setting.value, "level": level.value})
    rules = []
    for i in range(1, p.count(epanet.RULECOUNT) + 1):
        counts = [ctypes.c_int() for _ in range(3)]
        priority = ctypes.c_double()
        p.call("getrule", i, *(ctypes.byref(c) for c in counts), ctypes.byref(priority))
        rules.append({"id": _text(p, "getruleID", i), "premises": counts[0].value, "then": counts[1].value,
                      "else": counts[2].value, "priority": priority.value,
                      "enabled": bool(_int(p, "getruleenabled", i))})
    options = {key: p.option(code) for key, code in NUMERIC_OPTIONS.items()}
    options["UNITS"] = FLOW_UNITS[_int(p, "getflowunits")]
    options["HEADLOSS"] = HEADLOSS[int(p.option(7))]
    model, pmin, preq, pexp = ctypes.c_int(), ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
    p.call("getdemandmodel", *(ctypes.byref(v) for v in (model, pmin, preq, pexp)))
    options.update({"DEMAND MODEL": ["DDA", "PDA"][model.value], "MINIMUM PRESSURE": pmin.value,
                    "REQUIRED PRESSURE": preq.value, "PRESSURE EXPONENT": pexp.value})
    times = {key: p.time_param(code) for key, code in TIME_PARAMS.items()}
    times["statistic"] = STATISTICS[p.time_param(8)]
    reactions = {"bulk_order": p.option(BULKORDER), "wall_order": p.option(WALLORDER),
                 "tank_order": p.option(TANKORDER), "limiting_potential": p.option(CONCENLIMIT)}
    return {"status": 0, "nodes": nodes, "links": links, "patterns": patterns, "curves": curves,
            "controls": controls, "rules": rules, "options": options, "times": times, "reactions": reactions,
            "quality": _quality(p)}


def _source(p, node):
    """A node's source as type, strength and pattern id, or None."""
    try:
        strength = p.node_value(node, SOURCEQUAL)
    except epanet.EpanetError as error:
        if error.code != NONEXISTENT_SOURCE:
            raise
        return None
    return {"type": SOURCE_TYPES[int(p.node_value(node, SOURCETYPE))], "strength": strength,
            "pattern": _pattern_id(p, p.node_value(node, SOURCEPAT))}


def _quality(p) -> dict:
    """The analysis: its type, the chemical's name and units, the trace node's id."""
    kind, trace = ctypes.c_int(), ctypes.c_int()
    name, units = ctypes.create_string_buffer(64), ctypes.create_string_buffer(64)
    p.call("getqualinfo", ctypes.byref(kind), name, units, ctypes.byref(trace))
    return {"type": QUALITY_TYPES[kind.value], "chemical": name.value.decode("latin-1"),
            "units": units.value.decode("latin-1"), "trace_node": p.node_id(trace.value) if trace.value > 0 else ""}


def _text_demand_name(p, node, demand) -> str:
    buffer = ctypes.create_string_buffer(256)
    p.call("getdemandname", node, demand, buffer)
    return buffer.value.decode("latin-1")


def _vertex(p, link, index):
    x, y = ctypes.c_double(), ctypes.c_double()
    p.call("getvertex", link, index, ctypes.byref(x), ctypes.byref(y))
    return [x.value, y.value]


def same(a, b, rel_tol=1e-9) -> bool:
    """Equal values, numbers within EPANET's round-off (it converts values to its own units and back)."""
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return math.isclose(a, b, rel_tol=rel_tol, abs_tol=1e-12)
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return len(a) == len(b) and all(same(x, y, rel_tol) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k], rel_tol) for k in a)
    return a == b


def differences(ours: dict, theirs: dict, defaults: dict) -> list[str]:
    """Every value on which our reading and EPANET's differ, as 'where: ours != EPANET's' texts.

    `defaults` is EPANET's reading of a network without options, for the options our file leaves out.
    """
    out: list[str] = []

    def check(where, a, b):
        if not same(a, b):
            out.append(f"{where}: {a!r} != {b!r}")

    if ours["status"] != 0 or theirs["status"] != 0:
        # Both refuse the file (each with its own code), or one of them reads it.
        if (ours["status"] == 0) != (theirs["status"] == 0):
            out.append(f"status: ours {ours['status']} {ours.get('message', '')!r}, EPANET's {theirs['status']}")
        return out
    # EPANET numbers junctions before tanks and reservoirs; we keep the file's order.
    ours = dict(ours, nodes=sorted(ours["nodes"], key=lambda node: node["kind"] != 5))
    check("node ids", [n["id"] for n in ours["nodes"]], [n["id"] for n in theirs["nodes"]])
    check("link ids", [k["id"] for k in ours["links"]], [k["id"] for k in theirs["links"]])
    if out:
        return out
    for a, b in zip(ours["nodes"], theirs["nodes"]):
        where = "node " + a["id"]
        for key in ("kind", "elevation", "initial_quality", "position", "source"):
            check(f"{where} {key}", a[key], b[key])
        if a["kind"] != b["kind"]:
            continue
        if a["kind"] == 5:
            check(f"{where} emitter", a["emitter"], b["emitter"])
            mine = [(d["base"], d["pattern"], "" if d["code"] == "DEFAULT" else d["code"])
                    for d in a["demands"]] or [(0.0, "", "")]
            check(f"{where} demands", mine, [(d["base"], d["pattern"], d["name"].strip()) for d in b["demands"]])
        if a["kind"] == 4:
            check(f"{where} pattern", a["pattern"], b["pattern"])
        if a["kind"] == 3:
            for key in ("initial_level", "min_level", "max_level", "volume_curve", "overflow", "mixing",
                        "mixing_fraction"):
                check(f"{where} {key}", a[key], b[key])
            check(f"{where} bulk", a["bulk_in_effect"], b["bulk"])
            if not a["volume_curve"]:
                # With a volume curve EPANET derives the diameter and minimum volume from it.
                check(f"{where} diameter", a["diameter"], b["diameter"])
                # EPANET's minimum volume is the one given, else that of the minimum level.
                area = math.pi * a["diameter"] ** 2 / 4
                check(f"{where} min_volume", a["min_volume"] or area * a["min_level"], b["min_volume"])
    for a, b in zip(ours["links"], theirs["links"]):
        where = "link " + a["id"]
        check(f"{where} ends", (a["from"], a["to"]), (b["from"], b["to"]))
        status = {"CLOSED": 0, "OPEN": 1, "ACTIVE": 2}[a["status"]]
        if a["kind"] == 6:
            check(f"{where} type", "CVPIPE" if a["check_valve"] else "PIPE", b["type"])
            for key in ("length", "diameter", "roughness", "minor_loss"):
                check(f"{where} {key}", a[key], b[key])
            check(f"{where} bulk", a["bulk_in_effect"], b["bulk"])
            check(f"{where} wall", a["wall_in_effect"], b["wall"])
            check(f"{where} status", status, b["initial_status"])
        elif a["kind"] == 7:
            check(f"{where} type", "PUMP", b["type"])
            for key in ("power", "curve", "pattern"):
                check(f"{where} {key}", a[key], b[key])
            check(f"{where} status", status, b["initial_status"])
            check(f"{where} speed", a["speed"], b["initial_setting"])
        else:
            check(f"{where} type", a["valve_type"], b["type"])
            for key in ("diameter", "minor_loss"):
                check(f"{where} {key}", a[key], b[key])
            check(f"{where} status", status, b["initial_status"])
            if a["valve_type"] == "GPV":
                check(f"{where} curve", a["curve"], _curve_by_number(theirs, b["initial_setting"]))
            else:
                check(f"{where} setting", a["setting"], b["initial_setting"])
        check(f"{where} vertices", a["vertices"], b["vertices"])
    check("patterns", ours["patterns"], theirs["patterns"])
    check("curves", [{"id": c["id"], "points": c["points"]} for c in ours["curves"]], theirs["curves"])
    check("control count", len(ours["controls"]), len(theirs["controls"]))
    types = {0: 0, 1: 1, 2: 2, 3: 3}  # NodeBelow, NodeAbove, Time, ClockTime in both
    for n, (a, b) in enumerate(zip(ours["controls"], theirs["controls"]), 1):
        where = f"control {n} ({a['text']})"
        trigger = {0: 1, 1: 0, 2: 2, 3: 3}[a["trigger"]]  # ours: Above, Below, Time, Clock
        check(f"{where} type", types[trigger], b["type"])
        check(f"{where} link", a["link"], b["link"])
        if trigger < 2:
            check(f"{where} node", a["node"], b["node"])
            check(f"{where} level", a["level"], b["level"])
        else:
            check(f"{where} time", a["seconds"], b["level"])
        if a["action"] == 2:
            check(f"{where} setting", a["setting"], b["setting"])
        check(f"{where} enabled", a["enabled"], b["enabled"])
    check("rules", [(r["id"], r["premises"], r["then"], r["else"], r["priority"] or 0.0, r["enabled"])
                    for r in ours["rules"]],
          [(r["id"], r["premises"], r["then"], r["else"], r["priority"], r["enabled"]) for r in theirs["rules"]])
    given = dict(ours["options"])
    for key, value in theirs["options"].items():
        expected = given.get(key)
        if expected is None:
            check(f"option {key} (default)", defaults["options"][key], value)
        elif isinstance(value, float):
            check(f"option {key}", float(expected), value)
        else:
            check(f"option {key}", expected, value)
    for key, value in theirs["times"].items():
        check(f"time {key}", ours["times"][key], value)
    for key, value in theirs["reactions"].items():
        check(f"reactions {key}", ours["reactions"][key], value)
    quality = theirs["quality"]
    mine = ours["quality"]
    check("quality type", mine["type"], quality["type"])
    if quality["type"] == "CHEMICAL":
        check("quality chemical", (mine["chemical"], mine["units"]), (quality["chemical"], quality["units"]))
    if quality["type"] == "TRACE":
        check("quality trace node", mine["trace_node"], quality["trace_node"])
    return out


def _curve_by_number(reading: dict, number: float) -> str:
    index = int(number)
    return reading["curves"][index - 1]["id"] if 1 <= index <= len(reading["curves"]) else ""
