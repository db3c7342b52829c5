// Matrix patterns: rows against the node couplings of the tetrahedra, the
// element position table, the row overflow and the pattern checks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "capacities.hpp"
#include "fixtures.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// Makes a mesh from connectivity alone: only N, NT, N1 and TETRA are set, so it suits routines
// that need no coordinates. Vertices are 1-based node numbers, kept in the order given and not
// sorted. n1 is the working row size; the overflow test lowers it to 4.
Mesh tetrahedra(int n, const std::vector<std::array<int, 4>>& tets, int n1 = 30) {
  Mesh m;
  m.N = n;
  m.NT = static_cast<int>(tets.size());
  m.N1 = n1;
  m.TETRA.resize(5, m.NT);
  for (int e = 1; e <= m.NT; ++e) {
    for (int i = 1; i <= 4; ++i) m.TETRA(i, e) = tets[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(i - 1)];
    m.TETRA(5, e) = 1;
  }
  return m;
}

// Copies the columns of row i. TOPOL(i) is the 1-based position of the row's first entry and
// TOPOL(i + 1) lies one past its last, so an empty row gives an empty vector. With TOPOL = 1, 5,
// 8, ... row 2 is JA(5) to JA(7).
std::vector<int> row(const Pattern& p, int i) {
  std::vector<int> r;
  for (int k = p.TOPOL(i); k < p.TOPOL(i + 1); ++k) r.push_back(p.JA(k));
  return r;
}

// Builds the pattern of m for IOPT 1 or 2 the way the start-up does.
Pattern build(Channels& io, const Mesh& m, int iopt) {
  Pattern p;
  // Starts at a value the check below rejects, so the expected 0 must have been written by the
  // check routine.
  int count = -1;
  PatternError ierr{};
  if (iopt == 1) {
    strpic(io, m, p);
    chkpic(io, m.N, p, count, ierr);
    tetpic(m, p);
  } else {
    strnew(io, m, p);
    chknew(io, m.N, p, count, ierr);
    tetnew(m, p);
    topia(m.N, p);
  }
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ierr[0], 0);
  return p;
}

// Every row holds exactly the nodes that share a tetrahedron with its node
// (those >= the row for IOPT 1), ascending; every TETJA entry addresses the
// entry of its element's row and column.
void expect_pattern_of(const Mesh& m, const Pattern& p, int iopt) {
  // Sets drop the couplings repeated by neighbouring tetrahedra and iterate in ascending order,
  // which is the order demanded of JA. Index 0 stays empty, as nodes count from 1.
  std::vector<std::set<int>> couple(static_cast<std::size_t>(m.N + 1));
  for (int e = 1; e <= m.NT; ++e)
    for (int r = 1; r <= 4; ++r)
      for (int k = 1; k <= 4; ++k)
        if (iopt != 1 || m.TETRA(k, e) >= m.TETRA(r, e))
          couple[static_cast<std::size_t>(m.TETRA(r, e))].insert(m.TETRA(k, e));
  int nterm = 0;
  for (int i = 1; i <= m.N; ++i) {
    const auto& c = couple[static_cast<std::size_t>(i)];
    EXPECT_EQ(row(p, i), std::vector<int>(c.begin(), c.end())) << "row " << i;
    nterm += static_cast<int>(c.size());
  }
  EXPECT_EQ(p.NTERM, nterm);
  // The closing entry of TOPOL is one past the last position: 10 entries end at 11.
  EXPECT_EQ(p.TOPOL(m.N + 1), nterm + 1);
  for (int e = 1; e <= m.NT; ++e)
    for (int r = 1; r <= 4; ++r)
      for (int k = (iopt == 1 ? r : 1); k <= 4; ++k) {
        // For IOPT 1 this takes vertex r as the row and vertex k >= r as the column, which holds
        // only if each element lists its nodes in ascending order. A mesh with an element such as
        // {4, 3, 1, 2} must not be passed here with IOPT 1.
        const int pos = p.TETJA(r, k, e);
        // Fatal, so that a position outside the row is not used to index JA below; it ends this
        // helper but not the calling test.
        ASSERT_GE(pos, p.TOPOL(m.TETRA(r, e)));
        ASSERT_LT(pos, p.TOPOL(m.TETRA(r, e) + 1));
        EXPECT_EQ(p.JA(pos), m.TETRA(k, e));
        if (iopt != 1) {
          EXPECT_EQ(p.IA(pos), m.TETRA(r, e));
        }
      }
}

TEST(Pattern, SingleTetrahedron) {
  ListingDir d;
  const Mesh m = tetrahedra(4, {{1, 2, 3, 4}});
  const Pattern pic = build(d.io, m, 1);
  EXPECT_EQ(pic.NTERM, 10);
  // The upper rows hold 4, 3, 2 and 1 entries, so they start at 1, 5, 8 and 10 and end before 11.
  EXPECT_EQ(pic.TOPOL.vec(), (std::vector<int>{1, 5, 8, 10, 11}));
  EXPECT_EQ(pic.JA.vec(), (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 3, 4, 4}));
  EXPECT_EQ(pic.TETJA(1, 1, 1), 1);
  // Row 2 starts at 5 with columns 2, 3, 4, which puts column 4 at position 7.
  EXPECT_EQ(pic.TETJA(2, 4, 1), 7);
  EXPECT_EQ(pic.TETJA(4, 4, 1), 10);
  expect_pattern_of(m, pic, 1);

  const Pattern full = build(d.io, m, 2);
  EXPECT_EQ(full.NTERM, 16);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(row(full, i), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(full.IA.vec(), (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
  // Full rows have 4 entries each, so row 3 starts at 9 and its column 2 is at 10.
  EXPECT_EQ(full.TETJA(3, 2, 1), 10);
  expect_pattern_of(m, full, 2);
  EXPECT_EQ(d.listing(), "");

  // The upper map holds the 10 pairs once, the mirrored pair naming the same
  // entry; full rows hold all 16.
  EXPECT_EQ(pic.TETJA.per_element(), 10);
  EXPECT_EQ(full.TETJA.per_element(), 16);
  for (int j = 1; j <= 4; ++j)
    for (int k = j; k <= 4; ++k) EXPECT_EQ(pic.TETJA(k, j, 1), pic.TETJA(j, k, 1)) << j << " " << k;
}

TEST(Pattern, OneTrianglePrism) {
  for (int iopt : {1, 2}) {
    SCOPED_TRACE("IOPT = " + std::to_string(iopt));
    ListingDir d;
    Mesh m = test::one_triangle();
    RunParams rp;
    rp.IOPT = iopt;
    Geometry g;
    // grdsys has to run before build, which reads the tetrahedra from m.
    grdsys(d.io, rp, m, g);
    const Pattern p = build(d.io, m, iopt);
    expect_pattern_of(m, p, iopt);
    // the three tetrahedra never couple 1-5, 1-6, 2-6
    if (iopt == 1) {
      EXPECT_EQ(p.JA.vec(), (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 5, 6, 6}));
    } else {
      EXPECT_EQ(row(p, 1), (std::vector<int>{1, 2, 3, 4}));
      EXPECT_EQ(row(p, 5), (std::vector<int>{2, 3, 4, 5, 6}));
      EXPECT_EQ(row(p, 6), (std::vector<int>{3, 4, 5, 6}));
      // The upper pattern has 18 entries, 6 of them diagonal; the other 12 appear twice in full
      // rows, giving 6 + 2 * 12 = 30.
      EXPECT_EQ(p.NTERM, 30);
    }
  }
}

TEST(Pattern, LayeredMeshAndSharedFaces) {
  for (int iopt : {1, 2}) {
    SCOPED_TRACE("IOPT = " + std::to_string(iopt));
    ListingDir d;
    Mesh m = test::square_grid({0.3, 0.3, 0.4});
    RunParams rp;
    rp.IOPT = iopt;
    Geometry g;
    grdsys(d.io, rp, m, g);
    expect_pattern_of(m, build(d.io, m, iopt), iopt);
  }
  // two tetrahedra on the face (2, 3, 4): its couplings are stored once
  ListingDir d;
  const Mesh two = tetrahedra(5, {{1, 2, 3, 4}, {2, 3, 4, 5}});
  const Pattern p = build(d.io, two, 1);
  // The second tetrahedron adds only the diagonal of node 5 and its couplings to nodes 2, 3 and 4.
  EXPECT_EQ(p.NTERM, 10 + 4);
  expect_pattern_of(two, p, 1);
}

TEST(Pattern, RowOverflowStopsNamingRowAndTetrahedron) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> tets;
    int iopt;
    std::string message;
  };
  const std::string pic = " RIGA =      1 TETRAEDRO =      2  AUMENTARE N1 \n";
  // With N1 = 4 the first tetrahedron fills row 1, and the second brings node 1 a fifth column. In
  // the first case that column is 5, after the last one stored; in the second it is 4, which
  // belongs between 3 and 5.
  const Case cases[] = {
      {"column past the end of a full row", {{1, 2, 3, 4}, {1, 2, 3, 5}}, 1, pic},
      {"column inside a full row", {{1, 2, 3, 5}, {4, 3, 1, 2}}, 1, pic},
      {"full rows", {{1, 2, 3, 4}, {5, 1, 2, 3}}, 2, "\n\nRIGA =      1 TETRAEDRO =      2  AUMENTARE N1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingDir d;
    const Mesh m = tetrahedra(5, c.tets, 4);
    Pattern p;
    if (c.iopt == 1) {
      EXPECT_THROW(strpic(d.io, m, p), RunStop);
    } else {
      EXPECT_THROW(strnew(d.io, m, p), RunStop);
    }
    EXPECT_EQ(d.listing(), c.message);
  }
  // a node whose rows fit exactly does not overflow
  ListingDir d;
  Pattern p;
  // Rows 1 and 2 each have exactly 4 entries in the upper pattern, the limit given as N1.
  strpic(d.io, tetrahedra(5, {{1, 2, 3, 4}, {2, 3, 4, 5}}, 4), p);
  EXPECT_EQ(p.NTERM, 14);
}

TEST(Pattern, WorkingSizeBeyondTheJaCapacityIsRefused) {
  ListingDir d;
  // The smallest row size for which 4 nodes times N1 exceeds MAXJA, since the division rounds
  // down. The pattern itself would need just 10 entries, so it is the working size that is
  // refused.
  const int n1 = cap::MAXJA / 4 + 1;
  const Mesh m = tetrahedra(4, {{1, 2, 3, 4}}, n1);
  Pattern p;
  EXPECT_THROW(strpic(d.io, m, p), RunStop);
  EXPECT_NE(d.listing().find(" DIM. DI JA ="), std::string::npos);
}

TEST(Pattern, ChecksReportTheFirstFault) {
  struct Case {
    const char* what;
    bool symmetric;
    int n;
    std::vector<int> topol, ja;
    int nterm, count;
    PatternError ierr;  // only the code is compared when the rest is zero here
  };
  // Where a row is at fault, the last three numbers of ierr are its first position, its last
  // position and the row. For the decreasing TOPOL, row 2 starts at 5 and ends at 3 - 1 = 2.
  // Missing diagonals are counted and leave the code at 0: in the case with count 2, row 2 starts
  // at column 3 and row 4 is empty.
  const Case cases[] = {
      {"sound", true, 4, {1, 5, 8, 10, 11}, {1, 2, 3, 4, 2, 3, 4, 3, 4, 4}, 10, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"one node", true, 1, {1, 2}, {1}, 1, 0, {1000, 0, 0, 0, 0, 0, 0}},
      {"NTERM off", true, 4, {1, 5, 8, 10, 11}, {1, 2, 3, 4, 2, 3, 4, 3, 4, 4}, 9, 0, {2000, 0, 0, 0, 0, 0, 0}},
      {"decreasing TOPOL", true, 4, {1, 5, 3, 10, 11}, {1, 2, 3, 4, 2, 3, 4, 3, 4, 4}, 10, 0, {7000, 0, 0, 0, 5, 2, 2}},
      {"columns not ascending", true, 4, {1, 5, 8, 10, 11}, {1, 3, 2, 4, 2, 3, 4, 3, 4, 4}, 10, 0,
       {6000, 3, 3, 2, 1, 4, 1}},
      {"column below the diagonal", true, 4, {1, 5, 8, 10, 11}, {1, 2, 3, 4, 1, 3, 4, 3, 4, 4}, 10, 0,
       {4000, 5, 0, 1, 5, 7, 2}},
      {"column beyond N", true, 4, {1, 5, 8, 10, 11}, {1, 2, 3, 4, 2, 3, 4, 3, 5, 4}, 10, 0, {5000, 9, 0, 5, 8, 9, 3}},
      {"missing diagonal and empty row", true, 4, {1, 5, 7, 9, 9}, {1, 2, 3, 4, 3, 4, 3, 4}, 8, 2,
       {0, 0, 0, 0, 0, 0, 0}},
      {"full, sound", false, 3, {1, 4, 7, 10}, {1, 2, 3, 1, 2, 3, 1, 2, 3}, 9, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"full, column below 1", false, 3, {1, 4, 7, 10}, {1, 2, 3, 0, 2, 3, 1, 2, 3}, 9, 0, {4000, 4, 0, 0, 4, 6, 2}},
      {"full, missing diagonal", false, 3, {1, 4, 6, 9}, {1, 2, 3, 1, 3, 1, 2, 3}, 8, 1, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingDir d;
    Pattern p;
    p.NTERM = c.nterm;
    // Assigned through the underlying vector, whose first element is TOPOL(1), so the arrays take
    // the size and the faulty values of the case unchanged.
    p.TOPOL.vec() = c.topol;
    p.JA.vec() = c.ja;
    int count = -1;
    PatternError ierr{};
    if (c.symmetric) {
      chkpic(d.io, c.n, p, count, ierr);
    } else {
      chknew(d.io, c.n, p, count, ierr);
    }
    EXPECT_EQ(ierr[0], c.ierr[0]);
    // The last number is the row, which is never 0 for a fault tied to a row; a 0 there marks a
    // case where only the code is compared.
    if (c.ierr[6] != 0) {
      EXPECT_EQ(ierr, c.ierr);
    }
    // Each nonzero code in the table has four digits, so a single blank fills the field of five. A
    // code of 0 prints nothing and does not use this string.
    std::string code = " ";  // I5
    code += std::to_string(c.ierr[0]);
    if (c.ierr[0] == 0) {
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(d.listing(), "");
    } else if (c.symmetric) {
      EXPECT_EQ(d.listing(), "\n     ROUTINE CHKPIC  CODICE DI ERRORE = " + code + "\n");
    } else {
      EXPECT_EQ(d.listing(), " ROUTINE CHKNEW  CODICE DI ERRORE =" + code + "\n");
    }
  }
}

}  // namespace
}  // namespace quelm
