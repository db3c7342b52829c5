// One routing sweep over a 246 x 130 catchment (31,980 cells) with a
// synthetic drainage network: every cell sends 70 % of its water south and
// 30 % south-east, the bottom row drains east to the outlet in the
// south-east corner.  The sequence visits cells by increasing column minus
// row, so every cell comes after all cells that drain into it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "common/iounit.hpp"
#include "surface/routing.hpp"

namespace {

using namespace quelm;

constexpr int kRows = 246, kCols = 130;

struct Catchment {
  int NROW = kRows, NCOL = kCols, NCELL = kRows * kCols;
  rivernetwork rn;
  surfwater sw;
  Channels io{"."};

  Catchment() {
    io.open_output(ch::dem_log, "/dev/null");
    rn.DELTA_X = rn.DELTA_Y = 100.0;
    auto real = [&](RArray2& a, double v) { a.resize(NCOL, NROW, v); };
    real(rn.CARFRAC, 0.7);
    real(rn.DIAFRAC, 0.3);
    real(rn.CARLEN, 100.0);
    real(rn.DIALEN, 141.42);
    real(rn.CARKS, 30.0);
    real(rn.DIAKS, 25.0);
    real(rn.CARWID, 10.0);
    real(rn.DIAWID, 5.0);
    real(rn.HGEXP1, 0.0);
    real(rn.HGEXP2, 0.0);
    real(rn.QSCALE, 1.0);
    rn.CARSLOPE.resize(NCOL, NROW);
    rn.DIASLOPE.resize(NCOL, NROW);
    rn.CARDIR.resize(NCOL, NROW, 4);
    rn.DIADIR.resize(NCOL, NROW, 7);
    for (int c = 1; c <= NCOL; ++c)
      for (int r = 1; r <= NROW; ++r) {
        rn.CARSLOPE(c, r) = 0.005 + 0.02 * r / NROW;
        rn.DIASLOPE(c, r) = 0.8 * rn.CARSLOPE(c, r);
        if (r == 1 || c == NCOL) {  // bottom row east, east column south: one part
          rn.CARFRAC(c, r) = 1.0;
          rn.DIAFRAC(c, r) = 0.0;
          if (r == 1) rn.CARDIR(c, r) = 8;
        }
      }
    std::vector<int> seq(static_cast<std::size_t>(NCELL));
    for (int l = 1; l <= NCELL; ++l) seq[static_cast<std::size_t>(l - 1)] = l;
    auto key = [&](int l) {
      int c = 0, r = 0;
      routing_position(NROW, l, c, r);
      return c - r;
    };
    std::stable_sort(seq.begin(), seq.end(), [&](int a, int b) { return key(a) < key(b); });
    rn.CELLSEQ.resize(NCELL);
    for (int k = 1; k <= NCELL; ++k) rn.CELLSEQ(k) = seq[static_cast<std::size_t>(k - 1)];

    prepare_sweep(NROW, NCELL, rn);
    size_surfwater(sw, routing_slots(NROW, NCOL), 0);
    sw.QLAT.fill(1.0e-6 * rn.DELTA_X * rn.DELTA_Y);
    // Fill the network so the sweep works on realistic discharges.
    for (int s = 0; s < 400; ++s) substep(60.0);
  }
  void substep(double dt) {
    route(io, NROW, NCELL, rn, sw, 0.0, dt);
    altezze(rn, sw, dt);
    shift_surface_step(sw);
  }
};

void per_cell(benchmark::State& state, int cells) {
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The sweep alone; the shift that clears the accumulated inflows is not timed.
void BM_RouteSweep(benchmark::State& state) {
  Catchment c;
  for (auto _ : state) {
    route(c.io, c.NROW, c.NCELL, c.rn, c.sw, 0.0, 60.0);
    benchmark::DoNotOptimize(c.sw.QOUT_CAR_NEW.data());
    state.PauseTiming();
    shift_surface_step(c.sw);
    state.ResumeTiming();
  }
  per_cell(state, c.NCELL);
}
BENCHMARK(BM_RouteSweep)->Unit(benchmark::kMicrosecond);

// A whole surface sub-step: sweep, cell storages and depths, shift.
void BM_SurfaceSubstep(benchmark::State& state) {
  Catchment c;
  for (auto _ : state) {
    c.substep(60.0);
    benchmark::DoNotOptimize(c.sw.H_CELL.data());
  }
  per_cell(state, c.NCELL);
}
BENCHMARK(BM_SurfaceSubstep)->Unit(benchmark::kMicrosecond);

}  // namespace
