#!/usr/bin/env python3
"""Writes the decks of an infiltration into a dry sand into the folders
named below, next to this script (or one deck into the folder given as
first argument: make_deck.py OUT NSTR TABLE, TABLE 0 closed form, 1 table).

A 20 cm column of sand (porosity 0.287, residual saturation 0.075/0.287,
Haverkamp retention Se = a/(a + |h|^3.96) with a = 1.611e6 cm^3.96, written
as the Huyakorn curve IVGHU 2 with HUALFA = a^(-1/3), HUBETA 3.96, HUGAMA 1,
HUPSIA 0; Kr = Se^3; Ks 0.00944 cm/s) at head -61.5 cm, held at -20.7 cm at
the top and -61.5 cm at the base for 60 s.  Units cm and s.  The column is
a 1 cm x 1 cm square over NSTR equal layers.  TABLE 1 gives the same curves
as a 100-point lookup table, evenly spaced from -100 cm to -1 cm.  The
first step is 0.5 s; steps grow by 1.25 below 5 iterations and halve at 8
or more.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_writer import (NO_ATM, NO_NEU, NO_NUD, NO_SEEP, SOIL_HEAD, column_dir, column_grid, parm_text,
                         start_deck)  # noqa: E402

POROS, RES, KS = 0.287, 0.075, 0.00944
ALPHA, BETA, GAMMA, HUN = 1.611e6, 3.96, 1.0, 3.0
H_INIT, H_TOP, DEPTH, TMAX = -61.5, -20.7, 20.0, 60.0
# The committed decks; the test writes the table variants itself
# (make_deck.py OUT NSTR 1 writes one).
DECKS = {"coarse": (20, 0), "fine": (40, 0)}

FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu", "empty", "empty", "lookup"] + \
    ["empty"] * 21 + ["nud"] + ["empty"] * 6


def curve(h):
    se = 1.0 / (1.0 + abs(h) ** BETA / ALPHA) ** GAMMA
    swr = RES / POROS
    return swr + (1.0 - swr) * se, se ** HUN


def write_deck(out, nstr, table):
    w = start_deck(out, FNAMES_IN)
    w("grid", column_grid(nstr, DEPTH, 1.0, "cm"))
    w("ic", f"0 0                        INDP (uniform head) IPOND\n{H_INIT}                    the head\n")
    w("atm", NO_ATM)
    w("dir", column_dir(nstr, H_TOP, H_INIT))
    w("neu", NO_NEU)
    w("seep", NO_SEEP)
    w("nud", NO_NUD)
    w("parm", parm_text(f"""0 1.0E-4 1.0E-4 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
10 5 8                     ITUNS ITUNS1 ITUNS2
0 1000 1.0E-15             ISOLV ITMXCG TOLCG
0.5 1.0E-3 10.0 {TMAX}     DELTAT DTMIN DTMAX TMAX
0.0 1.25 0.0 0.5           DTMAGA DTMAGM DTREDS DTREDM
0 0 0                      IPRT VTKFLAG NPRT
"""))
    rows = "".join(f"{KS} {KS} {KS} 0.0 {POROS} 2.0 {RES} -30.0   layer {k}\n" for k in range(1, nstr + 1))
    hualfa = ALPHA ** (-1.0 / 3.0)
    w("soil", SOIL_HEAD + f"""{-1 if table else 2}                          IVGHU
{hualfa!r} {BETA} {GAMMA} 0.0 {RES / POROS!r}      HUALFA HUBETA HUGAMA HUPSIA HUSWR
{HUN}                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
""" + rows)
    pts = []
    for k in range(100):
        h = -100.0 + 99.0 * k / 99
        sw, kr = curve(h)
        pts.append(f"{h!r} {sw!r} {kr!r}\n")
    w("lookup", ("100                        NLKP\n" + "".join(pts) * nstr) if table else "")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        write_deck(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        for name, (nstr, table) in DECKS.items():
            write_deck(os.path.join(here, name), nstr, table)
