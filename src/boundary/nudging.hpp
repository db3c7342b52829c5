// Nudging towards point observations of pressure head or moisture content:
// the state and the reading of the nudging file.  Its first record is
//   NUDN NUDIVAR NUDWMODE
// (points, observed variable, weight shape).  This build runs without
// nudging: NUDN = 0 is read and echoed, and a file with observation points
// stops the run at start-up saying that nudging is not available in this build.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct Nudging {
  int NUDN = 0;      // observation points (0: nudging off)
  int NUDIVAR = 0;   // 0 volumetric moisture content, otherwise pressure head
  int NUDWMODE = 0;  // 0 compact weights, otherwise exponential/Gaussian
  int NUDT = 0;      // observation times
  double NUDG = 0.0; // nudging factor G
  double NUDRXY = 0.0, NUDRZ = 0.0, NUDTAU = 0.0;
  RArray1 NUDTIM;                  // 1..NUDT
  RArray1 XOBS, YOBS, ZOBS, NUDEPS;  // 1..NUDN
  IArray1 NUDTET;                  // tetrahedron of each point
  RArray2 NUDOBS;                  // (active set, point)
  int NUDACT = 0, NUDLAST = 0;
  RArray1 NUDSMC;                  // simulated value at each point
  RArray1 NUDNOD;                  // per node 1..N: source term of the right-hand side
  RArray1 NUDCUM;                  // per node: cumulative nudging
};

// Start-up: reads record 1 and echoes NUDN to the run listing; with NUDN = 0
// nudging is off (NUDG = 0, NUDT = 0, no active set) and the per-node arrays
// are sized for the N nodes of the mesh and cleared.  A negative NUDN is an
// input error; NUDN > 0 stops the run (not in this build).
void nudone(Channels& io, const Mesh& m, Nudging& nud);

}  // namespace quelm
