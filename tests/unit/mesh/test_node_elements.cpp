// The elements of every node: each (element, vertex) once, under its node,
// in ascending element order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {
namespace {

TEST(NodeElements, EveryVertexOfEveryElementOnceUnderItsNodeInElementOrder) {
  for (int iopt : {1, 2}) {
    SCOPED_TRACE("IOPT = " + std::to_string(iopt));
    test::ListingDir d;
    Mesh m = test::square_grid({0.2, 0.3, 0.5});
    RunParams p;
    p.IOPT = iopt;
    Geometry g;
    grdsys(d.io, p, m, g);
    const NodeElements& ne = m.node_elements;
    ASSERT_EQ(ne.START.size(), m.N + 1);
    ASSERT_EQ(ne.START(1), 0);
    ASSERT_EQ(ne.START(m.N + 1), 4 * m.NT);
    std::vector<int> count(static_cast<std::size_t>(m.N) + 1, 0);
    for (int e = 1; e <= m.NT; ++e)
      for (int j = 1; j <= 4; ++j) ++count[static_cast<std::size_t>(m.TETRA(j, e))];
    for (int i = 1; i <= m.N; ++i) {
      SCOPED_TRACE("node " + std::to_string(i));
      EXPECT_EQ(ne.START(i + 1) - ne.START(i), count[static_cast<std::size_t>(i)]);
      int previous = -1;
      for (int q = ne.START(i); q < ne.START(i + 1); ++q) {
        const int code = ne.ENTRY(q + 1), e = code / 4 + 1, j = code % 4 + 1;
        EXPECT_EQ(m.TETRA(j, e), i);
        EXPECT_GT(code, previous);
        previous = code;
      }
    }
  }
}

}  // namespace
}  // namespace quelm
