#!/usr/bin/env python3
"""Writes the decks of the 1-D infiltration benchmark into coarse/, medium/
and fine/ next to this script (or into the folder given as first argument,
with NSTR and DELTAT as the next two).

A 100 cm column of one van Genuchten soil (alpha 0.0335 /cm, n 2, theta_s
0.368, theta_r 0.102, Ks 0.00922 cm/s) at head -1000 cm, held at -75 cm at
the top and at -1000 cm at the base for one day.  Units cm and s.  The
column is a thin 3-D one: a 1 cm x 1 cm square (four surface nodes, two
triangles) over NSTR equal layers.  The step is fixed (no growth, no
reduction) so that the layer thickness and the step are refined together.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_writer import (NO_ATM, NO_NEU, NO_NUD, NO_SEEP, SOIL_HEAD, SOIL_VG, column_dir,  # noqa: E402
                         column_grid, parm_text, start_deck)

ALPHA, VGN, THS, THR, KS = 0.0335, 2.0, 0.368, 0.102, 0.00922
H_INIT, H_TOP, H_BASE = -1000.0, -75.0, -1000.0
DEPTH, TMAX = 100.0, 86400.0
RESOLUTIONS = {"coarse": (25, 1200.0), "medium": (50, 600.0), "fine": (100, 300.0)}

FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu"] + ["empty"] * 24 + ["nud"] + \
    ["empty"] * 6


def write_deck(out, nstr, dt):
    w = start_deck(out, FNAMES_IN)
    w("grid", column_grid(nstr, DEPTH, 1.0, "cm"))
    w("ic", f"0 0                        INDP (uniform head) IPOND\n{H_INIT}                    the head\n")
    w("atm", NO_ATM)
    w("dir", column_dir(nstr, H_TOP, H_BASE))
    w("neu", NO_NEU)
    w("seep", NO_SEEP)
    w("nud", NO_NUD)
    w("parm", parm_text(f"""0 1.0E-6 1.0E-6 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
40 1 40                    ITUNS ITUNS1 ITUNS2
0 1000 1.0E-15             ISOLV ITMXCG TOLCG
{dt} {dt / 64} {dt} {TMAX}   DELTAT DTMIN DTMAX TMAX
0.0 1.0 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM (a fixed step)
0 0 0                      IPRT VTKFLAG NPRT
"""))
    rows = "".join(f"{KS} {KS} {KS} 0.0 {THS} {VGN} {THR} {-1.0 / ALPHA!r}   layer {k}\n"
                   for k in range(1, nstr + 1))
    w("soil", SOIL_HEAD + SOIL_VG + rows)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1:
        write_deck(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]))
    else:
        for name, (nstr, dt) in RESOLUTIONS.items():
            write_deck(os.path.join(here, name), nstr, dt)
