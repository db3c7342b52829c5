"""A run directory: its quelm.fnames tells where every output is."""

import glob
import os
import re

import numpy as np

from . import series, snapshots
from .fnames import read_fnames
from .vtkfiles import read_vtk


class Run:
    """The outputs of the run in run_dir (a finished run, or one under way)."""

    def __init__(self, run_dir="."):
        self.dir = os.path.abspath(run_dir)
        self.files = read_fnames(self.dir)
        self._coords = None

    def path(self, role):
        p = self.files.get(role)
        if p is None:
            raise FileNotFoundError(f"the {role} of {self.dir} is /dev/null")
        return p

    def has(self, role):
        p = self.files.get(role)
        return p is not None and os.path.exists(p) and os.path.getsize(p) > 0

    # series
    def balance(self):
        return series.read_balance(self.path("balance"))

    def atm_flux(self):
        return series.read_atm_flux(self.path("atm_flux"))

    def bnd_flux(self):
        return series.read_bnd_flux(self.path("bnd_flux"))

    def seepage_volume(self):
        return series.read_volume_series(self.path("seepage_volume"), "seepage")

    def dirichlet_volume(self):
        return series.read_volume_series(self.path("dirichlet_volume"), "dirichlet")

    def neumann_volume(self):
        return series.read_volume_series(self.path("neumann_volume"), "neumann")

    def cumulative_volume(self):
        return series.read_cumulative_volume(self.path("cumulative_volume"))

    def diagnostics(self):
        return series.read_diagnostics(self.path("diagnostics"))

    def nudging_hydrograph(self):
        return series.read_nudging_hydrograph(self.path("nudging_hydrograph"))

    def nudging_moisture(self, nudn=None):
        return series.read_nudging_moisture(self.path("nudging_moisture"), nudn)

    def water_table(self):
        return series.read_water_table(self.path("water_table"), self.profile_nodes() or None)

    def cell_discharge(self):
        return series.read_cell_discharge(self.path("cell_discharge"))

    def solute_balance(self):
        return series.read_solute_balance(self.path("solute_balance"))

    def solute_zone(self):
        return series.read_solute_zone(self.path("solute_zone"))

    def surface_flag_log(self):
        return series.read_surface_flag_log(self.path("surface_flag"))

    def convergence(self):
        return series.read_convergence(self.path("convergence"))

    def root_uptake(self):
        return series.read_root_uptake(os.path.join(self.dir, "fort.666"))

    # snapshots
    def coordinates(self):
        """The node coordinates (N x 3): from the first VTK snapshot, else the
        coordinate file (IPRT1 = 3); None when the run wrote neither."""
        if self._coords is None:
            vtks = self.vtk_files()
            if vtks:
                pts, _, _ = read_vtk(vtks[0])
                self._coords = pts[["x", "y", "z"]].to_numpy()
            elif self.has("coordinates"):
                rows = snapshots.numeric_rows(snapshots.read_bytes(self.path("coordinates")))
                self._coords = rows[1:, 1:4]
        return self._coords

    def nodal_heads(self):
        return snapshots.read_nodal(self.path("nodal_head"), "PNEW", self.coordinates())

    def nodal_saturation(self):
        return snapshots.read_nodal(self.path("nodal_saturation"), "SW", self.coordinates())

    def nodal_velocity(self):
        return snapshots.read_nodal_velocity(self.path("nodal_velocity"), self.coordinates())

    def nodal_ponding(self):
        return snapshots.read_nodal(self.path("nodal_ponding"), "PONDNOD")

    def peat(self):
        return snapshots.read_nodal(self.path("peat"), "INDE", self.coordinates())

    def element_velocity(self):
        return snapshots.read_element_velocity(self.path("element_velocity"))

    def surface(self, role="surface_head"):
        """role: surface_head, surface_satflag, surface_saturation or surface_recharge."""
        return snapshots.read_surface(self.path(role))

    def transpiration(self):
        return snapshots.read_surface(os.path.join(self.dir, "fort.777"))

    def profiles(self):
        return snapshots.read_profiles(self.path("profile"))

    def profile_nodes(self):
        """The surface nodes of the vertical profiles, in NODVP order."""
        if not self.has("profile"):
            return []
        with open(self.path("profile"), "rb") as f:
            head = f.read(1 << 16)
        blocks = re.split(rb"NSTEP\s+TIME", head)
        if len(blocks) < 2:
            return []
        return [int(n) for n in re.findall(rb"SURFACE NODE =\s*(\d+)", blocks[1])]

    def cell_ponding(self):
        return snapshots.read_cell_ponding(self.path("cell_ponding"))

    def cell_detail(self):
        return snapshots.read_cell_detail(self.path("cell_detail"))

    def cell_table(self):
        return snapshots.read_cell_table(os.path.join(self.dir, "cell.txt"))

    def vtk_files(self, prefix=""):
        """The VTK snapshots vtk/<prefix>NNN.vtk in number order."""
        pat = re.compile(re.escape(prefix) + r"(\d{3,})\.vtk$")
        files = [f for f in glob.glob(os.path.join(self.dir, "vtk", prefix + "*.vtk"))
                 if pat.search(os.path.basename(f)) and (prefix or os.path.basename(f)[0].isdigit())]
        return sorted(files, key=lambda f: int(pat.search(os.path.basename(f)).group(1)))

    def vtk(self, k=-1, prefix=""):
        """The k-th VTK snapshot (points, cells, time)."""
        return read_vtk(self.vtk_files(prefix)[k])
