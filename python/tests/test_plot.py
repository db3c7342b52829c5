"""Each figure carries the data it should: the plotted arrays read back from
the figure equal the series the readers give."""

import os
import subprocess

import numpy as np
import pytest
from matplotlib.patches import StepPatch

import quelm
from quelm import plot


def line(ax, label):
    for l in ax.get_lines():
        if l.get_label() == label:
            return l
    raise AssertionError(f"no line {label!r} among {[l.get_label() for l in ax.get_lines()]}")


def test_hydrograph(catchment):
    run = quelm.Run(catchment)
    q, d = run.cell_discharge(), run.diagnostics()
    fig = plot.hydrograph(run)
    ax, rain = fig.axes[0], fig.axes[1]
    out = line(ax, "outlet (cell 76)")
    np.testing.assert_array_equal(out.get_xdata(), q.index.to_numpy())
    np.testing.assert_array_equal(out.get_ydata(), q["outlet"].to_numpy())
    np.testing.assert_array_equal(line(ax, "inflow of cell 83").get_ydata(), q["inflow 83"].to_numpy())
    # The rain per step, on an inverted axis.
    steps = [p for p in rain.patches if isinstance(p, StepPatch)]
    assert len(steps) == 1
    values, edges, _ = steps[0].get_data()
    np.testing.assert_array_equal(values, d["Atmpot-r"].to_numpy())
    np.testing.assert_allclose(edges[1:], d.index.to_numpy())
    assert edges[0] == pytest.approx(d.index[0] - d["Deltat"].iloc[0])
    lo, hi = rain.get_ylim()
    assert lo > hi == 0


@pytest.mark.parametrize("example", ["catchment", "block"])
def test_water_balance_and_steps(example, request):
    run = quelm.Run(request.getfixturevalue(example))
    b, d = run.balance(), run.diagnostics()
    fig = plot.balance(run)
    for ax, label, col in [(fig.axes[0], "storage (STORE2)", "STORE2"),
                           (fig.axes[1], "cumulative inflow (CUM.VIN)", "CUM.VIN"),
                           (fig.axes[1], "cumulative outflow (CUM.VOUT)", "CUM.VOUT"),
                           (fig.axes[2], "cumulative mass-balance error (CUM. MBE)", "CUM. MBE")]:
        l = line(ax, label)
        np.testing.assert_array_equal(l.get_xdata(), b.index.to_numpy())
        np.testing.assert_array_equal(l.get_ydata(), b[col].to_numpy())
    fig = plot.steps(run)
    np.testing.assert_array_equal(line(fig.axes[0], "DELTAT").get_ydata(), d["Deltat"].to_numpy())
    np.testing.assert_array_equal(line(fig.axes[1], "nonlinear iterations").get_ydata(), d["NL-l"].to_numpy())
    np.testing.assert_array_equal(line(fig.axes[1], "back-steps").get_ydata(), d["Back"].to_numpy())


def test_profiles(block):
    run = quelm.Run(block)
    p = run.profiles()
    fig = plot.profiles(run)
    lines = fig.axes[0].get_lines()
    snaps = [s for _, s in p.reset_index(drop=True).groupby(["NSTEP", "TIME"], sort=False)]
    assert len(lines) == len(snaps)
    for l, s in zip(lines, snaps):
        np.testing.assert_array_equal(l.get_xdata(), s["PRESSURE HEAD"].to_numpy())
        np.testing.assert_array_equal(l.get_ydata(), s["Z"].to_numpy())


def test_plan_view(catchment):
    run = quelm.Run(catchment)
    s = run.surface("surface_head")
    fig = plot.plan(run, time=1800.0)
    mesh = fig.axes[0].collections[0]
    t = min(set(s.index), key=lambda x: abs(x - 1800.0))
    np.testing.assert_array_equal(mesh.get_array(), s.loc[t, "PRESSURE HEAD"].to_numpy())
    assert "1804.7" in fig.axes[0].get_title()
    # The end repeats the last output time (7200) at the same step: one
    # snapshot of the 192 surface nodes is drawn, the last.
    end = plot.plan(run).axes[0].collections[0].get_array()
    np.testing.assert_array_equal(end, s["PRESSURE HEAD"].to_numpy()[-192:])


def test_command_writes_the_figures(catchment, block, quelm_plot, tmp_path):
    for run_dir, names in [(catchment, ["hydrograph", "balance", "steps", "plan"]),
                           (block, ["balance", "steps", "profiles", "plan"])]:
        out = tmp_path / os.path.basename(run_dir)
        p = subprocess.run([quelm_plot, run_dir, "-o", str(out), "-f", "pdf"], capture_output=True, text=True)
        assert p.returncode == 0, p.stderr
        assert sorted(os.listdir(out)) == sorted(f"{n}.pdf" for n in names)
        assert p.stdout.split() == [str(out / f"{n}.pdf") for n in names]
    # A figure the run has no data for, and an unknown one.
    p = subprocess.run([quelm_plot, block, "--figures", "hydrograph"], capture_output=True, text=True)
    assert p.returncode == 1 and "no data for the hydrograph" in p.stderr
    p = subprocess.run([quelm_plot, block, "--figures", "rainbow"], capture_output=True, text=True)
    assert p.returncode == 1 and "unknown figure" in p.stderr


def test_installed_program_and_plot_command(tmp_path, catchment):
    """cmake --install puts quelm and quelm-plot (with its readers) under the prefix."""
    build = os.environ.get("QUELM_BUILD_DIR")
    if not build:
        pytest.skip("QUELM_BUILD_DIR (the build tree to install from) is not given")
    prefix = tmp_path / "prefix"
    p = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    v = subprocess.run([str(prefix / "bin" / "quelm"), "--version"], capture_output=True, text=True)
    assert v.returncode == 0 and v.stdout.startswith("quelm ")
    out = tmp_path / "figs"
    p = subprocess.run([str(prefix / "bin" / "quelm-plot"), catchment, "-o", str(out), "--figures", "balance"],
                       capture_output=True, text=True, cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    assert os.listdir(out) == ["balance.png"]
