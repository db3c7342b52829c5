#!/usr/bin/env python3
"""Writes the decks of the solute column cases next to this script.

Every deck is a thin saturated column of one sand (Ks 0.1 m/d, porosity 0.4,
no elastic storage), 2 m long, in 3-D: a 1 x 1 m square over NSTR layers
(vertical) or a strip of width h over one layer of thickness h (horizontal).
Units m and d.

  ob_vertical_*      steady downward Darcy flux 0.1 between prescribed heads
                     (1 m at the top and the base), the top nodes held at
                     c = 1 by the transport Dirichlet file, ALPHAL 0.01,
                     DIFFUS 0: the Ogata-Banks problem.
  ob_horizontal      the same along x (total heads 3 at x = 0, 1 at x = 2), the
                     x = 0 nodes held at c = 1; IPRT 2 and VTK files.
  ob_vertical_sorbing  as ob_vertical_mlg with KD 0.1 (RHOS 2.65): retarded by
                     R = 1 + (1 - phi) RHOS KD / phi = 1.3975.
  draining           20 layers, the upper half the sand, the lower half a
                     finer one (Ks 0.05, porosity 0.35), nearly saturated at
                     the start, free drainage through the base, the water at
                     c = 1, advection alone, 20 d.
  evaporating        the draining column with a closed base under an
                     evaporation of 5 mm/d for 10 d: the water goes, the
                     solute stays.
  flush_iadv1        ob_vertical_mlg with one stage (IADV 1) and steps of
                     0.1 d, run to 16 d (4 m of travel): flushed to c = 1.
  flush_iadv2        the same with the time-centred face states (IADV 2);
                     flush_iadv2_advection without dispersion, to 12 d.
  ob_vertical_iadv2  ob_vertical_mlg with the time-centred face states.
  diffusion_*        a still, hydrostatic column (the base held at its
                     hydrostatic head, nothing else open), the top nodes held
                     at c = 1, DIFFUS 0.01, no dispersivity.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
# write also serves the solute rain deck, which imports it from here.
from deck_writer import start_deck, write  # noqa: E402,F401

DIRECTORY = ".            directory of the files\n"

FNAMES_IN = ["parm", "grid", "empty", "soil", "ic", "atm", "seep", "dir", "neu"] + ["empty"] * 24 + ["nud"] + \
    ["empty"] * 2 + ["tpar", "cini", "catm", "cdir"]
FNAMES_OUT = ["'/dev/null'", "listing.txt", "coords.txt", "convergence.txt", "balance.txt", "profile.txt",
              "atmflux.txt", "bndflux.txt", "surfflag.txt", "seeplog.txt", "heads.txt", "nodvel.txt",
              "nodsat.txt", "'/dev/null'", "elvel.txt", "surfhead.txt", "satflag.txt", "surfsat.txt",
              "dirlog.txt", "neulog.txt", "seepvol.txt", "dirvol.txt", "neuvol.txt", "cumvol.txt",
              "'/dev/null'", "celldis.txt", "ponding.txt", "diagnostics.txt", "surfrec.txt", "nudhyd.txt",
              "nudsmc.txt", "wtable.txt", "solbal.txt", "solzone.txt", "peat.txt", "'/dev/null'",
              "'/dev/null'"]


def parm_head(ivelrec=0):
    """The run parameters of a transport deck down to the iteration limits."""
    return f"""0 0 1                      IPRT1 unused TRAFLAG (transport)
0 0.0 {ivelrec}                    ISIMGR (grid input) PONDH_MIN IVELREC
0 1.0E-2                   KSLOPE TOLKSL
-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 1 1                    TETAF LUMP IOPT (Picard)
0 1.0                      NLRELX OMEGA
0 1.0E-9 1.0E-9 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
30 8 16                    ITUNS ITUNS1 ITUNS2
"""


def parm(dt, tmax, tprint, iprt, vtk, tolcg=1.0e-13, dtmin=None, dtmax=None, dtmagm=1.0):
    times = " ".join(str(t) for t in tprint)
    dtmin = dt if dtmin is None else dtmin
    dtmax = dt if dtmax is None else dtmax
    return parm_head() + f"""0 1000 {tolcg}           ISOLV ITMXCG TOLCG (also the dispersion solve's)
{dt} {dtmin} {dtmax} {tmax}      DELTAT DTMIN DTMAX TMAX
0.0 {dtmagm} 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
{iprt} {vtk} {len(tprint)} {times}    IPRT VTKFLAG NPRT TIMPRT
1 1                        NUMVP NODVP (profile below surface node 1)
0                          NR
0                          NQOUT
"""


def soil(nstr, zroot=0.5, lower=None):
    head = f"""-100.0                     PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.01 -5.0 -50.0 {zroot} 1.0 0.2  FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
0                          IVGHU (van Genuchten)
1.5 2.0 0.5 -0.3 0.05      HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
"""
    rows = []
    for k in range(nstr):
        if lower is not None and k >= nstr // 2:
            rows.append(f"{lower}   layer {k + 1}\n")
        else:
            rows.append(f"0.1 0.1 0.1 0.0 0.40 2.0 0.05 -0.5   layer {k + 1}\n")
    return head + "".join(rows)


def tpar(nstr, iadv, irec, istenc, alphal, diffus, cflmax=1.0, kd=0.0, decay=0.0):
    rows = "".join(f"{alphal} 0.0 {kd} {decay}      ALPHAL ALPHAT KD decay, layer {k + 1}\n" for k in range(nstr))
    return f"""1.0 0 1            TETAT LUMPT NDISP
0 3 2000 0 1       iteration log, IPREC (IC(0)), iteration limit, initial guess, relative residual
{iadv} {irec} {istenc}           IADV IREC ISTENC
{cflmax} 2 0          CFLMAX NADV NADVFL (derived)
0.0                surface mixing
{rows}{diffus} 2.65          DIFFUS RHOS
"""


def common(out):
    start_deck(out, FNAMES_IN, FNAMES_OUT, DIRECTORY)
    write(out, "atm", "9999 0                     HSPATM (no atmospheric input) IATMIN\n")
    write(out, "seep", "0.0\n0                          NSF\n")
    write(out, "neu", "0.0\n0 0                        no prescribed fluxes\n")
    write(out, "nud", "0 0 0                      no nudging\n")
    write(out, "cini", "0\n0.0                        clean everywhere\n")
    write(out, "catm", "1 0                        one rain concentration for all nodes\n0.0\n0.0\n")


def vertical(name, nstr, dt, iadv, irec, istenc, alphal, diffus, still=False, tmax=4.0, tprint=(2.0, 4.0), kd=0.0,
             decay=0.0, draining=False, evaporating=False):
    out = os.path.join(HERE, name)
    common(out)
    if evaporating:
        write(out, "atm", "1 1                        HSPATM (one rate for all nodes) IATMIN (step-wise)\n"
              "0.0                        block time\n-0.005                     evaporation, 5 mm/d\n")
    if draining or evaporating:
        write(out, "parm", parm(dt, tmax, tprint, 0, 0, dtmin=1.0e-4, dtmax=1.0, dtmagm=1.3))
    else:
        write(out, "parm", parm(dt, tmax, tprint, 0, 0))
    write(out, "grid", f"""1 1 {nstr} 30                  NZONE NVEG NSTR N1
4 2                        NNOD NTRI
0 0 2.0                    IVERT ISP BASE
{nstr}*{1.0 / nstr!r}                 ZRATIO: {nstr} layers of {2.0 / nstr!r} m
2.0                        surface elevation
1 2 3 1
1 3 4 1                    TRIANG
0.0 0.0
1.0 0.0
1.0 1.0
0.0 1.0                    X Y
1                          vegetation type
""")
    layered = draining or evaporating
    write(out, "soil", soil(nstr, lower="0.05 0.05 0.05 0.0 0.35 2.0 0.05 -0.5" if layered else None))
    base = [nstr * 4 + k for k in range(1, 5)]
    if evaporating:
        write(out, "ic", "0 0\n-0.01                      nearly saturated\n")
        write(out, "dir", "0.0\n0 0\n")
        write(out, "cini", "0\n1.0                        the water at c = 1\n")
        write(out, "cdir", "0.0\n0 0\n")
    elif draining:
        write(out, "ic", "0 0\n-0.01                      nearly saturated\n")
        write(out, "dir", "0.0\n0 0\n")
        write(out, "neu", "0.0\n-1 0                       free drainage through the base\n")
        write(out, "cini", "0\n1.0                        the water at c = 1\n")
        write(out, "cdir", "0.0\n0 0\n")
    elif still:
        write(out, "ic", "2 0                        hydrostatic, water table at the surface\n")
        nodes = " ".join(str(n) for n in base)
        write(out, "dir", f"0.0\n0 4\n{nodes}\n4*2.0          the base at its hydrostatic head: no flow\n")
    else:
        write(out, "ic", "0 0\n1.0                        saturated, the steady head\n")
        nodes = " ".join(str(n) for n in [1, 2, 3, 4] + base)
        write(out, "dir", f"0.0\n0 8\n{nodes}\n8*1.0          head 1: a unit gradient\n")
    if not layered:
        write(out, "cdir", "0.0\n0 4\n1 2 3 4\n4*1.0              the top nodes at c = 1\n")
    write(out, "tpar", tpar(nstr, iadv, irec, istenc, alphal, diffus, kd=kd, decay=decay))


def horizontal(name, ncell, dt, iadv, irec, istenc, alphal):
    out = os.path.join(HERE, name)
    common(out)
    h = 2.0 / ncell
    nnod = 2 * (ncell + 1)
    write(out, "parm", parm(dt, 4.0, (2.0, 4.0), 2, 1))
    tri = []
    for i in range(ncell):
        a, b, c, d = 2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2
        tri.append(f"{a} {b} {c} 1")
        tri.append(f"{a} {c} {d} 1")
    xy = [f"{i * h!r} {j * h!r}" for i in range(ncell + 1) for j in range(2)]
    write(out, "grid", f"1 1 1 30                   NZONE NVEG NSTR N1\n{nnod} {2 * ncell}                NNOD NTRI\n"
          f"0 0 {h!r}                    IVERT ISP BASE\n1.0                        ZRATIO\n{h!r}  surface elevation\n" +
          "\n".join(tri) + "\n" + "\n".join(xy) + "\n1\n")
    write(out, "soil", soil(1, zroot=0.5 * h))
    write(out, "ic", "0 0\n2.0\n")
    inlet = [1, 2, nnod + 1, nnod + 2]
    outlet = [nnod - 1, nnod, 2 * nnod - 1, 2 * nnod]
    # Hydrostatic at both ends: total head 3 at x = 0, 1 at x = 2.
    write(out, "dir", f"0.0\n0 8\n{' '.join(map(str, inlet + outlet))}\n"
          f"{3.0 - h!r} {3.0 - h!r} 3.0 3.0 {1.0 - h!r} {1.0 - h!r} 1.0 1.0   total heads 3 at x = 0, 1 at x = 2\n")
    write(out, "cdir", f"0.0\n0 4\n{' '.join(map(str, inlet))}\n4*1.0              the x = 0 nodes at c = 1\n")
    write(out, "tpar", tpar(1, iadv, irec, istenc, alphal, 0.0))


if __name__ == "__main__":
    vertical("ob_vertical_mlg", 200, 0.02, 4, 3, 0, 0.01, 0.0)
    vertical("ob_vertical_upwind", 200, 0.02, 0, 1, 0, 0.01, 0.0)
    vertical("ob_vertical_upwind_coarse", 100, 0.04, 0, 1, 0, 0.01, 0.0)
    horizontal("ob_horizontal", 200, 0.02, 4, 3, 0, 0.01)
    vertical("ob_vertical_sorbing", 200, 0.02, 4, 3, 0, 0.01, 0.0, kd=0.1)
    vertical("draining", 20, 0.002, 4, 3, 0, 0.0, 0.0, tmax=20.0, tprint=(5.0, 20.0), draining=True)
    vertical("evaporating", 20, 0.002, 4, 3, 0, 0.0, 0.0, tmax=10.0, tprint=(5.0, 10.0), evaporating=True)
    vertical("flush_iadv1", 200, 0.1, 1, 3, 0, 0.01, 0.0, tmax=16.0, tprint=(16.0,))
    vertical("flush_iadv2", 200, 0.1, 2, 3, 0, 0.01, 0.0, tmax=16.0, tprint=(16.0,))
    vertical("flush_iadv2_advection", 200, 0.1, 2, 3, 0, 0.0, 0.0, tmax=12.0, tprint=(12.0,))
    vertical("ob_vertical_iadv2", 200, 0.02, 2, 3, 0, 0.01, 0.0)
    vertical("diffusion_dt1", 200, 0.1, 0, 1, 0, 0.0, 0.01, still=True, tprint=(4.0,))
    vertical("diffusion_dt2", 200, 0.05, 0, 1, 0, 0.0, 0.01, still=True, tprint=(4.0,))
