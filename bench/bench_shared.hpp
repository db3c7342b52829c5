// Set-up shared by several benchmarks: the triad that measures the memory
// bandwidth a solver's figures are compared with, the boundary conditions
// of the flow benchmarks, and the routing network of a 246 x 130 cell
// catchment.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "common/arrays.hpp"
#include "flow/picard.hpp"
#include "mesh/mesh.hpp"
#include "surface/routing.hpp"

namespace quelm::bench {

// The triad a[i] = b[i] + s*c[i] the solvers' figures are compared with.
// Its loop is kept out of line so that the compiler gives it registers of
// its own (inlined into the timing code it spilled to the stack).
[[gnu::noinline]] inline void triad_kernel(double* __restrict a, const double* __restrict b,
                                           const double* __restrict c, double s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
}

// Triad bandwidth over arrays far beyond the caches (3 x 64 MiB), the best of
// `reps` passes, in bytes per second at 32 bytes per element: b and c read,
// a read for ownership and written back.
struct Triad {
  static constexpr std::size_t n = std::size_t{1} << 23;
  static constexpr double bytes = 32.0 * static_cast<double>(n);
  std::vector<double> a = std::vector<double>(n, 0.0), b = std::vector<double>(n, 1.0),
                      c = std::vector<double>(n, 2.0);
  double pass(double s) {
    const auto t0 = std::chrono::steady_clock::now();
    triad_kernel(a.data(), b.data(), c.data(), s, n);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
  }
  double bandwidth(int reps) {
    double best = 1e30;
    for (int r = 0; r < reps; ++r) best = std::min(best, pass(1.0 + 1e-3 * r));
    benchmark::DoNotOptimize(a.data());
    return bytes / best;
  }
};

// Seconds of one iteration of an iterative kernel: runs of K1 and K2
// iterations timed back to back and differenced, so that the set-up and the
// end of a call drop out.
template <class Run>
double seconds_per_iteration(int K1, int K2, Run&& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run(K1);
  const auto t1 = std::chrono::steady_clock::now();
  run(K2);
  const auto t2 = std::chrono::steady_clock::now();
  return (std::chrono::duration<double>(t2 - t1).count() - std::chrono::duration<double>(t1 - t0).count()) /
         (K2 - K1);
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// An iteration moving `bytes` timed against the triad, each sample right
// after a triad measurement so that a shared machine is compared with
// itself: the medians go to the counters.
template <class Run>
void iteration_against_triad(benchmark::State& state, Triad& triad, double bytes, int K1, int K2, Run&& run) {
  std::vector<double> times, bws;
  for (auto _ : state) {
    const double bw = triad.bandwidth(3);
    const double per = seconds_per_iteration(K1, K2, run);
    state.SetIterationTime(per);
    times.push_back(per);
    bws.push_back(bw);
  }
  const double per = median(times), bw = median(bws);
  state.counters["bytes_per_iter"] = bytes;
  state.counters["achieved_GBps"] = bytes / per * 1e-9;
  state.counters["triad_GBps"] = bw * 1e-9;
  state.counters["fraction_of_triad"] = bytes / per / bw;
}

// The boundary of the flow benchmarks: the first nx base nodes held 0.5
// below their heads at the start (PTIMEP), a flux of 0.01 over every
// surface node's area.
inline void hold_base_and_rain(const Mesh& m, const Geometry& g, const Heads& h, int nx, Prescribed& bc,
                               AtmosphericState& atm) {
  bc.DIRNOD.resize(nx);
  bc.DIRVAL.resize(nx);
  for (int i = 1; i <= nx; ++i) {
    const int node = m.NSTR * m.NNOD + i;
    bc.DIRNOD(i) = node;
    bc.DIRVAL(i) = h.PTIMEP(node) - 0.5;
  }
  bc.NDIR = nx;
  size_atmospheric(atm, m.NNOD);
  for (int s = 1; s <= m.NNOD; ++s) {
    atm.IFATM(s) = ATM_FLUX;
    atm.ATMPOT(s) = atm.ATMACT(s) = atm.ATMOLD(s) = 0.01 * g.ARENOD(s);
  }
}

inline constexpr int kRows = 246, kCols = 130;

// The routing network of NROW x NCOL cells 100 m apart: every cell drains
// east and south-west through its two parts, the bottom row east and the
// east column south through one part, slopes steepening northwards; the
// cells in sweep order and the sweep prepared.
inline void fill_network(int NROW, int NCOL, rivernetwork& rn) {
  const int NCELL = NROW * NCOL;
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
}

}  // namespace quelm::bench
