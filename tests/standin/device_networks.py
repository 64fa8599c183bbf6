"""Small generated networks, one per device type and control form, for comparisons with EPANET.

A base network (reservoir, pump, loop, tank and one valve) in LPS is varied one feature at a
time: the valve type, the pump's curve and speed pattern, the tank's shape, emitters, the
demand model, and each form of simple and rule-based control.
"""

BASE = {
    "TITLE": ["generated"],
    "JUNCTIONS": ["J1 10 0", "J2 8 5 P1", "J3 6 3 P1", "J4 5 4 P2", "J5 4 2", "J6 3 2 P2", "J7 3 1"],
    "RESERVOIRS": ["R1 60"],
    "TANKS": ["T1 40 3 1 6 15 0"],
    "PIPES": ["L1 R1 J1 100 300 120", "L2 J2 J3 500 200 110", "L3 J3 J4 400 150 100 0.5",
              "L4 J4 J5 300 150 100", "L5 J6 J7 300 100 100", "L6 J7 T1 200 200 100", "L7 J3 J5 600 100 100"],
    "PUMPS": ["PU1 J1 J2 HEAD C1"],
    "VALVES": ["V1 J5 J6 150 PRV 30 0"],
    "CURVES": ["C1 50 40", "C3 0 60", "C3 40 50", "C3 80 30", "CM 0 58", "CM 20 56", "CM 50 48", "CM 70 40",
               "CM 100 20", "CG 0 0", "CG 20 2", "CG 60 12", "VC 0 0", "VC 2 500", "VC 6 2000", "VC 8 3000"],
    "PATTERNS": ["P1 1 1.2 0.8 1.5 0.6 1.1", "P2 0.5 1 1.5", "PS 1 0.9 0.8 0 1", "PR 1 1.05 0.95"],
    "CONTROLS": ["LINK PU1 CLOSED IF NODE T1 ABOVE 5.5", "LINK PU1 OPEN IF NODE T1 BELOW 2"],
    "OPTIONS": ["UNITS LPS", "HEADLOSS H-W"],
    "TIMES": ["DURATION 36:00", "HYDRAULIC TIMESTEP 1:00", "PATTERN TIMESTEP 2:00", "REPORT TIMESTEP 1:00"],
}


def _replace(section, old_prefix, new_line):
    return lambda net: net.__setitem__(section, [new_line if line.startswith(old_prefix) else line
                                                  for line in net[section]])


def _add(section, *lines):
    return lambda net: net.__setitem__(section, net.get(section, []) + list(lines))


# Variant name -> edits of the base network.
VARIANTS = {
    "prv": [],
    "psv": [_replace("VALVES", "V1", "V1 J5 J6 150 PSV 40 0")],
    "pbv": [_replace("VALVES", "V1", "V1 J5 J6 150 PBV 5 0")],
    "fcv": [_replace("VALVES", "V1", "V1 J5 J6 150 FCV 6 0")],
    "tcv": [_replace("VALVES", "V1", "V1 J5 J6 150 TCV 20 0")],
    "gpv": [_replace("VALVES", "V1", "V1 J5 J6 150 GPV CG 0")],
    "pcv": [_replace("VALVES", "V1", "V1 J5 J6 150 PCV 40 0.8"),
            _add("CONTROLS", "LINK V1 0 AT TIME 9:00", "LINK V1 30 AT TIME 12:00")],  # 0 % open: a 1e8 loss
    # Opening curve: below its first point, between points, beyond its last point; a valve
    # given more than fully open; closed and reopened by controls.
    "pcv_curve_and_controls": [_replace("VALVES", "V1", "V1 J5 J6 150 PCV 40 0.8 CO"),
                               _add("CURVES", "CO 10 5", "CO 50 30", "CO 90 85"),
                               _add("CONTROLS", "LINK V1 5 AT TIME 3:00", "LINK V1 95 AT TIME 6:00",
                                    "LINK V1 CLOSED AT TIME 11:00",
                                    "LINK V1 70 AT TIME 13:00", "LINK V1 OPEN AT TIME 15:00",
                                    "LINK V1 150 AT TIME 17:00", "LINK V1 20 AT TIME 20:00")],
    "pcv_rules": [_replace("VALVES", "V1", "V1 J5 J6 150 PCV 30 2 CO"), _add("CURVES", "CO 10 5", "CO 50 30", "CO 90 85"),
                  _add("STATUS", "V1 CLOSED"),
                  _add("RULES", "RULE R1", "IF SYSTEM TIME >= 4", "AND SYSTEM TIME < 12",
                       "THEN VALVE V1 SETTING IS 60", "RULE R2", "IF SYSTEM TIME >= 12",
                       "AND VALVE V1 SETTING > 50", "THEN VALVE V1 SETTING IS 25")],
    "valve_fixed_open": [_add("STATUS", "V1 OPEN")],
    "valve_closed_then_set": [_add("STATUS", "V1 CLOSED"), _add("CONTROLS", "LINK V1 25 AT TIME 5:30")],
    "check_valve": [_replace("PIPES", "L7", "L7 J5 J3 600 100 100 0 CV")],
    "pump_three_point": [_replace("PUMPS", "PU1", "PU1 J1 J2 HEAD C3")],
    "pump_multipoint": [_replace("PUMPS", "PU1", "PU1 J1 J2 HEAD CM")],
    "pump_speed_pattern": [_replace("PUMPS", "PU1", "PU1 J1 J2 HEAD C1 PATTERN PS")],
    "pump_speed": [_replace("PUMPS", "PU1", "PU1 J1 J2 HEAD C3 SPEED 0.9")],
    "pump_power": [_replace("PUMPS", "PU1", "PU1 J1 J2 POWER 6")],
    "reservoir_pattern": [_replace("RESERVOIRS", "R1", "R1 60 PR")],
    "tank_volume_curve": [_replace("TANKS", "T1", "T1 40 3 1 6 15 0 VC")],
    "tank_overflow": [_replace("TANKS", "T1", "T1 40 3 1 6 15 0 * YES"), _replace("CONTROLS", "LINK PU1 CLOSED", "")],
    "emitters": [_add("EMITTERS", "J5 0.8", "J7 0.5")],
    # J8 stands above the hydraulic grade: its emitter takes water in unless backflow is barred.
    "emitter_backflow": [_add("JUNCTIONS", "J8 120 0"), _add("PIPES", "L8 J4 J8 200 100 100"),
                         _add("EMITTERS", "J5 0.8", "J8 0.5")],
    "emitter_no_backflow": [_add("JUNCTIONS", "J8 120 0"), _add("PIPES", "L8 J4 J8 200 100 100"),
                            _add("EMITTERS", "J5 0.8", "J8 0.5"), _add("OPTIONS", "BACKFLOW ALLOWED NO")],
    # Leaks between two junctions, next to the reservoir and the tank (all to the junction end),
    # through fixed and widening areas; J8 above the grade leaks nothing. Closed pipes still leak.
    "leakage": [_add("JUNCTIONS", "J8 120 0"), _add("PIPES", "L8 J4 J8 200 100 100"),
                _add("LEAKAGE", "L1 0.5 0.2", "L2 2 0.5", "L4 1 0", "L6 0 1", "L8 3 1"),
                _add("CONTROLS", "LINK L4 CLOSED AT TIME 4:00", "LINK L4 OPEN AT TIME 8:00")],
    "leakage_pressure_driven": [_add("LEAKAGE", "L2 2 0.5", "L4 1 0", "L5 0.5 2"),
                                _add("OPTIONS", "DEMAND MODEL PDA", "MINIMUM PRESSURE 40", "REQUIRED PRESSURE 75")],
    "pressure_driven": [_add("OPTIONS", "DEMAND MODEL PDA", "MINIMUM PRESSURE 40", "REQUIRED PRESSURE 75")],
    "multiplier_and_default_pattern": [_add("OPTIONS", "DEMAND MULTIPLIER 1.4", "PATTERN P1")],
    "time_controls": [_add("CONTROLS", "LINK L7 CLOSED AT TIME 3:15", "LINK L7 OPEN AT TIME 7:40",
                            "LINK V1 OPEN AT CLOCKTIME 2 PM", "LINK V1 25 AT CLOCKTIME 8 PM")],
    "pressure_controls": [_add("CONTROLS", "LINK L7 CLOSED IF NODE J4 ABOVE 49", "LINK L7 OPEN IF NODE J4 BELOW 46")],
    "rules": [_replace("CONTROLS", "LINK", ""),
              _add("RULES", "RULE R1", "IF TANK T1 LEVEL ABOVE 5.5", "THEN PUMP PU1 STATUS IS CLOSED",
                   "RULE R2", "IF TANK T1 LEVEL BELOW 2", "OR SYSTEM CLOCKTIME >= 10 PM",
                   "THEN PUMP PU1 STATUS IS OPEN", "AND VALVE V1 SETTING IS 28", "PRIORITY 2",
                   "RULE R3", "IF SYSTEM TIME > 12", "AND JUNCTION J4 PRESSURE < 60",
                   "THEN PIPE L7 STATUS IS CLOSED", "ELSE PIPE L7 STATUS IS OPEN",
                   "RULE R4", "IF TANK T1 FILLTIME < 2", "THEN PUMP PU1 SETTING IS 0.8", "PRIORITY 1")],
    "rule_priorities": [_replace("CONTROLS", "LINK", ""),
                        _add("RULES", "RULE A", "IF SYSTEM DEMAND > 10", "THEN PIPE L7 STATUS IS CLOSED",
                             "PRIORITY 1", "RULE B", "IF LINK L2 FLOW > 5", "THEN PIPE L7 STATUS IS OPEN",
                             "PRIORITY 3", "RULE C", "IF TANK T1 DRAINTIME > 1", "AND VALVE V1 STATUS IS ACTIVE",
                             "THEN VALVE V1 SETTING IS 26", "ELSE VALVE V1 STATUS IS OPEN")],
    "rule_timestep_and_clock": [_replace("CONTROLS", "LINK", ""),
                                _add("TIMES", "RULE TIMESTEP 0:10", "START CLOCKTIME 6 AM", "PATTERN START 2:00"),
                                _add("RULES", "RULE R1", "IF SYSTEM CLOCKTIME = 11:20 AM",
                                     "THEN PIPE L7 STATUS IS CLOSED", "RULE R2", "IF TANK T1 HEAD >= 45.5",
                                     "THEN PUMP PU1 STATUS IS CLOSED", "RULE R3", "IF TANK T1 HEAD <= 42",
                                     "THEN PUMP PU1 STATUS IS OPEN")],
    "report_times": [_add("TIMES", "REPORT START 3:00", "REPORT TIMESTEP 2:00", "HYDRAULIC TIMESTEP 0:45")],
    "darcy_weisbach": [_replace("OPTIONS", "HEADLOSS", "HEADLOSS D-W"),
                       _replace("PIPES", "L2", "L2 J2 J3 500 200 0.1"), _replace("PIPES", "L3", "L3 J3 J4 400 150 0.5 0.5"),
                       _replace("PIPES", "L4", "L4 J4 J5 300 150 1"), _replace("PIPES", "L5", "L5 J6 J7 300 100 0.2"),
                       _replace("PIPES", "L6", "L6 J7 T1 200 200 0.1"), _replace("PIPES", "L7", "L7 J3 J5 600 100 2"),
                       _replace("PIPES", "L1", "L1 R1 J1 100 300 0.05")],
}


# EPANET 2.3 divides the kW of a constant-power pump given in SI units by 0.7457 twice; its
# copy of a variant states the power so that both engines run the same pump.
EPANET_EDITS = {"pump_power": [_replace("PUMPS", "PU1", f"PU1 J1 J2 POWER {6 * 0.7457}")]}


def network(variant: str, for_epanet: bool = False) -> str:
    """The network file text of a variant, or of EPANET's copy of it."""
    net = {section: list(lines) for section, lines in BASE.items()}
    for edit in VARIANTS[variant] + (EPANET_EDITS.get(variant, []) if for_epanet else []):
        edit(net)
    parts = []
    for section, lines in net.items():
        parts.append(f"[{section}]")
        parts.extend(" " + line for line in lines if line)
    parts.append("[END]")
    return "\n".join(parts) + "\n"
