// The surface-input series of routing-only runs: water given directly to the
// routing cells as a rate per unit area, in blocks of one time each.
//
// File layout (free-format records): the input mode and the off-switch
// (1: the series is not used); then per block a record with its time and,
// for mode 0, one record per non-lake cell, the non-lake cells taken in the
// order of the cell sequence; for mode 1, one record with a value for all
// cells; any other mode has no values.  A lake cell takes the value of its
// reservoir's cell, and its water enters the routing there (sw.INPUT_CELL;
// without it formed, the cells CELLSEQ(1..NCELNL)).  A block applies from
// its own time up to the time of the next block; after the last block of the
// file the last values stay in effect.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "surface/routing_state.hpp"

namespace quelm {

struct SurfaceInputSeries {
  int mode = 0;        // 0 one value per cell, 1 one value for all cells
  int off = 0;         // 1: the series is switched off
  double TIME_CUR = 0.0, TIME_NXT = 0.0;  // times of the current and the next block
  bool end_of_file = false;               // no block after the next one
  // (cell slot, 1 current / 2 next): rate per unit area, by routing number
  RArray2 SURFACE_WATER_INP;
};

// Clears both columns and the lateral input QLAT of sw, reads the mode, the
// off-switch and the first block into the next column (ch::surface_input).
// QLAT := DELTA_X * DELTA_Y * current value (0).
void effone(Channels& io, int NCELNL, const IArray1& CELLSEQ, const rivernetwork& rn, SurfaceInputSeries& si,
            surfwater& sw);

// For the step ending at TIME (unless the series is off): while the next
// block's time is earlier than TIME, the next block becomes the current one
// and the following block is read; then QLAT := current value * DELTA_X *
// DELTA_Y gathered at the input cell of each cell.
void effnxt(Channels& io, int NCELNL, const IArray1& CELLSEQ, const rivernetwork& rn, double TIME,
            SurfaceInputSeries& si, surfwater& sw);

}  // namespace quelm
