// One routing sweep over a 246 x 130 catchment (31,980 cells) with a
// synthetic drainage network: every cell sends 70 % of its water south and
// 30 % south-east, the bottom row drains east to the outlet in the
// south-east corner.  The sequence visits cells by increasing column minus
// row, so every cell comes after all cells that drain into it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_shared.hpp"
#include "common/iounit.hpp"
#include "surface/routing.hpp"

namespace {

using namespace quelm;

using bench::kCols;
using bench::kRows;

struct Catchment {
  int NROW = kRows, NCOL = kCols, NCELL = kRows * kCols;
  rivernetwork rn;
  surfwater sw;
  Channels io{"."};

  Catchment() {
    io.open_output(ch::dem_log, "/dev/null");
    bench::fill_network(NROW, NCOL, rn);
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
