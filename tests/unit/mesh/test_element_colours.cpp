// Element colours: no two blocks of one colour share a node, and every block
// has one colour, on generated layered meshes whose surface nodes and
// triangles are numbered in grid order and in a scattered order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {
namespace {

// An nx x ny grid of surface nodes; node and triangle numbers in grid order
// or scattered.
Mesh grid(int nx, int ny, bool scattered, std::vector<double> zratio) {
  return test::numbered_grid(nx, ny, scattered, std::move(zratio), true);
}

TEST(ElementColours, BlocksOfOneColourShareNoNode) {
  struct Case {
    int nx, ny;
    bool scattered;
    std::vector<double> zratio;
  };
  const Case cases[] = {{81, 67, false, {0.2, 0.3, 0.5}},
                        {45, 40, true, {0.2, 0.3, 0.5}},
                        {30, 20, false, {0.1, 0.1, 0.2, 0.2, 0.2, 0.1, 0.1}},
                        {5, 4, false, {1.0}}};
  for (const Case& c : cases) {
    for (int iopt : {1, 2}) {
      SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) + (c.scattered ? " scattered" : "") +
                   ", IOPT " + std::to_string(iopt));
      test::ListingDir d;
      Mesh m = grid(c.nx, c.ny, c.scattered, c.zratio);
      RunParams p;
      p.IOPT = iopt;
      Geometry g;
      grdsys(d.io, p, m, g);
      const ElementColours& col = m.colours;
      const int nb = (m.NT + ELEMENT_BLOCK - 1) / ELEMENT_BLOCK;
      ASSERT_EQ(col.NT, m.NT);
      ASSERT_EQ(col.START.size(), col.NCOLOUR + 1);
      ASSERT_EQ(col.START(col.NCOLOUR + 1), nb);
      std::vector<int> seen(static_cast<std::size_t>(nb), 0);
      int shared = 0;  // nodes met in two blocks of one colour
      for (int k = 1; k <= col.NCOLOUR; ++k) {
        std::vector<int> owner(static_cast<std::size_t>(m.N) + 1, -1);  // the block of colour k holding each node
        int previous = -1;
        for (int q = col.START(k); q < col.START(k + 1); ++q) {
          const int b = col.BLOCKS(q + 1);
          ASSERT_GE(b, 0);
          ASSERT_LT(b, nb);
          EXPECT_GT(b, previous);
          previous = b;
          ++seen[static_cast<std::size_t>(b)];
          for (int e = b * ELEMENT_BLOCK + 1; e <= std::min(m.NT, (b + 1) * ELEMENT_BLOCK); ++e)
            for (int j = 1; j <= 4; ++j) {
              int& o = owner[static_cast<std::size_t>(m.TETRA(j, e))];
              if (o != -1 && o != b) ++shared;
              o = b;
            }
        }
      }
      EXPECT_EQ(shared, 0);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), nb);
      // The one-thread order: every block once, and the blocks holding a
      // node in the order of their colours (the order the colours give).
      ASSERT_EQ(col.SERIAL.size(), nb);
      std::vector<int> colour_of(static_cast<std::size_t>(nb), -1), once(static_cast<std::size_t>(nb), 0);
      for (int k = 1; k <= col.NCOLOUR; ++k)
        for (int q = col.START(k); q < col.START(k + 1); ++q) colour_of[static_cast<std::size_t>(col.BLOCKS(q + 1))] = k;
      std::vector<int> last_colour(static_cast<std::size_t>(m.N) + 1, 0);
      int out_of_order = 0;
      for (int q = 1; q <= nb; ++q) {
        const int b = col.SERIAL(q);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, nb);
        ++once[static_cast<std::size_t>(b)];
        const int k = colour_of[static_cast<std::size_t>(b)];
        for (int e = b * ELEMENT_BLOCK + 1; e <= std::min(m.NT, (b + 1) * ELEMENT_BLOCK); ++e)
          for (int j = 1; j <= 4; ++j) {
            int& lc = last_colour[static_cast<std::size_t>(m.TETRA(j, e))];
            if (lc > k) ++out_of_order;
            lc = std::max(lc, k);
          }
      }
      EXPECT_EQ(out_of_order, 0);
      EXPECT_EQ(std::count(once.begin(), once.end(), 1), nb);
      // In grid order a block meets only its neighbours in its layer and in
      // the layers above and below: few colours, each with many blocks.
      if (!c.scattered) {
        EXPECT_LE(col.NCOLOUR, 6) << nb << " blocks";
      }
    }
  }
}

}  // namespace
}  // namespace quelm
