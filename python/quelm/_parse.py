"""Numbers as quelm prints them: formatted fields, a three-digit exponent
without its letter (1.700000+100), and fields of asterisks (a value too wide
for its column, read as NaN).  Fast paths through pandas' C reader, exact
fallbacks through a tokenizer that also splits touching fields."""

import io
import re

import numpy as np
import pandas as pd

_TOKEN = re.compile(
    rb"\*+|[-+]?(?:\d+\.\d*|\.\d+)(?:[EeDd][-+]?\d+|[-+]\d{3})?|[-+]?\d+(?:[EeDd][-+]?\d+)?|NaN|[-+]?Infinity|[-+]?Inf")
_NOLETTER_EXP = re.compile(rb"^([-+]?(?:\d+\.\d*|\.\d+))([-+]\d{3})$")
_COMMENT_LINE = re.compile(rb"(?m)^[ \t]*#.*$")


def _value(tok):
    if tok[:1] == b"*":
        return np.nan
    m = _NOLETTER_EXP.match(tok)
    if m:
        return float(m.group(1) + b"E" + m.group(2))
    return float(tok.replace(b"D", b"E").replace(b"d", b"e"))


def tokens(line):
    """The numbers of one line (bytes), touching fields split."""
    return [_value(t) for t in _TOKEN.findall(line)]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def header_lines(data, limit=200):
    """The comment lines ('#' first after blanks) among the first lines."""
    out = []
    for line in data.split(b"\n", limit)[:limit]:
        s = line.lstrip()
        if s.startswith(b"#"):
            out.append(line.decode("latin-1"))
    return out


def _header_end(data):
    """The offset of the first line that is neither empty nor a title."""
    pos = 0
    while pos < len(data):
        end = data.find(b"\n", pos)
        end = len(data) if end < 0 else end + 1
        s = data[pos:end].strip()
        if s and not s.startswith(b"#"):
            return pos
        pos = end
    return pos


def _body(data):
    """The lines after the titles of the top, the titles further on (the
    closing lines of a series) blanked."""
    body = data[_header_end(data):]
    return _COMMENT_LINE.sub(b"", body) if b"#" in body else body


def numeric_rows(data):
    """The records of a column file, one per line, as a 2-D float array;
    title lines and empty lines skipped.  Rows of unequal length are padded
    with NaN."""
    body = data[_header_end(data):]
    if not body.strip():
        return np.zeros((0, 0))
    try:
        df = pd.read_csv(io.BytesIO(body), sep=r"\s+", header=None, engine="c", dtype=float, comment="#",
                         float_precision="round_trip",
                         skip_blank_lines=True)
        a = df.to_numpy()
        a = a[~np.isnan(a).all(axis=1)]  # a title line further on
        if not np.isnan(a).any():
            return a
    except (ValueError, pd.errors.ParserError, pd.errors.EmptyDataError):
        pass
    rows = [tokens(l) for l in _body(data).split(b"\n") if l.strip()]
    rows = [r for r in rows if r]
    if not rows:
        return np.zeros((0, 0))
    n = max(len(r) for r in rows)
    a = np.full((len(rows), n), np.nan)
    for i, r in enumerate(rows):
        a[i, : len(r)] = r
    return a


def flat_numbers(data):
    """Every number of the non-comment lines, in order."""
    body = _body(data)
    try:
        return np.array(body.split(), dtype=float)
    except ValueError:
        return np.array([_value(t) for t in _TOKEN.findall(body)], dtype=float)
