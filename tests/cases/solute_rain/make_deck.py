#!/usr/bin/env python3
"""Writes the decks of the solute rain case next to this script.

A closed block under a sloped surface (z = 2 + 0.3 x, 1.5 x 1 m, cells of
0.5 m, 10 layers over 1 m), a van Genuchten sand (Ks 0.1 m/d, porosity 0.4)
at a uniform head of -1 m, rain of 0.02 m/d (below Ks) carrying c = 0.5,
the soil at c = 1 at the start.  No prescribed heads or fluxes: the rain is
the only water that enters, and nothing leaves.  Units m and d.

  ivelrec1   IVELREC 1 (the face vectors), IPRT 2, VTK files;
  ivelrec2   IVELREC 2 (the element fluxes), IPRT 0.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "solute_column"))
from make_deck import DIRECTORY, FNAMES_IN, FNAMES_OUT, parm_head, soil, start_deck, write  # noqa: E402

NX, NY, H, NSTR = 3, 2, 0.5, 10


def deck(name, ivelrec, iprt, vtk):
    out = os.path.join(HERE, name)
    start_deck(out, FNAMES_IN, FNAMES_OUT, DIRECTORY)
    write(out, "parm", parm_head(ivelrec) + f"""0 1000 1.0E-13             ISOLV ITMXCG TOLCG
0.05 0.05 0.05 1.0         DELTAT DTMIN DTMAX TMAX (fixed step)
0.0 1.0 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
{iprt} {vtk} 1 0.5         IPRT VTKFLAG NPRT TIMPRT
1 1                        NUMVP NODVP
0                          NR
0                          NQOUT
""")
    nodes = [(i * H, j * H) for j in range(NY + 1) for i in range(NX + 1)]
    nid = lambda i, j: j * (NX + 1) + i + 1  # noqa: E731
    tri = []
    for j in range(NY):
        for i in range(NX):
            a, b, c, d = nid(i, j), nid(i + 1, j), nid(i + 1, j + 1), nid(i, j + 1)
            tri += [f"{a} {b} {c} 1", f"{a} {c} {d} 1"]
    z = " ".join(f"{2.0 + 0.3 * x!r}" for x, _ in nodes)
    xy = "\n".join(f"{x!r} {y!r}" for x, y in nodes)
    write(out, "grid", f"1 1 {NSTR} 30                NZONE NVEG NSTR N1\n{len(nodes)} {len(tri)}                    NNOD NTRI\n"
          f"0 1 1.0                    IVERT ISP (sloped) BASE\n{NSTR}*0.1                     ZRATIO\n{z}\n" +
          "\n".join(tri) + "\n" + xy + "\n1\n")
    write(out, "soil", soil(NSTR, zroot=0.05))
    write(out, "ic", "0 0\n-1.0                       unsaturated throughout\n")
    write(out, "atm", "1 0                        one rate for all nodes, interpolated\n0.0\n0.02\n10.0\n0.02\n")
    write(out, "seep", "0.0\n0                          NSF\n")
    write(out, "dir", "0.0\n0 0                        closed\n")
    write(out, "neu", "0.0\n0 0\n")
    write(out, "nud", "0 0 0\n")
    write(out, "cini", "0\n1.0                        the soil water at c = 1\n")
    write(out, "catm", "1 0\n0.0\n0.5                        the rain at c = 0.5\n")
    write(out, "cdir", "0.0\n0 0                        no held concentration\n")
    rows = "".join("0.01 0.001 0.0 0.0\n" for _ in range(NSTR))
    write(out, "tpar", "1.0 0 1\n0 3 2000 0 1\n4 3 0\n1.0 2 0\n0.0\n" + rows + "0.0 2.65\n")


if __name__ == "__main__":
    deck("ivelrec1", 1, 2, 1)
    deck("ivelrec2", 2, 0, 0)
