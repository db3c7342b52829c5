// Snapshots of the nodal and surface fields at time 0, at the output times
// and at the end of the run, and the vertical profiles below chosen surface
// nodes.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"

namespace quelm {

// What one snapshot reads.  Arrays that a run does not compute (velocities
// below IPRT 2, peat state without IPEAT, concentrations without transport)
// may be empty; they are then written as zeros where a record needs them.
struct DetoutInput {
  int IPEAT = 0, IPRT = 0, N = 0, NNOD = 0, NSTR = 0, NT = 0, NSTEP = 0;
  double TIME = 0.0;
  const IArray1* NODVP = nullptr;
  int NUMVP = 0;
  const RArray1* PNEW = nullptr;
  const RArray1* INDE = nullptr;  // the initial void ratio at time 0
  const RArray1* DEF = nullptr;
  const RArray1* SW = nullptr;
  const RArray1* CKRW = nullptr;
  const RArray1 *UNOD = nullptr, *VNOD = nullptr, *WNOD = nullptr;
  const RArray1 *UU = nullptr, *VV = nullptr, *WW = nullptr;
  const RArray1 *X = nullptr, *Y = nullptr, *Z = nullptr;
  const RArray1* ARENOD = nullptr;
  const RArray1* PONDNOD = nullptr;
  const RArray1* PNODI = nullptr;
  const RArray1* RECNOD = nullptr;
  const RArray1* QTRANIE = nullptr;
  const RArray1* CONC = nullptr;  // nodal concentration (the initial one at time 0)
  // peat: the porosity and the shrinkage exponent CBETA0 + CANG*depth, for
  // the storage ratio of the profiles
  const RArray1* PORE = nullptr;
  double CBETA0 = 0.0, CANG = 0.0;
};

// Writes one snapshot; SATSUR(1..NNOD) is recomputed here.
void detout(Channels& io, const DetoutInput& in, IArray1& SATSUR);

// Surface saturation flag of surface node i: 1 unsaturated at the surface,
// 3 saturated from below (whole column at PNEW >= 0), 2 saturated from above.
int surface_saturation_flag(int i, int NNOD, int NSTR, const RArray1& PNEW);

}  // namespace quelm
