// The balance of the transport's face fluxes against the elements' change
// of water on the catchment mesh of bench_mesh_setup.hpp (193,320 nodes,
// 955,860 tetrahedra, about 2.0 M faces), with element fluxes varying from
// element to element, no flux through the boundary, and a water change
// that the element-mean face fluxes do not give:
//   BM_FaceBalanceSolvedOut  the solve to 1e-10 from zero potentials, for a
//                            local mismatch (arg 0) and a smooth one over
//                            the catchment (arg 1), counters: iterations,
//                            final residual;
//   BM_FaceBalanceStep       the solve of a run's step (at most 50
//                            iterations) from the last step's potentials;
//   BM_FaceBalanceIteration  one conjugate-gradient iteration (from the
//                            difference of a 5- and a 45-iteration solve),
//                            with the bytes an iteration moves and their
//                            fraction of the triad bandwidth of the same run
//                            (counted for the diagonal preconditioner).
//   BM_FaceBalanceFirstStep  a run's first step: from zero potentials, capped.
// An argument selects the preconditioner: 0 the diagonal, 1 the multigrid
// cycle (counters: its levels and their sizes, the memory it keeps and the
// seconds to build it); the step benchmarks take the iteration cap too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench_mesh_setup.hpp"
#include "bench_shared.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "transport/face_balance.hpp"
#include "transport/transport.hpp"

namespace {

using namespace quelm;

struct Setup {
  bench::BenchRun run;
  Mesh m = bench::catchment_surface();
  Geometry g;
  Faces fc;
  FluxBalance fb;
  RArray1 PHI, S0, S1, VN0, VN;
  double mg_setup = 0.0;  // seconds to build the multigrid levels
  Setup() {
    RunParams p;
    p.IOPT = 1;
    grdsys(run.io, p, m, g);
    connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, fc);
    face_geometry(m, m.NNOD, fc);
    size_flux_balance(m, fc, fb);
    fc.FACES_FACETYPE.resize(fc.NFACE, -1);
    fc.FACES_NEUMANNFLUX.resize(fc.NFACE, 0.0);
    fc.BNDAREA0.resize(m.N, 0.0);
    RArray1 U(m.NT), V(m.NT), W(m.NT), B(m.N, 0.0);
    RArray2 FF(3, fc.NFACE, 0.0);
    for (int e = 1; e <= m.NT; ++e) {
      U(e) = -0.01 * (1.0 + 0.3 * std::sin(0.001 * e));
      V(e) = -0.02;
      W(e) = -0.005 * (1.0 + 0.2 * std::cos(0.002 * e));
    }
    // boundary faces: no flux (a closed catchment), the interior by element means
    for (int k = 1; k <= fc.NFACE; ++k) fc.FACES_FACETYPE(k) = fc.PLIST(2, k) != 0 ? -1 : 2;
    VN0.resize(fc.NFACE);
    fluxtra(2, fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, FF, B, VN0);
    PHI.resize(m.NT, 0.35);
    S0.resize(m.NT, 0.8);
    S1.resize(m.NT);
    fb.SINK.fill(0.0);
  }
  // The water change of a step of a day: a smooth one spread over the
  // whole catchment (the worst case: its correction is global), or the one
  // a local perturbation of the interior face fluxes (10 %, as the
  // mismatch of the element means is) would give.
  void target_smooth(double shift) {
    for (int e = 1; e <= m.NT; ++e) S1(e) = S0(e) - 1.0e-3 * std::sin(0.003 * e + shift);
  }
  void target_local(unsigned seed) {
    RArray1 dv = VN0, out(m.NT);
    unsigned x = seed;
    for (int k = 1; k <= fc.NFACE; ++k) {
      x = x * 1664525u + 1013904223u;
      if (fc.PLIST(2, k) != 0) dv(k) *= 1.0 + 0.1 * (static_cast<double>(x >> 8) / 16777216.0 - 0.5);
    }
    element_outflow(m.NT, fc, dv, out);
    for (int e = 1; e <= m.NT; ++e) S1(e) = S0(e) - out(e) / (PHI(e) * g.VOLU(e));
  }
  void solve() {
    VN = VN0;
    balance_face_fluxes(m, fc, g.VOLU, PHI, S0, S1, 1.0, VN, fb);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The preconditioner of the benchmark's argument (BALANCE_DIAGONAL or BALANCE_MULTIGRID).
void use_preconditioner(Setup& s, int prec) {
  s.fb.PREC = prec;
  if (prec == BALANCE_MULTIGRID && !s.fb.mg.built()) {
    const auto t0 = std::chrono::steady_clock::now();
    build_balance_multigrid(s.m.NT, s.fc, s.fb.TRANS, s.fb.DIAG, s.fb.mg);
    s.mg_setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
}

void multigrid_counters(benchmark::State& state, const Setup& s) {
  if (s.fb.PREC != BALANCE_MULTIGRID) return;
  state.counters["levels"] = s.fb.mg.NLEVEL;
  for (int l = 0; l < s.fb.mg.NLEVEL; ++l) {
    std::string name = "n";
    name += std::to_string(l + 1);
    state.counters[name] = s.fb.mg.LEVEL[l].n;
  }
  state.counters["coarsest_n"] = s.fb.mg.LEVEL[s.fb.mg.NLEVEL - 1].n;
  state.counters["mg_MB"] = balance_multigrid_bytes(s.fb.mg) / 1e6;
  state.counters["mg_setup_s"] = s.mg_setup;
}

// Solved out (1e-10) from zero potentials: arg 0 the local change, 1 the smooth one.
void BM_FaceBalanceSolvedOut(benchmark::State& state) {
  Setup& s = setup();
  use_preconditioner(s, static_cast<int>(state.range(1)));
  s.fb.MAXIT = 100000;
  s.fb.TOL = 1.0e-10;
  if (state.range(0) == 0)
    s.target_local(7);
  else
    s.target_smooth(0.0);
  for (auto _ : state) {
    s.fb.LAMBDA.fill(0.0);
    s.solve();
  }
  state.counters["iterations"] = s.fb.ITER;
  state.counters["residual"] = s.fb.RESID;
  multigrid_counters(state, s);
  s.fb.MAXIT = 50;
  s.fb.TOL = 1.0e-8;
}
BENCHMARK(BM_FaceBalanceSolvedOut)->ArgsProduct({{0, 1}, {BALANCE_DIAGONAL, BALANCE_MULTIGRID}})->Unit(benchmark::kMillisecond)->Iterations(1);

// The first step of a run: from zero potentials, at most the given
// iterations (1e-8), for the local (0) and the smooth (1) mismatch.
void BM_FaceBalanceFirstStep(benchmark::State& state) {
  Setup& s = setup();
  use_preconditioner(s, static_cast<int>(state.range(0)));
  s.fb.MAXIT = static_cast<int>(state.range(1));
  if (state.range(2) == 0)
    s.target_local(7);
  else
    s.target_smooth(0.0);
  for (auto _ : state) {
    s.fb.LAMBDA.fill(0.0);
    s.solve();
  }
  state.counters["iterations"] = s.fb.ITER;
  state.counters["residual"] = s.fb.RESID;
  s.fb.MAXIT = 50;
}
BENCHMARK(BM_FaceBalanceFirstStep)
    ->ArgNames({"prec", "maxit", "smooth"})
    ->ArgsProduct({{BALANCE_DIAGONAL}, {50}, {0, 1}})
    ->ArgsProduct({{BALANCE_MULTIGRID}, {10, 15}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The solve of a run's step (at most 50 iterations, 1e-8), started from the
// potentials of the step before, whose local change differed.
void BM_FaceBalanceStep(benchmark::State& state) {
  Setup& s = setup();
  use_preconditioner(s, static_cast<int>(state.range(0)));
  s.fb.MAXIT = static_cast<int>(state.range(1));
  s.target_local(7);
  s.fb.LAMBDA.fill(0.0);
  s.solve();
  unsigned seed = 8;
  double resid = 0.0;
  int it = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.target_local(seed++);
    state.ResumeTiming();
    s.solve();
    resid = s.fb.RESID;
    it = s.fb.ITER;
  }
  state.counters["iterations"] = it;
  state.counters["residual"] = resid;
  multigrid_counters(state, s);
  s.fb.MAXIT = 50;
}
BENCHMARK(BM_FaceBalanceStep)
    ->Args({BALANCE_DIAGONAL, 50})
    ->Args({BALANCE_MULTIGRID, 50})
    ->Args({BALANCE_MULTIGRID, 10})
    ->Args({BALANCE_MULTIGRID, 5})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FaceBalanceIteration(benchmark::State& state) {
  Setup& s = setup();
  use_preconditioner(s, static_cast<int>(state.range(0)));
  s.target_local(7);
  s.fb.TOL = 0.0;
  bench::Triad triad;
  constexpr int K1 = 5, K2 = 45;
  const double NT = s.m.NT, NF = s.fc.NFACE;
  // per iteration: the Laplacian (PLIST 2 ints, TRANS, the two P read and
  // two Q read and written per face, Q cleared), then two passes over the
  // elements (LAMBDA, R, Q, DIAG, Z, P)
  const double bytes = NF * (8.0 + 8.0 + 2 * 8.0 + 2 * 16.0) + NT * 8.0 + NT * (8 * 2 + 8 * 2 + 8 + 8 + 8 + 8 * 2);
  auto run = [&](int k) {
    s.fb.MAXIT = k;
    s.fb.LAMBDA.fill(0.0);
    s.solve();
  };
  bench::iteration_against_triad(state, triad, bytes, K1, K2, run);
  s.fb.TOL = 1.0e-8;
  s.fb.MAXIT = 50;
}
BENCHMARK(BM_FaceBalanceIteration)->Arg(BALANCE_DIAGONAL)->Arg(BALANCE_MULTIGRID)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
