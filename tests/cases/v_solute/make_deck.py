#!/usr/bin/env python3
"""Writes the V-catchment deck with solute transport into a folder (default:
this script's folder): the deck of ../v_catchment, its rain carrying solute
at concentration C_RAIN onto a clean soil, with the solute series written.
Usage: make_deck.py [folder] [mixing]."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else here
MIXING = sys.argv[2] if len(sys.argv) > 2 else "0.0"
C_RAIN = 1.0
subprocess.run([sys.executable, os.path.join(here, "..", "v_catchment", "make_deck.py"), out], check=True)


def edit(name, old, new):
    path = os.path.join(out, name)
    with open(path) as f:
        text = f.read()
    assert old in text, (name, old)
    with open(path, "w") as f:
        f.write(text.replace(old, new, 1))


def w(name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


edit("parm", "0 0 0                      IPRT1, unused, TRAFLAG", "0 0 1                      IPRT1, unused, TRAFLAG")
for old, new in [("empty          transport parameter file", "tpar           transport parameter file"),
                 ("empty          initial-concentration file", "cini           initial-concentration file"),
                 ("empty          atmospheric-concentration file", "catm           atmospheric-concentration file"),
                 ("empty          transport Dirichlet file", "cdir           transport Dirichlet file"),
                 ("'/dev/null'      solute balance series", "solbal.txt       solute balance series"),
                 ("'/dev/null'      solute zone series", "solzone.txt      solute zone series")]:
    edit("quelm.fnames", old, new)
w("tpar", f"""1.0 0 1            TETAT LUMPT NDISP
0 3 2000 0 1       iteration log, IPREC (IC(0)), iteration limit, initial guess, relative residual
0 1 0              IADV IREC ISTENC (first-order upwind)
1.0 2 0            CFLMAX NADV NADVFL
{MIXING}                surface mixing
0.0 0.0 0.0 0.0    ALPHAL ALPHAT KD decay, layer 1
0.0 0.0 0.0 0.0    ALPHAL ALPHAT KD decay, layer 2
0.0 0.0 0.0 0.0    ALPHAL ALPHAT KD decay, layer 3
0.0 2.65           DIFFUS RHOS
""")
w("cini", "0\n0.0                        clean soil\n")
w("catm", f"1 0                        one rain concentration for all nodes\n0.0\n{C_RAIN}\n1.0E+9\n{C_RAIN}\n")
w("cdir", "0.0\n0 0                        no prescribed concentrations\n")
