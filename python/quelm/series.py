"""The column series of a run: one record per accepted step (or per step of
a routing-only run), as DataFrames with a TIME index and every column
named.  The step number, where a file has one, is the column NSTEP."""

import re

import numpy as np
import pandas as pd

from ._parse import flat_numbers, header_lines, numeric_rows, read_bytes

BALANCE_COLUMNS = [
    "NSTEP", "DELTAT", "TIME", "NLIN", "AVG.LIN", "STORE1", "STORE2", "DSTORE", "CUM.DSTORE", "VIN", "CUM.VIN",
    "VOUT", "CUM.VOUT", "VIN+VOUT", "VTOT", "M.BAL.ERR", "REL. MBE", "CUM. MBE", "CUM.|MBE|",
]
ATM_FLUX_COLUMNS = [
    "NSTEP", "DELTAT", "TIME", "POT. FLUX", "ACT. FLUX", "OVL. FLUX", "RET. FLUX", "SEEP FLUX", "REC. FLUX",
    "REC.VOL.",
]
BND_FLUX_COLUMNS = ["NSTEP", "DELTAT", "TIME", "NET NATM,NSF DIR FLUX", "NET NATM,NSF NEU FLUX"]
VOLUME_COLUMNS = {
    "seepage": ["NET SEEPFACE VOL", "NET SEEPFACE FLX"],
    "dirichlet": ["NET NANSF DIR VOL", "NET NANSF DIR FLX"],
    "neumann": ["NET NANSF NEU VOL", "NET NANSF NEU FLX"],
}
CUMULATIVE_COLUMNS = ["NSTEP", "DELTAT", "TIME", "SeepageF", "nansfDir", "nansfNeu", "Nudging", "net (VTOT)"]
DIAGNOSTICS_COLUMNS = [
    "Step", "Deltat", "Time", "Back", "NL-l", "NL-a", "Sdt-l", "Sdt-a", "Atmpot-vf", "Atmpot-v", "Atmpot-r",
    "Atmpot-d", "Atmact-vf", "Atmact-v", "Atmact-r", "Atmact-d", "Horton", "Dunne", "Ponded", "Satur", "CPU-sub",
    "CPU-surf",
]
NUDGING_HYDROGRAPH_COLUMNS = [
    "NSTEP", "DELTAT", "TIME", "in flux", "out flux", "net flux", "in vol", "out vol", "net vol", "in vol/dt",
    "outvol/dt", "netvol/dt", "cum. vol.",
]
SOLUTE_BALANCE_COLUMNS = [
    "NSTEP", "DELTAT", "TIME", "NADV", "MASST", "DSMASS", "MASSINADV", "MASSINDISP", "MASSOUTADV", "MASSOUTDISP",
    "MINTOT", "MASSOUTTOT", "MERRAS", "CMERRAS", "MASSSURF",
]
CONVERGENCE_COLUMNS = ["NSTEP", "DELTAT", "TIME", "ITER", "LINEAR ITER", "PL2", "PINF", "IKMAX", "PNEW(IKMAX)",
                       "POLD(IKMAX)", "FL2", "FINF"]
INTEGER_COLUMNS = {"NSTEP", "NLIN", "Step", "Back", "NL-l", "NL-a", "Sdt-l", "Sdt-a", "NADV", "ITER", "LINEAR ITER",
                   "IKMAX"}


def _frame(rows, columns, time="TIME", attrs=None):
    if rows.size == 0:
        rows = np.zeros((0, len(columns)))
    if rows.shape[1] != len(columns):
        raise ValueError(f"records of {rows.shape[1]} values, the file's layout has {len(columns)}")
    df = pd.DataFrame(rows, columns=columns)
    for c in columns:
        if c in INTEGER_COLUMNS and not df[c].isna().any():
            df[c] = df[c].astype(np.int64)
    df.index = pd.Index(df[time].to_numpy(), name=time)
    if attrs:
        df.attrs.update(attrs)
    return df


def _wrapped(data, per_record):
    """Records that continue over further lines, by their count of values."""
    v = flat_numbers(data)
    if per_record <= 0 or v.size % per_record:
        raise ValueError(f"{v.size} values are not whole records of {per_record}")
    return v.reshape(-1, per_record)


def read_balance(path):
    """The subsurface balance series: 19 columns; attrs['VOLINI'] the
    initial volume of water of its first line."""
    data = read_bytes(path)
    attrs = {}
    h = header_lines(data, 3)
    if h:
        m = re.search(r"=\s*(\S+)", h[0])
        if m:
            attrs["VOLINI"] = float(m.group(1))
    return _frame(numeric_rows(data), BALANCE_COLUMNS, attrs=attrs)


def read_atm_flux(path):
    """The atmospheric-flux series (volumetric fluxes; rain positive)."""
    return _frame(numeric_rows(read_bytes(path)), ATM_FLUX_COLUMNS)


def read_bnd_flux(path):
    return _frame(numeric_rows(read_bytes(path)), BND_FLUX_COLUMNS)


def read_volume_series(path, kind):
    """The seepage-face, Dirichlet or Neumann volume series (kind
    'seepage', 'dirichlet' or 'neumann'): the step's net volume and flux."""
    return _frame(numeric_rows(read_bytes(path)), ["NSTEP", "DELTAT", "TIME"] + VOLUME_COLUMNS[kind])


def read_cumulative_volume(path):
    return _frame(numeric_rows(read_bytes(path)), CUMULATIVE_COLUMNS)


def read_diagnostics(path):
    """The diagnostics series, 22 columns by their short names; attrs gets
    NNOD, NCELL and AREATOT when the header gives them, and the '#Total:'
    line's run totals as attrs['totals'] (a dict by column name)."""
    data = read_bytes(path)
    attrs = {}
    for line in header_lines(data, 40):
        m = re.match(r"#(NNOD|NCELL|AREATOT)\b.*=\s*(\S+)", line)
        if m:
            attrs[m.group(1)] = float(m.group(2)) if m.group(1) == "AREATOT" else int(m.group(2))
    rows = numeric_rows(data)
    tail = data.rstrip().rsplit(b"\n", 1)[-1].decode("latin-1")
    if tail.startswith("#Total:"):
        v = [float(x) for x in tail[7:].split()]
        names = ["Back", "NL-l", "NL-a", "Sdt-l", "Sdt-a", "Atmpot-v", "Atmpot-d", "Atmact-v", "Atmact-d", "CPU-sub",
                 "CPU-surf"]
        attrs["totals"] = dict(zip(names, v))
    return _frame(rows, DIAGNOSTICS_COLUMNS, time="Time", attrs=attrs)


def read_nudging_hydrograph(path):
    return _frame(numeric_rows(read_bytes(path)), NUDGING_HYDROGRAPH_COLUMNS)


def read_nudging_moisture(path, nudn=None):
    """The nudging soil-moisture series: NSTEP, DELTAT, TIME, NUDSMC(1..NUDN)
    (a record continues on further lines after 13 values; nudn is found
    from the first record when not given)."""
    data = read_bytes(path)
    rows = numeric_rows(data)
    if rows.size == 0:
        return _frame(rows, ["NSTEP", "DELTAT", "TIME"])
    if nudn is None:
        nudn = rows.shape[1] - 3 if not np.isnan(rows).any() else None
    if nudn is None:
        raise ValueError("give nudn for a nudging series whose records span lines")
    v = _wrapped(data, 3 + nudn)
    return _frame(v, ["NSTEP", "DELTAT", "TIME"] + [f"NUDSMC({i})" for i in range(1, nudn + 1)])


def read_water_table(path, nodes=None):
    """The water-table series: TIME and the water-table elevation under each
    vertical-profile node (columns 'WTDEPTH(<node>)' when the node numbers
    are given, else 'WTDEPTH(<i>)' by the order of NODVP).  A record goes on
    over further lines after 70 values."""
    data = read_bytes(path)
    rows = numeric_rows(data)
    if rows.size == 0:
        return _frame(rows, ["TIME"])
    if nodes is not None:
        n = len(nodes)
    elif rows.shape[1] < 70 and not np.isnan(rows).any():
        n = rows.shape[1] - 1
    else:
        raise ValueError("give the profile nodes for a water-table series whose records span lines")
    v = _wrapped(data, 1 + n)
    names = [f"WTDEPTH({k})" for k in (nodes if nodes is not None else range(1, n + 1))]
    return _frame(v, ["TIME"] + names)


def read_cell_discharge(path):
    """The cell-discharge series: TIME, the outlet's cardinal and diagonal
    outflow ('outlet cardinal', 'outlet diagonal') and their sum ('outlet'),
    the inflow of each chosen cell ('inflow <cell>'), then the solute
    columns.  attrs: 'outlet_cell' and 'cells' (raster cell numbers)."""
    data = read_bytes(path)
    h = header_lines(data, 3)
    ncell = int(h[0].lstrip("#").split()[0]) if h else 1
    nq = ncell - 1
    cells = []
    if len(h) > 1:
        cells = [int(x) for x in h[1].lstrip("#").split()[1:]]
    outlet = cells[0] if cells else None
    chosen = cells[1:] if len(cells) > 1 else list(range(1, nq + 1))
    per = 5 + 2 * nq
    v = _wrapped(data, per) if flat_numbers(data).size else np.zeros((0, per))
    names = (["TIME", "outlet cardinal", "outlet diagonal"] + [f"inflow {c}" for c in chosen] +
             ["solute outlet cardinal", "solute outlet diagonal"] + [f"solute inflow {c}" for c in chosen])
    df = _frame(v, names, attrs={"outlet_cell": outlet, "cells": chosen})
    df.insert(3, "outlet", df["outlet cardinal"] + df["outlet diagonal"])
    return df


def read_solute_balance(path):
    data = read_bytes(path)
    attrs = {}
    h = header_lines(data, 3)
    if h:
        m = re.search(r"=\s*(\S+)", h[0])
        if m:
            attrs["initial_mass"] = float(m.group(1))
    return _frame(numeric_rows(data), SOLUTE_BALANCE_COLUMNS, attrs=attrs)


def read_solute_zone(path):
    """The solute zone series: TIME, then per zone the water volume, the
    dissolved and the adsorbed mass ('volume <z>', 'mass <z>', 'adsorbed <z>')."""
    data = read_bytes(path)
    rows = numeric_rows(data)
    nz = (rows.shape[1] - 1) // 3 if rows.size else 0
    names = (["TIME"] + [f"volume {z}" for z in range(1, nz + 1)] + [f"mass {z}" for z in range(1, nz + 1)] +
             [f"adsorbed {z}" for z in range(1, nz + 1)])
    return _frame(rows, names)


def read_convergence(path):
    """The convergence log: one row per nonlinear iteration with the step
    (NSTEP, DELTAT, TIME) of the banner above it."""
    data = read_bytes(path).decode("latin-1")
    banner = re.compile(r"\(NSTEP:\s*(\d+)\s+DELTAT:\s*(\S+)\s+TIME:\s*(\S+)\)")
    out, step = [], None
    from ._parse import tokens
    for line in data.split("\n"):
        m = banner.search(line)
        if m:
            step = [int(m.group(1)), float(m.group(2)), float(m.group(3))]
            continue
        if step is None or not line.strip() or line.lstrip().startswith("="):
            continue
        v = tokens(line.encode("latin-1"))
        if len(v) == 9:
            out.append(step + v)
    rows = np.array(out) if out else np.zeros((0, len(CONVERGENCE_COLUMNS)))
    return _frame(rows, CONVERGENCE_COLUMNS)


def read_root_uptake(path, nr=None):
    """fort.666: per step TIME, the total root uptake and the uptake of the
    column of each partial-output node ('uptake <i>')."""
    rows = numeric_rows(read_bytes(path))
    n = rows.shape[1] - 2 if rows.size else 0
    return _frame(rows, ["TIME", "total uptake"] + [f"uptake {i}" for i in range(1, n + 1)])


_FLAG_HEAD = re.compile(r"HGFLAG\((\d)\) AT (SATURATED|AIR DRY)\s+SURFACE NODE\s+(\d+) \(TIME=\s*(\S+?)\s*\)")
_FLAG_VALUE = re.compile(r"(ACTUAL|POTENTIAL)\s+INFLOW:\s+(\w+)\s+\(\s*(\S+)\)")


def read_surface_flag_log(path):
    """The surface-flag log: one row per surface node and step whose
    switching met one of the nine HGFLAG cases: HGFLAG, state (SATURATED or
    AIR DRY), node, TIME (printed with three digits), actual and potential
    flux with their kinds (INFILTRATION/EXFILTRATION, PRECIPITATION/
    EVAPORATION) and the reason line.  attrs['counts']: the run's count of
    each case, from the closing lines."""
    from ._parse import tokens

    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    rows, counts = [], None
    for k, line in enumerate(lines):
        m = _FLAG_HEAD.search(line)
        if m:
            rows.append({"HGFLAG": int(m.group(1)), "state": m.group(2), "node": int(m.group(3)),
                         "TIME": tokens(m.group(4).encode())[0], "actual": np.nan, "actual kind": "",
                         "potential": np.nan, "potential kind": "", "reason": ""})
            continue
        v = _FLAG_VALUE.search(line)
        if v and rows:
            which = "actual" if v.group(1) == "ACTUAL" else "potential"
            rows[-1][which] = tokens(v.group(3).encode())[0]
            rows[-1][which + " kind"] = v.group(2)
        elif line.strip().startswith("HGFLAG:") and k + 1 < len(lines):
            counts = [int(x) for x in lines[k + 1].split()]
        elif rows and line.strip() and not rows[-1]["reason"]:
            rows[-1]["reason"] = line.strip()
    cols = ["HGFLAG", "state", "node", "TIME", "actual", "actual kind", "potential", "potential kind", "reason"]
    df = pd.DataFrame(rows, columns=cols)
    df.index = pd.Index(df["TIME"].to_numpy(), name="TIME")
    if counts is not None:
        df.attrs["counts"] = counts
    return df
