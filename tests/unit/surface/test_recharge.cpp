// Water-table recharge: where each column's water table is found, the rate
// and cumulative volume, and the recharge of a steady drainage field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/velocity.hpp"
#include "mesh/mesh3d.hpp"
#include "surface/recharge.hpp"
#include "unit/mesh/fixtures.hpp"

namespace quelm {
namespace {

// One column of five levels (surface first): heads and vertical fluxes.
TEST(Recharge, WaterTableOfAColumn) {
  struct Case {
    const char* what;
    std::vector<double> p, w;
    double rec;  // recharge per unit area
  };
  const Case cases[] = {
      {"water table between levels 3 and 4, downward flux", {-2, -1, -0.5, 0.5, 1.5}, {-1, -2, -3, -4, -5}, 3.0},
      {"water table exactly at a level (head 0 above the saturated node)",
       {-2, -1, 0.0, 0.5, 1.5}, {-1, -2, -3, -4, -5}, 3.0},
      {"capillary rise at the water table, no other crossing", {-2, -1, -0.5, 0.5, 1.5}, {-1, -2, 3, -4, -5}, 0.0},
      {"perched water above the water table: the crossing nearest the base counts",
       {-1, 0.4, -0.5, 0.5, 1.5}, {-7, -6, -3, -4, -5}, 3.0},
      {"perched water above a rising water table: the first crossing from the base with downward flux",
       {-1, 0.4, -0.5, 0.5, 1.5}, {-7, -6, 3, -4, -5}, 7.0},
      {"saturated to the surface, infiltrating", {0.1, 0.2, 0.4, 0.6, 0.8}, {-2.5, -1, -1, -1, -1}, 2.5},
      {"saturated to the surface, exfiltrating", {0.3, 0.4, 0.5, 0.6, 0.8}, {0.5, 1, 1, 1, 1}, 0.0},
      {"dry column", {-5, -4, -3, -2, -1}, {-1, -1, -1, -1, -1}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RArray1 P(5), W(5), A(1, 4.0), REC(1, 99.0);
    for (int k = 1; k <= 5; ++k) {
      P(k) = c.p[static_cast<std::size_t>(k - 1)];
      W(k) = c.w[static_cast<std::size_t>(k - 1)];
    }
    mb_hgraph mb;
    mb.REC_FLUX = 99.0;
    mb.REC_VOL = 10.0;
    recharge(1, 4, P, W, A, 60.0, false, REC, mb);
    EXPECT_EQ(REC(1), c.rec * 4.0);
    EXPECT_EQ(mb.REC_FLUX, c.rec * 4.0);
    EXPECT_EQ(mb.REC_VOL, 10.0 + c.rec * 4.0 * 60.0);
  }
}

// A saturated block below an unsaturated zone with the linear head
// h = alpha (z_wt - z) drains at the uniform flux q = -K (1 - alpha): the
// recharge of the catchment is that flux times its area, step after step,
// and the cumulative volume starts from 0 at the start-up call, which adds
// no step of its own.
TEST(Recharge, SteadyDrainageRechargesAtTheDarcyFluxTimesTheArea) {
  test::ListingDir d;
  Mesh m = test::square_grid({0.25, 0.25, 0.25, 0.25}, 0, 2.0);  // levels at z = 0, -0.5, ... -2
  Geometry g;
  RunParams p;
  p.IOPT = 1;
  grdsys(d.io, p, m, g);
  m.TP.fill(0);
  for (int e = 1; e <= m.NT; ++e)
    for (int k = 1; k <= 4; ++k) m.TP(m.TETRA(k, e)) += 1;
  const double K = 2.0e-5, alpha = 0.4, zwt = -1.1;
  RArray2 KS(m.NSTR, 1, K);
  RArray1 P(m.N), kr(m.NT, 1.0);
  for (int i = 1; i <= m.N; ++i) P(i) = alpha * (zwt - m.Z(i));
  VelocityField v;
  size_velocity(v, m.N, m.NT);
  vel3d(m, g, P, KS, KS, KS, v.UU, v.VV, v.WW, kr);
  vnod3d(m.N, m.NT, m.TP, m.TETRA, v.UU, v.VV, v.WW, v.UNOD, v.VNOD, v.WNOD);
  RArray1 REC(m.NNOD);
  mb_hgraph mb;
  mb.REC_VOL = 123.0;
  const double q = K * (1.0 - alpha), area = 4.0;
  recharge(m.NNOD, m.NSTR, P, v.WNOD, g.ARENOD, 10.0, true, REC, mb);
  EXPECT_NEAR(mb.REC_FLUX, q * area, 1e-12 * q * area);
  EXPECT_EQ(mb.REC_VOL, 0.0);
  for (int i = 1; i <= m.NNOD; ++i) EXPECT_NEAR(REC(i), q * g.ARENOD(i), 1e-12 * q) << "column " << i;
  for (int step = 1; step <= 3; ++step) recharge(m.NNOD, m.NSTR, P, v.WNOD, g.ARENOD, 10.0, false, REC, mb);
  EXPECT_NEAR(mb.REC_VOL, 30.0 * q * area, 1e-11 * q * area);
  recharge(m.NNOD, m.NSTR, P, v.WNOD, g.ARENOD, 10.0, true, REC, mb);
  EXPECT_EQ(mb.REC_VOL, 0.0);
}

// Without velocities (IPRT <= 1, WNOD never sized) every flux counts as zero:
// a saturated column recharges nothing and nothing is read out of range.
TEST(Recharge, NoVelocitiesMeansNoRecharge) {
  RArray1 P(3, 0.5), W, A(1, 2.0), REC(1, 7.0);
  mb_hgraph mb;
  recharge(1, 2, P, W, A, 60.0, false, REC, mb);
  EXPECT_EQ(REC(1), 0.0);
  EXPECT_EQ(mb.REC_FLUX, 0.0);
  EXPECT_EQ(mb.REC_VOL, 0.0);
}

}  // namespace
}  // namespace quelm
