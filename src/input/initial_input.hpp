// The initial-conditions file: how the initial pressure heads are given
// (uniform, per node, or hydrostatic from the water table) and the initial
// ponding.  datin reads it once the mesh sizes are known; the hydrostatic
// heads themselves are completed later by inital, from the mesh elevations.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct InitialInput {
  // 0 uniform head; 1 head per node; 2 hydrostatic, water table at the
  // surface; 3 hydrostatic, water table WTPOS above the base of the mesh;
  // 4 hydrostatic, water table WTPOS below the surface.
  int INDP = 0;
  // 0 no initial ponding; 1 one ponding head for all surface nodes; 2 one
  // per surface node.  Forced to 0 when surface routing is off.
  int IPOND = 0;
  double WTPOS = 0.0;  // water-table position (INDP 3 and 4)
  RArray1 PTIMEP;      // initial pressure head 1..N
  RArray1 PONDNOD;     // ponding head 1..NNOD
};

// Reads the initial-conditions file (channel ch::initial) for a mesh of
// m.N nodes below m.NNOD surface nodes, with its echo to the run listing.
// Sizes ic.PTIMEP to m.N and ic.PONDNOD to m.NNOD (both cleared first).
// INDP outside 0..4 is a fatal input error: no rule would give the heads.
void read_initial_conditions(Channels& io, const RunParams& p, const Mesh& m, InitialInput& ic);

}  // namespace quelm
