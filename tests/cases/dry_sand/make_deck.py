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

POROS, RES, KS = 0.287, 0.075, 0.00944
ALPHA, BETA, GAMMA, HUN = 1.611e6, 3.96, 1.0, 3.0
H_INIT, H_TOP, DEPTH, TMAX = -61.5, -20.7, 20.0, 60.0
NNOD = 4
# The committed decks; the test writes the table variants itself
# (make_deck.py OUT NSTR 1 writes one).
DECKS = {"coarse": (20, 0), "fine": (40, 0)}

FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu", "empty", "empty", "lookup"] + \
    ["empty"] * 21 + ["nud"] + ["empty"] * 6
FNAMES_OUT = ["'/dev/null'", "listing.txt", "coords.txt", "convergence.txt", "balance.txt", "profile.txt",
              "atmflux.txt", "bndflux.txt", "surfflag.txt", "seeplog.txt", "heads.txt", "nodvel.txt",
              "nodsat.txt", "'/dev/null'", "elvel.txt", "surfhead.txt", "satflag.txt", "surfsat.txt",
              "dirlog.txt", "neulog.txt", "seepvol.txt", "dirvol.txt", "neuvol.txt", "cumvol.txt",
              "'/dev/null'", "celldis.txt", "ponding.txt", "diagnostics.txt", "surfrec.txt", "nudhyd.txt",
              "nudsmc.txt", "wtable.txt", "'/dev/null'", "'/dev/null'", "peat.txt", "'/dev/null'",
              "'/dev/null'"]


def curve(h):
    se = 1.0 / (1.0 + abs(h) ** BETA / ALPHA) ** GAMMA
    swr = RES / POROS
    return swr + (1.0 - swr) * se, se ** HUN


def write_deck(out, nstr, table):
    os.makedirs(out, exist_ok=True)

    def w(name, text):
        with open(os.path.join(out, name), "w") as f:
            f.write(text)

    w("quelm.fnames", ".\n" + "".join(f"{n}\n" for n in FNAMES_IN + FNAMES_OUT))
    w("empty", "")
    w("grid", f"""1 1 {nstr} 30                  NZONE NVEG NSTR N1
{NNOD} 2                        NNOD NTRI
0 0 {DEPTH}                  IVERT (uniform thickness) ISP (flat) BASE
{nstr}*{1.0 / nstr!r}               ZRATIO: equal layers
{DEPTH}                      surface elevation
1 2 3 1
1 3 4 1                    TRIANG (nodes, zone)
0.0 0.0
1.0 0.0
1.0 1.0
0.0 1.0                    X Y of the surface nodes (cm)
1                          vegetation type
""")
    w("ic", f"0 0                        INDP (uniform head) IPOND\n{H_INIT}                    the head\n")
    w("atm", "9999 0                     HSPATM (no atmospheric input) IATMIN\n")
    base = [NNOD * nstr + k for k in range(1, NNOD + 1)]
    w("dir", "0.0                        block time\n"
      f"0 {2 * NNOD}                        the surface and base nodes\n"
      + " ".join(str(k) for k in list(range(1, NNOD + 1)) + base) + "\n"
      + " ".join([str(H_TOP)] * NNOD + [str(H_INIT)] * NNOD) + "\n")
    w("neu", "0.0                        block time\n0 0                        no prescribed fluxes\n")
    w("seep", "0.0                        block time\n0                          NSF (no seepage faces)\n")
    w("nud", "0 0 0                      NUDN NUDIVAR NUDWMODE (no nudging)\n")
    w("parm", f"""0 0 0                      IPRT1 (no long input lists), unused, TRAFLAG
0 0.0 0                    ISIMGR (grid input, subsurface only) PONDH_MIN IVELREC
0 1.0E-2                   KSLOPE (analytic slopes) TOLKSL
-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 1 1                    TETAF LUMP IOPT (backward Euler, lumped storage, Picard)
0 1.0                      NLRELX OMEGA
0 1.0E-4 1.0E-4 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
10 5 8                     ITUNS ITUNS1 ITUNS2
0 1000 1.0E-15             ISOLV ITMXCG TOLCG
0.5 1.0E-3 10.0 {TMAX}     DELTAT DTMIN DTMAX TMAX
0.0 1.25 0.0 0.5           DTMAGA DTMAGM DTREDS DTREDM
0 0 0                      IPRT VTKFLAG NPRT
1 1                        NUMVP NODVP (the profile below node 1)
0                          NR
0                          NQOUT
""")
    rows = "".join(f"{KS} {KS} {KS} 0.0 {POROS} 2.0 {RES} -30.0   layer {k}\n" for k in range(1, nstr + 1))
    hualfa = ALPHA ** (-1.0 / 3.0)
    w("soil", f"""-1.0E+5                    PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.1 -0.25 -10.0 0.5 1.0 0.2   FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
{-1 if table else 2}                          IVGHU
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
