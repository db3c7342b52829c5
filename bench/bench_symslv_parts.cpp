// The symmetric solver with its factor and triangular solves on the threads
// (symslv_parts) beside the serial IC(0) solver (symslv), on the
// Picard matrices of bench_symslv: a layered tetrahedral mesh of 200,000
// nodes (argument 100: 100 x 100 surface nodes, 20 levels) and of 800,000
// nodes (argument 200).  The threads are OMP_NUM_THREADS (one when unset):
// run it at 1, 2 and 4 threads.  The serial solver gathers its products by
// rows on more than one thread, as a run does.
//
//   BM_SolveSerial / BM_SolveParts   one whole call at TOLCG = 1E-10, with
//                                    its iteration count;
//   BM_CgIterationSerial / _Parts    one conjugate-gradient iteration, from
//                                    the difference of two solves with fixed
//                                    iteration limits;
//   BM_FactorParts                   the threaded factor alone.
// Counters: threads, tasks (strips times levels of nodes), ITLIN.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_shared.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/threads.hpp"
#include "layered_system.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/mesh.hpp"
#include "mesh/solve_order.hpp"
#include "solvers/symslv.hpp"
#include "solvers/symslv_parts.hpp"

namespace {

using namespace quelm;
using namespace quelm::bench;

// The system, its lower rows and its tasks.
struct Ordered {
  PicardSystem s;
  Pattern pat;
  explicit Ordered(int nx) : s(build_system(nx)) {
    pat.NTERM = s.NTERM;
    pat.TOPOL.resize(s.N + 1);
    pat.JA.resize(s.NTERM);
    std::copy(s.TOPOL.begin(), s.TOPOL.end(), pat.TOPOL.data());
    std::copy(s.JA.begin(), s.JA.end(), pat.JA.data());
    build_lower_index(s.N, pat);
    build_solve_order(s.N, nx * nx, solve_strips(nx * nx), pat.TOPOL, pat.JA, pat.order);
  }
  LowerRows lower() const { return {pat.LSTART.span(), pat.LPOS.span(), pat.LROW.span()}; }
  PartsOrder order() const {
    const SolveOrder& o = pat.order;
    return {o.TASK.span(), o.FORDER.span(), o.FSTART.span(), o.FWAIT.span(),
            o.BORDER.span(), o.BSTART.span(), o.BWAIT.span()};
  }
};

const Ordered& ordered(int nx) {
  if (nx == NX_LARGE) {
    static const Ordered large(NX_LARGE);
    return large;
  }
  static const Ordered small(NX_SMALL);
  return small;
}

struct Workspace {
  explicit Workspace(const PicardSystem& s)
      : x(static_cast<std::size_t>(s.N)), coef2(static_cast<std::size_t>(s.NTERM)),
        scr(5 * static_cast<std::size_t>(s.N)), lfact(static_cast<std::size_t>(s.NTERM - s.N)),
        io(std::make_unique<Channels>(".")) {
    io->open_output(ch::listing, "/dev/null");
  }
  int solve(const Ordered& o, bool parts, int itmxcg, double tolcg) {
    const PicardSystem& s = o.s;
    int itlin = 0;
    if (parts)
      symslv_parts(*io, ch::listing, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, itmxcg, tolcg, RMIN,
                   s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, coef2, lfact, scr, o.lower(), o.order());
    else
      symslv(*io, ch::listing, s.N, s.NTERM, static_cast<int>(s.NODDIR.size()), itlin, itmxcg, tolcg, RMIN,
             s.NODDIR, s.JA, s.TOPOL, x, s.TNOTI, s.COEF1, coef2, scr,
             thread_count() > 1 ? o.lower() : LowerRows{});
    return itlin;
  }
  std::vector<double> x, coef2, scr, lfact;
  std::unique_ptr<Channels> io;
};

void counters(benchmark::State& st, const Ordered& o, bool parts) {
  st.counters["N"] = o.s.N;
  st.counters["threads"] = thread_count();
  if (parts) st.counters["tasks"] = o.pat.order.tasks();
}

void solve(benchmark::State& st, bool parts) {
  const Ordered& o = ordered(static_cast<int>(st.range(0)));
  Workspace w(o.s);
  int itlin = 0;
  for (auto _ : st) {
    itlin = w.solve(o, parts, 1000, 1e-10);
    benchmark::ClobberMemory();
  }
  st.counters["ITLIN"] = itlin;
  counters(st, o, parts);
}
void BM_SolveSerial(benchmark::State& st) { solve(st, false); }
void BM_SolveParts(benchmark::State& st) { solve(st, true); }
BENCHMARK(BM_SolveSerial)->Arg(NX_SMALL)->Arg(NX_LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveParts)->Arg(NX_SMALL)->Arg(NX_LARGE)->Unit(benchmark::kMillisecond);

void iteration(benchmark::State& st, bool parts) {
  const Ordered& o = ordered(static_cast<int>(st.range(0)));
  Workspace w(o.s);
  constexpr int K1 = 5, K2 = 45;
  for (auto _ : st) st.SetIterationTime(seconds_per_iteration(K1, K2, [&](int k) { w.solve(o, parts, k, 0.0); }));
  counters(st, o, parts);
}
void BM_CgIterationSerial(benchmark::State& st) { iteration(st, false); }
void BM_CgIterationParts(benchmark::State& st) { iteration(st, true); }
BENCHMARK(BM_CgIterationSerial)->Arg(NX_SMALL)->Arg(NX_LARGE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CgIterationParts)->Arg(NX_SMALL)->Arg(NX_LARGE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FactorParts(benchmark::State& st) {
  const Ordered& o = ordered(static_cast<int>(st.range(0)));
  Workspace w(o.s);
  for (auto _ : st) {
    incldp_parts(*w.io, ch::listing, o.s.JA, o.s.TOPOL, o.s.COEF1, w.coef2, w.lfact, o.s.N, o.s.NTERM, o.lower(),
                 o.order());
    benchmark::ClobberMemory();
  }
  counters(st, o, true);
}
BENCHMARK(BM_FactorParts)->Arg(NX_SMALL)->Arg(NX_LARGE)->Unit(benchmark::kMillisecond);

}  // namespace
