"""Pieces shared by the deck writers of the cases (the make_deck.py scripts
next to this file): the file-name table, the column grid, the files that
say "nothing here", the run-parameter and soil texts the decks have in
common."""
import os

# The outputs of a flow deck under their usual names.
FNAMES_OUT = ["'/dev/null'", "listing.txt", "coords.txt", "convergence.txt", "balance.txt", "profile.txt",
              "atmflux.txt", "bndflux.txt", "surfflag.txt", "seeplog.txt", "heads.txt", "nodvel.txt",
              "nodsat.txt", "'/dev/null'", "elvel.txt", "surfhead.txt", "satflag.txt", "surfsat.txt",
              "dirlog.txt", "neulog.txt", "seepvol.txt", "dirvol.txt", "neuvol.txt", "cumvol.txt",
              "'/dev/null'", "celldis.txt", "ponding.txt", "diagnostics.txt", "surfrec.txt", "nudhyd.txt",
              "nudsmc.txt", "wtable.txt", "'/dev/null'", "'/dev/null'", "peat.txt", "'/dev/null'",
              "'/dev/null'"]

# The files of a deck without atmospheric input, fluxes, seepage faces or nudging.
NO_ATM = "9999 0                     HSPATM (no atmospheric input) IATMIN\n"
NO_NEU = "0.0                        block time\n0 0                        no prescribed fluxes\n"
NO_SEEP = "0.0                        block time\n0                          NSF (no seepage faces)\n"
NO_NUD = "0 0 0                      NUDN NUDIVAR NUDWMODE (no nudging)\n"

# The first lines of the soil file: air-dry head, no peat, the root-uptake
# parameters.
SOIL_HEAD = """-1.0E+5                    PMIN
0 0.0                      IPEAT FEDTRA
0.02 0.5                   CBETA0 CANG
-0.1 -0.25 -10.0 0.5 1.0 0.2   FEDWET FEDOPT FEDWLT ZROOT FEDDIS FEDCMP
"""
# The van Genuchten curve choice and the unused parameters of the other families.
SOIL_VG = """0                          IVGHU (van Genuchten)
1.5 2.0 0.5 -0.3 0.05      HUALFA HUBETA HUGAMA HUPSIA HUSWR
3.0                        HUN
-1.0 0.25                  HUA HUB
0.5 0.08 -0.2              BCBETA BCRMC BCPSAT
"""

# The run parameters before the tolerances and after the steps.
PARM_HEAD = """0 0 0                      IPRT1 (no long input lists), unused, TRAFLAG
0 0.0 0                    ISIMGR (grid input, subsurface only) PONDH_MIN IVELREC
"""
PARM_KSLOPE = "0 1.0E-2                   KSLOPE (analytic slopes) TOLKSL\n"
PARM_PICARD = """-1.0 -0.5 -2.0 -0.25       PKRL PKRR PSEL PSER
-3.0 -2.0 -1.0 0.0         PDSE1L PDSE1R PDSE2L PDSE2R
0 0 0                      ISFONE ISFCVG DUPUIT
1.0 1 1                    TETAF LUMP IOPT (backward Euler, lumped storage, Picard)
0 1.0                      NLRELX OMEGA
"""
PARM_PROFILE = "1 1                        NUMVP NODVP (the profile below node 1)\n"
PARM_TAIL = """0                          NR
0                          NQOUT
"""


def parm_text(body, kslope=PARM_KSLOPE, profile=PARM_PROFILE):
    """The run parameters of a flow deck; body is the lines from L2NORM to IPRT."""
    return PARM_HEAD + kslope + PARM_PICARD + body + profile + PARM_TAIL


def write(out, name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


def start_deck(out, fnames_in, fnames_out=FNAMES_OUT, directory=".\n"):
    """Makes the folder, writes the file-name table and the empty file, and
    returns the writer of the deck's other files."""
    os.makedirs(out, exist_ok=True)

    def w(name, text):
        write(out, name, text)

    w("quelm.fnames", directory + "".join(f"{n}\n" for n in fnames_in) + "".join(f"{n}\n" for n in fnames_out))
    w("empty", "")
    return w


def column_grid(nstr, depth, side, unit):
    """A square column of four surface nodes (two triangles) over nstr equal layers."""
    return f"""1 1 {nstr} 30                  NZONE NVEG NSTR N1
4 2                        NNOD NTRI
0 0 {depth}                  IVERT (uniform thickness) ISP (flat) BASE
{nstr}*{1.0 / nstr!r}               ZRATIO: equal layers
{depth}                      surface elevation
1 2 3 1
1 3 4 1                    TRIANG (nodes, zone)
0.0 0.0
{side} 0.0
{side} {side}
0.0 {side}                    X Y of the surface nodes ({unit})
1                          vegetation type
"""


def column_dir(nstr, h_top, h_base):
    """The column's surface nodes held at h_top, its base nodes at h_base."""
    nodes = list(range(1, 5)) + [4 * nstr + k for k in range(1, 5)]
    return ("0.0                        block time\n"
            "0 8                        the surface and base nodes\n"
            + " ".join(str(k) for k in nodes) + "\n"
            + " ".join([str(h_top)] * 4 + [str(h_base)] * 4) + "\n")
