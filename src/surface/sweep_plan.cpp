#include "surface/sweep_plan.hpp"

#include <algorithm>

#include "common/threads.hpp"
#include "surface/routing.hpp"

namespace quelm {

void plan_sweep(int NCELL, int slots, int threads_wanted, rivernetwork& rn) {
  SweepPlan& pl = rn.PLAN;
  pl = SweepPlan{};
  if (NCELL < 1 || rn.SWEEP.size() != NCELL) return;
  // A small network is swept on the calling thread alone.
  const int threads = threads_wanted < 2 || NCELL < THREAD_MIN_LOOP ? 1 : threads_wanted;

  // The position of each routing number in the sequence; a sequence that
  // visits a cell twice, or a part draining off the raster, is left to the
  // plain sweep.
  std::vector<int> pos(static_cast<std::size_t>(slots) + 1, 0);
  for (int k = 1; k <= NCELL; ++k) {
    const int l = rn.SWEEP(k).l;
    if (l < 1 || l > slots || pos[l] != 0) return;
    pos[l] = k;
  }
  std::vector<int> count(static_cast<std::size_t>(NCELL) + 2, 0);
  std::vector<int> parent(static_cast<std::size_t>(NCELL) + 1, 0);  // position the main part drains to
  for (int k = 1; k < NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    for (int p = 0; p < 2; ++p) {
      if (c.frac[p] == 0.0) continue;
      const int d = c.down[p];
      if (d < 1 || d > slots) return;
      const int kd = pos[d];
      if (kd > k) {
        ++count[kd];
        if (parent[k] == 0) parent[k] = kd;
      } else {
        pl.LATE.push_back(2 * k + p);
      }
    }
  }
  pl.UP_START.assign(static_cast<std::size_t>(NCELL) + 2, 0);
  for (int k = 1; k <= NCELL; ++k) pl.UP_START[k + 1] = pl.UP_START[k] + count[k];
  pl.UP.assign(static_cast<std::size_t>(pl.UP_START[NCELL + 1]), 0);
  std::vector<int> fill(pl.UP_START.begin(), pl.UP_START.end() - 1);
  for (int k = 1; k < NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    for (int p = 0; p < 2; ++p) {
      if (c.frac[p] == 0.0) continue;
      const int kd = pos[c.down[p]];
      if (kd > k) pl.UP[fill[kd]++] = 2 * k + p;
    }
  }

  // The trunk: cells with `piece` cells or more upstream along the main
  // parts (the main stems); it goes to the calling thread, which routes it
  // without hand-overs.  Below it the tree falls into pieces (a cell off the
  // trunk draining into it, or to the outlet, with what drains into it);
  // the pieces go, in the order of their heads, to the threads in runs of
  // about equal cell counts, so that each thread's cells lie together.
  const int piece = std::max(32, (NCELL - 1) / (threads * 8));
  std::vector<int> weight(static_cast<std::size_t>(NCELL) + 1, 0);
  for (int k = 1; k < NCELL; ++k) {
    weight[k] += 1;
    if (parent[k] != 0 && parent[k] < NCELL) weight[parent[k]] += weight[k];
  }
  std::vector<int> owner_head(static_cast<std::size_t>(NCELL) + 1, 0);  // 0: the trunk
  for (int k = NCELL - 1; k >= 1; --k) {
    if (weight[k] >= piece) continue;
    const int d = parent[k];
    owner_head[k] = (d == 0 || d >= NCELL || weight[d] >= piece) ? k : owner_head[d];
  }
  std::vector<int> size(static_cast<std::size_t>(NCELL) + 1, 0);
  long trunk = 0;
  for (int k = 1; k < NCELL; ++k) {
    if (owner_head[k] != 0)
      ++size[owner_head[k]];
    else
      ++trunk;
  }
  std::vector<int> thread_of(static_cast<std::size_t>(NCELL) + 1, 0);
  const double total = NCELL - 1;
  long before = trunk;
  for (int k = 1; k < NCELL; ++k) {
    if (owner_head[k] != k) continue;
    const double middle = before + 0.5 * size[k];
    thread_of[k] = std::min(threads - 1, static_cast<int>(middle * threads / total));
    before += size[k];
  }
  pl.START.assign(static_cast<std::size_t>(threads) + 1, 0);
  std::vector<int> cell_thread(static_cast<std::size_t>(NCELL) + 1, 0);
  for (int k = 1; k < NCELL; ++k) {
    cell_thread[k] = owner_head[k] != 0 ? thread_of[owner_head[k]] : 0;
    ++pl.START[cell_thread[k] + 1];
  }
  for (int t = 0; t < threads; ++t) pl.START[t + 1] += pl.START[t];
  pl.CELLS.assign(static_cast<std::size_t>(NCELL - 1), 0);
  std::vector<int> next(pl.START.begin(), pl.START.end() - 1);
  for (int k = 1; k < NCELL; ++k) pl.CELLS[next[cell_thread[k]]++] = k;
  // Batches: runs of at most BATCH consecutive cells of a list none of which
  // takes water from another of the run.  (The outlet's position is no
  // thread's; it never drains into a listed cell.)
  pl.BREAK.assign(pl.CELLS.size(), 0);
  for (int t = 0; t < threads; ++t) {
    int batch[SweepPlan::BATCH];
    int nb = 0;
    for (int e = pl.START[t]; e < pl.START[t + 1]; ++e) {
      const int k = pl.CELLS[e];
      // A cell that waits for another thread's water starts a batch: a
      // thread then waits only when its earlier cells are all handed over,
      // so the sweep always goes on.
      bool inside = false;
      for (int u = pl.UP_START[k]; u < pl.UP_START[k + 1] && !inside; ++u) {
        const int ku = pl.UP[u] >> 1;
        inside = cell_thread[ku] != t;
        for (int b = 0; b < nb; ++b) inside = inside || batch[b] == ku;
      }
      if (nb == SweepPlan::BATCH || inside || nb == 0) {
        pl.BREAK[e] = 1;
        nb = 0;
      }
      batch[nb++] = k;
    }
  }
  // The positions another thread waits for (the outlet is routed after the
  // threads have finished).
  pl.AWAITED.assign(static_cast<std::size_t>(NCELL) + 1, 0);
  for (int k = 1; k < NCELL; ++k)
    for (int u = pl.UP_START[k]; u < pl.UP_START[k + 1]; ++u)
      if (cell_thread[pl.UP[u] >> 1] != cell_thread[k]) pl.AWAITED[pl.UP[u] >> 1] = 1;
  pl.DONE.assign(static_cast<std::size_t>(NCELL) + 1, 0);
  pl.COURANT.assign(static_cast<std::size_t>(threads), SweepPlan::Courant{});
  pl.threads = threads;
}

}  // namespace quelm
