// Water-table recharge: the downward flux that crosses the water table of
// each surface column, for the surface-recharge snapshots and the
// atmospheric-flux series.
#pragma once

#include "common/farray.hpp"
#include "common/mb_hgraph.hpp"

namespace quelm {

// RECNOD(1..NNOD) := the recharge volume rate of each column below surface
// node i (levels i + k NNOD, k = 0 the surface .. NSTR the base).  Scanning
// upwards from the base, the first pair of levels with the lower node
// saturated (PNEW > 0), the node above unsaturated (PNEW <= 0) and the
// vertical flux WNOD of the node above not upwards (<= 0) gives
// RECNOD = -WNOD ARENOD(i) of that node; without such a pair a saturated
// surface node (PNEW >= 0) with WNOD <= 0 gives -WNOD ARENOD(i), and the
// column otherwise 0.  An empty WNOD counts as zero flux.  mb.REC_FLUX :=
// the sum over the columns; mb.REC_VOL, the cumulative recharge volume,
// starts from 0 at the start-up call (start = true) and otherwise grows by
// REC_FLUX DELTAT.  The start-up call is flagged rather than recognised by
// TIME = 0: at start-up TIME already holds the end of the first step, and
// the initial state must not add a step's worth of recharge.
void recharge(int NNOD, int NSTR, const RArray1& PNEW, const RArray1& WNOD, const RArray1& ARENOD, double DELTAT,
              bool start, RArray1& RECNOD, mb_hgraph& mb);

// mark(n) := v at every node whose WNOD recharge may read at the heads PNEW
// (the node above a saturated one, unsaturated itself; a saturated surface
// node); the other entries are left as they are.
void recharge_nodes(int NNOD, int NSTR, const RArray1& PNEW, IArray1& mark, int v);

}  // namespace quelm
