#!/usr/bin/env python3
"""An independent check of the infiltration benchmark: the same problem by
cell-centred finite differences in 1-D (mixed form, modified Picard,
arithmetic-mean interface conductivity, backward Euler), pure Python.
Usage: reference_fd.py [NZ] [DT]; prints the depth at which the moisture
content crosses the midpoint of its initial and top values after one day.
With 400 cells and a 15 s step it runs a few
minutes; the figures are quoted in README.md.
"""
import sys

ALPHA, VGN, THS, THR, KS = 0.0335, 2.0, 0.368, 0.102, 0.00922
M = 1.0 - 1.0 / VGN
DEPTH, TMAX = 100.0, 86400.0


def se(h):
    return 1.0 if h >= 0 else (1.0 + (ALPHA * -h) ** VGN) ** -M


def theta(h):
    return THR + (THS - THR) * se(h)


def cap(h):
    if h >= 0:
        return 0.0
    x = (ALPHA * -h) ** VGN
    return (THS - THR) * M * VGN * ALPHA * (ALPHA * -h) ** (VGN - 1) * (1 + x) ** (-M - 1)


def kr(h):
    s = se(h)
    return KS * s ** 0.5 * (1 - (1 - s ** (1 / M)) ** M) ** 2


def main():
    nz = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    dt = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    dz = DEPTH / nz
    n = nz + 1                      # nodes from the base (0) to the top (nz)
    h = [-1000.0] * n
    h[-1] = -75.0
    t = 0.0
    while t < TMAX - 1e-9:
        th_old = [theta(v) for v in h]
        hm = h[:]
        for _ in range(100):
            k = [kr(v) for v in hm]
            kf = [0.5 * (k[i] + k[i + 1]) for i in range(n - 1)]
            th = [theta(v) for v in hm]
            a, b, c, r = [0.0] * n, [1.0] * n, [0.0] * n, [0.0] * n
            for i in range(1, n - 1):
                kp, km = kf[i] / dz ** 2, kf[i - 1] / dz ** 2
                ci = cap(hm[i]) / dt
                a[i], b[i], c[i] = -km, ci + kp + km, -kp
                r[i] = (kp * (hm[i + 1] - hm[i]) - km * (hm[i] - hm[i - 1]) + (kf[i] - kf[i - 1]) / dz
                        - (th[i] - th_old[i]) / dt)
            for i in range(1, n):       # Thomas algorithm
                w = a[i] / b[i - 1]
                b[i] -= w * c[i - 1]
                r[i] -= w * r[i - 1]
            d = [0.0] * n
            d[-1] = r[-1] / b[-1]
            for i in range(n - 2, -1, -1):
                d[i] = (r[i] - c[i] * d[i + 1]) / b[i]
            hm = [hm[i] + d[i] for i in range(n)]
            if max(abs(v) for v in d) < 1e-7:
                break
        h = hm
        t += dt
    th = [theta(v) for v in h]
    mid = 0.5 * (theta(-75.0) + theta(-1000.0))
    for i in range(n - 1, 0, -1):
        if th[i] >= mid > th[i - 1]:
            z = i * dz - (th[i] - mid) / (th[i] - th[i - 1]) * dz
            print(f"cells {nz} step {dt}: front depth {DEPTH - z:.3f} cm")
            return


main()
