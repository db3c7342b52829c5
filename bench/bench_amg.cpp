// The symmetric solver with the multigrid preconditioner (amgslv) against
// IC(0) (symslv) on the Picard matrix of the layered mesh of bench_symslv,
// 200,000 and 800,000 nodes (100 x 100 and 200 x 200 surface nodes, 20
// levels), at the tolerance TOLCG = 1.0E-10.
//
// Reported:
//   BM_SteadyState  the steady-state system (no storage term): one sample is
//                   a whole IC(0) solve (its factorisation included) and a
//                   whole multigrid solve from nothing (the setup of the
//                   hierarchy included), one after the other in the same
//                   process.  Counters: the time of each (median of the
//                   samples), their ratio, the iterations of each, and the
//                   setup's share of the multigrid solve;
//   BM_Transient    the same with the storage of a time step, where IC(0)
//                   needs few iterations;
//   BM_AmgReuse     a multigrid solve on a kept hierarchy whose matrix has
//                   not changed (the later Picard iterations of a saturated
//                   steady state).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "common/iounit.hpp"
#include "layered_system.hpp"
#include "solvers/amg.hpp"
#include "solvers/symslv.hpp"

namespace {

using namespace quelm::bench;

constexpr double TOLCG = 1.0e-10;
constexpr int ITMXCG = 2000;

const PicardSystem& system_of(int nx, bool steady) {
  if (steady) {
    if (nx == NX_LARGE) {
      static const PicardSystem s = build_system(NX_LARGE, 0.0);
      return s;
    }
    static const PicardSystem s = build_system(NX_SMALL, 0.0);
    return s;
  }
  if (nx == NX_LARGE) {
    static const PicardSystem s = build_system(NX_LARGE);
    return s;
  }
  static const PicardSystem s = build_system(NX_SMALL);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Solvers {
  explicit Solvers(const PicardSystem& s)
      : x(static_cast<std::size_t>(s.N)), coef2(static_cast<std::size_t>(s.NTERM)),
        scr(5 * static_cast<std::size_t>(s.N)), io(std::make_unique<quelm::Channels>(".")) {
    io->open_output(quelm::ch::listing, "/dev/null");
  }
  int ic0(const PicardSystem& s) {
    int itlin = 0;
    quelm::symslv(*io, quelm::ch::listing, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, ITMXCG, TOLCG,
                  RMIN, s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, coef2, scr);
    return itlin;
  }
  int amg(const PicardSystem& s, quelm::AmgSolver& h) {
    int itlin = 0;
    quelm::amgslv(*io, quelm::ch::listing, h, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, ITMXCG, TOLCG,
                  RMIN, s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, scr);
    return itlin;
  }
  std::vector<double> x, coef2, scr;
  std::unique_ptr<quelm::Channels> io;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void compare(benchmark::State& state, bool steady) {
  const PicardSystem& s = system_of(static_cast<int>(state.range(0)), steady);
  Solvers w(s);
  {
    quelm::AmgSolver warm;  // MPI and the library start once per process: not part of a solve
    w.amg(s, warm);
  }
  std::vector<double> t_ic0, t_amg, t_setup, ratio;
  int it_ic0 = 0, it_amg = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    it_ic0 = w.ic0(s);
    const double a = seconds_since(t0);
    quelm::AmgSolver h;
    t0 = std::chrono::steady_clock::now();
    it_amg = w.amg(s, h);
    const double b = seconds_since(t0);
    // A second solve on the kept hierarchy: the difference is the setup.
    t0 = std::chrono::steady_clock::now();
    w.amg(s, h);
    const double c = seconds_since(t0);
    state.SetIterationTime(a + b);
    t_ic0.push_back(a);
    t_amg.push_back(b);
    t_setup.push_back(b - c);
    ratio.push_back(a / b);
  }
  state.counters["N"] = s.N;
  state.counters["ic0_ms"] = 1e3 * median(t_ic0);
  state.counters["amg_ms"] = 1e3 * median(t_amg);
  state.counters["amg_setup_ms"] = 1e3 * median(t_setup);
  state.counters["ic0_over_amg"] = median(ratio);
  state.counters["ITLIN_ic0"] = it_ic0;
  state.counters["ITLIN_amg"] = it_amg;
  state.SetLabel("time = IC(0) solve + multigrid solve with its setup; TOLCG 1.0E-10");
}

void BM_SteadyState(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_SteadyState)->Arg(NX_SMALL)->Arg(NX_LARGE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Transient(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_Transient)->Arg(NX_SMALL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AmgReuse(benchmark::State& state) {
  const PicardSystem& s = system_of(static_cast<int>(state.range(0)), true);
  Solvers w(s);
  quelm::AmgSolver h;
  w.amg(s, h);
  int itlin = 0;
  for (auto _ : state) itlin = w.amg(s, h);
  state.counters["ITLIN"] = itlin;
  state.counters["setups"] = h.setups();
}
BENCHMARK(BM_AmgReuse)->Arg(NX_SMALL)->Unit(benchmark::kMillisecond);

}  // namespace
