"""Figures of a finished run, and the command quelm-plot that writes them.

Each figure function takes a Run and returns a matplotlib Figure whose
lines and meshes hold the data as read from the run's files."""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.tri as mtri  # noqa: E402
import numpy as np  # noqa: E402

from .run import Run  # noqa: E402

FIGURES = ["hydrograph", "balance", "steps", "profiles", "plan"]


def hydrograph(run, cells=None):
    """Outlet discharge and the inflow of chosen cells over time, with the
    rain (potential atmospheric rate) on an inverted axis above."""
    q = run.cell_discharge()
    fig, ax = plt.subplots(figsize=(8, 4.5))
    ax.plot(q.index.to_numpy(), q["outlet"].to_numpy(), label=f"outlet (cell {q.attrs.get('outlet_cell')})", lw=2)
    for c in q.attrs.get("cells", []):
        if cells is None or c in cells:
            ax.plot(q.index.to_numpy(), q[f"inflow {c}"].to_numpy(), label=f"inflow of cell {c}", lw=1)
    ax.set_xlabel("time")
    ax.set_ylabel("discharge")
    ax.legend(loc="center right")
    if run.has("diagnostics"):
        d = run.diagnostics()
        rain = ax.twinx()
        end = d.index.to_numpy()
        edges = np.concatenate([[end[0] - d["Deltat"].to_numpy()[0]], end])
        rain.stairs(d["Atmpot-r"].to_numpy(), edges, fill=True, color="tab:blue", alpha=0.35, label="rain rate")
        top = max(float(d["Atmpot-r"].max()), 1e-30)
        rain.set_ylim(3 * top, 0)  # inverted: the rain hangs from the top
        rain.set_ylabel("rain (potential atmospheric rate)")
    ax.set_title("Hydrograph")
    fig.tight_layout()
    return fig


def balance(run):
    """The subsurface water balance: storage, cumulative inflow and outflow,
    and the cumulative mass-balance error."""
    b = run.balance()
    t = b.index.to_numpy()
    fig, (a1, a2, a3) = plt.subplots(3, 1, figsize=(8, 8), sharex=True)
    a1.plot(t, b["STORE2"].to_numpy(), label="storage (STORE2)")
    a1.set_ylabel("volume")
    a1.legend()
    a2.plot(t, b["CUM.VIN"].to_numpy(), label="cumulative inflow (CUM.VIN)")
    a2.plot(t, b["CUM.VOUT"].to_numpy(), label="cumulative outflow (CUM.VOUT)")
    a2.plot(t, b["CUM.DSTORE"].to_numpy(), label="storage change (CUM.DSTORE)", ls="--")
    a2.set_ylabel("volume")
    a2.legend()
    a3.plot(t, b["CUM. MBE"].to_numpy(), label="cumulative mass-balance error (CUM. MBE)", color="tab:red")
    a3.set_ylabel("volume")
    a3.set_xlabel("time")
    a3.legend()
    a1.set_title("Water balance")
    fig.tight_layout()
    return fig


def steps(run):
    """The step history: step size, nonlinear iterations and back-steps."""
    d = run.diagnostics()
    t = d.index.to_numpy()
    fig, (a1, a2) = plt.subplots(2, 1, figsize=(8, 6), sharex=True)
    a1.semilogy(t, d["Deltat"].to_numpy(), marker=".", label="DELTAT")
    a1.set_ylabel("step size")
    a1.legend()
    a2.plot(t, d["NL-l"].to_numpy(), drawstyle="steps-post", label="nonlinear iterations")
    a2.plot(t, d["Back"].to_numpy(), drawstyle="steps-post", label="back-steps", color="tab:red")
    a2.set_ylabel("count")
    a2.set_xlabel("time")
    a2.legend()
    a1.set_title("Time steps")
    fig.tight_layout()
    return fig


def profiles(run):
    """Pressure head against elevation at each profile node, one line per
    output time."""
    p = run.profiles()
    nodes = list(dict.fromkeys(p["node"].tolist()))
    fig, axes = plt.subplots(1, len(nodes), figsize=(4 * len(nodes), 5), squeeze=False)
    for ax, n in zip(axes[0], nodes):
        pn = p[p["node"] == n]
        for time, snap in pn.groupby(level=0, sort=False):
            ax.plot(snap["PRESSURE HEAD"].to_numpy(), snap["Z"].to_numpy(), marker=".", label=f"t = {time:g}")
        ax.set_xlabel("pressure head")
        ax.set_ylabel("elevation Z")
        ax.set_title(f"surface node {n}")
        ax.legend(fontsize="small")
    fig.tight_layout()
    return fig


def plan(run, role="surface_head", time=None):
    """Plan view of a surface-node field (the surface head by default) at an
    output time (the last one by default)."""
    s = run.surface(role)
    times = list(dict.fromkeys(s.index.tolist()))
    if time is None:
        time = times[-1]
    else:
        time = min(times, key=lambda t: abs(t - time))
    # The last snapshot of that time: the end of a run may repeat its last
    # output time with the same step.
    snap = s.loc[[time]].tail(int(s["node"].max()))
    vname = snap.columns[-1]
    fig, ax = plt.subplots(figsize=(6, 6))
    tri = mtri.Triangulation(snap["X"].to_numpy(), snap["Y"].to_numpy())
    mesh = ax.tripcolor(tri, snap[vname].to_numpy().astype(float), shading="gouraud")
    fig.colorbar(mesh, ax=ax, label=vname)
    ax.set_aspect("equal")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.set_title(f"{vname} at time {time:g}")
    fig.tight_layout()
    return fig


def available(run):
    """The figures the run's files allow."""
    out = []
    if run.has("cell_discharge") and len(run.cell_discharge()) > 0:
        out.append("hydrograph")
    if run.has("balance"):
        out.append("balance")
    if run.has("diagnostics"):
        out.append("steps")
    if run.has("profile"):
        out.append("profiles")
    if run.has("surface_head"):
        out.append("plan")
    return out


def draw(run, names, out_dir, fmt="png", cells=None, field="surface_head", time=None):
    """Writes the figures names into out_dir; returns the paths written."""
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for name in names:
        if name == "hydrograph":
            fig = hydrograph(run, cells)
        elif name == "plan":
            fig = plan(run, field, time)
        else:
            fig = globals()[name](run)
        path = os.path.join(out_dir, f"{name}.{fmt}")
        fig.savefig(path, dpi=110)
        plt.close(fig)
        written.append(path)
    return written


def main(argv=None):
    ap = argparse.ArgumentParser(
        prog="quelm-plot",
        description="Draw the figures of a finished quelm run: hydrograph (with the rain), water balance, "
        "step history, profiles at the profile nodes, plan view of a surface field.")
    ap.add_argument("run_dir", nargs="?", default=".", help="the run directory (holding quelm.fnames)")
    ap.add_argument("-o", "--out", help="folder for the figures (default RUN_DIR/figures)")
    ap.add_argument("-f", "--format", default="png", choices=["png", "pdf", "svg"])
    ap.add_argument("--figures", help="comma-separated list among " + ", ".join(FIGURES) +
                    " (default: all the run's files allow)")
    ap.add_argument("--cells", help="comma-separated cells of the discharge series to draw (default all)")
    ap.add_argument("--field", default="surface_head",
                    choices=["surface_head", "surface_saturation", "surface_satflag", "surface_recharge"],
                    help="the surface field of the plan view")
    ap.add_argument("--time", type=float, help="the output time of the plan view (default the last)")
    a = ap.parse_args(argv)
    try:
        run = Run(a.run_dir)
    except (OSError, ValueError) as e:
        print(f"quelm-plot: {e}", file=sys.stderr)
        return 1
    can = available(run)
    names = a.figures.split(",") if a.figures else can
    for n in names:
        if n not in FIGURES:
            print(f"quelm-plot: unknown figure {n!r}; the figures are {', '.join(FIGURES)}", file=sys.stderr)
            return 1
        if n not in can:
            print(f"quelm-plot: the run in {a.run_dir} has no data for the {n} figure", file=sys.stderr)
            return 1
    cells = [int(c) for c in a.cells.split(",")] if a.cells else None
    out = a.out or os.path.join(a.run_dir, "figures")
    for p in draw(run, names, out, a.format, cells, a.field, a.time):
        print(p)
    return 0


if __name__ == "__main__":
    sys.exit(main())
