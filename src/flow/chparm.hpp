// Derived moisture-curve parameters, computed once at start-up after the
// per-node material means exist: the cached exponents of the van Genuchten
// curves, the saturation ranges, the junction heads of the extended curve,
// and the derived Huyakorn and Brooks-Corey scalars.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/soil_records.hpp"

namespace quelm {

// Fills the derived fields of vg (IVGHU 0, 1), hu (2, 3) or bc (4) for nodes
// 1..N; does nothing for IVGHU -1 or any other value.  The per-node derived
// arrays are sized here (start-up) when shorter than N.  Under IVGHU 1 a node
// whose SNODI is not below its largest van Genuchten slope, or a junction
// head the bisection cannot find, stops the run with its listing message.
void chparm(Channels& io, int N, const RArray1& SNODI, const RArray1& PNODI, int IVGHU, vg& VG, hu& HU, bc& BC);

// The largest slope dtheta/dpsi of a van Genuchten curve (DMCMAX), reached
// at the inflection head psis * m**(1/n).
double vg_max_slope(double n, double thetas, double thetar, double psis);

}  // namespace quelm
