#!/usr/bin/env python3
"""Writes the decks of the 2-D water-table recharge benchmark into coarse/ and
medium/ next to this script (or into the folder given as first
argument, with NX, NSTR and DELTAT as the next three).

Half of the symmetric sand box of Vauclin, Khanji and Vachaud (1979): a slab
300 cm long (x from the symmetry plane) and 200 cm high, 10 cm thick in y
(two rows of surface nodes), water table at 65 cm in equilibrium at the
start, rain 14.8 cm/h on the 50 cm next to the symmetry plane, the far side
held at the water table of 65 cm (hydrostatic heads below it, no flow
above), all else no flow.  Units cm and h.  Soil: van Genuchten fit of the
sand, theta_s 0.30, theta_r 0.01, alpha 0.033 /cm, n 4.1, Ks 35 cm/h.
The steps start small (the rain falls on sand at about residual moisture)
and grow to a largest step refined with the mesh.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_writer import (NO_NEU, NO_NUD, NO_SEEP, SOIL_HEAD, SOIL_VG, parm_text, start_deck)  # noqa: E402

THS, THR, ALPHA, VGN, KS, SS = 0.30, 0.01, 0.033, 4.1, 35.0, 1.0e-5
LX, W, H, WT, RAIN, XRAIN, TMAX = 300.0, 10.0, 200.0, 65.0, 14.8, 50.0, 8.0
RESOLUTIONS = {"coarse": (15, 10, 0.2), "medium": (30, 20, 0.1)}  # (60, 40, 0.05) runs 25 s
PROFILE_X = [0.0, 50.0, 100.0, 150.0, 200.0, 250.0, 300.0]

# The file-name table: the inputs this deck uses, the rest empty.
FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu"] + ["empty"] * 24 + ["nud"] + \
    ["empty"] * 6


def write_deck(out, nx, nstr, dt):
    w = start_deck(out, FNAMES_IN)
    dx = LX / nx
    nnod = 2 * (nx + 1)                  # node 2j+1 at (j dx, 0), 2j+2 at (j dx, W)
    tri = []
    for j in range(nx):
        a, b, c, d = 2 * j + 1, 2 * j + 3, 2 * j + 4, 2 * j + 2
        tri += [f"{a} {b} {c} 1", f"{a} {c} {d} 1"]
    xy = []
    for j in range(nx + 1):
        xy += [f"{j * dx!r} 0.0", f"{j * dx!r} {W}"]
    w("grid", f"""1 1 {nstr} 30                  NZONE NVEG NSTR N1
{nnod} {2 * nx}                     NNOD NTRI
0 0 {H}                  IVERT (uniform thickness) ISP (flat) BASE
{nstr}*{1.0 / nstr!r}               ZRATIO: equal layers
{nnod}*{H}                 surface elevations
""" + "\n".join(tri) + "\n" + "\n".join(xy) + "\n" + f"{nnod}*1                     vegetation types\n")
    w("ic", f"3 0                        INDP (hydrostatic, water table above the base) IPOND\n{WT}                       WTPOS\n")
    rates = []
    for j in range(nx + 1):
        x = j * dx
        r = RAIN if x < XRAIN - 1e-9 else (RAIN / 2 if abs(x - XRAIN) < 1e-9 else 0.0)
        rates += [r, r]
    w("atm", "0 1                        HSPATM (a rate per node) IATMIN (step-wise)\n0.0\n"
      + " ".join(repr(r) for r in rates) + "\n")
    nodes, vals = [], []
    for k in range(nstr + 1):            # interface k from the surface
        z = H - k * H / nstr
        if z <= WT + 1e-9:
            for m in (2 * nx + 1, 2 * nx + 2):
                nodes.append(k * nnod + m)
                vals.append(WT - z)
    w("dir", f"0.0                        block time\n0 {len(nodes)}\n" + " ".join(map(str, nodes)) + "\n"
      + " ".join(repr(v) for v in vals) + "\n")
    w("neu", NO_NEU)
    w("seep", NO_SEEP)
    w("nud", NO_NUD)
    prof = [2 * round(x / dx) + 1 for x in PROFILE_X]
    w("parm", parm_text(f"""0 1.0E-5 1.0E-5 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
40 10 25                   ITUNS ITUNS1 ITUNS2
0 2000 1.0E-15             ISOLV ITMXCG TOLCG
1.0E-4 1.0E-6 {dt} {TMAX}   DELTAT DTMIN DTMAX TMAX (small first steps on the dry top)
0.0 1.2 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
0 0 0                      IPRT VTKFLAG NPRT
""", profile=f"""{len(prof)} {" ".join(map(str, prof))}        NUMVP NODVP (x = {", ".join(str(x) for x in PROFILE_X)})
"""))
    rows = "".join(f"{KS} {KS} {KS} {SS} {THS} {VGN} {THR} {-1.0 / ALPHA!r}   layer {k}\n"
                   for k in range(1, nstr + 1))
    w("soil", SOIL_HEAD + SOIL_VG + rows)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1:
        write_deck(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
    else:
        for name, (nx, nstr, dt) in RESOLUTIONS.items():
            write_deck(os.path.join(here, name), nx, nstr, dt)
