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

  // Pieces of the tree of main parts: going down the sequence, a cell whose
  // uncut upstream reaches `piece` cells heads a piece of its own.
  const int piece = std::max(32, (NCELL - 1) / (threads * 8));
  std::vector<int> weight(static_cast<std::size_t>(NCELL) + 1, 0);
  std::vector<char> head(static_cast<std::size_t>(NCELL) + 1, 0);
  for (int k = 1; k < NCELL; ++k) {
    weight[k] += 1;
    if (weight[k] >= piece) {
      head[k] = 1;
    } else if (parent[k] != 0 && parent[k] < NCELL) {
      weight[parent[k]] += weight[k];
    }
  }
  // Each cell belongs to the piece of the nearest head on its way down; cells
  // below every head (the trunk near the outlet) go to the calling thread.
  std::vector<int> owner_head(static_cast<std::size_t>(NCELL) + 1, 0);
  for (int k = NCELL - 1; k >= 1; --k)
    owner_head[k] = head[k] ? k : (parent[k] != 0 && parent[k] < NCELL ? owner_head[parent[k]] : 0);
  std::vector<int> size(static_cast<std::size_t>(NCELL) + 1, 0);
  int trunk = 0;
  for (int k = 1; k < NCELL; ++k) {
    if (owner_head[k] != 0)
      ++size[owner_head[k]];
    else
      ++trunk;
  }
  // Pieces in the order of their heads, each to the thread with the fewest
  // cells so far.
  std::vector<int> thread_of(static_cast<std::size_t>(NCELL) + 1, 0);
  std::vector<long> load(static_cast<std::size_t>(threads), 0);
  load[0] = trunk;
  for (int k = 1; k < NCELL; ++k) {
    if (!head[k]) continue;
    const int t = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    thread_of[k] = t;
    load[t] += size[k];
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
