// Surface diagnostics the driver writes after every accepted step: the
// atmospheric sums and surface flags (hgraph), the saturated and ponded
// fractions of the surface (sat_frac) and the water-table elevations under
// the profile nodes (wtdepth).
#pragma once

#include <array>

#include "boundary/atmospheric.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"

namespace quelm {

// Sums of the potential and actual atmospheric fluxes over the surface nodes
// (POT_FLUX, ACT_FLUX of mb) and their split into overland and return flow
// (OVL_FLUX, RET_FLUX) by the state of each node; odd node states raise the
// numbered flags, counted in HGFLAG(1..9) and written to the surface-flag log.
void hgraph(Channels& io, int NNOD, double TIME, double PMIN, const AtmosphericState& atm, const RArray1& PNEW,
            mb_hgraph& mb, std::array<int, 9>& HGFLAG);

// Fractions of the NNOD surface nodes: Horton (saturated at the surface with
// an unsaturated node below), Dunne (saturated down the whole column),
// ponded (PNEW >= PONDH_MIN) and saturated (PNEW >= 0).
std::array<double, 4> sat_frac(int NNOD, int NSTR, double PONDH_MIN, const RArray1& PNEW);

// One record of the water-table series: TIME and the water-table elevation
// under each profile node NODVP(1..NUMVP).
void wtdepth(Channels& io, int NUMVP, const IArray1& NODVP, int NSTR, int NNOD, double TIME, const RArray1& Z,
             const RArray1& PNEW);

}  // namespace quelm
