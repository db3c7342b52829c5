// Material properties per element and per node.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// Per-material table (NSTR x NZONE) with value f(layer, zone).
template <class F>
RArray2 table(int nstr, int nzone, F f) {
  RArray2 a(nstr, nzone);
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z) a(l, z) = f(l, z);
  return a;
}

SoilInput soil_for(int nstr, int nzone) {
  SoilInput s;
  // distinct values per (layer, zone) so that a swapped index shows
  s.POROS = table(nstr, nzone, [](int l, int z) { return 0.6 - 0.2 * l + 0.01 * z; });
  s.ELSTOR = table(nstr, nzone, [](int l, int z) { return 1e-3 * l + 1e-5 * z; });
  s.VGNCELL = table(nstr, nzone, [](int l, int z) { return 1.0 + l + 0.1 * z; });
  s.VGRMCCELL = table(nstr, nzone, [](int l, int z) { return 0.01 * l + 0.001 * z; });
  s.VGPSATCELL = table(nstr, nzone, [](int l, int z) { return -0.5 * l - 0.05 * z; });
  s.PERMX = s.PERMY = s.PERMZ = table(nstr, nzone, [](int, int) { return 1.0; });
  return s;
}

// The one-triangle prism in two layers, zone 2 of 2: node 4 lies in three
// tetrahedra of layer 1 and one of layer 2, node 5 in two of each, node 6
// in one and three.
TEST(Materials, NodesAverageTheTetrahedraAroundThemAcrossLayers) {
  ListingDir d;
  Mesh m = test::one_triangle({0.5, 0.5});
  m.TRIANG(4, 1) = 2;
  m.NZONE = 2;
  Geometry g;
  RunParams p;
  grdsys(d.io, p, m, g);
  const SoilInput s = soil_for(2, 2);
  const RArray2 decay = table(2, 2, [](int l, int z) { return 0.1 * l + z; });
  const RArray2 kd = table(2, 2, [](int l, int z) { return 10.0 * l + 100.0 * z; });
  Materials mat;
  vg v;
  tpnodi(d.io, m, s, decay, kd, mat, v);

  EXPECT_EQ(m.TP.vec(), (std::vector<int>{1, 2, 3, 4, 4, 4, 3, 2, 1}));
  const int w1[] = {3, 2, 1};  // tetrahedra of layer 1 at nodes 4, 5, 6 (of 4)
  for (int k = 0; k < 3; ++k) {
    const int node = 4 + k;
    const double a = w1[k] / 4.0, b = 1.0 - a;
    auto mean = [&](const RArray2& t) { return a * t(1, 2) + b * t(2, 2); };
    SCOPED_TRACE("node " + std::to_string(node));
    EXPECT_DOUBLE_EQ(mat.PNODI(node), mean(s.POROS));
    EXPECT_DOUBLE_EQ(mat.SNODI(node), mean(s.ELSTOR));
    EXPECT_DOUBLE_EQ(v.VGN(node), mean(s.VGNCELL));
    EXPECT_DOUBLE_EQ(v.VGRMC(node), mean(s.VGRMCCELL));
    EXPECT_DOUBLE_EQ(v.VGPSAT(node), mean(s.VGPSATCELL));
    EXPECT_DOUBLE_EQ(mat.LAMBDANODI(node), mean(decay));
    EXPECT_DOUBLE_EQ(mat.KDNODI(node), mean(kd));
  }
  // surface and base nodes see one layer only
  EXPECT_DOUBLE_EQ(mat.PNODI(1), s.POROS(1, 2));
  EXPECT_DOUBLE_EQ(mat.PNODI(9), s.POROS(2, 2));
  for (int e = 1; e <= m.NT; ++e) {
    const int layer = e <= 3 ? 1 : 2;
    EXPECT_EQ(mat.PEL(e), s.POROS(layer, 2));
    EXPECT_EQ(mat.LEL(e), decay(layer, 2));
    EXPECT_EQ(mat.KEL(e), kd(layer, 2));
  }
  EXPECT_EQ(mat.SEL.size(), 0);  // the element storage is not kept
  // no peat: the deformation state stays zero
  for (int i = 1; i <= m.N; ++i) EXPECT_EQ(mat.PORE(i) + mat.DEF(i) + mat.INDE(i), 0.0);
  EXPECT_EQ(d.listing(), "");
}

TEST(Materials, PeatStartsFromTheVoidRatioOfThePorosity) {
  ListingDir d;
  Mesh m = test::one_triangle();
  Geometry g;
  grdsys(d.io, RunParams{}, m, g);
  SoilInput s = soil_for(1, 1);
  s.POROS(1, 1) = 0.5;
  s.IPEAT = 1;
  Materials mat;
  vg v;
  tpnodi(d.io, m, s, RArray2{}, RArray2{}, mat, v);  // no transport
  for (int i = 1; i <= m.N; ++i) {
    EXPECT_EQ(mat.PORE(i), 0.5);
    EXPECT_EQ(mat.DEF(i), 1.0);
    EXPECT_EQ(mat.INDE(i), 1.0);
  }
  // Without transport the solute parameters are not kept.
  EXPECT_EQ(mat.LAMBDANODI.size(), 0);
  EXPECT_EQ(mat.KDNODI.size(), 0);
  EXPECT_EQ(mat.LEL.size(), 0);
  EXPECT_EQ(mat.KEL.size(), 0);
}

TEST(Materials, NodesOutsideEveryTetrahedronAreAllReportedThenTheRunStops) {
  ListingDir d;
  Mesh m = test::one_triangle();
  Geometry g;
  grdsys(d.io, RunParams{}, m, g);
  m.N = 8;  // two nodes no tetrahedron references
  Materials mat;
  vg v;
  EXPECT_THROW(tpnodi(d.io, m, soil_for(1, 1), RArray2{}, RArray2{}, mat, v), RunStop);
  EXPECT_EQ(d.listing(),
            "\n ERROR IN MESH CONSTRUCTION:    NODE       7 IS NOT CONNECTED TO ANY ELEMENTS\n"
            "\n ERROR IN MESH CONSTRUCTION:    NODE       8 IS NOT CONNECTED TO ANY ELEMENTS\n");
}

}  // namespace
}  // namespace quelm
