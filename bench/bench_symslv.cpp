// The symmetric solver on the Picard matrix of a layered tetrahedral mesh of
// 200,000 nodes (a problem whose matrix and vectors, about 57 MB, do not all
// stay in a 32 MiB last-level cache between passes) and of 800,000 nodes
// (about four times that: every pass brings its data from memory).
//
// The mesh is built here as the run builds it: a structured surface
// triangulation (NX x NY nodes, two triangles per cell) extruded in NSTR
// layers, node k*NNOD + m below surface node m, each prism cut into three
// tetrahedra.  The matrix is the linear-element Laplacian plus a lumped mass
// term (storage over a time step), with a strip of surface nodes held at
// prescribed head by the penalty diagonal, as the Picard assembly leaves it.
//
// Reported:
//   BM_Triad        single-core memory bandwidth of a clean triad,
//                   a[i] = b[i] + s*c[i], in a loop of its own (not inlined
//                   into the caller, so nothing is spilled to the stack),
//                   counted as the bytes that cross the memory bus:
//                   32 per element (b and c read, the line of a read for
//                   ownership and written back);
//   BM_Factorise    time of incldp;
//   BM_CgIteration  time of one conjugate-gradient iteration at 200,000 and
//                   800,000 nodes, from the difference of two solves with
//                   fixed iteration limits, against a clean triad measured
//                   just before it in the same process.  Its bytes are
//                   counted the way the triad's are: for each of the four
//                   passes, every array the pass touches once (what the pass
//                   must bring from memory when the earlier passes left
//                   nothing in the cache), written arrays twice (read and
//                   written back); gathered neighbours count as cache hits.
//                   It also gives the distinct data of the whole iteration
//                   (each array once), the traffic if the cache kept
//                   everything between passes, and the fraction of the
//                   triad bandwidth under each count;
//   BM_CgPasses     the four passes of the iteration at 800,000 nodes timed
//                   one by one, each against the same-run triad;
//   BM_Solve        the whole call of symslv at a usual tolerance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench_shared.hpp"
#include "layered_system.hpp"
#include "common/iounit.hpp"
#include "solvers/symslv.hpp"
#include "solvers/symslv_passes.hpp"

namespace {

using quelm::bench::Triad;
using namespace quelm::bench;

const PicardSystem& picard_system(int nx = NX_SMALL) {
  if (nx == NX_LARGE) {
    static const PicardSystem large = build_system(NX_LARGE);
    return large;
  }
  static const PicardSystem small = build_system(NX_SMALL);
  return small;
}

// Bytes of one conjugate-gradient iteration, pass by pass, each array the
// pass touches counted once, and once more when the pass writes it (the line
// is read, then written back), as for the triad; T = NTERM, N = rows:
//   1. q = A p              A values (8T) and columns (4T), TOPOL (4N); p read;
//                           q read and written                  12T + 28N
//   2. r, x update and      U values and columns, TOPOL; r, x, z read and
//      forward solve        written; p, q, reciprocal diagonal read
//                                                               12T + 76N
//   3. backward solve       U values and columns, TOPOL; z, q read and
//                           written; reciprocal diagonal read   12T + 44N
//   4. p = z + beta p       p, z read and written; r read       40N
std::array<double, 4> bytes_of_passes(int n, int nterm) {
  const double T = nterm, N = n;
  return {12.0 * T + 28.0 * N, 12.0 * T + 76.0 * N, 12.0 * T + 44.0 * N, 40.0 * N};
}

double bytes_per_pass_sum(int n, int nterm) {
  double b = 0.0;
  for (double x : bytes_of_passes(n, nterm)) b += x;
  return b;
}

// Distinct data of the whole iteration, each array once (A, U, their columns,
// TOPOL, the reciprocal diagonal; x, r, p, q, z read and written back): the
// traffic of an iteration whose passes all found the others' data cached.
double bytes_distinct(int n, int nterm) {
  const double T = nterm, N = n;
  return 24.0 * T + 4.0 * N + 8.0 * N + 5.0 * 16.0 * N;
}


struct Workspace {
  explicit Workspace(const PicardSystem& s)
      : x(static_cast<std::size_t>(s.N)), coef2(static_cast<std::size_t>(s.NTERM)),
        scr(5 * static_cast<std::size_t>(s.N)), io(std::make_unique<quelm::Channels>(".")) {
    io->open_output(quelm::ch::listing, "/dev/null");
  }
  quelm::SymslvEnd solve(const PicardSystem& s, int itmxcg, double tolcg, int& itlin) {
    return quelm::symslv(*io, quelm::ch::listing, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, itmxcg,
                         tolcg, RMIN, s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, coef2, scr);
  }
  std::vector<double> x, coef2, scr;
  std::unique_ptr<quelm::Channels> io;
};

void BM_Triad(benchmark::State& state) {
  Triad t;
  for (auto _ : state) state.SetIterationTime(t.pass(3.0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Triad::bytes));
  state.SetLabel("32 B/element: b, c read; a read for ownership and written back");
}
BENCHMARK(BM_Triad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Factorise(benchmark::State& state) {
  const PicardSystem& s = picard_system();
  Workspace w(s);
  for (auto _ : state) {
    quelm::incldp(*w.io, quelm::ch::listing, s.JA, s.TOPOL, s.COEF1, w.coef2, s.N, s.NTERM);
    benchmark::ClobberMemory();
  }
  state.counters["N"] = s.N;
  state.counters["NTERM"] = s.NTERM;
}
BENCHMARK(BM_Factorise)->Unit(benchmark::kMillisecond);

// Each sample measures the triad bandwidth just before timing the solver, so
// that a machine shared with other work is compared with itself.
void BM_CgIteration(benchmark::State& state) {
  const PicardSystem& s = picard_system(static_cast<int>(state.range(0)));
  Workspace w(s);
  Triad triad;
  constexpr int K1 = 5, K2 = 45;
  const double bytes = bytes_per_pass_sum(s.N, s.NTERM);
  const double distinct = bytes_distinct(s.N, s.NTERM);
  int itlin = 0;
  std::vector<double> times, bandwidths, fractions;
  for (auto _ : state) {
    const double bw = triad.bandwidth(3);
    const double per = seconds_per_iteration(K1, K2, [&](int k) { w.solve(s, k, 0.0, itlin); });
    state.SetIterationTime(per);
    times.push_back(per);
    bandwidths.push_back(bw);
    fractions.push_back(bytes / per / bw);
  }
  const double t = median(times), bw = median(bandwidths);
  state.counters["N"] = s.N;
  state.counters["MB_per_iter"] = bytes * 1e-6;
  state.counters["MB_distinct"] = distinct * 1e-6;
  state.counters["achieved_GBps"] = bytes / t * 1e-9;
  state.counters["triad_GBps"] = bw * 1e-9;
  // (bytes / time per iteration) / triad bandwidth, median of the samples.
  state.counters["frac_of_triad"] = median(fractions);
  state.counters["frac_distinct"] = distinct / t / bw;
  state.SetLabel("bytes: per pass, each array once, written ones twice; triad at 32 B/element");
}
BENCHMARK(BM_CgIteration)->Arg(NX_SMALL)->Arg(NX_LARGE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The four passes of the iteration timed one by one at 800,000 nodes, in
// the order the solver runs them (each sample: a triad, then one iteration
// of the real recurrences from the preconditioned start), with the bytes
// of each pass counted as for BM_CgIteration.  A pass that starts where the
// one before it ended (the backward solve after the forward one, the update
// after the backward solve) finds the last part of that pass's data still in
// the last-level cache, so its fraction can exceed what memory alone gives.
void BM_CgPasses(benchmark::State& state) {
  const PicardSystem& s = picard_system(NX_LARGE);
  Workspace ws(s);
  Triad triad;
  const int n = s.N;
  const std::size_t un = static_cast<std::size_t>(n);
  quelm::incldp(*ws.io, quelm::ch::listing, s.JA, s.TOPOL, s.COEF1, ws.coef2, s.N, s.NTERM);
  const int* topol = s.TOPOL.data();
  const int* ja = s.JA.data();
  const double* a = s.COEF1.data();
  const double* u = ws.coef2.data();
  double* z = ws.scr.data();
  double* w = z + un;
  double* q = z + 2 * un;
  double* r = z + 3 * un;
  double* p = z + 4 * un;
  double* x = ws.x.data();
  for (int i = 0; i < n; ++i) w[i] = 1.0 / u[topol[i] - 1];
  for (int row : s.NODDIR) w[row - 1] = -std::abs(w[row - 1]);
  std::fill(x, x + un, 0.0);
  std::copy(s.TNOTI.begin(), s.TNOTI.end(), r);
  quelm::proddp(std::span<double>(p, un), std::span<const double>(r, un), n, s.TOPOL, s.JA, ws.coef2, s.NTERM);
  std::fill(q, q + un, 0.0);
  std::fill(z, z + un, 0.0);
  double rp = 0.0;
  for (int i = 0; i < n; ++i) rp += r[i] * p[i];
  const auto bytes = bytes_of_passes(n, s.NTERM);
  std::array<std::vector<double>, 4> t;
  std::vector<double> bws, totals;
  using clock = std::chrono::steady_clock;
  const auto since = [](clock::time_point t0) { return std::chrono::duration<double>(clock::now() - t0).count(); };
  for (auto _ : state) {
    bws.push_back(triad.bandwidth(3));
    auto t0 = clock::now();
    const double pq = quelm::symslv_pass::matvec(q, p, n, topol, ja, a);
    t[0].push_back(since(t0));
    t0 = clock::now();
    benchmark::DoNotOptimize(quelm::symslv_pass::forward(z, r, x, p, q, w, rp / pq, n, topol, ja, u));
    t[1].push_back(since(t0));
    t0 = clock::now();
    const double beta = -quelm::symslv_pass::backward(z, q, w, n, topol, ja, u) / pq;
    t[2].push_back(since(t0));
    t0 = clock::now();
    rp = quelm::symslv_pass::update(p, z, r, beta, n);
    t[3].push_back(since(t0));
    const double total = t[0].back() + t[1].back() + t[2].back() + t[3].back();
    totals.push_back(total);
    state.SetIterationTime(total);
  }
  const double bw = median(bws);
  static const char* names[4] = {"matvec", "forward", "backward", "update"};
  double sum_t = 0.0, sum_b = 0.0;
  for (int k = 0; k < 4; ++k) {
    const double tk = median(t[k]);
    sum_t += tk;
    sum_b += bytes[k];
    state.counters[std::string(names[k]) + "_ms"] = tk * 1e3;
    state.counters[std::string(names[k]) + "_MB"] = bytes[k] * 1e-6;
    state.counters[std::string(names[k]) + "_frac"] = bytes[k] / tk / bw;
  }
  state.counters["triad_GBps"] = bw * 1e-9;
  state.counters["frac_of_triad"] = sum_b / median(totals) / bw;
  state.SetLabel("per pass: median ms, bytes as BM_CgIteration counts them, fraction of the triad");
}
BENCHMARK(BM_CgPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Solve(benchmark::State& state) {
  const PicardSystem& s = picard_system();
  Workspace w(s);
  int itlin = 0;
  for (auto _ : state) {
    w.solve(s, 1000, 1e-10, itlin);
    benchmark::ClobberMemory();
  }
  state.counters["ITLIN"] = itlin;
}
BENCHMARK(BM_Solve)->Unit(benchmark::kMillisecond);

}  // namespace
