"""Readers and figures for the outputs of quelm runs.

Every output file of a run is read into pandas DataFrames with every column
named; ``Run`` finds the files of a run directory through its quelm.fnames::

    import quelm
    run = quelm.Run("examples/dem_catchment")
    q = run.cell_discharge()          # TIME index, the outlet total included
    b = run.balance()                 # the subsurface water balance per step
    heads = run.nodal_heads()         # snapshots with NSTEP, TIME, node, x, y, z

The command ``quelm-plot RUN_DIR`` draws the figures of a finished run.
Usable from a checkout: put its ``python`` folder on ``sys.path`` (the
``quelm-plot`` script does this itself).
"""

from .fnames import read_fnames, OUTPUT_ROLES
from .series import (
    read_balance,
    read_atm_flux,
    read_bnd_flux,
    read_volume_series,
    read_cumulative_volume,
    read_diagnostics,
    read_nudging_hydrograph,
    read_nudging_moisture,
    read_water_table,
    read_cell_discharge,
    read_solute_balance,
    read_solute_zone,
    read_convergence,
    read_root_uptake,
    read_surface_flag_log,
)
from .snapshots import (
    read_nodal,
    read_nodal_velocity,
    read_element_velocity,
    read_surface,
    read_profiles,
    read_cell_ponding,
    read_cell_detail,
    read_cell_table,
)
from .vtkfiles import read_vtk, vtk_time
from .run import Run

__all__ = [name for name in dir() if not name.startswith("_")]
