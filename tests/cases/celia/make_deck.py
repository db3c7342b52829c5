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

ALPHA, VGN, THS, THR, KS = 0.0335, 2.0, 0.368, 0.102, 0.00922
H_INIT, H_TOP, H_BASE = -1000.0, -75.0, -1000.0
DEPTH, TMAX = 100.0, 86400.0
RESOLUTIONS = {"coarse": (25, 1200.0), "medium": (50, 600.0), "fine": (100, 300.0)}
NNOD = 4

# The file-name table: the inputs this deck uses, the rest empty; the
# outputs under their usual names.
FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu"] + ["empty"] * 24 + ["nud"] + \
    ["empty"] * 6
FNAMES_OUT = ["'/dev/null'", "listing.txt", "coords.txt", "convergence.txt", "balance.txt", "profile.txt",
              "atmflux.txt", "bndflux.txt", "surfflag.txt", "seeplog.txt", "heads.txt", "nodvel.txt",
              "nodsat.txt", "'/dev/null'", "elvel.txt", "surfhead.txt", "satflag.txt", "surfsat.txt",
              "dirlog.txt", "neulog.txt", "seepvol.txt", "dirvol.txt", "neuvol.txt", "cumvol.txt",
              "'/dev/null'", "celldis.txt", "ponding.txt", "diagnostics.txt", "surfrec.txt", "nudhyd.txt",
              "nudsmc.txt", "wtable.txt", "'/dev/null'", "'/dev/null'", "peat.txt", "'/dev/null'",
              "'/dev/null'"]


def write_deck(out, nstr, dt):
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
      + " ".join([str(H_TOP)] * NNOD + [str(H_BASE)] * NNOD) + "\n")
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
0 1.0E-6 1.0E-6 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
40 1 40                    ITUNS ITUNS1 ITUNS2
0 1000 1.0E-15             ISOLV ITMXCG TOLCG
{dt} {dt / 64} {dt} {TMAX}   DELTAT DTMIN DTMAX TMAX
0.0 1.0 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM (a fixed step)
0 0 0                      IPRT VTKFLAG NPRT
1 1                        NUMVP NODVP (the profile below node 1)
0                          NR
0                          NQOUT
""")
    rows = "".join(f"{KS} {KS} {KS} 0.0 {THS} {VGN} {THR} {-1.0 / ALPHA!r}   layer {k}\n"
                   for k in range(1, nstr + 1))
    w("soil", f"""-1.0E+5                    PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.1 -0.25 -10.0 0.5 1.0 0.2   FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
0                          IVGHU (van Genuchten)
1.5 2.0 0.5 -0.3 0.05      HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
""" + rows)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1:
        write_deck(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]))
    else:
        for name, (nstr, dt) in RESOLUTIONS.items():
            write_deck(os.path.join(here, name), nstr, dt)
