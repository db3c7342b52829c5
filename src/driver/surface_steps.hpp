// The surface side of a coupled run (subsurface and routing both active):
// the routing exchange at the start of every attempt, the ponding heads it
// hands to the subsurface step, the restore of the surface state on a
// back-step, and the surface records and rotation of an accepted step.
#pragma once

#include "boundary/atmospheric_switch.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "surface/exchange.hpp"
#include "surface/routing_state.hpp"
#include "surface/transpsurf.hpp"

namespace quelm {

struct RunState;

struct CoupledSurface {
  SurfaceTables tables;  // views of the DEM tables and the surface mesh
  ExchangeState ex;
  PondSwitch pond;       // what the switching of the nonlinear iteration reads

  // The surface state at the start of the step, for a back-step.
  surfwater saved_sw;
  RArray1 saved_PONDNOD;
  RArray1 OVFLP;         // exchange fluxes of the last accepted step

  bool routed = false;   // the routing ran in the current attempt

  // The solute on the surface (transport on): its state, and the state of
  // the start of the step for a back-step with the element concentrations
  // and nodal saturations the attempt may change.
  bool solute = false;
  transpsurf ts;
  transpsurf saved_ts;
  RArray1 saved_CNEW, saved_COLD, saved_CNNEW, saved_SW, saved_CONCNOD;
};

// Once at start-up, after the mesh geometry (ARENOD): the table views, the
// exchange arrays and the copies, sized for the run.
void coupled_setup(RunState& s);

// Step 2.3 of an attempt: with the ponding flag set, or water anywhere on
// the surface, saves the surface state, routes the last exchange fluxes over
// DELTAT (surf_flowtra, timed on the surface clock, sub-steps counted) and
// turns the routed depths into the ponding heads of the coming subsurface
// solution (pondupd).  Then readies the switching context for zura3v.
void coupled_surface_attempt(Channels& io, RunState& s);

// After zura3v: the ponding flag of the attempt is the one the switching
// returned (the one of pondupd when the switching never ran).
void coupled_after_solution(RunState& s);

// A back-step: the surface state of the start of the step comes back
// (cells, reservoir levels, OVFLNOD := OVFLP, PONDNOD, the ponding flag).
void coupled_backstep(RunState& s);

// An accepted attempt: its sub-steps join the run's totals and PONDNOD := 0
// at every surface node with PNEW <= 0.
void coupled_accepted_attempt(RunState& s);

// The accepted state becomes the previous one: OVFLP := OVFLNOD and, when
// the routing ran, the cell discharges, storages and levels rotate (with
// transport the cell solute fluxes and masses too).
void coupled_shift(RunState& s);

// The surface side of the transport stage, after the nodal concentrations
// of the step (eltnod_tra): the solute of ponds that evaporated whole goes
// to the top soil, source_trasur, the mixing of pond and soil water (with a
// non-zero mixing parameter), and the soil's changes to the elements
// (nodetotetra_tra).  Nothing without surface solute.
void surface_solute_stage(RunState& s);

// Solute mass on the surface: in the cells (with the lakes' tanks).
double surface_cell_solute(const RunState& s);

// At the end of a run with surface solute, two lines of the run listing:
// the solute left in the cells and lakes, and the solute that left through
// the outlet over the run (with the subsurface's stored mass of the solute
// balance series they close the catchment's solute budget).
void write_surface_solute_totals(Channels& io, const RunState& s);

}  // namespace quelm
