// Surface outputs of the routing runs: the water depth of every cell slot
// (pondout, cell-ponding file), the discharges of every cell slot (celldetq,
// cell-detail file) and the per-step record of the cell-discharge series
// (detoutq).  The two cell files run over all MAXCEL slots of the cell
// capacity in routing numbering; slots past the raster write zeros.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "surface/routing_state.hpp"
#include "surface/transpsurf.hpp"

namespace quelm {

// The snapshot header, then one line per slot with the cell depth H_CELL
// the routing left.  The depth is written as it stands: rebuilding it from
// the storage balance would count the last surface step again once the
// discharges have been shifted to the previous step.
void pondout(Channels& io, const surfwater& sw, int NSTEP, double TIME);

// The snapshot header, then per slot the new inflow, the new cardinal and
// diagonal outflows and their sum.
void celldetq(Channels& io, const surfwater& sw, int NSTEP, double TIME);

// The two cell snapshots of the end of a coupled run.  The last accepted
// step has already moved its discharges to the previous-step arrays and
// cleared the new ones when its routing ran (shifted); the discharges
// written are then the previous-step ones, the state that step left, and
// not a file of zeros.
void final_surface_snapshot(Channels& io, const surfwater& sw, bool shifted, int NSTEP, double TIME);

// One record of the cell-discharge series: TIME, the cardinal and diagonal
// outflow of the outlet (the last cell of the sequence), the new inflow of
// each QOUTCEL cell, then the solute columns: the cardinal and diagonal
// solute outflow of the outlet and the new solute inflow of each QOUTCEL
// cell (0 without transport, ts null).
void detoutq(Channels& io, int NCELL, int NQOUT, double TIME, const IArray1& QOUTCEL, const IArray1& CELLSEQ,
             const surfwater& sw, const transpsurf* ts = nullptr);

}  // namespace quelm
