#!/usr/bin/env python3
"""Writes the V-catchment deck into a folder (default: this script's folder).

A tilted V: NCOL columns west to east, NROW rows north to south, the middle
column a channel sloping south to the outlet at its southern end, the
columns on either side hillslopes falling towards the channel.  Usage:
make_deck.py [folder] [NROW NCOL] [TMAX] [vtk].  The case deck is 9 x 7; the example is larger.
"""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
NROW = int(sys.argv[2]) if len(sys.argv) > 2 else 9
NCOL = int(sys.argv[3]) if len(sys.argv) > 3 else 7
TMAX = float(sys.argv[4]) if len(sys.argv) > 4 else 5400.0
VTK = len(sys.argv) > 5 and sys.argv[5] == "vtk"  # VTK files at the output times
DX = DY = 10.0
CH = (NCOL + 1) // 2          # channel column
SX, SY = 0.05, 0.02           # hillslope and channel slopes
RAIN, T_RAIN = 5.0e-5, 1800.0  # rain rate (above the soil's conductivity) and its end
os.makedirs(out, exist_ok=True)


def w(name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


def raster(name, value):
    lines = [f"north: {NROW * DY}", "south: 0.0", f"east:  {NCOL * DX}", "west:  0.0", f"rows: {NROW}",
             f"cols: {NCOL}"]
    for i in range(1, NROW + 1):          # from the north
        r = NROW - i + 1                  # row from the south
        lines.append(" ".join(str(value(r, j)) for j in range(1, NCOL + 1)))
    w(name, "\n".join(lines) + "\n")


def elev(r, j):
    return round(10.0 + SX * abs(j - CH) * DX + SY * (r - 1) * DY, 6)


def direction(r, j):
    if j < CH:
        return 8  # east
    if j > CH:
        return 2  # west
    return 4 if r > 1 else 5  # south along the channel; the outlet points to itself


raster("dem", elev)
raster("zone", lambda r, j: 1)
raster("lakes", lambda r, j: 0)
raster("veg", lambda r, j: 1)
params = {
    "route01": lambda r, j: 1.0, "route02": lambda r, j: 0.0,
    "route03": direction, "route04": lambda r, j: 5,
    "route05": lambda r, j: SY if j == CH else SX, "route06": lambda r, j: SX,
    "route07": lambda r, j: DX, "route08": lambda r, j: 1.4142 * DX,
    "route09": lambda r, j: 30.0, "route10": lambda r, j: 30.0,
    "route11": lambda r, j: 2.0 if j == CH else DX, "route12": lambda r, j: DX,
    "route13": lambda r, j: 0.0, "route14": lambda r, j: 0.0, "route15": lambda r, j: 1.0,
}
for name, f in params.items():
    raster(name, f)

# Visit order: each hillslope from its divide towards the channel, then the
# channel from the north down to the outlet.
seq = []
for j in list(range(1, CH)) + list(range(NCOL, CH, -1)):
    seq += [(j - 1) * NROW + r for r in range(1, NROW + 1)]
seq += [(CH - 1) * NROW + r for r in range(NROW, 0, -1)]
w("cellseq", "cell sequence: hillslopes, then the channel down to the outlet\n" + "\n".join(map(str, seq)) + "\n")
w("reservoir", "0                          NUMRES\n")
w("empty", "")

w("parm", f"""0 0 0                      IPRT1, unused, TRAFLAG
2 1.0E-3 0                 ISIMGR PONDH_MIN IVELREC
0 1.0E-2                   KSLOPE TOLKSL
-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 1 1                    TETAF LUMP IOPT (lumped storage)
0 1.0                      NLRELX OMEGA
0 1.0E-5 1.0E-2 1.0E+9     L2NORM TOLUNS TOLSWI ERNLMX
15 5 10                    ITUNS ITUNS1 ITUNS2
0 500 1.0E-14              ISOLV ITMXCG TOLCG
5.0 1.0 20.0 {TMAX}        DELTAT DTMIN DTMAX TMAX
0.0 1.2 0.0 0.5            DTMAGA DTMAGM DTREDS DTREDM
{"2 1" if VTK else "0 0"} 2 {T_RAIN} {TMAX}      IPRT VTKFLAG NPRT TIMPRT
0                          NUMVP NODVP
0                          NR
1 {(CH - 1) * NROW + (NROW + 1) // 2}                        NQOUT QOUTCEL (a channel cell half way down)
""")
w("demparm", f"""{DX} {DY}                  DELTA_X DELTA_Y
1.0                        FACTOR
1                          DOSTEP
1 3 30                     NZONE NSTR N1
0 1 2.0                    IVERT ISP BASE
0.2 0.3 0.5                ZRATIO
""")
soil_layer = "1.0E-5 1.0E-5 1.0E-5 1.0E-4 0.40 1.8 0.05 -1.0\n"
w("soil", """-100.0                     PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.1 -0.25 -10.0 0.5 1.0 0.2   FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
0                          IVGHU (van Genuchten)
1.5 2.0 0.5 -0.3 0.05      HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
""" + soil_layer * 3)
w("ic", "4 0                        INDP (hydrostatic, water table below the surface) IPOND\n0.3                        WTPOS\n")
w("atm", f"1 1                        HSPATM (one rate) IATMIN (step-wise)\n0.0\n{RAIN}\n{T_RAIN}\n0.0\n1.0E+9\n0.0\n")
w("neu", "0.0                        block time\n0 0                        no prescribed fluxes\n")
w("dir", "0.0                        block time\n0 0                        no prescribed heads\n")
w("seep", "0.0                        block time\n0                          NSF (no seepage faces)\n")
w("nud", "0 0 0                      NUDN NUDIVAR NUDWMODE (no nudging)\n")

fnames = """.            directory of the files
parm           parameter file
empty          grid parameter file
veg            vegetation raster
soil           soil file
ic             initial-conditions file
atm            atmospheric file
seep           seepage-face file
dir            Dirichlet file
neu            Neumann file
dem            DEM raster
demparm        DEM parameter file
empty          lookup-table file
reservoir      reservoir file
empty          reservoir-characteristics file
lakes          lakes raster
zone           zone raster
empty          surface-input file
cellseq        cell-sequence file
""" + "".join(f"route{k:02d}        routing raster {k}\n" for k in range(1, 16)) + """nud            nudging file
empty          node-coordinate input file
empty          base raster
empty          transport parameter file
empty          initial-concentration file
empty          atmospheric-concentration file
empty          transport Dirichlet file
'/dev/null'      spare output A
listing.txt      run listing
coords.txt       coordinate file
convergence.txt  convergence log
balance.txt      subsurface balance series
profile.txt      vertical-profile file
atmflux.txt      atmospheric-flux series
bndflux.txt      boundary-flux series
surfflag.txt     surface-flag log
seeplog.txt      seepage-face log
heads.txt        nodal-head file
nodvel.txt       nodal-velocity file
nodsat.txt       nodal-saturation file
'/dev/null'      spare output B
elvel.txt        element-velocity file
surfhead.txt     surface-head file
satflag.txt      surface-saturation-flag file
surfsat.txt      surface-saturation file
dirlog.txt       Dirichlet log
neulog.txt       Neumann log
seepvol.txt      seepage-face volume series
dirvol.txt       Dirichlet volume series
neuvol.txt       Neumann volume series
cumvol.txt       cumulative-volume series
demlog.txt       DEM log
celldis.txt      cell-discharge series
ponding.txt      nodal-ponding file
diagnostics.txt  diagnostics series
surfrec.txt      surface-recharge file
nudhyd.txt       nudging hydrograph series
nudsmc.txt       nudging soil-moisture series
wtable.txt       water-table series
'/dev/null'      solute balance series
'/dev/null'      solute zone series
peat.txt         peat file
celldet.txt      cell-detail file
cellpond.txt     cell-ponding file
"""
w("quelm.fnames", fnames)
