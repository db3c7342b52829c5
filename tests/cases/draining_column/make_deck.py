#!/usr/bin/env python3
"""Writes the deck of a draining 4 m column into the folder given as first
argument (the committed deck is the van Genuchten one, written into this
script's folder without arguments).

    make_deck.py OUT [IVGHU [KSLOPE [NLKP [TABLE_SPACING]]]]

A 0.1 m x 0.1 m column, 4 m deep in 40 layers of 0.1 m, one soil (Ks 1e-5
m/s, porosity 0.40, specific storage 1e-7 1/m), initially hydrostatic with
the water table 1 m above the base, draining for 5e4 s through a
free-drainage base (unit-gradient outflow), no other boundary flux.  Units m
and s.  The curve families share one retention shape: van Genuchten n 2,
residual 0.05, scale head -0.5 m (IVGHU 0 and 1); Brooks-Corey beta 1,
residual 0.05, air entry -0.5 m (IVGHU 4); Huyakorn (IVGHU 2, 3) with the
parameters of the soil file below.  IVGHU -1 tabulates the van Genuchten
curve at NLKP heads, log-spaced from -50 m to -0.01 m ("log") or evenly
spaced ("lin").
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_writer import NO_ATM, NO_NUD, NO_SEEP, SOIL_HEAD, column_grid, start_deck  # noqa: E402
from deck_writer import parm_text as flow_parm_text  # noqa: E402

KS, POROS, SS, VGN, RMC, PSAT = 1.0e-5, 0.40, 1.0e-7, 2.0, 0.05, -0.5
NSTR, DEPTH, WTPOS, TMAX = 40, 4.0, 1.0, 5.0e4

FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu", "empty", "empty", "lookup"] + \
    ["empty"] * 21 + ["nud"] + ["empty"] * 6


def vg_point(psi):
    """Saturation and Kr of the van Genuchten curve at head psi."""
    m = 1.0 - 1.0 / VGN
    se = (1.0 + abs(psi / PSAT) ** VGN) ** (-m)
    kr = math.sqrt(se) * (1.0 - (1.0 - se ** (1.0 / m)) ** m) ** 2
    rng = (POROS - RMC) / POROS
    return 1.0 - rng * (1.0 - se), kr


def table_text(nlkp, spacing="log"):
    lo, hi = -50.0, -0.01
    rows = []
    for k in range(nlkp):
        if spacing.startswith("log"):
            psi = -math.exp(math.log(-lo) + (math.log(-hi) - math.log(-lo)) * k / (nlkp - 1))
        else:
            psi = lo + (hi - lo) * k / (nlkp - 1)
        sw, kr = vg_point(psi)
        rows.append(f"{psi!r} {sw!r} {kr!r}\n")
    if spacing.endswith("top"):
        # a last point just below saturation: the curve ends at SW = Kr = 1
        rows.append("-1.0E-12 1.0 1.0\n")
        nlkp += 1
    # one curve per layer (the layer loop is the outer one, one zone)
    return f"{nlkp}                         NLKP\n" + "".join(rows) * NSTR


def soil_text(ivghu):
    rows = "".join(f"{KS} {KS} {KS} {SS} {POROS} {VGN} {RMC} {PSAT}   layer {k}\n" for k in range(1, NSTR + 1))
    return SOIL_HEAD + f"""{ivghu}                          IVGHU
2.0 2.0 0.5 -0.1 0.125     HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
1.0 0.05 -0.5              BCBETA BCRMC BCPSAT
""" + rows


def parm_text(kslope):
    return flow_parm_text(f"""0 1.0E-5 1.0E-5 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
15 4 8                     ITUNS ITUNS1 ITUNS2
0 1000 1.0E-15             ISOLV ITMXCG TOLCG
1.0 1.0E-6 2000.0 {TMAX}   DELTAT DTMIN DTMAX TMAX
0.0 1.2 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
0 0 0                      IPRT VTKFLAG NPRT
""", kslope=f"{kslope} 1.0E-2                   KSLOPE TOLKSL\n")


def write_deck(out, ivghu=0, kslope=0, nlkp=60, spacing="log"):
    w = start_deck(out, FNAMES_IN)
    w("grid", column_grid(NSTR, DEPTH, 0.1, "m"))
    w("ic", f"3 0                        INDP (hydrostatic, water table above the base) IPOND\n{WTPOS}      WTPOS\n")
    w("atm", NO_ATM)
    w("dir", "0.0                        block time\n0 0                        no prescribed heads\n")
    w("neu", "0.0                        block time\n-1 0                       free drainage through the whole base\n")
    w("seep", NO_SEEP)
    w("nud", NO_NUD)
    w("parm", parm_text(kslope))
    w("soil", soil_text(ivghu))
    w("lookup", table_text(nlkp, spacing) if ivghu == -1 else "")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        a = sys.argv[1:]
        write_deck(a[0], int(a[1]) if len(a) > 1 else 0, int(a[2]) if len(a) > 2 else 0,
                   int(a[3]) if len(a) > 3 else 60, a[4] if len(a) > 4 else "log")
    else:
        write_deck(os.path.dirname(os.path.abspath(__file__)))
