// The start-up of a run: all input, the mesh and its matrix pattern, the
// initial state and its outputs, the capacity check and the series headers.
#pragma once

#include "common/iounit.hpp"
#include "driver/run_state.hpp"
#include "driver/transport_run.hpp"
#include "results/detout.hpp"

namespace quelm {

// In order: datin; "cell.txt"; grdsys; the matrix pattern with its NTERM
// echo; the refusal of the features this build does not have; the sizing
// of every array of the run; inital with the diagnostics header and mbinit;
// the characteristics and stored volume at the initial heads; the initial
// velocities (IPRT > 1); the element and nodal conductivities KS, KZNOD;
// the initial base-of-mesh fluxes; recharge; the snapshot at time 0 with its
// VTK file (IPRT > 1, VTKFLAG > 0); check;
// the headers of the convergence log, the balance series (with the initial
// volume, also echoed to the run listing), the water-table and the
// cell-discharge series.  Stops (RunStop) on every input, capacity or
// feature error, and with status 0 after the mesh export (IPRT1 = 3).
void start_up(Channels& io, RunState& s);

// A Newton run whose ISOLV names no solver (outside -5..3) stops before the
// initial state.  Element faces (IVELREC /= 0) stop right after the mesh
// geometry.
void refuse_missing_features(const RunParams& p, const SoilInput& soil);

// The snapshot input of detout from the run state; at time 0 the initial
// void ratio stands for the current one.
DetoutInput detout_input(const RunState& s, bool initial);

// Element Darcy fluxes and their nodal means at the current heads (IPRT > 1).
void velocities(RunState& s);
// The rows one system holds at a head (NODDIR, LHSDIR: the Dirichlet entries
// and the seepage-face nodes in effect, and the surface nodes) and the
// Dirichlet fluxes (QPNEW, QPOLD) grow, keeping their entries, when the
// blocks in effect have more entries than they hold; called after the
// start-up's first blocks and before every attempt of a step.
void fit_held_rows(RunState& s);

// The element velocities are formed (and kept) for the outputs of IPRT > 1 and
// for the faces of transport or face fluxes.
inline bool velocities_needed(const RunParams& p) { return p.IPRT > 1 || faces_needed(p); }
// The velocities of an accepted state: velocities() where they are kept,
// otherwise the nodal vertical flux WNOD alone, at the nodes the recharge
// reads (0 elsewhere).
void flow_velocities(RunState& s);

// The VTK file of the flow fields (vtkris3d) with number F, when IPRT > 1 and
// VTKFLAG > 0: VTK_INITIAL for the initial state, VTK_INITIAL + KPRT at the
// KPRT-th output time and at the end of the run.
inline constexpr int VTK_INITIAL = 100;
void vtk_snapshot(Channels& io, const RunState& s, int F, double time);

}  // namespace quelm
