// Water-table recharge: the downward flux that crosses the water table of
// each surface column, for the surface-recharge snapshots and the
// atmospheric-flux series.
#pragma once

#include "common/farray.hpp"

namespace quelm {

// RECNOD(1..NNOD) := the recharge volume rate of each column below surface
// node i (levels i + k NNOD, k = 0 the surface .. NSTR the base).  Scanning
// upwards from the base, the first pair of levels with the lower node
// saturated (PNEW > 0), the node above unsaturated (PNEW <= 0) and the
// vertical flux WNOD of the node above not upwards (<= 0) gives
// RECNOD = -WNOD ARENOD(i) of that node; without such a pair a saturated
// surface node (PNEW >= 0) with WNOD <= 0 gives -WNOD ARENOD(i), and the
// column otherwise 0.  REC_FLUX := the sum over the columns; REC_VOL, the
// cumulative recharge volume, is reset when TIME is 0 and otherwise grows by
// REC_FLUX DELTAT.
void recharge(int NNOD, int NSTR, double TIME, double DELTAT, const RArray1& PNEW, const RArray1& WNOD,
              const RArray1& ARENOD, RArray1& RECNOD, double& REC_FLUX, double& REC_VOL);

}  // namespace quelm
