#!/usr/bin/python3
"""Speed of the Python readers and of quelm-plot (not a test: run it by hand).

    bench/python/bench_readers.py [RUN_DIR]

1. A subsurface balance series of about 100 MB (the layout the program
   writes, 19 columns) is written to a temporary file and read with
   read_balance; the best of three readings is reported.
2. With RUN_DIR (a finished run, e.g. the DEM catchment example), the
   figures of quelm-plot are drawn and timed, start-up of the interpreter
   included."""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "python"))

import numpy as np  # noqa: E402

import quelm  # noqa: E402

ROW = ("{:6d}{:13.6E}{:13.6E}{:6d}{:10.3E}{:13.6E}{:13.6E}{:13.5E}{:13.5E}{:10.3E}{:10.3E}"
       "{:11.3E}{:11.3E}{:11.3E}{:11.3E}{:11.3E}{:11.3E}{:11.3E}{:10.3E}\n")


def write_series(path, target=100e6):
    rng = np.random.default_rng(1)
    with open(path, "w") as f:
        f.write("#INITIAL VOLUME OF WATER IN THE SUBSURFACE =   1.31457E+04\n#NSTEP ...\n#  (1) ...\n")
        block = []
        n, size, t = 0, 0, 0.0
        while size < target:
            n += 1
            t += 5.0
            v = rng.random(15)
            line = ROW.format(n % 1000000, 5.0, t, 3, 2.0, *(1e4 * v[:4]), *(v[4:14]), v[14])
            block.append(line)
            size += len(line)
            if len(block) == 10000:
                f.write("".join(block))
                block = []
        f.write("".join(block))
    return n


def main():
    with tempfile.TemporaryDirectory() as d:
        p = os.path.join(d, "balance.txt")
        n = write_series(p)
        mb = os.path.getsize(p) / 1e6
        best = min(timed(lambda: quelm.read_balance(p)) for _ in range(3))
        df = quelm.read_balance(p)
        assert len(df) == n
        print(f"read_balance: {mb:.0f} MB, {n} records, {best:.2f} s ({mb / best:.0f} MB/s)")
    if len(sys.argv) > 1:
        plot = os.path.join(HERE, "..", "..", "python", "bin", "quelm-plot")
        with tempfile.TemporaryDirectory() as d:
            t = timed(lambda: subprocess.run([plot, sys.argv[1], "-o", d], check=True, capture_output=True))
            print(f"quelm-plot {sys.argv[1]}: {len(os.listdir(d))} figures in {t:.2f} s")


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


if __name__ == "__main__":
    main()
