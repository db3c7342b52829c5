"""The file-name table quelm.fnames: which file of a run holds what."""

import os
import re

# The 37 outputs of the table, lines 41 to 77, by the keys of Run.
OUTPUT_ROLES = [
    "spare_a", "listing", "coordinates", "convergence", "balance", "profile", "atm_flux", "bnd_flux",
    "surface_flag", "seepage_log", "nodal_head", "nodal_velocity", "nodal_saturation", "spare_b",
    "element_velocity", "surface_head", "surface_satflag", "surface_saturation", "dirichlet_log", "neumann_log",
    "seepage_volume", "dirichlet_volume", "neumann_volume", "cumulative_volume", "dem_log", "cell_discharge",
    "nodal_ponding", "diagnostics", "surface_recharge", "nudging_hydrograph", "nudging_moisture", "water_table",
    "solute_balance", "solute_zone", "peat", "cell_detail", "cell_ponding",
]
NINPUT = 40


def _value(line):
    """The free-format text value of a line: a quoted string, or the first
    word up to a blank, comma or slash; None for an empty line."""
    s = line.lstrip(" \t")
    if not s.strip():
        return None
    if s[0] in "'\"":
        q = s[0]
        out, i = [], 1
        while i < len(s):
            if s[i] == q:
                if i + 1 < len(s) and s[i + 1] == q:
                    out.append(q)
                    i += 2
                    continue
                break
            out.append(s[i])
            i += 1
        return "".join(out)
    m = re.match(r"[^ \t,/]*", s)
    return m.group(0)


def read_fnames(run_dir="."):
    """The paths of a run's outputs by role (OUTPUT_ROLES), as the program
    forms them: prefix + name, '/dev/null' left alone.  The paths are
    relative to run_dir unless absolute; a role whose file is '/dev/null'
    maps to None."""
    path = os.path.join(run_dir, "quelm.fnames")
    with open(path, encoding="latin-1") as f:
        values = [v for v in (_value(l.rstrip("\n")) for l in f) if v is not None]
    if len(values) < 1 + NINPUT + len(OUTPUT_ROLES):
        raise ValueError(f"{path}: {len(values)} names, the table needs {1 + NINPUT + len(OUTPUT_ROLES)}")
    prefix = values[0].split(" ")[0] + "/"
    out = {}
    for k, role in enumerate(OUTPUT_ROLES):
        name = values[1 + NINPUT + k].rstrip(" ")
        if name == "/dev/null":
            out[role] = None
            continue
        full = (prefix + name)[:150]
        out[role] = full if os.path.isabs(full) else os.path.normpath(os.path.join(run_dir, full))
    return out
