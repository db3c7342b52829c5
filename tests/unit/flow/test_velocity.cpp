// Darcy fluxes: element fluxes of linear head fields, the gravity term,
// material lookup by layer and zone, and the nodal means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/velocity.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "unit/mesh/fixtures.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// Two layers under the 3 x 3 node square, the surface warped so that no two
// tetrahedra are alike; zone 2 under half of the triangles.
struct Block {
  ListingDir d;
  Mesh m;
  Geometry g;
  explicit Block(int iopt) : m(test::square_grid({0.4, 0.6}, 0, 1.5)) {
    for (int i = 1; i <= m.NNOD; ++i) m.Z(i) = 0.3 * m.X(i) - 0.2 * m.Y(i) + 0.15 * m.X(i) * m.Y(i);
    for (int t = 1; t <= m.NTRI; t += 2) m.TRIANG(4, t) = 2;
    m.NZONE = 2;
    RunParams p;
    p.IOPT = iopt;
    grdsys(d.io, p, m, g);
  }
};

// Saturated conductivities per (layer, zone), all different, anisotropic.
void conductivities(RArray2& KX, RArray2& KY, RArray2& KZ) {
  KX.resize(2, 2);
  KY.resize(2, 2);
  KZ.resize(2, 2);
  for (int l = 1; l <= 2; ++l)
    for (int z = 1; z <= 2; ++z) {
      KX(l, z) = 1.0e-4 * (l + 2 * z);
      KY(l, z) = 3.0e-5 * (2 * l + z);
      KZ(l, z) = 7.0e-6 * (l * z + 1);
    }
}

// A linear head field h = a x + b y + c z + h0 has the exact element flux
// q = -Ks kr (a, b, c + 1) in every tetrahedron, whatever its shape and
// orientation; the uniform field (a = b = c = 0) drains under gravity only.
TEST(Velocity, LinearHeadFieldGivesTheExactDarcyFluxInEveryElement) {
  struct Case {
    double a, b, c, h0;
  };
  const Case cases[] = {{0.0, 0.0, 0.0, -2.0}, {0.0, 0.0, -1.0, 3.0}, {0.05, -0.02, -0.7, 1.2}, {-0.3, 0.4, 0.25, -5.0}};
  for (int iopt : {1, 2}) {
    Block blk(iopt);
    const Mesh& m = blk.m;
    const Geometry& g = blk.g;
    // both orientations of the stored node order occur
    ASSERT_NE(std::count(g.IVOL.vec().begin(), g.IVOL.vec().end(), 1), 0);
    ASSERT_NE(std::count(g.IVOL.vec().begin(), g.IVOL.vec().end(), -1), 0);
    RArray2 KX, KY, KZ;
    conductivities(KX, KY, KZ);
    RArray1 kr(m.NT);
    for (int e = 1; e <= m.NT; ++e) kr(e) = e % 3 == 0 ? 1.0 : 0.25 + 0.01 * e;  // saturated and not
    for (const Case& c : cases) {
      SCOPED_TRACE("IOPT " + std::to_string(iopt) + ", grad h = (" + std::to_string(c.a) + ", " +
                   std::to_string(c.b) + ", " + std::to_string(c.c) + ")");
      RArray1 P(m.N);
      double hmax = 0.0;
      for (int i = 1; i <= m.N; ++i) {
        P(i) = c.a * m.X(i) + c.b * m.Y(i) + c.c * m.Z(i) + c.h0;
        hmax = std::max(hmax, std::abs(P(i)));
      }
      RArray1 UU(m.NT, 9.0), VV(m.NT, 9.0), WW(m.NT, 9.0);
      vel3d(m, g, P, KX, KY, KZ, UU, VV, WW, kr);
      for (int e = 1; e <= m.NT; ++e) {
        const int layer = (e - 1) / (3 * m.NTRI) + 1, zone = m.TETRA(5, e);
        const double qx = -KX(layer, zone) * kr(e) * c.a;
        const double qy = -KY(layer, zone) * kr(e) * c.b;
        const double qz = -KZ(layer, zone) * kr(e) * (c.c + 1.0);
        // round-off of the gradient grows with the head values themselves
        const double tol = 1e-12 * KX(2, 2) * (std::abs(c.a) + std::abs(c.b) + std::abs(c.c) + 1.0 + hmax);
        EXPECT_NEAR(UU(e), qx, tol) << "element " << e;
        EXPECT_NEAR(VV(e), qy, tol) << "element " << e;
        EXPECT_NEAR(WW(e), qz, tol) << "element " << e;
      }
    }
  }
}

// The nodal mean of a uniform element field is that field; in general each
// node gets the mean over its own tetrahedra.
TEST(Velocity, NodalMeansOverTheElementsAtEachNode) {
  {
    Block blk(2);
    Mesh& m = blk.m;
    m.TP.fill(0);
    for (int e = 1; e <= m.NT; ++e)
      for (int k = 1; k <= 4; ++k) m.TP(m.TETRA(k, e)) += 1;
    RArray1 UU(m.NT, 1.7e-5), VV(m.NT, -3.1e-6), WW(m.NT, -2.2e-4);
    RArray1 UN(m.N, 5.0), VN(m.N, 5.0), WN(m.N, 5.0);
    vnod3d(m.N, m.NT, m.TP, m.TETRA, UU, VV, WW, UN, VN, WN);
    for (int n = 1; n <= m.N; ++n) {
      EXPECT_NEAR(UN(n), 1.7e-5, 1.7e-5 * 1e-14) << "node " << n;
      EXPECT_NEAR(VN(n), -3.1e-6, 3.1e-6 * 1e-14) << "node " << n;
      EXPECT_NEAR(WN(n), -2.2e-4, 2.2e-4 * 1e-14) << "node " << n;
    }
  }
  // One prism: tetrahedra (1,2,3,4), (4,5,6,3), (2,3,5,4).
  ListingDir d;
  Mesh m = test::one_triangle();
  Geometry g;
  RunParams p;
  p.IOPT = 2;
  grdsys(d.io, p, m, g);
  ASSERT_EQ(m.TETRA(1, 2), 4);
  ASSERT_EQ(m.TETRA(1, 3), 2);
  m.TP.fill(0);
  for (int e = 1; e <= m.NT; ++e)
    for (int k = 1; k <= 4; ++k) m.TP(m.TETRA(k, e)) += 1;
  RArray1 UU(3), VV(3), WW(3);
  for (int e = 1; e <= 3; ++e) {
    UU(e) = 1 << (e - 1);  // 1, 2, 4
    VV(e) = -UU(e);
    WW(e) = 10.0 * UU(e);
  }
  RArray1 UN(6), VN(6), WN(6);
  vnod3d(6, 3, m.TP, m.TETRA, UU, VV, WW, UN, VN, WN);
  const double expect[6] = {1.0, 2.5, 7.0 / 3.0, 7.0 / 3.0, 3.0, 2.0};
  for (int n = 1; n <= 6; ++n) {
    EXPECT_DOUBLE_EQ(UN(n), expect[n - 1]) << "node " << n;
    EXPECT_DOUBLE_EQ(VN(n), -expect[n - 1]) << "node " << n;
    EXPECT_DOUBLE_EQ(WN(n), 10.0 * expect[n - 1]) << "node " << n;
  }
}

}  // namespace
}  // namespace quelm
