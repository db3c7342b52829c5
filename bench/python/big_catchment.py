#!/usr/bin/python3
"""Writes the V-catchment deck at the size of the memory figure (not a test: run it by hand).

    bench/python/big_catchment.py FOLDER [NROW NCOL NSTR TMAX]

The deck of tests/cases/v_catchment/make_deck.py (NROW x NCOL cells, TMAX),
with NSTR layers instead of its 3 (ZRATIO spread evenly, the soil of its
deepest layer below).  The default,
391 x 342 cells over 5 layers, is a mesh of 392 x 343 x 6 = 806,736 nodes
and 4,011,660 tetrahedra, within the capacities of the large preset; with
TMAX 10 it runs two steps.  Measure the peak memory of a run with

    (cd FOLDER && /usr/bin/time -v quelm --quiet --no-checkpoint)

("Maximum resident set size")."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE = os.path.join(HERE, "..", "..", "tests", "cases", "v_catchment", "make_deck.py")

out = sys.argv[1]
nrow, ncol, nstr = (int(v) for v in sys.argv[2:5]) if len(sys.argv) > 4 else (391, 342, 5)
tmax = sys.argv[5] if len(sys.argv) > 5 else "10.0"
subprocess.run([sys.executable, MAKE, out, str(nrow), str(ncol), tmax], check=True)
path = os.path.join(out, "demparm")
lines = open(path).read().splitlines()
for i, line in enumerate(lines):
    if "NZONE NSTR N1" in line:
        lines[i] = f"1 {nstr} 30                     NZONE NSTR N1"
    if "ZRATIO" in line:
        lines[i] = " ".join(f"{1.0 / nstr:.6f}" for _ in range(nstr - 1)) + f" {1.0 - (nstr - 1) * round(1.0 / nstr, 6):.6f}" + "   ZRATIO"
open(path, "w").write("\n".join(lines) + "\n")
# One material record a layer: the deck's last one repeated.
soil = open(os.path.join(out, "soil")).read().splitlines()
soil += [soil[-1]] * (nstr - 3)
open(os.path.join(out, "soil"), "w").write("\n".join(soil) + "\n")
print(f"{out}: {nrow} x {ncol} cells, {(nrow + 1) * (ncol + 1) * (nstr + 1)} nodes, "
      f"{3 * nstr * 2 * nrow * ncol} tetrahedra")
