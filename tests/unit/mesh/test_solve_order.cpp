// The tasks of the threaded factor and solves: every row in exactly one
// task, every task waiting, in each sweep, for exactly the tasks it is
// coupled to on the side the sweep comes from, and the sweeps taking each
// task after those it waits for, on layered meshes numbered in grid order
// and in a scattered order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "common/threads.hpp"
#include "fixtures.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "mesh/solve_order.hpp"

namespace quelm {
namespace {

// An nx x ny grid of surface nodes; node numbers in grid order or
// scattered, triangles in grid order.
Mesh grid(int nx, int ny, bool scattered, std::vector<double> zratio) {
  return test::numbered_grid(nx, ny, scattered, std::move(zratio), false);
}

// The longest chain of waits ending at each task, in the order given.
int longest_chain(const SolveOrder& o, const IArray1& order, const IArray1& start, const IArray1& wait) {
  std::vector<int> depth(static_cast<std::size_t>(o.tasks()), 0);
  int longest = 0;
  for (int k = 1; k <= o.tasks(); ++k) {
    const int t = order(k);
    for (int q = start(t + 1); q < start(t + 2); ++q)
      depth[static_cast<std::size_t>(t)] =
          std::max(depth[static_cast<std::size_t>(t)], depth[static_cast<std::size_t>(wait(q + 1))] + 1);
    longest = std::max(longest, depth[static_cast<std::size_t>(t)]);
  }
  return longest;
}

TEST(SolveOrder, TasksCoverTheRowsAndWaitForEveryTaskTheyAreCoupledTo) {
  struct Case {
    int nx, ny;
    bool scattered;
    std::vector<double> zratio;
    int nstrip;
  };
  const Case cases[] = {{61, 47, false, {0.2, 0.3, 0.5}, 24},
                        {61, 47, true, {0.2, 0.3, 0.5}, 24},
                        {40, 30, true, {0.1, 0.2, 0.2, 0.2, 0.2, 0.1}, 7},
                        {25, 3, false, {1.0}, 5},
                        {12, 10, false, {0.5, 0.5}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) + (c.scattered ? " scattered" : "") + ", " +
                 std::to_string(c.nstrip) + " strips");
    test::ListingDir d;
    Mesh m = grid(c.nx, c.ny, c.scattered, c.zratio);
    RunParams p;
    p.IOPT = 1;
    Geometry g;
    grdsys(d.io, p, m, g);
    Pattern pat;
    strpic(d.io, m, pat);
    const int N = m.N, NNOD = m.NNOD, levels = m.NSTR + 1;
    SolveOrder o;
    build_solve_order(N, NNOD, c.nstrip, pat.TOPOL, pat.JA, o);
    ASSERT_EQ(o.NSTRIP, c.nstrip);
    ASSERT_EQ(o.tasks(), levels * c.nstrip);
    // Task level * NSTRIP + strip: the strip's surface nodes on that level,
    // the strips of equal size to one node.
    ASSERT_EQ(o.TASK(1), 0);
    ASSERT_EQ(o.TASK(o.tasks() + 1), N);
    for (int l = 0; l < levels; ++l)
      for (int s = 0; s < c.nstrip; ++s) {
        const int t = l * c.nstrip + s, size = o.TASK(t + 2) - o.TASK(t + 1);
        EXPECT_EQ(o.TASK(t + 1), l * NNOD + (s == 0 ? 0 : o.TASK(s + 1)));
        EXPECT_GE(size, NNOD / c.nstrip);
        EXPECT_LE(size, NNOD / c.nstrip + 1);
      }
    std::vector<int> task_of(static_cast<std::size_t>(N));
    for (int t = 0; t < o.tasks(); ++t)
      for (int i = o.TASK(t + 1); i < o.TASK(t + 2); ++i) task_of[static_cast<std::size_t>(i)] = t;

    // Every pair of coupled tasks waits in both sweeps; nothing else waits.
    std::set<std::pair<int, int>> coupled;  // (earlier, later)
    for (int i = 0; i < N; ++i)
      for (int k = pat.TOPOL(i + 1) + 1; k < pat.TOPOL(i + 2); ++k) {
        const int ti = task_of[static_cast<std::size_t>(i)], tj = task_of[static_cast<std::size_t>(pat.JA(k) - 1)];
        if (ti != tj) coupled.insert({ti, tj});
      }
    std::set<std::pair<int, int>> fwaits, bwaits;
    for (int t = 0; t < o.tasks(); ++t) {
      for (int q = o.FSTART(t + 1); q < o.FSTART(t + 2); ++q) fwaits.insert({o.FWAIT(q + 1), t});
      for (int q = o.BSTART(t + 1); q < o.BSTART(t + 2); ++q) bwaits.insert({t, o.BWAIT(q + 1)});
    }
    EXPECT_EQ(fwaits, coupled);
    EXPECT_EQ(bwaits, coupled);
    if (c.nstrip > 1) {
      EXPECT_FALSE(coupled.empty());
    }

    // Each sweep takes every task once, after the tasks it waits for.
    for (const auto& [order, start, wait] : {std::tie(o.FORDER, o.FSTART, o.FWAIT), std::tie(o.BORDER, o.BSTART, o.BWAIT)}) {
      ASSERT_EQ(order.size(), o.tasks());
      std::vector<int> place(static_cast<std::size_t>(o.tasks()), -1);
      for (int k = 0; k < o.tasks(); ++k) place[static_cast<std::size_t>(order(k + 1))] = k;
      EXPECT_EQ(std::count(place.begin(), place.end(), -1), 0);
      for (int t = 0; t < o.tasks(); ++t)
        for (int q = start(t + 1); q < start(t + 2); ++q)
          EXPECT_LT(place[static_cast<std::size_t>(wait(q + 1))], place[static_cast<std::size_t>(t)]);
      // In grid order a strip waits for the strip before it on its level and
      // the strips around it on the level above: the chain of waits is about
      // one strip per strip and two per level, a pipeline over the levels.
      if (!c.scattered) {
        EXPECT_LE(longest_chain(o, order, start, wait), c.nstrip + 2 * levels);
      }
    }
  }
}

TEST(SolveOrder, BuiltOnlyOnSeveralThreadsForLargeMeshes) {
  EXPECT_EQ(solve_strips(100), 1);
  EXPECT_EQ(solve_strips(5 * SOLVE_STRIP_MIN_SURFACE + 3), 5);
  EXPECT_EQ(solve_strips(1000000), SOLVE_STRIPS_MAX);
  struct Case {
    int nx, ny, threads;
    bool built;
  };
  const int saved = thread_count();
  for (const Case& c : {Case{71, 71, 2, true}, Case{71, 71, 1, false}, Case{60, 50, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) + " on " + std::to_string(c.threads));
    set_thread_count(c.threads);
    test::ListingDir d;
    Mesh m = grid(c.nx, c.ny, false, {0.2, 0.3, 0.5});
    RunParams p;
    p.IOPT = 1;
    Geometry g;
    grdsys(d.io, p, m, g);
    Pattern pat;
    strpic(d.io, m, pat);
    EXPECT_EQ(pat.order.built(), c.built && threads_built());
    if (pat.order.built()) {
      EXPECT_EQ(pat.order.NSTRIP, solve_strips(m.NNOD));
    }
  }
  set_thread_count(saved);
}

}  // namespace
}  // namespace quelm
