#include "input/surface_input.hpp"

#include <string>

#include "boundary/atm_input.hpp"
#include "common/fatal.hpp"

namespace quelm {

namespace {

// The cells of the sequence that take a value of the file, in its order:
// those off the lakes (with sw.INPUT_CELL formed, the cells that are their
// own input cell; without it the first NCELNL).
template <class F>
void for_valued_cells(int NCELNL, const IArray1& CELLSEQ, const surfwater& sw, F&& f) {
  if (sw.INPUT_CELL.size() == 0) {
    for (int k = 1; k <= NCELNL; ++k) f(CELLSEQ(k));
    return;
  }
  for (int k = 1; k <= CELLSEQ.size(); ++k) {
    const int l = CELLSEQ(k);
    if (sw.INPUT_CELL(l) == l) f(l);
  }
}

// The values of one block into column `col`, by routing number.  A lake
// cell, which has no value of its own in the file, takes that of its
// reservoir's cell.
void read_block_values(FreeReader& rd, int NCELNL, const IArray1& CELLSEQ, const surfwater& sw,
                       SurfaceInputSeries& si, int col) {
  if (si.mode == 0) {
    for_valued_cells(NCELNL, CELLSEQ, sw, [&](int l) {
      double v = 0.0;
      rd.read("a cell value of the surface-input file", v);
      si.SURFACE_WATER_INP(l, col) = v;
    });
  } else if (si.mode == 1) {
    double v = 0.0;
    rd.read("the value for all cells of the surface-input file", v);
    for_valued_cells(NCELNL, CELLSEQ, sw, [&](int l) { si.SURFACE_WATER_INP(l, col) = v; });
  }
  if (sw.INPUT_CELL.size() == 0) return;
  for (int k = 1; k <= CELLSEQ.size(); ++k) {
    const int l = CELLSEQ(k), to = sw.INPUT_CELL(l);
    if (to != l && to != 0) si.SURFACE_WATER_INP(l, col) = si.SURFACE_WATER_INP(to, col);
  }
}

// QLAT of every cell from the current values: the water falling on a lake
// cell enters at its reservoir's cell, as in a coupled run.
void apply_current(int NCELNL, const IArray1& CELLSEQ, const rivernetwork& rn, const SurfaceInputSeries& si,
                   surfwater& sw) {
  const double area = rn.DELTA_X * rn.DELTA_Y;
  if (sw.INPUT_CELL.size() == 0) {
    for (int k = 1; k <= NCELNL; ++k) {
      const int l = CELLSEQ(k);
      sw.QLAT(l) = si.SURFACE_WATER_INP(l, 1) * area;
    }
    return;
  }
  for (int k = 1; k <= CELLSEQ.size(); ++k) sw.QLAT(CELLSEQ(k)) = 0.0;
  for (int k = 1; k <= CELLSEQ.size(); ++k) {
    const int l = CELLSEQ(k), to = sw.INPUT_CELL(l);
    if (to != 0) sw.QLAT(to) += si.SURFACE_WATER_INP(l, 1) * area;
  }
}

}  // namespace

void effone(Channels& io, int NCELNL, const IArray1& CELLSEQ, const rivernetwork& rn, SurfaceInputSeries& si,
            surfwater& sw) {
  const int slots = sw.QLAT.size();
  si.SURFACE_WATER_INP.resize(slots, 2, 0.0);
  si.SURFACE_WATER_INP.fill(0.0);
  sw.QLAT.fill(0.0);
  si.TIME_CUR = si.TIME_NXT = 0.0;
  si.end_of_file = false;
  FreeReader& rd = io.in(ch::surface_input);
  rd.read("record 1 of the surface-input file (input mode, off-switch)", si.mode, si.off);
  rd.read("the first time of the surface-input file", si.TIME_NXT);
  read_block_values(rd, NCELNL, CELLSEQ, sw, si, 2);
  apply_current(NCELNL, CELLSEQ, rn, si, sw);
}

void effnxt(Channels& io, int NCELNL, const IArray1& CELLSEQ, const rivernetwork& rn, double TIME,
            SurfaceInputSeries& si, surfwater& sw) {
  if (si.off == 1) return;
  FreeReader& rd = io.in(ch::surface_input);
  while (!si.end_of_file && si.TIME_NXT < TIME) {
    si.TIME_CUR = si.TIME_NXT;
    for (int l = 1; l <= si.SURFACE_WATER_INP.size1(); ++l) si.SURFACE_WATER_INP(l, 1) = si.SURFACE_WATER_INP(l, 2);
    double t = 0.0;
    if (!read_series_time(rd, "a time of the surface-input file", t)) {
      si.end_of_file = true;  // the last block stays in effect
      break;
    }
    if (!(t > si.TIME_NXT))
      fatal_error("the surface-input file gives time " + std::to_string(t) + " after time " +
                  std::to_string(si.TIME_NXT) + "; the block times must increase");
    si.TIME_NXT = t;
    read_block_values(rd, NCELNL, CELLSEQ, sw, si, 2);
  }
  apply_current(NCELNL, CELLSEQ, rn, si, sw);
}

}  // namespace quelm
