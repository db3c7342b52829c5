// Element geometry: signed volumes, orientation, basis functions and the
// zero-measure stops.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "fixtures.hpp"
#include "mesh/geometry.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// A mesh of one tetrahedron with the given vertices in stored order.
Mesh one_tetrahedron(const std::array<std::array<double, 3>, 4>& p) {
  Mesh m;
  m.N = 4;
  m.NT = 1;
  m.X.resize(4);
  m.Y.resize(4);
  m.Z.resize(4);
  for (int i = 1; i <= 4; ++i) {
    m.X(i) = p[static_cast<std::size_t>(i - 1)][0];
    m.Y(i) = p[static_cast<std::size_t>(i - 1)][1];
    m.Z(i) = p[static_cast<std::size_t>(i - 1)][2];
  }
  m.TETRA.resize(5, 1);
  for (int i = 1; i <= 4; ++i) m.TETRA(i, 1) = i;
  m.TETRA(5, 1) = 1;
  return m;
}

double phi(const Mesh& m, const Geometry& g, int i, double x, double y, double z) {
  const double v = g.IVOL(1) * g.VOLU(1);
  Basis b;
  basis6(m.TETRA, 1, m.X, m.Y, m.Z, b);
  const double* ai = b.AI.data();
  return (ai[i - 1] + g.BI(i, 1) * x + g.CI(i, 1) * y + g.DI(i, 1) * z) / v;
}

TEST(Geometry, UnitTetrahedronInEitherOrientation) {
  const std::array<double, 3> o{0, 0, 0}, ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
  struct Case {
    std::array<std::array<double, 3>, 4> p;
    int ivol;
  };
  for (const Case& c : {Case{{o, ex, ey, ez}, 1}, Case{{o, ey, ex, ez}, -1}}) {
    SCOPED_TRACE("IVOL " + std::to_string(c.ivol));
    ListingDir d;
    Mesh m = one_tetrahedron(c.p);
    Geometry g;
    volbas(d.io, m, g);
    EXPECT_DOUBLE_EQ(volums(m.TETRA, 1, m.X, m.Y, m.Z), c.ivol / 6.0);
    EXPECT_EQ(g.IVOL(1), c.ivol);
    EXPECT_DOUBLE_EQ(g.VOLU(1), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(g.VOLUR(1), 6.0);
    for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(g.VOLNOD(i), 1.0 / 24.0);
    // phi_1 = 1 - x - y - z whatever the orientation
    const double v = c.ivol / 6.0;
    Basis b;
    basis6(m.TETRA, 1, m.X, m.Y, m.Z, b);
    const double* ai = b.AI.data();
    EXPECT_DOUBLE_EQ(ai[0] / v, 1.0);
    EXPECT_DOUBLE_EQ(g.BI(1, 1) / v, -1.0);
    EXPECT_DOUBLE_EQ(g.CI(1, 1) / v, -1.0);
    EXPECT_DOUBLE_EQ(g.DI(1, 1) / v, -1.0);
    // the node at (1,0,0) has phi = x, whichever local number it has
    const int ix = c.ivol == 1 ? 2 : 3;
    EXPECT_DOUBLE_EQ(g.BI(ix, 1) / v, 1.0);
    EXPECT_NEAR(ai[ix - 1], 0.0, 1e-16);
  }
}

// Irregular tetrahedra near the origin and at map coordinates far from it:
// each basis function is 1 at its node and 0 at the others, the four sum to
// 1 everywhere, and a linear field is reproduced with its exact gradient.
TEST(Geometry, BasisFunctionsInterpolateLinearFieldsExactly) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const double offset : {0.0, 5.0e5}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::array<std::array<double, 3>, 4> p{};
      for (auto& q : p) q = {offset + 10.0 * u(rng), 2.0 * offset + 10.0 * u(rng), 100.0 + u(rng)};
      ListingDir d;
      Mesh m = one_tetrahedron(p);
      Geometry g;
      volbas(d.io, m, g);
      // scale of each phi term, to state tolerances relative to the cancellation
      const double scale = std::fabs(offset) + 110.0;
      const double tol = 1e-13 * scale;
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
          EXPECT_NEAR(phi(m, g, i, m.X(j), m.Y(j), m.Z(j)), i == j ? 1.0 : 0.0, tol) << "trial " << trial;
      const double x = offset + 3.0 * u(rng), y = 2.0 * offset + 3.0 * u(rng), z = 100.0 + u(rng);
      double sum = 0.0;
      for (int i = 1; i <= 4; ++i) sum += phi(m, g, i, x, y, z);
      EXPECT_NEAR(sum, 1.0, tol);
      // f = 2 - 3x + 0.5y + 7z: sum over nodes of f_i grad(phi_i) = grad f
      double gx = 0.0, gy = 0.0, gz = 0.0;
      for (int i = 1; i <= 4; ++i) {
        const double f = 2.0 - 3.0 * (m.X(i) - offset) + 0.5 * (m.Y(i) - 2.0 * offset) + 7.0 * m.Z(i);
        const double w = g.IVOL(1) * g.VOLUR(1);
        gx += f * g.BI(i, 1) * w;
        gy += f * g.CI(i, 1) * w;
        gz += f * g.DI(i, 1) * w;
      }
      EXPECT_NEAR(gx, -3.0, 1e-10);
      EXPECT_NEAR(gy, 0.5, 1e-10);
      EXPECT_NEAR(gz, 7.0, 1e-10);
    }
  }
}

TEST(Geometry, ClockwiseTriangleCountsTheSameArea) {
  ListingDir d;
  Mesh ccw = test::surface_mesh({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {{1, 2, 3, 1}});
  Mesh cw = test::surface_mesh({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {{1, 3, 2, 1}});
  EXPECT_DOUBLE_EQ(areas(ccw.TRIANG, 1, ccw.X, ccw.Y), 6.0);
  EXPECT_DOUBLE_EQ(areas(cw.TRIANG, 1, cw.X, cw.Y), -6.0);
  Geometry a, b;
  area2d(d.io, ccw, a);
  area2d(d.io, cw, b);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(a.ARENOD(i), 2.0);
    EXPECT_DOUBLE_EQ(b.ARENOD(i), 2.0);
  }
}

TEST(Geometry, ZeroAreaAndZeroVolumeStopNamingTheElement) {
  {
    ListingDir d;
    // nodes 1, 3, 4 lie on one line far from the origin
    Mesh m = test::surface_mesh({{5e5, 5e6, 0}, {5e5 + 1, 5e6, 0}, {5e5 + 2, 5e6 + 2, 0}, {5e5 + 3, 5e6 + 3, 0}},
                                {{1, 2, 3, 1}, {1, 4, 3, 1}});
    Geometry g;
    EXPECT_THROW(area2d(d.io, m, g), RunStop);
    EXPECT_EQ(d.listing(),
              "\n ERROR IN SUBROUTINE AREA2D: ZERO AREA CALCULATED\n"
              "    AT ELEMENT      2  NODE NUMBERS:     1     4     3\n");
  }
  {
    ListingDir d;
    Mesh m = one_tetrahedron({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}});
    Geometry g;
    EXPECT_THROW(volbas(d.io, m, g), RunStop);
    EXPECT_EQ(d.listing(),
              "\n ERROR IN SUBROUTINE VOLBAS: ZERO AREA CALCULATED\n"
              "    AT ELEMENT      1  NODE NUMBERS:     1     2     3     4\n");
  }
}

// A sliver is small, not zero: it is kept, with its orientation.
TEST(Geometry, OnlyAnExactZeroIsRejected) {
  ListingDir d;
  Mesh m = one_tetrahedron({{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.5, 0.5, 1e-12}}});
  Geometry g;
  volbas(d.io, m, g);
  EXPECT_EQ(g.IVOL(1), -1);
  EXPECT_NEAR(g.VOLU(1), 1e-12 / 6.0, 1e-26);  // base 1/2, height 1e-12
}

}  // namespace
}  // namespace quelm
