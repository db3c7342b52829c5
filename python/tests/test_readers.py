"""The readers against files the program wrote: every column named, every
value equal to the file's text, and the run's physics where a file shows it."""

import os

import numpy as np
import pytest

import quelm
from quelm import _parse


def text_rows(path):
    """The records of a column file read independently of the readers: the
    whitespace-separated words of every line that is not a title."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.strip() and not line.lstrip().startswith("#"):
                rows.append([float(w) for w in line.split()])
    return np.array(rows)


SERIES = [
    # (method, role, columns)
    ("balance", "balance", quelm.series.BALANCE_COLUMNS),
    ("atm_flux", "atm_flux", quelm.series.ATM_FLUX_COLUMNS),
    ("bnd_flux", "bnd_flux", quelm.series.BND_FLUX_COLUMNS),
    ("seepage_volume", "seepage_volume", ["NSTEP", "DELTAT", "TIME", "NET SEEPFACE VOL", "NET SEEPFACE FLX"]),
    ("dirichlet_volume", "dirichlet_volume", ["NSTEP", "DELTAT", "TIME", "NET NANSF DIR VOL", "NET NANSF DIR FLX"]),
    ("neumann_volume", "neumann_volume", ["NSTEP", "DELTAT", "TIME", "NET NANSF NEU VOL", "NET NANSF NEU FLX"]),
    ("cumulative_volume", "cumulative_volume", quelm.series.CUMULATIVE_COLUMNS),
    ("diagnostics", "diagnostics", quelm.series.DIAGNOSTICS_COLUMNS),
]


@pytest.mark.parametrize("method,role,columns", SERIES, ids=[s[0] for s in SERIES])
@pytest.mark.parametrize("example", ["catchment", "block"])
def test_series_column_by_column(example, method, role, columns, request):
    run = quelm.Run(request.getfixturevalue(example))
    df = getattr(run, method)()
    raw = text_rows(run.path(role))
    assert list(df.columns) == columns
    assert df.shape == raw.shape
    for k, c in enumerate(columns):
        np.testing.assert_array_equal(df[c].to_numpy(dtype=float), raw[:, k], err_msg=c)
    # One record per step, the time index that of the file.
    step = "Step" if method == "diagnostics" else "NSTEP"
    np.testing.assert_array_equal(df[step].to_numpy(), np.arange(1, len(df) + 1))
    assert (np.diff(df.index.to_numpy()) >= 0).all()  # non-decreasing at the printed digits


def test_balance_closes_and_agrees_with_the_other_series(catchment):
    run = quelm.Run(catchment)
    b, d = run.balance(), run.diagnostics()
    assert b.attrs["VOLINI"] == pytest.approx(b["STORE1"].iloc[0], rel=1e-5)
    np.testing.assert_allclose(d.index.to_numpy(), b.index.to_numpy(), rtol=1e-3)
    # Storage change = inflow + outflow - balance error, step by step (to the
    # printed digits).
    np.testing.assert_allclose(b["DSTORE"], b["VIN"] + b["VOUT"] - b["M.BAL.ERR"], rtol=2e-3, atol=2e-3)
    assert d.attrs["NNOD"] == 192 and d.attrs["NCELL"] == 165
    assert d.attrs["totals"]["NL-l"] == d["NL-l"].sum()


def test_cell_discharge_names_the_cells_and_totals_the_outlet(catchment):
    run = quelm.Run(catchment)
    q = run.cell_discharge()
    raw = text_rows(run.path("cell_discharge"))
    assert q.attrs["outlet_cell"] == 76 and q.attrs["cells"] == [83]
    assert list(q.columns) == ["TIME", "outlet cardinal", "outlet diagonal", "outlet", "inflow 83",
                               "solute outlet cardinal", "solute outlet diagonal", "solute inflow 83"]
    np.testing.assert_array_equal(q["TIME"], raw[:, 0])
    np.testing.assert_array_equal(q["outlet cardinal"], raw[:, 1])
    np.testing.assert_array_equal(q["outlet diagonal"], raw[:, 2])
    np.testing.assert_array_equal(q["inflow 83"], raw[:, 3])
    np.testing.assert_array_equal(q["outlet"], raw[:, 1] + raw[:, 2])
    # At the end of the rain (30 min) the outlet carries the rain falling on
    # the catchment: rate x area.
    area = run.diagnostics().attrs["AREATOT"]
    assert q["outlet"].loc[q.index <= 1800.0].iloc[-1] == pytest.approx(5e-5 * area, rel=0.03)
    assert q["outlet"].iloc[-1] < 0.05 * q["outlet"].max()


def test_records_that_continue_over_lines(tmp_path):
    # Six chosen cells: 17 values a record, ten on the first line.
    cells = [11, 12, 13, 14, 15, 16]
    lines = ["#       7", "#          TIME" + "".join(f"{c:16d}" for c in [99] + cells)]
    values = []
    for t in (1.0, 2.0):
        rec = [t, 0.5 * t, 0.25 * t] + [c * t for c in cells] + [0.0, 0.0] + [0.0] * 6
        values.append(rec)
        s = "".join(f"{v:16.8E}" for v in rec)
        lines += [s[:160], s[160:]]
    p = tmp_path / "celldis.txt"
    p.write_text("\n".join(lines) + "\n")
    q = quelm.read_cell_discharge(str(p))
    assert q.shape == (2, 18)
    assert q.attrs == {"outlet_cell": 99, "cells": cells}
    np.testing.assert_array_equal(q["inflow 16"], [16.0, 32.0])
    np.testing.assert_array_equal(q["outlet"], [0.75, 1.5])


@pytest.mark.parametrize("text,values", [
    (b"     1 5.000000E+00-2.500000E+00", [1, 5.0, -2.5]),      # touching fields
    (b"  1.700000+100  1.700000-100", [1.7e100, 1.7e-100]),     # exponent without its letter
    (b"     3 ******* 1.0E+00", [3, np.nan, 1.0]),               # a field too narrow for its value
    (b"  1.0D+03  -.5", [1000.0, -0.5]),
])
def test_numbers_as_printed(text, values):
    np.testing.assert_array_equal(_parse.tokens(text), values)
    np.testing.assert_array_equal(_parse.numeric_rows(text + b"\n")[0], values)


def test_nodal_snapshots_with_coordinates(catchment):
    run = quelm.Run(catchment)
    h = run.nodal_heads()
    with open(run.path("nodal_head")) as f:
        text = f.read()
    headers = [l for l in text.split("\n") if l.rstrip().endswith("NSTEP   TIME")]
    times = [float(l.split()[1]) for l in headers]
    assert list(dict.fromkeys(h.index.tolist())) == list(dict.fromkeys(times))
    assert list(h.columns) == ["NSTEP", "TIME", "node", "PNEW", "x", "y", "z"]
    n = len(h) // len(headers)
    # Every value as printed, snapshot after snapshot.
    printed = [float(w) for l in text.split("\n") if l and not l.rstrip().endswith("TIME") for w in l.split()]
    np.testing.assert_array_equal(h["PNEW"].to_numpy(), printed)
    # The last snapshot is the state of the last VTK file, node by node.
    pts, cells, t = run.vtk(-1)
    last = h[h["NSTEP"] == h["NSTEP"].iloc[-1]].tail(n)
    assert t == pytest.approx(last.index[0])
    np.testing.assert_allclose(last["PNEW"].to_numpy(), pts["pressure"].to_numpy(), rtol=1e-6, atol=1e-12)
    np.testing.assert_array_equal(last[["x", "y", "z"]].to_numpy(), pts[["x", "y", "z"]].to_numpy())
    v = run.nodal_velocity()
    assert list(v.columns[:6]) == ["NSTEP", "TIME", "node", "u", "v", "w"] and len(v) == len(h)


def test_surface_and_cell_snapshots(catchment):
    run = quelm.Run(catchment)
    s = run.surface("surface_head")
    pts, _, _ = run.vtk(0)
    nnod = 192
    first = s[s["NSTEP"] == 0]
    assert len(first) == nnod and list(s.columns) == ["NSTEP", "TIME", "node", "X", "Y", "PRESSURE HEAD"]
    np.testing.assert_allclose(first[["X", "Y"]].to_numpy(), pts[["x", "y"]].to_numpy()[:nnod], rtol=1e-6)
    np.testing.assert_allclose(first["PRESSURE HEAD"].to_numpy(), pts["pressure"].to_numpy()[:nnod], rtol=1e-6)
    assert set(run.surface("surface_satflag")["SATSUR"].unique()) <= {1, 2, 3}
    d = run.cell_detail()
    np.testing.assert_allclose(d["TOTODIS"], d["CARODIS"] + d["DIAODIS"], rtol=1e-6, atol=1e-300)
    p = run.cell_ponding()
    assert (p["PONDING"] >= 0).all() and p["cell"].max() == 165
    assert list(run.cell_table().columns) == ["CELL(1)", "CELL(2)", "CELL(3)", "CELL(4)"]


def test_profiles_and_water_table(block):
    run = quelm.Run(block)
    assert run.profile_nodes() == [24]
    p = run.profiles()
    assert list(p.columns) == ["NSTEP", "TIME", "node", "X", "Y", "level"] + quelm.snapshots.PROFILE_COLUMNS
    snaps = p.groupby("NSTEP", sort=False)
    pts, _, _ = run.vtk(0)
    nnod = int(round(len(pts) / (p["level"].max() + 1)))
    for _, snap in snaps:
        assert (np.diff(snap["Z"].to_numpy()) < 0).all()  # from the surface down
        nodes = 24 + nnod * snap["level"].to_numpy()
        np.testing.assert_allclose(snap["Z"].to_numpy(), pts["z"].to_numpy()[nodes - 1], rtol=1e-5)
    w = run.water_table()
    raw = text_rows(run.path("water_table"))
    assert list(w.columns) == ["TIME", "WTDEPTH(24)"]
    np.testing.assert_array_equal(w.to_numpy(), raw)
    assert len(w) == len(run.balance())


def test_convergence_log_one_row_per_iteration(catchment):
    run = quelm.Run(catchment)
    c, b = run.convergence(), run.balance()
    per_step = c.groupby("NSTEP").size()
    np.testing.assert_array_equal(per_step.to_numpy(), b["NLIN"].to_numpy())  # no back-steps in this run
    assert list(c.columns) == quelm.series.CONVERGENCE_COLUMNS


def test_vtk_time_fields(catchment):
    run = quelm.Run(catchment)
    files = run.vtk_files()
    assert [os.path.basename(f) for f in files] == ["100.vtk", "101.vtk", "102.vtk", "103.vtk"]
    times = [quelm.vtk_time(f) for f in files]
    # One VTK file per nodal-head snapshot, at its time.
    with open(run.path("nodal_head")) as f:
        snap_times = [float(l.split()[1]) for l in f if l.rstrip().endswith("NSTEP   TIME")]
    np.testing.assert_allclose(times, snap_times, rtol=1e-9)
    import vtk

    r = vtk.vtkUnstructuredGridReader()
    r.SetFileName(files[1])
    r.ReadAllFieldsOn()
    r.Update()
    fd = r.GetOutput().GetFieldData()
    assert fd.GetArray("TimeValue").GetValue(0) == fd.GetArray("TIME").GetValue(0) == times[1]


def test_the_table_names_the_files(catchment):
    f = quelm.read_fnames(catchment)
    assert f["listing"] == os.path.join(catchment, "listing.txt")
    assert f["cell_discharge"] == os.path.join(catchment, "celldis.txt")
    assert f["spare_a"] is None
    assert len(f) == 37


def test_surface_flag_log(catchment):
    run = quelm.Run(catchment)
    f = run.surface_flag_log()
    with open(run.path("surface_flag")) as fh:
        text = fh.read()
    assert len(f) == text.count("HGFLAG(")
    # The closing counts are the cases of the records.
    counts = f["HGFLAG"].value_counts()
    assert f.attrs["counts"] == [int(counts.get(k, 0)) for k in range(1, 10)]
    first = f.iloc[0]
    assert (first["HGFLAG"], first["state"], first["node"]) == (1, "SATURATED", 192)
    assert first["actual kind"] == "INFILTRATION" and first["actual"] == 2.41635e-03
    assert first["reason"] == "MAGNITUDE OF ACTUAL EXCEEDS MAGNITUDE OF POTENTIAL"


def test_solute_series_and_concentration_vtk(solute):
    run = quelm.Run(solute)
    b = run.solute_balance()
    raw = text_rows(run.path("solute_balance"))
    assert list(b.columns) == quelm.series.SOLUTE_BALANCE_COLUMNS
    np.testing.assert_array_equal(b.to_numpy(dtype=float), raw)
    assert b.attrs["initial_mass"] == 3.09787e-01
    z = run.solute_zone()
    assert list(z.columns) == ["TIME", "volume 1", "mass 1", "adsorbed 1"]
    np.testing.assert_array_equal(z.to_numpy(), text_rows(run.path("solute_zone")))
    np.testing.assert_allclose(z.index.to_numpy(), b.index.to_numpy(), rtol=1e-6)
    # The concentration files: one of each kind per flow file, at its time.
    flow, cele, cnod = run.vtk_files(), run.vtk_files("cele"), run.vtk_files("cnod")
    assert len(flow) == len(cele) == len(cnod) > 1
    for f, e, n in zip(flow, cele, cnod):
        assert quelm.vtk_time(f) == quelm.vtk_time(e) == quelm.vtk_time(n)
    pts, cells, _ = quelm.read_vtk(cele[-1])
    assert "saturation" in pts.columns and "conc_ele" in cells.columns
    pts, _, _ = quelm.read_vtk(cnod[-1])
    assert "conc_node" in pts.columns


def test_nudging_series(nudging):
    run = quelm.Run(nudging)
    h = run.nudging_hydrograph()
    raw = text_rows(run.path("nudging_hydrograph"))
    assert list(h.columns) == quelm.series.NUDGING_HYDROGRAPH_COLUMNS
    np.testing.assert_array_equal(h.to_numpy(dtype=float), raw)
    m = run.nudging_moisture()
    raw = text_rows(run.path("nudging_moisture"))
    n = raw.shape[1] - 3
    assert n >= 1 and list(m.columns) == ["NSTEP", "DELTAT", "TIME"] + [f"NUDSMC({i})" for i in range(1, n + 1)]
    np.testing.assert_array_equal(m.to_numpy(dtype=float), raw)
    assert len(m) == len(h) == len(run.balance())


def test_element_velocity_and_saturation_against_the_vtk_files(velocity):
    run = quelm.Run(velocity)
    files = run.vtk_files()
    ev, sw = run.element_velocity(), run.nodal_saturation()
    nt = int(ev["element"].max())
    n = int(sw["node"].max())
    assert len(ev) == nt * len(files) and len(sw) == n * len(files)
    assert list(ev.columns) == ["TIME", "element", "UU", "VV", "WW"]
    for k, f in enumerate(files):
        pts, cells, t = quelm.read_vtk(f)
        e = ev.iloc[k * nt:(k + 1) * nt]
        s = sw.iloc[k * n:(k + 1) * n]
        assert e.index[0] == pytest.approx(t) and s.index[0] == pytest.approx(t)
        for c, v in (("UU", "velocity_x"), ("VV", "velocity_y"), ("WW", "velocity_z")):
            np.testing.assert_allclose(e[c].to_numpy(), cells[v].to_numpy(), rtol=1e-6, atol=1e-300)
        np.testing.assert_allclose(s["SW"].to_numpy(), pts["saturation"].to_numpy(), rtol=1e-6)
        np.testing.assert_array_equal(s[["x", "y", "z"]].to_numpy(), pts[["x", "y", "z"]].to_numpy())
        assert "permeability" in cells.columns
