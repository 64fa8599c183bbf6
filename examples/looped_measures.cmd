; Measured series, zones and selections of the looped example network.
; Usage: RUN looped_measures.cmd <network file>, for example: RUN looped_measures.cmd looped.inp
LOAD $1
REFDATE 2024-03-01 06:00
CODE DOMESTIC "households"
CODE INDUSTRY "factories on the east side"
ZONE NORTH J1 J2 J5 T1
SELECT PIPE SMALL WHERE DIAMETER < 150
; time (h:mm) and value pairs, in the attribute's unit
MEASURE TANK LEVEL T1 0:00 3.0 1:00 3.4 2:00 3.9 3:00 4.1 4:00 4.0
MEASURE LINK FLOW PU1 0:00 21.5 1:00 22.0 2:00 21.2 3:00 20.8
MEASURE NODE PRESSURE J7 0:00 28.5 2:00 29.1 4:00 28.7
