// The lists of the threaded gathers: the elements of every node, each
// (element, vertex) once under its node in ascending element order; the
// entries of the upper pattern below the diagonal, each once under its
// column in ascending row order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "mesh/geometry.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/node_elements.hpp"
#include "mesh/pattern.hpp"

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
    build_node_elements(m.N, m.NT, m.TETRA, m.node_elements);  // grdsys builds them on several threads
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

TEST(LowerIndex, EveryEntryRightOfTheDiagonalOnceUnderItsColumnInRowOrder) {
  test::ListingDir d;
  Mesh m = test::square_grid({0.2, 0.3, 0.5});
  RunParams p;
  p.IOPT = 1;
  Geometry g;
  grdsys(d.io, p, m, g);
  Pattern pat;
  strpic(d.io, m, pat);
  build_lower_index(m.N, pat);  // strpic builds them on several threads
  ASSERT_EQ(pat.LSTART.size(), m.N + 1);
  ASSERT_EQ(pat.LSTART(1), 0);
  ASSERT_EQ(pat.LSTART(m.N + 1), pat.NTERM - m.N);
  std::vector<int> seen(static_cast<std::size_t>(pat.NTERM), 0);
  for (int j = 1; j <= m.N; ++j) {
    int previous = -1;
    for (int q = pat.LSTART(j); q < pat.LSTART(j + 1); ++q) {
      const int pos = pat.LPOS(q + 1), row = pat.LROW(q + 1);
      ASSERT_GE(pos, 0);
      ASSERT_LT(pos, pat.NTERM);
      ++seen[static_cast<std::size_t>(pos)];
      EXPECT_EQ(pat.JA(pos + 1), j) << "position " << pos;
      EXPECT_TRUE(pos + 1 > pat.TOPOL(row + 1) && pos + 1 < pat.TOPOL(row + 2)) << "position " << pos;
      EXPECT_GT(row, previous);
      previous = row;
    }
  }
  for (int i = 1; i <= m.N; ++i)
    for (int k = pat.TOPOL(i); k < pat.TOPOL(i + 1); ++k)
      EXPECT_EQ(seen[static_cast<std::size_t>(k - 1)], k == pat.TOPOL(i) ? 0 : 1) << "position " << k - 1;
}

}  // namespace
}  // namespace quelm
