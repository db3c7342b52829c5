// The surface solute beside the water:
//   BM_SoluteBesideWaterSweep  on the 246 x 130 catchment of bench_route.cpp
//                         (31,980 cells), per iteration one water sweep
//                         (route, which keeps its coefficients) and one
//                         solute sweep with its cell balance (route_tra +
//                         masbil), each timed; counters water_us, solute_us
//                         and their ratio.
//   BM_Conversions        eltnod_tra, nodetotetra (saturations) and
//                         nodetotetra_tra on the catchment mesh of
//                         bench_mesh_setup.hpp, each with the bytes it moves
//                         and their fraction of the triad bandwidth measured
//                         in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_mesh_setup.hpp"
#include "bench_shared.hpp"
#include "common/iounit.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "surface/routing.hpp"
#include "surface/transpsurf.hpp"
#include "transport/surface_solute.hpp"
#include "transport/transport.hpp"

namespace {

using namespace quelm;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using bench::kCols;
using bench::kRows;

// The network of bench_route.cpp, filled with water and solute.
struct Catchment {
  int NROW = kRows, NCOL = kCols, NCELL = kRows * kCols;
  rivernetwork rn;
  surfwater sw;
  transpsurf ts;
  Channels io{"."};

  Catchment() {
    io.open_output(ch::dem_log, "/dev/null");
    bench::fill_network(NROW, NCOL, rn);
    const int slots = routing_slots(NROW, NCOL);
    size_surfwater(sw, slots, 0);
    sw.MCC.resize(8 * NCELL, 0.0);
    size_transpsurf(ts, slots, slots, 0, 0, 0);
    sw.QLAT.fill(1.0e-6 * rn.DELTA_X * rn.DELTA_Y);
    ts.QLAT.fill(2.0e-6 * rn.DELTA_X * rn.DELTA_Y);
    for (int s = 0; s < 400; ++s) substep(60.0);
  }
  void substep(double dt) {
    route(io, NROW, NCELL, rn, sw, 0.0, dt);
    altezze(rn, sw, dt);
    route_tra(io, NCELL, rn, sw, ts, dt);
    masbil(io, NCELL, rn.CELLSEQ, sw.VOL_NEW, ts, dt);
    shift_surface_step(sw);
    shift_surface_tra(ts);
  }
};

void BM_SoluteBesideWaterSweep(benchmark::State& state) {
  Catchment c;
  std::vector<double> water, solute;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    route(c.io, c.NROW, c.NCELL, c.rn, c.sw, 0.0, 60.0);
    benchmark::DoNotOptimize(c.sw.QOUT_CAR_NEW.data());
    const auto t1 = Clock::now();
    altezze(c.rn, c.sw, 60.0);
    const auto t2 = Clock::now();
    route_tra(c.io, c.NCELL, c.rn, c.sw, c.ts, 60.0);
    masbil(c.io, c.NCELL, c.rn.CELLSEQ, c.sw.VOL_NEW, c.ts, 60.0);
    benchmark::DoNotOptimize(c.ts.MASS_NEW.data());
    const auto t3 = Clock::now();
    shift_surface_step(c.sw);
    shift_surface_tra(c.ts);
    water.push_back(seconds(t0, t1));
    solute.push_back(seconds(t2, t3));
    state.SetIterationTime(seconds(t0, t1) + seconds(t2, t3));
  }
  std::sort(water.begin(), water.end());
  std::sort(solute.begin(), solute.end());
  const double w = water[water.size() / 2], s = solute[solute.size() / 2];
  state.counters["water_us"] = w * 1e6;
  state.counters["solute_us"] = s * 1e6;
  state.counters["solute_over_water"] = s / w;
}
BENCHMARK(BM_SoluteBesideWaterSweep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Bytes each conversion moves, every array counted once per pass that reads
// it and once per pass that writes it (TETRA rows are 5 integers; a node
// array gathered or scattered by the elements counted once per pass, as if
// the node values stayed in cache between neighbouring elements):
//   eltnod_tra       clear CNOD; TETRA, PHI, S, VOLU, CEL and the scatter of
//                    CNOD; CNOD and WNODE read, CNOD written
//   nodetotetra      clear W; TETRA, PHI, VOLU and the scatter of W; TETRA,
//                    SW, VOLNOD, PNODI, W gathered, SEL written
//   nodetotetra_tra  TETRA, DCN gathered, CEL read and written
double bytes_eltnod(double NT, double N) { return 8 * N + NT * (20 + 32) + 16 * N + 24 * N; }
double bytes_nodetotetra(double NT, double N) { return 8 * N + NT * (20 + 16) + 16 * N + NT * (20 + 8) + 32 * N; }
double bytes_nodetotetra_tra(double NT, double N) { return NT * (20 + 16) + 8 * N; }

void BM_Conversions(benchmark::State& state) {
  bench::BenchRun run;
  Mesh m = bench::catchment_surface();
  Geometry g;
  RunParams p;
  p.IOPT = 1;
  grdsys(run.io, p, m, g);
  RArray1 PHI(m.NT, 0.35), S(m.NT, 0.8), CEL(m.NT, 1.0), WNODE(m.N, 0.0), CNOD(m.N, 0.0), PNODI(m.N, 0.35),
      SW(m.N, 0.8), DCN(m.N, 0.0), work(m.N, 0.0);
  for (int n = 1; n <= m.NNOD; ++n) DCN(n) = 1.0e-3 * (n % 7);
  water_per_node(m, PHI, S, g.VOLU, WNODE);
  bench::Triad triad;
  std::vector<double> te, tn, tt, bws;
  for (auto _ : state) {
    bws.push_back(triad.bandwidth(3));
    const auto t0 = Clock::now();
    eltnod_tra(m, PHI, S, g.VOLU, WNODE, CEL, CNOD);
    benchmark::DoNotOptimize(CNOD.data());
    const auto t1 = Clock::now();
    nodetotetra(m, PHI, g.VOLU, g.VOLNOD, PNODI, SW, S, work);
    benchmark::DoNotOptimize(S.data());
    const auto t2 = Clock::now();
    nodetotetra_tra(m, DCN, CEL);
    benchmark::DoNotOptimize(CEL.data());
    const auto t3 = Clock::now();
    te.push_back(seconds(t0, t1));
    tn.push_back(seconds(t1, t2));
    tt.push_back(seconds(t2, t3));
    state.SetIterationTime(seconds(t0, t3));
  }
  for (auto* v : {&te, &tn, &tt, &bws}) std::sort(v->begin(), v->end());
  const double bw = bws[bws.size() / 2];
  const double NT = m.NT, N = m.N;
  auto report = [&](const char* name, const std::vector<double>& t, double bytes) {
    const double sec = t[t.size() / 2];
    state.counters[std::string(name) + "_ms"] = sec * 1e3;
    state.counters[std::string(name) + "_fraction_of_triad"] = bytes / sec / bw;
  };
  report("eltnod_tra", te, bytes_eltnod(NT, N));
  report("nodetotetra", tn, bytes_nodetotetra(NT, N));
  report("nodetotetra_tra", tt, bytes_nodetotetra_tra(NT, N));
  state.counters["triad_GBps"] = bw * 1e-9;
}
BENCHMARK(BM_Conversions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
