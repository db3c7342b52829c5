// Solute transport on the catchment mesh of bench_mesh_setup.hpp (193,320
// nodes, 955,860 tetrahedra, about 2.0 M faces):
//   BM_ConnectionNew      the face and neighbour tables;
//   BM_AdvectionSubStep   one advection sub-step per (IADV, IREC), with the
//                         counter s_per_element (seconds per element);
//   BM_DispersionAssembly the dispersion matrices (assut3) of one step;
//   BM_DispersionCgIteration one iteration of the transport's conjugate
//                         gradients (IC(0)), from the difference of two
//                         solves of 5 and 45 iterations, with the bytes an
//                         iteration moves and their fraction of the triad
//                         bandwidth measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_mesh_setup.hpp"
#include "bench_shared.hpp"
#include "flow/picard.hpp"
#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "transport/dispersion.hpp"
#include "transport/transport.hpp"

namespace {

using namespace quelm;

struct Setup {
  bench::BenchRun run;
  Mesh m = bench::catchment_surface();
  Geometry g;
  Pattern pat;
  TransportState t;
  RArray1 U, V, W;
  Setup() {
    RunParams p;
    p.IOPT = 1;
    grdsys(run.io, p, m, g);
    int count = 0;
    PatternError ierr{};
    strpic(run.io, m, pat);
    chkpic(run.io, m.N, pat, count, ierr);
    tetpic(m, pat);
    connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, t.fc);
    face_geometry(m, m.NNOD, t.fc);
    t.tp.ALPHAL.resize(m.NSTR, m.NZONE, 10.0);
    t.tp.ALPHAT.resize(m.NSTR, m.NZONE, 1.0);
    t.tp.KD.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.DECAY.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.DIFFUS = 1.0e-4;
    t.tp.NTLAY = 3 * m.NTRI;
    size_transport(t, m, pat.NTERM);
    locmas(0, t.LMASST);
    t.PHIEL.fill(0.35);
    for (RArray1* s : {&t.SWOLD, &t.SWNEW, &t.SWPINT_EL, &t.SWINT_EL}) s->fill(0.8);
    // a flow down the slope and downwards, varying from element to element
    U.resize(m.NT);
    V.resize(m.NT);
    W.resize(m.NT);
    for (int e = 1; e <= m.NT; ++e) {
      U(e) = -0.01 * (1.0 + 0.3 * std::sin(0.001 * e));
      V(e) = -0.02;
      W(e) = -0.005 * (1.0 + 0.2 * std::cos(0.002 * e));
    }
    fluxtra(2, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, t.FACEFLUX, t.BKCFLOWINT_NODE, t.VN);
    for (int e = 1; e <= m.NT; ++e) t.COLD(e) = 0.5 + 0.5 * std::sin(0.01 * m.XC(e)) * std::cos(0.013 * m.YC(e));
    for (int n = 1; n <= m.N; ++n) t.CNOLD(n) = 0.5 + 0.5 * std::sin(0.01 * m.X(n));
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_ConnectionNew(benchmark::State& state) {
  Setup& s = setup();
  Faces f;
  for (auto _ : state) {
    connection_new(s.m.N, s.m.NT, s.m.TETRA, s.m.X, s.m.Y, s.m.Z, f);
    benchmark::ClobberMemory();
  }
  state.counters["NFACE"] = f.NFACE;
  state.counters["NT"] = s.m.NT;
}
BENCHMARK(BM_ConnectionNew)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AdvectionSubStep(benchmark::State& state) {
  Setup& s = setup();
  TransportState& t = s.t;
  t.tp.IADV = static_cast<int>(state.range(0));
  t.tp.IREC = static_cast<int>(state.range(1));
  t.tp.ISTENC = static_cast<int>(state.range(2));
  const RArray1 c0 = t.COLD;
  for (auto _ : state) {
    volfin(s.m, s.g.VOLUR, 10.0, t);
    benchmark::ClobberMemory();
  }
  t.COLD = c0;
  state.counters["s_per_element"] =
      benchmark::Counter(static_cast<double>(s.m.NT), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvectionSubStep)
    ->ArgNames({"IADV", "IREC", "ISTENC"})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 2, 2})
    ->Args({1, 4, 4})
    ->Args({1, 3, 0})
    ->Args({2, 3, 0})
    ->Args({4, 3, 0})
    ->Args({4, 4, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DispersionAssembly(benchmark::State& state) {
  Setup& s = setup();
  TransportState& t = s.t;
  for (auto _ : state) {
    t.COEF1C.fill(0.0);
    t.COEF2C.fill(0.0);
    assut3(s.m, s.g, s.pat, t.tp, t.PHIEL, t.SWNEW, s.U, s.V, s.W, t.LMASST, t.COEF1C, t.COEF2C, t.SUPDIFFUS);
    benchmark::ClobberMemory();
  }
  state.counters["s_per_element"] =
      benchmark::Counter(static_cast<double>(s.m.NT), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_DispersionAssembly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bytes of one iteration of cgsolv with IC(0), each array counted once per
// pass that reads it and once per pass that writes it:
//   z = M^-1 r (two sweeps)  the factor twice (12 per entry and 4 per row); r read, z written and read back
//   beta = z.q               two vectors
//   p = z + beta p           z, p read, p written
//   q = A p (axbsym)         values and columns, row starts; p read, q read and written
//   p.q and p.r              three vectors
//   x, r and the norm        p, q, x, r read, x, r written, the held-row marks
double bytes_per_iteration(int n, int nterm) {
  const double T = nterm, N = n;
  const double matrix = 3.0 * (12.0 * T + 4.0 * N);
  const double vectors = 8.0 * N * (4 + 2 + 3 + 3 + 3 + 6) + 4.0 * N;
  return matrix + vectors;
}

void BM_DispersionCgIteration(benchmark::State& state) {
  Setup& s = setup();
  TransportState& t = s.t;
  const int N = s.m.N, NTERM = s.pat.NTERM;
  // the system theta K + M/dt of a step of 1 day
  t.COEF1C.fill(0.0);
  t.COEF2C.fill(0.0);
  assut3(s.m, s.g, s.pat, t.tp, t.PHIEL, t.SWNEW, s.U, s.V, s.W, t.LMASST, t.COEF1C, t.COEF2C, t.SUPDIFFUS);
  for (int p = 1; p <= NTERM; ++p) t.COEF1C(p) += t.COEF2C(p);
  RArray1 b(N);
  axbsym(N, s.pat.TOPOL.span(N + 1), s.pat.JA.span(NTERM), t.COEF1C.span(NTERM), t.CNOLD.span(N), b.span(N));
  CgOptions o;
  o.IPREC = 3;
  o.LOGUNIT = ch::listing;
  bench::Triad triad;
  constexpr int K1 = 5, K2 = 45;
  const double bytes = bytes_per_iteration(N, NTERM);
  RArray1 x(N, 0.0);
  auto solve = [&](int k) {
    x.fill(0.0);
    o.ITMAX = k;
    cgsolv(s.run.io, N, 0, {}, o, s.pat.TOPOL.span(N + 1), s.pat.JA.span(NTERM), t.COEF1C.span(NTERM), 0.0,
           b.span(N), x.span(N), t.cgw);
  };
  solve(1);  // the factor, then reused
  o.IPREC = -3;
  bench::iteration_against_triad(state, triad, bytes, K1, K2, solve);
}
BENCHMARK(BM_DispersionCgIteration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
