"""The snapshots of a run: the nodal and element fields, the surface nodes,
the vertical profiles and the cells, at time 0, at each output time and at
the end.  Each reader gives one long DataFrame (index TIME) with the step
NSTEP, the node (element, cell) number and the values; nodal fields get the
node coordinates x, y, z when they are given (Run finds them)."""

import re

import numpy as np
import pandas as pd

from ._parse import flat_numbers, numeric_rows, read_bytes, tokens

_HEADER = re.compile(rb"(?m)^[ \t]*(-?\d+)[ \t]+(\S+)[ \t]+NSTEP[ \t]+TIME[ \t]*\r?$")
_ELEMENT_HEADER = re.compile(rb"(?m)^[ \t]*(\S+)[ \t]+TIME[ \t]*\r?$")
_NUMBER_LINE = re.compile(rb"^[\s0-9.eE+\-*]+$")


def _blocks(data, header=_HEADER):
    """(NSTEP, TIME, body bytes) of each snapshot, in file order."""
    heads = list(header.finditer(data))
    out = []
    for k, m in enumerate(heads):
        end = heads[k + 1].start() if k + 1 < len(heads) else len(data)
        if header is _HEADER:
            nstep, time = int(m.group(1)), tokens(m.group(2))[0]
        else:
            nstep, time = None, tokens(m.group(1))[0]
        out.append((nstep, time, data[m.end():end]))
    return out


def _numeric_body(body):
    """The lines of numbers of a block (titles dropped)."""
    return b"\n".join(l for l in body.split(b"\n") if l.strip() and _NUMBER_LINE.match(l))


def _long(frames):
    if not frames:
        return pd.DataFrame()
    df = pd.concat(frames, ignore_index=True)
    df.index = pd.Index(df["TIME"].to_numpy(), name="TIME")
    return df


def _with_coords(df, coords, key="node"):
    if coords is None:
        return df
    c = np.asarray(coords, dtype=float)
    idx = df[key].to_numpy() - 1
    for j, name in enumerate("xyz"[: c.shape[1]]):
        df[name] = c[idx, j]
    return df


def read_nodal(path, name="value", coords=None, per_node=1, names=None):
    """A nodal-field file (heads, saturations, ponding, peat void ratios):
    columns NSTEP, TIME, node and name (or names for per_node values), plus
    x, y, z from coords (an N x 3 array) when given."""
    data = read_bytes(path)
    names = names or [name]
    frames = []
    for nstep, time, body in _blocks(data):
        v = flat_numbers(_numeric_body(body))
        if v.size % per_node:
            raise ValueError(f"{path}: a snapshot of {v.size} values is not whole nodes of {per_node}")
        v = v.reshape(-1, per_node)
        n = v.shape[0]
        df = pd.DataFrame({"NSTEP": np.full(n, nstep), "TIME": np.full(n, time), "node": np.arange(1, n + 1)})
        for j, nm in enumerate(names):
            df[nm] = v[:, j]
        frames.append(_with_coords(df, coords))
    return _long(frames)


def read_nodal_velocity(path, coords=None):
    """The nodal-velocity file: u, v, w (Darcy velocity) of every node."""
    return read_nodal(path, coords=coords, per_node=3, names=["u", "v", "w"])


def read_element_velocity(path):
    """The element-velocity file: TIME, element and UU, VV, WW."""
    data = read_bytes(path)
    frames = []
    for _, time, body in _blocks(data, _ELEMENT_HEADER):
        v = flat_numbers(_numeric_body(body))
        nt = v.size // 3
        frames.append(pd.DataFrame({"TIME": np.full(nt, time), "element": np.arange(1, nt + 1), "UU": v[:nt],
                                    "VV": v[nt:2 * nt], "WW": v[2 * nt:3 * nt]}))
    return _long(frames)


def read_surface(path):
    """A surface-node file (surface head, saturation flag, saturation,
    recharge, fort.777 transpiration): NSTEP, TIME, node, X, Y and the value,
    named by the file's column title (PRESSURE HEAD, SATSUR, SW, REC. FLUX,
    ACT. ETRA)."""
    data = read_bytes(path)
    frames = []
    for nstep, time, body in _blocks(data):
        title = re.search(rb"SURFACE NODE\s+X\s+Y\s+(.+?)\s*$", body.split(b"\n", 2)[1] if b"\n" in body else b"")
        vname = title.group(1).decode() if title else "value"
        rows = numeric_rows(_numeric_body(body))
        df = pd.DataFrame({"NSTEP": nstep, "TIME": time, "node": rows[:, 0].astype(int), "X": rows[:, 1],
                           "Y": rows[:, 2], vname: rows[:, 3]})
        if vname == "SATSUR":
            df[vname] = df[vname].astype(int)
        frames.append(df)
    return _long(frames)


PROFILE_COLUMNS = ["Z", "PRESSURE HEAD", "SW", "CKRW", "QTRANIE", "CONC"]
PEAT_PROFILE_COLUMNS = ["Z", "PRESSURE HEAD", "SW", "CKRW", "INDE", "DEF", "STOR"]
_PROFILE_NODE = re.compile(rb"SURFACE NODE =\s*(\d+)\s+X =\s*(\S+)\s+Y =\s*(\S+)")


def read_profiles(path):
    """The vertical-profile file: for each snapshot and profile node the
    NSTR + 1 levels from the surface down (level 0 the surface): NSTEP, TIME,
    node, X, Y, level, Z, PRESSURE HEAD, SW, CKRW, QTRANIE, CONC (the peat
    columns INDE, DEF, STOR instead of the last two with peat)."""
    data = read_bytes(path)
    frames = []
    for nstep, time, body in _blocks(data):
        parts = list(_PROFILE_NODE.finditer(body))
        for k, m in enumerate(parts):
            end = parts[k + 1].start() if k + 1 < len(parts) else len(body)
            rows = numeric_rows(_numeric_body(body[m.end():end]))
            cols = PEAT_PROFILE_COLUMNS if rows.shape[1] == 7 else PROFILE_COLUMNS
            df = pd.DataFrame(rows, columns=cols)
            df.insert(0, "level", np.arange(rows.shape[0]))
            df.insert(0, "Y", tokens(m.group(3))[0])
            df.insert(0, "X", tokens(m.group(2))[0])
            df.insert(0, "node", int(m.group(1)))
            df.insert(0, "TIME", time)
            df.insert(0, "NSTEP", nstep)
            frames.append(df)
    return _long(frames)


def read_cell_ponding(path):
    """The cell-ponding file: NSTEP, TIME, cell (routing numbering) and the
    water depth PONDING."""
    return _cells(path, ["PONDING"])


def read_cell_detail(path):
    """The cell-detail file: NSTEP, TIME, cell and INDIS (inflow), CARODIS,
    DIAODIS (cardinal and diagonal outflow), TOTODIS (their sum)."""
    return _cells(path, ["INDIS", "CARODIS", "DIAODIS", "TOTODIS"])


def _cells(path, names):
    data = read_bytes(path)
    frames = []
    for nstep, time, body in _blocks(data):
        rows = numeric_rows(_numeric_body(body))
        df = pd.DataFrame({"NSTEP": nstep, "TIME": time, "cell": rows[:, 0].astype(int)})
        for j, nm in enumerate(names):
            df[nm] = rows[:, j + 1]
        frames.append(df)
    return _long(frames)


def read_cell_table(path):
    """cell.txt: the first four entries of each DEM cell's record."""
    rows = numeric_rows(read_bytes(path))
    df = pd.DataFrame(rows.astype(int) if rows.size else np.zeros((0, 4), int),
                      columns=["CELL(1)", "CELL(2)", "CELL(3)", "CELL(4)"])
    df.index = pd.RangeIndex(1, len(df) + 1, name="cell")
    return df
