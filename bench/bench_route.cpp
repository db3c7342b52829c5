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
#include "common/threads.hpp"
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

// The sweep of the DEM catchment deck's network (tests/cases/v_catchment at
// 240 x 176 cells, 42,240 cells 10 m apart): hillslope columns falling east
// and west to a channel in the middle column, the channel south to the
// outlet; visited hillslope by hillslope from the divides, then the channel
// from the north, as the deck's cell sequence does.  On the threads of
// OMP_NUM_THREADS (one when unset); counter "threads".
struct VCatchment {
  int NROW = 240, NCOL = 176, NCELL = 240 * 176;
  rivernetwork rn;
  surfwater sw;
  Channels io{"."};

  VCatchment() {
    io.open_output(ch::dem_log, "/dev/null");
    const int ch = (NCOL + 1) / 2;
    rn.DELTA_X = rn.DELTA_Y = 10.0;
    auto real = [&](RArray2& a, double v) { a.resize(NCOL, NROW, v); };
    real(rn.CARFRAC, 1.0);
    real(rn.DIAFRAC, 0.0);
    real(rn.CARLEN, 10.0);
    real(rn.DIALEN, 14.142);
    real(rn.CARKS, 30.0);
    real(rn.DIAKS, 30.0);
    real(rn.CARWID, 10.0);
    real(rn.DIAWID, 10.0);
    real(rn.HGEXP1, 0.0);
    real(rn.HGEXP2, 0.0);
    real(rn.QSCALE, 1.0);
    real(rn.CARSLOPE, 0.05);
    real(rn.DIASLOPE, 0.05);
    rn.CARDIR.resize(NCOL, NROW, 5);
    rn.DIADIR.resize(NCOL, NROW, 5);
    for (int j = 1; j <= NCOL; ++j)
      for (int r = 1; r <= NROW; ++r) {
        rn.CARDIR(j, r) = j < ch ? 8 : j > ch ? 2 : r > 1 ? 4 : 5;
        if (j == ch) {
          rn.CARSLOPE(j, r) = 0.02;
          rn.CARWID(j, r) = 2.0;
        }
      }
    std::vector<int> seq;
    for (int j = 1; j < ch; ++j)
      for (int r = 1; r <= NROW; ++r) seq.push_back((j - 1) * NROW + r);
    for (int j = NCOL; j > ch; --j)
      for (int r = 1; r <= NROW; ++r) seq.push_back((j - 1) * NROW + r);
    for (int r = NROW; r >= 1; --r) seq.push_back((ch - 1) * NROW + r);
    rn.CELLSEQ.resize(NCELL);
    for (int k = 1; k <= NCELL; ++k) rn.CELLSEQ(k) = seq[static_cast<std::size_t>(k - 1)];
    prepare_sweep(NROW, NCELL, rn);
    size_surfwater(sw, routing_slots(NROW, NCOL), 0);
    sw.QLAT.fill(5.0e-5 * rn.DELTA_X * rn.DELTA_Y);
    for (int s = 0; s < 200; ++s) {
      route(io, NROW, NCELL, rn, sw, 0.0, 0.6);
      altezze(rn, sw, 0.6);
      shift_surface_step(sw);
    }
  }
};

void BM_RouteSweepCatchment(benchmark::State& state) {
  VCatchment c;
  for (auto _ : state) {
    route(c.io, c.NROW, c.NCELL, c.rn, c.sw, 0.0, 0.6);
    benchmark::DoNotOptimize(c.sw.QOUT_CAR_NEW.data());
    state.PauseTiming();
    shift_surface_step(c.sw);
    state.ResumeTiming();
  }
  per_cell(state, c.NCELL);
  state.counters["threads"] = c.rn.PLAN.threads > 1 ? c.rn.PLAN.threads : 1;
}
BENCHMARK(BM_RouteSweepCatchment)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
