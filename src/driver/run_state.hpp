// Everything a run owns, sized once at start-up from the problem and passed
// by reference to the routines of every subsystem.
#pragma once

#include "boundary/atmospheric.hpp"
#include "boundary/nudging.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "driver/timestep.hpp"
#include "flow/characteristics.hpp"
#include "flow/masbal.hpp"
#include "flow/picard.hpp"
#include "flow/velocity.hpp"
#include "driver/surface_steps.hpp"
#include "flow/zura3v.hpp"
#include "input/dem.hpp"
#include "input/inital.hpp"
#include "input/initial_input.hpp"
#include "input/params.hpp"
#include "input/surface_input.hpp"
#include "mesh/mesh.hpp"
#include "surface/routing_state.hpp"
#include "transport/transport.hpp"

namespace quelm {

struct RunState {
  // input
  RunParams params;
  Mesh mesh;
  Geometry geometry;
  Pattern pattern;
  Pattern pattern_tra;  // Newton with transport: the dispersion system's own symmetric pattern
  SoilInput soil;
  InitialInput initial;
  Materials materials;
  vg vg_rec;

  // DEM surface and routing network (DEM modes; routing modes)
  DemState dem;
  rivernetwork rn;
  surfwater sw;
  SurfaceInputSeries surf_inp;  // surface-input series of routing-only runs
  double DTSURF = 0.0;          // step of routing-only runs

  // surface-subsurface exchange of coupled runs
  CoupledSurface cs;

  // subsurface flow
  Heads heads;
  SoilChar sc;
  FlowSystem sys;
  NodalFluxes fluxes;
  normvl nv;
  NonlinearStep step;
  VelocityField vel;
  RArray1 KS, KZ;  // per element: saturated conductivity in x and z of its material (KZ left empty:
                   // a start-up temporary of the nodal means)
  RArray1 KZNOD;   // per node: mean of KZ over the elements at the node

  // boundary conditions
  Prescribed pr;
  Seepage sf;
  AtmosphericState atm;
  Nudging nud;

  // solute transport and the element faces (also for face fluxes alone)
  TransportState tr;

  // outputs and accounting
  IArray1 SATSUR;  // surface saturation flag 1..NNOD (detout)
  RArray1 RECNOD;  // recharge per surface column 1..NNOD
  mb_hgraph mb;
  RunStats st;
  StepStats steps;
  RunControl rc;
  double storage_change_sum = 0.0;  // the running sum storcal keeps (the series keep their own)
};

}  // namespace quelm
