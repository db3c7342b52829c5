// Tabulated moisture curves: the interpolation rule at and between the
// points, the ends of the table, saturation, the three-point second
// difference on unequal spacing, and the element loops (curve chosen by
// layer and material type, evaluation at the element mean head).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/tables.hpp"

namespace quelm {
namespace {

// One curve with unequal spacing:
//   P  -10    -4    -2    -1
//   S   0.2   0.5   0.7   0.9
//   K   0.01  0.1   0.4   0.8
// Segment slopes of S: 0.05, 0.1, 0.2; of K: 0.015, 0.15, 0.4.
tblkup one_curve() {
  tblkup t;
  t.NLKP = 4;
  t.PCAP.resize(1, 1, 4);
  t.SATC.resize(1, 1, 4);
  t.KRWC.resize(1, 1, 4);
  const double P[] = {-10, -4, -2, -1}, S[] = {0.2, 0.5, 0.7, 0.9}, K[] = {0.01, 0.1, 0.4, 0.8};
  for (int k = 1; k <= 4; ++k) {
    t.PCAP(1, 1, k) = P[k - 1];
    t.SATC(1, 1, k) = S[k - 1];
    t.KRWC(1, 1, k) = K[k - 1];
  }
  return t;
}

TEST(Tables, InterpolationRule) {
  const tblkup t = one_curve();
  // second differences centred on points 2 and 3 (not divided differences):
  // j = 2: (0.2 - 1.0 + 0.7) / (6 * 2) ; j = 3: (0.5 - 1.4 + 0.9) / (2 * 1)
  const double d2_j2 = -0.1 / 12.0, d2_j3 = 0.0;
  struct Case {
    const char* what;
    double psi, sw, dsw, kr, dkr, d2;
  };
  const Case cases[] = {
      {"below the table: first values, first slopes", -25.0, 0.2, 0.05, 0.01, 0.015, d2_j2},
      {"on the first point", -10.0, 0.2, 0.05, 0.01, 0.015, d2_j2},
      {"first segment", -7.0, 0.35, 0.05, 0.055, 0.015, d2_j2},
      {"on interior point 2: the segment above it", -4.0, 0.5, 0.1, 0.1, 0.15, d2_j2},
      {"second segment", -3.0, 0.6, 0.1, 0.25, 0.15, d2_j2},
      {"on interior point 3: the segment above it", -2.0, 0.7, 0.2, 0.4, 0.4, d2_j3},
      {"last segment", -1.5, 0.8, 0.2, 0.6, 0.4, d2_j3},
      {"on the last point", -1.0, 0.9, 0.2, 0.8, 0.4, d2_j3},
      {"between the last point and saturation: held", -0.5, 0.9, 0.2, 0.8, 0.4, d2_j3},
      {"exactly -1.0E-14 is not yet saturated", -1.0e-14, 0.9, 0.2, 0.8, 0.4, d2_j3},
      {"-1.0E-15 is saturated", -1.0e-15, 1.0, 0.0, 1.0, 0.0, 0.0},
      {"zero head", 0.0, 1.0, 0.0, 1.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TablePoint p = table_point(t, 1, 1, c.psi);
    EXPECT_NEAR(p.SW, c.sw, 1e-15);
    EXPECT_NEAR(p.DSW, c.dsw, 1e-15);
    EXPECT_NEAR(p.KR, c.kr, 1e-15);
    EXPECT_NEAR(p.DKR, c.dkr, 1e-15);
    EXPECT_NEAR(p.D2, c.d2, 1e-15);

    // the per-routine views of the same point, with SS = 0.01 and porosity 0.4
    const double SS = 0.01, phi = 0.4;
    const bool sat = c.psi > -1.0e-14;
    double eta, sw, kr, dkr, deta, dsw;
    interp(t, 1, 1, c.psi, SS, phi, eta);
    EXPECT_NEAR(eta, SS * c.sw + phi * c.dsw, 1e-15);
    interpnew(t, 1, 1, c.psi, SS, phi, kr, eta, sw, dkr, deta);
    EXPECT_NEAR(deta, sat ? 0.0 : phi * c.d2 + SS * c.dsw, 1e-15);
    EXPECT_EQ(kr, p.KR);
    EXPECT_EQ(dkr, p.DKR);
    EXPECT_EQ(sw, p.SW);
    interppicpt(t, 1, 1, c.psi, kr, dsw, sw);
    EXPECT_EQ(dsw, p.DSW);
    if (sat) {
      EXPECT_EQ(eta, SS);  // saturated storage is the specific storage
    }
  }
}

TEST(Tables, SecondDifferenceOnEqualSpacingIsTheSecondDerivativeOfAParabola) {
  // S = 1 + 0.01 (psi + 5)**2 sampled every 1.5: the second difference is 0.02
  tblkup t;
  t.NLKP = 5;
  t.PCAP.resize(1, 1, 5);
  t.SATC.resize(1, 1, 5);
  t.KRWC.resize(1, 1, 5);
  for (int k = 1; k <= 5; ++k) {
    const double p = -8.0 + 1.5 * (k - 1);
    t.PCAP(1, 1, k) = p;
    t.SATC(1, 1, k) = 0.1 + 0.01 * (p + 8.0) * (p + 8.0);
    t.KRWC(1, 1, k) = 0.1 * k;
  }
  for (double psi : {-9.0, -7.0, -5.0, -3.5, -2.5, -1.0}) EXPECT_NEAR(table_point(t, 1, 1, psi).D2, 0.02, 1e-13);
}

// Two layers of one triangle (3 elements each), two material types; the
// curve of (layer l, zone z) has SATC shifted by 0.1 l + 0.01 z so the
// values tell which curve was used.
struct TwoLayers {
  tblkup t;
  IArray2 TETRA;
  int NT = 6, NTRI = 1;
  TwoLayers() {
    t.NLKP = 3;
    t.PCAP.resize(2, 2, 3);
    t.SATC.resize(2, 2, 3);
    t.KRWC.resize(2, 2, 3);
    for (int l = 1; l <= 2; ++l)
      for (int z = 1; z <= 2; ++z) {
        const double off = 0.1 * l + 0.01 * z;
        const double P[] = {-4, -2, -1}, S[] = {0.3, 0.5, 0.6};
        for (int k = 1; k <= 3; ++k) {
          t.PCAP(l, z, k) = P[k - 1];
          t.SATC(l, z, k) = S[k - 1] + off;
          t.KRWC(l, z, k) = 0.1 * k;
        }
      }
    // nodes 1..3 top, 4..6 middle, 7..9 bottom
    const int tets[6][5] = {{1, 2, 3, 4, 1}, {2, 3, 4, 5, 2}, {3, 4, 5, 6, 1},
                            {4, 5, 6, 7, 2}, {5, 6, 7, 8, 1}, {6, 7, 8, 9, 2}};
    TETRA.resize(5, 6);
    for (int e = 1; e <= 6; ++e)
      for (int j = 1; j <= 5; ++j) TETRA(j, e) = tets[e - 1][j - 1];
  }
};

TEST(Tables, ElementLoopsPickTheCurveOfLayerAndZoneAtTheMeanHead) {
  TwoLayers m;
  RArray1 P(9), PNODI(9, 0.4), SNODI(9, 0.02);
  for (int i = 1; i <= 9; ++i) P(i) = -3.0;
  // element 1 has one saturated node: mean head (0 - 3 - 3 - 3)/4 = -2.25,
  // still unsaturated although a node is not
  P(1) = 0.0;
  PNODI(2) = 0.6;  // element 1 porosity mean 0.45
  RArray1 SWE(6), CKRWE(6), ETAE(6), DSWE(6), DCKRWE(6), DETAIE(6);
  moistabpic(m.t, m.NT, m.NTRI, m.TETRA, P, PNODI, SNODI, SWE, CKRWE, ETAE);
  const double S_first = 0.3 + 0.1 * (-2.25 + 4.0);  // 0.475 on the first segment
  EXPECT_NEAR(SWE(1), S_first + 0.11, 1e-15);
  EXPECT_NEAR(ETAE(1), 0.02 * SWE(1) + 0.45 * 0.1, 1e-15);
  const int layer[6] = {1, 1, 1, 2, 2, 2};
  for (int e = 2; e <= 6; ++e) {
    const int zone = m.TETRA(5, e);
    EXPECT_NEAR(SWE(e), 0.3 + 0.1 * 1.0 + 0.1 * layer[e - 1] + 0.01 * zone, 1e-15) << e;
    EXPECT_NEAR(CKRWE(e), 0.15, 1e-15) << e;
  }

  // the other loops agree with the same point evaluations
  RArray1 ETA2(6), SW2(6), KR2(6);
  moistab(m.t, m.NT, m.NTRI, m.TETRA, P, PNODI, SNODI, ETA2);
  moistabnew(m.t, m.NT, m.NTRI, m.TETRA, P, PNODI, SNODI, KR2, ETA2, SW2, DCKRWE, DETAIE);
  moistabpt(m.t, m.NT, m.NTRI, m.TETRA, P, DSWE, SW2);
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(ETA2(e), ETAE(e));
    EXPECT_EQ(SW2(e), SWE(e));
    EXPECT_NEAR(DSWE(e), 0.1, 1e-15);
  }
  moistabvel(m.t, m.NT, m.NTRI, m.TETRA, P, KR2, SW2);
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(KR2(e), CKRWE(e));
  moistabvelpt(m.t, m.NT, m.NTRI, m.TETRA, P, KR2, SW2);
  moistabpicpt(m.t, m.NT, m.NTRI, m.TETRA, P, KR2, DSWE, SW2);
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(SW2(e), SWE(e));

  // all four nodes saturated: the element is saturated whatever its curve
  for (int i = 1; i <= 4; ++i) P(i) = 0.5;
  moistabnew(m.t, m.NT, m.NTRI, m.TETRA, P, PNODI, SNODI, CKRWE, ETAE, SWE, DCKRWE, DETAIE);
  EXPECT_EQ(SWE(1), 1.0);
  EXPECT_EQ(CKRWE(1), 1.0);
  EXPECT_EQ(DCKRWE(1), 0.0);
  EXPECT_EQ(DETAIE(1), 0.0);
  EXPECT_NEAR(ETAE(1), 0.02, 1e-17);
}

}  // namespace
}  // namespace quelm

namespace quelm {
namespace {

// The Picard evaluations give the values of the full one bit for bit, on a
// store of several curves (2 layers x 3 zones, so that the points of one
// curve lie apart in the store): at and between the points, beyond both
// ends, at the saturation threshold and above it.
tblkup six_curves() {
  tblkup t;
  t.NLKP = 7;
  t.PCAP.resize(2, 3, 7);
  t.SATC.resize(2, 3, 7);
  t.KRWC.resize(2, 3, 7);
  for (int l = 1; l <= 2; ++l)
    for (int z = 1; z <= 3; ++z)
      for (int k = 1; k <= 7; ++k) {
        const double shift = 0.37 * l + 0.11 * z;
        t.PCAP(l, z, k) = -std::pow(2.0, 7 - k) - shift;  // unequal spacing, a curve of its own
        t.SATC(l, z, k) = 0.1 + 0.12 * k + 0.01 * z;
        t.KRWC(l, z, k) = std::pow(0.3, 7 - k) * (1.0 + 0.1 * l);
      }
  return t;
}

TEST(Tables, PicardEvaluationsAreTheFullOnesOnEveryCurveOfAStore) {
  const tblkup t = six_curves();
  for (int l = 1; l <= 2; ++l)
    for (int z = 1; z <= 3; ++z) {
      std::vector<double> heads = {-500.0, -1.0e-14, -1.0e-15, 0.0, 3.0};
      for (int k = 1; k <= 7; ++k) {
        heads.push_back(t.PCAP(l, z, k));
        heads.push_back(t.PCAP(l, z, k) + 0.013);
      }
      for (const double psi : heads) {
        SCOPED_TRACE("layer " + std::to_string(l) + " zone " + std::to_string(z) + " head " + std::to_string(psi));
        const TablePoint full = table_point(t, l, z, psi), pic = table_pic(t, l, z, psi);
        EXPECT_EQ(pic.SW, full.SW);
        EXPECT_EQ(pic.DSW, full.DSW);
        EXPECT_EQ(pic.KR, full.KR);
        EXPECT_EQ(table_sw_only(t, l, z, psi), full.SW);
      }
    }
}

}  // namespace
}  // namespace quelm

namespace quelm {
namespace {

// The contiguous copy of the curves gives table_pic's, table_sw_only's and
// table_point's values bit for bit whatever segment the search starts from (none, the
// right one, a neighbour, a far or an out-of-range one), at and between the
// points, beyond both ends and at saturation, and the start becomes the
// segment found.
TEST(Tables, ContiguousCurvesGiveTheStoreValuesFromAnySearchStart) {
  const tblkup t = six_curves();
  TableCurves tc;
  const TableCurves& c = table_curves(t, tc);
  ASSERT_EQ(&c, &tc);
  const int n = t.NLKP;
  for (int l = 1; l <= 2; ++l)
    for (int z = 1; z <= 3; ++z) {
      std::vector<double> heads = {-500.0, -1.0e-14, -1.0e-15, 0.0, 3.0};
      for (int k = 1; k <= n; ++k)
        for (const double d : {-0.013, -1.0e-13, 0.0, 1.0e-13, 0.013, 0.4}) heads.push_back(t.PCAP(l, z, k) + d);
      for (const double psi : heads)
        for (int start = -1; start <= n + 2; ++start) {
          SCOPED_TRACE("layer " + std::to_string(l) + " zone " + std::to_string(z) + " head " +
                       std::to_string(psi) + " start " + std::to_string(start));
          const TablePoint ref = table_pic(t, l, z, psi);
          int hint = start;
          const TablePoint got = curve_pic(tc.curve(l, z), n, psi, hint);
          EXPECT_EQ(got.SW, ref.SW);
          EXPECT_EQ(got.DSW, ref.DSW);
          EXPECT_EQ(got.KR, ref.KR);
          if (psi <= TABLE_SATURATED && psi > t.PCAP(l, z, 1) && psi < t.PCAP(l, z, n)) {
            ASSERT_GE(hint, 1);
            ASSERT_LE(hint, n - 1);
            EXPECT_LE(t.PCAP(l, z, hint), psi);
            EXPECT_LT(psi, t.PCAP(l, z, hint + 1));
          }
          int hint2 = start;
          EXPECT_EQ(curve_sw(tc.curve(l, z), n, psi, hint2), table_sw_only(t, l, z, psi));
          int hint3 = start;
          const TablePoint full = table_point(t, l, z, psi), all = curve_point(tc.curve(l, z), n, psi, hint3);
          EXPECT_EQ(all.SW, full.SW);
          EXPECT_EQ(all.DSW, full.DSW);
          EXPECT_EQ(all.KR, full.KR);
          EXPECT_EQ(all.DKR, full.DKR);
          EXPECT_EQ(all.D2, full.D2);
        }
    }
  // another store is copied afresh, the same one is kept
  const tblkup u = one_curve();
  table_curves(u, tc);
  EXPECT_EQ(tc.NLKP, 4);
  EXPECT_EQ(tc.PSK.size(), 12u);
  EXPECT_EQ(tc.curve(1, 1)[3], -4.0);
  const double* kept = tc.PSK.data();
  table_curves(u, tc);
  EXPECT_EQ(tc.PSK.data(), kept);
}

}  // namespace
}  // namespace quelm
