#include "mesh/solve_order.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/fatal.hpp"
#include "common/threads.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

int solve_strips(int NNOD) { return std::clamp(NNOD / SOLVE_STRIP_MIN_SURFACE, 1, SOLVE_STRIPS_MAX); }

namespace {

// The lists of what each task waits for (wait[k]) into START/WAIT, and the
// order of the sweep: by the length of the longest chain of waits ending at
// the task (`later`: the tasks after it first), then by task.
void sweep(const std::vector<std::vector<int>>& wait, bool later, IArray1& ORDER, IArray1& START, IArray1& WAIT) {
  const int nt = static_cast<int>(wait.size());
  START.resize(nt + 1);
  int total = 0;
  for (const auto& w : wait) total += static_cast<int>(w.size());
  WAIT.resize(total);
  int* start = START.data();
  int* list = WAIT.data();
  start[0] = 0;
  for (int k = 0; k < nt; ++k) {
    std::copy(wait[static_cast<std::size_t>(k)].begin(), wait[static_cast<std::size_t>(k)].end(), list + start[k]);
    start[k + 1] = start[k] + static_cast<int>(wait[static_cast<std::size_t>(k)].size());
  }
  std::vector<int> depth(static_cast<std::size_t>(nt), 0);
  for (int s = 0; s < nt; ++s) {  // the tasks waited for come first in this loop
    const int k = later ? nt - 1 - s : s;
    for (int w : wait[static_cast<std::size_t>(k)])
      depth[static_cast<std::size_t>(k)] = std::max(depth[static_cast<std::size_t>(k)], depth[static_cast<std::size_t>(w)] + 1);
  }
  std::vector<int> order(static_cast<std::size_t>(nt));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const int da = depth[static_cast<std::size_t>(a)], db = depth[static_cast<std::size_t>(b)];
    return da != db ? da < db : (later ? a > b : a < b);
  });
  ORDER.resize(nt);
  std::copy(order.begin(), order.end(), ORDER.data());
}

}  // namespace

void build_solve_order(int N, int NNOD, int nstrip, const IArray1& TOPOL, const IArray1& JA, SolveOrder& o) {
  if (nstrip < 1 || NNOD < nstrip || N % NNOD != 0) fatal_error("solve order: the nodes are not columns of the surface");
  const int nlev = N / NNOD, nt = nlev * nstrip;
  o.NSTRIP = nstrip;
  o.TASK.resize(nt + 1);
  std::vector<int> strip(static_cast<std::size_t>(NNOD));
  for (int s = 0; s < nstrip; ++s) {
    const int m0 = static_cast<int>(static_cast<long long>(NNOD) * s / nstrip);
    const int m1 = static_cast<int>(static_cast<long long>(NNOD) * (s + 1) / nstrip);
    std::fill(strip.begin() + m0, strip.begin() + m1, s);
    for (int l = 0; l < nlev; ++l) o.TASK.data()[l * nstrip + s] = l * NNOD + m0;
  }
  o.TASK.data()[nt] = N;
  const auto task = [&](int i) { return (i / NNOD) * nstrip + strip[static_cast<std::size_t>(i % NNOD)]; };

  // An entry (i, j), i < j, of two tasks: task(i) comes first (the tasks are
  // ascending ranges of rows), task(j) waits for it in the forward sweep and
  // task(i) for task(j) in the backward sweep.
  std::vector<std::vector<int>> fwait(static_cast<std::size_t>(nt)), bwait(static_cast<std::size_t>(nt));
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  for (int i = 0; i < N; ++i) {
    const int ti = task(i);
    for (int k = topol[i]; k < topol[i + 1] - 1; ++k) {
      const int tj = task(ja[k] - 1);
      if (tj == ti) continue;
      fwait[static_cast<std::size_t>(tj)].push_back(ti);
      bwait[static_cast<std::size_t>(ti)].push_back(tj);
    }
  }
  for (auto* lists : {&fwait, &bwait})
    for (auto& w : *lists) {
      std::sort(w.begin(), w.end());
      w.erase(std::unique(w.begin(), w.end()), w.end());
    }
  sweep(fwait, false, o.FORDER, o.FSTART, o.FWAIT);
  sweep(bwait, true, o.BORDER, o.BSTART, o.BWAIT);
}

void order_for_threads(const Mesh& m, Pattern& pat) {
  pat.order = SolveOrder();
  if (thread_count() <= 1 || m.N < SOLVE_ORDER_MIN_NODES || m.NNOD < 1 || m.N % m.NNOD != 0) return;
  const int ns = std::min(solve_strips(m.NNOD), SOLVE_TASKS_MAX / (m.N / m.NNOD));
  if (ns < 2) return;
  build_solve_order(m.N, m.NNOD, ns, pat.TOPOL, pat.JA, pat.order);
}

}  // namespace quelm
