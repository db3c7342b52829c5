// Peat deformation: the void ratio and porosity sensitivity against hand
// values, the peat point against its own derivative, the characteristics
// of the Picard iteration with peat, a column at rest over many steps and
// the restore of a back-step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flow/chparm.hpp"
#include "flow/curves.hpp"
#include "flow/peat.hpp"
#include "flow/tables.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

TEST(PeatRelations, VoidRatioSensitivityAndDeformationByHand) {
  // phi0 = 0.5: e0 = 1.
  const double phi0 = 0.5;
  struct Row {
    double SW0, beta, psi, SS;
    double e, dn;  // fcinde and fcdpore
  };
  const double e_half = std::sqrt(3.2) - 1.0;  // (1 + 0.6)^0.5 (1 + 1)^0.5 - 1
  const std::vector<Row> rows = {
      {1.0, 0.5, 0.0, 0.01, 1.0, 0.0},    // saturated at psi = 0: n = phi0
      {1.0, 1.5, 0.0, 0.01, 1.0, 0.0},
      {1.0, 0.5, -0.3, 0.01, 1.0, 0.0},   // saturated under tension: no elastic change
      {0.6, 1.5, -1.0, 0.01, 0.6, 1.0 / (1.6 * 1.6)},  // beta > 1: e = SW0 e0
      {0.6, 1.0, -1.0, 0.01, 0.6, 1.0 / (1.6 * 1.6)},  // beta = 1: both forms agree
      {0.6, 0.5, -1.0, 0.01, e_half, 0.5 / (1.6 * (1.0 + e_half))},
      {0.0, 2.0, -9.0, 0.01, 0.0, 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("SW0 " + std::to_string(r.SW0) + ", beta " + std::to_string(r.beta));
    EXPECT_NEAR(fcinde(r.SW0, r.beta, r.psi, phi0, r.SS), r.e, 1e-14);
    EXPECT_NEAR(fcdpore(r.SW0, r.beta, phi0), r.dn, 1e-14);
  }
  // Saturated and pressurised: n = 1 - (1 - phi0) exp(-SS psi).
  const double n = 1.0 - 0.5 * std::exp(-0.02);
  EXPECT_NEAR(fcinde(1.0, 0.7, 2.0, phi0, 0.01), n / (1.0 - n), 1e-14);
  // CBETA0 >= 1 and CANG = 0: the unsaturated void ratio is the moisture
  // ratio SW0 e0 at every depth.
  const campo c{1.2, 0.0};
  for (double d : {0.0, 3.0, 10.0}) EXPECT_NEAR(fcinde(0.3, peat_beta(c, d), -2.0, 0.8, 1e-3), 0.3 * 4.0, 1e-14);
  // DEF: exponent min(beta, 1).
  EXPECT_NEAR(peat_def(0.6, 1.0, 1.5), 0.8, 1e-15);
  EXPECT_NEAR(peat_def(0.6, 1.0, 1.0), 0.8, 1e-15);
  EXPECT_NEAR(peat_def(e_half, 1.0, 0.5), std::sqrt((1.0 + e_half) / 2.0), 1e-15);
  EXPECT_EQ(peat_def(1.0, 1.0, 0.7), 1.0);
}

TEST(PeatRelations, SensitivityIsTheDerivativeOfThePorosity) {
  for (double beta : {0.3, 0.8, 1.0, 1.7})
    for (double phi0 : {0.5, 0.85})
      for (double sw0 : {0.1, 0.5, 0.95}) {
        const double h = 1e-6;
        auto n = [&](double s) {
          const double e = fcinde(s, beta, -1.0, phi0, 1e-3);
          return e / (1.0 + e);
        };
        const double fd = (n(sw0 + h) - n(sw0 - h)) / (2 * h);
        EXPECT_NEAR(fcdpore(sw0, beta, phi0), fd, 1e-8) << beta << " " << phi0 << " " << sw0;
      }
}

TEST(PeatRelations, WaterContentSlopeIsItsDerivativeAndSaturationIsContinuous) {
  // Van Genuchten (n 2, psi_s -0.5), residual 0.05, phi0 0.8, SS 1e-3.
  const double n = 2.0, m = 0.5, psis = -0.5, thr = 0.05, phi0 = 0.8, SS = 1e-3;
  auto point = [&](double psi, double beta) {
    double se = 1.0, dse = 0.0, kr = 1.0;
    if (psi < VG_SATURATED) vg_pic_unsat(psi, n, m, psis, se, dse, kr);
    return peat_point(false, psi, se, dse, kr, thr, phi0, SS, beta);
  };
  for (double beta : {0.5, 1.5})
    for (double psi : {-3.0, -0.7, -0.1, -0.01, 0.5, 2.0}) {
      SCOPED_TRACE("beta " + std::to_string(beta) + ", psi " + std::to_string(psi));
      const double h = 1e-6;
      const PeatPoint p = point(psi, beta);
      EXPECT_NEAR(p.dtheta, (point(psi + h, beta).theta - point(psi - h, beta).theta) / (2 * h),
                  1e-6 * (1.0 + p.dtheta));
      EXPECT_NEAR(p.theta, p.n * p.sw, 1e-16);
      EXPECT_NEAR(p.n, p.e / (1.0 + p.e), 1e-15);
      EXPECT_LE(p.sw, 1.0);
      if (psi > 0.0) {
        EXPECT_EQ(p.sw, 1.0);
        EXPECT_NEAR(p.n, 1.0 - (1.0 - phi0) * std::exp(-SS * psi), 1e-12);
      } else {
        EXPECT_LT(p.n, phi0);
        EXPECT_GT(p.n, thr);
      }
    }
  // Continuous at psi = 0 from both sides, saturation exactly 1 there.
  for (double beta : {0.5, 1.5}) {
    const PeatPoint a = point(-1e-10, beta), b = point(0.0, beta);
    EXPECT_EQ(b.sw, 1.0);
    EXPECT_EQ(b.n, phi0);
    EXPECT_NEAR(a.n, phi0, 1e-9);
    EXPECT_NEAR(a.sw, 1.0, 1e-9);
  }
  // Tables: the table saturation is the saturation, whatever the porosity.
  const PeatPoint t = peat_point(true, -1.0, 0.6, 0.2, 0.3, 0.0, phi0, SS, 0.5);
  EXPECT_EQ(t.sw, 0.6);
  EXPECT_EQ(t.kr, 0.3);
  EXPECT_NEAR(t.theta, t.n * 0.6, 1e-16);
  EXPECT_NEAR(t.n, fcinde(0.6, 0.5, -1.0, phi0, SS) / (1.0 + fcinde(0.6, 0.5, -1.0, phi0, SS)), 1e-15);
}

// A peat column: 3 x 3 surface nodes, `layers` layers down to z = -depth,
// van Genuchten with phi0 0.8, shrinkage exponent 0.5 + 0.1 depth.
struct PeatColumn {
  test::Layering L;
  std::unique_ptr<test::FlowCase> fc;
  PeatColumn(int layers, double depth, int IVGHU = 0) {
    L.depth = depth;
    L.zratio.assign(static_cast<std::size_t>(layers), 1.0 / layers);
    L.porosity = 0.8;
    L.storage = 1e-3;
    L.vgn = 2.0;
    L.vgpsat = -0.5;
    L.kx = L.ky = L.kz = {0.1};
    fc = std::make_unique<test::FlowCase>(L, 1);
    auto& s = fc->soil;
    s.IPEAT = 1;
    s.campo_rec = campo{0.5, 0.1};
    s.IVGHU = IVGHU;
    if (IVGHU == 4) {
      s.bc_rec.BCBETA = 0.5;
      s.bc_rec.BCRMC = 0.08;
      s.bc_rec.BCPSAT = -0.2;
      hu HU;
      chparm(fc->io, fc->m.N, fc->mat.SNODI, fc->mat.PNODI, 4, fc->VG, HU, s.bc_rec);
    }
    if (IVGHU == -1) {
      size_soil_char(fc->sc, fc->m.N, fc->m.NT, -1);
      // one curve per layer: SW 0.3 at -3, 0.6 at -1, 0.9 at -0.2, 1 at -1e-6
      tblkup& t = s.tblkup_rec;
      t.NLKP = 4;
      t.PCAP.resize(layers, 1, 4);
      t.SATC.resize(layers, 1, 4);
      t.KRWC.resize(layers, 1, 4);
      const double P[] = {-3, -1, -0.2, -1e-6}, S[] = {0.3, 0.6, 0.9, 1.0}, K[] = {0.01, 0.1, 0.6, 1.0};
      for (int l = 1; l <= layers; ++l)
        for (int k = 1; k <= 4; ++k) {
          t.PCAP(l, 1, k) = P[k - 1];
          t.SATC(l, 1, k) = S[k - 1];
          t.KRWC(l, 1, k) = K[k - 1];
        }
    }
  }
  test::FlowCase& c() { return *fc; }
  double beta(int i) const {
    const Mesh& m = fc->m;
    return 0.5 + 0.1 * (m.Z((i - 1) % m.NNOD + 1) - m.Z(i));
  }
};

TEST(Peatch, CharacteristicsCarryTheWaterContentOfEachLevel) {
  for (int ivghu : {0, 4, -1}) {
    SCOPED_TRACE("IVGHU " + std::to_string(ivghu));
    PeatColumn col(4, 2.0, ivghu);
    auto& c = col.c();
    c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });  // water table at z = -0.5
    peatone(c.m, c.h.PTIMEP, c.soil, c.VG, c.mat, c.sc);
    for (int i = 1; i <= c.N(); ++i) {
      EXPECT_EQ(c.mat.DEF(i), 1.0);
      EXPECT_EQ(c.mat.INDE0(i), c.mat.INDE(i));
      EXPECT_GT(c.mat.INDE(i), 0.0);
    }
    // A step under way: new heads drier, the time-weighted ones between.
    for (int i = 1; i <= c.N(); ++i) c.h.PNEW(i) = c.h.PTIMEP(i) - 0.3;
    c.p.TETAF = 0.5;
    weight(c.N(), 0.5, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW);
    peatch(c.m, c.h, c.soil, c.VG, c.mat, c.sc);
    // The same relations as the balance and the output use.
    RArray1 th_new(c.N()), th_old(c.N()), eta(c.N()), etae(c.m.NT);
    chmaspt(c.m, c.h.PNEW, c.soil, c.VG, c.mat, c.sc, eta, etae, th_new);
    chmaspt(c.m, c.h.PTIMEP, c.soil, c.VG, c.mat, c.sc, eta, etae, th_old);
    RArray1 INDE = c.mat.INDE, PORE = c.mat.PORE, DEF = c.mat.DEF, SW = c.sc.SW, ETAI = c.sc.ETAI;
    RArray1 ETAe(c.m.NT), th_t(c.N());
    chmaspt(c.m, c.h.PTNEW, c.soil, c.VG, c.mat, c.sc, eta, ETAe, th_t);
    for (int i = 1; i <= c.N(); ++i) {
      SCOPED_TRACE("node " + std::to_string(i));
      EXPECT_EQ(c.sc.SWNEW(i), th_new(i));
      EXPECT_EQ(c.sc.SWP(i), th_old(i));
      EXPECT_NEAR(th_t(i), PORE(i) * SW(i), 1e-15);
      EXPECT_EQ(ETAI(i), eta(i));
      EXPECT_EQ(c.sc.ET2(i), ETAI(i));
      EXPECT_EQ(c.sc.ET1(i), 0.0);
      EXPECT_NEAR(PORE(i), INDE(i) / (1.0 + INDE(i)), 1e-15);
      EXPECT_NEAR(DEF(i), peat_def(INDE(i), c.mat.INDE0(i), col.beta(i)), 1e-15);
      EXPECT_LE(SW(i), 1.0);
      // (With tables a node's saturation is the mean over its elements.)
      if (c.h.PTNEW(i) > 0.0 && (ivghu != -1 || SW(i) == 1.0)) {
        EXPECT_EQ(SW(i), 1.0);
        EXPECT_NEAR(PORE(i), 1.0 - 0.2 * std::exp(-1e-3 * c.h.PTNEW(i)), 1e-12);
      }
      if (SW(i) < 1.0) {
        EXPECT_LT(DEF(i), 1.0);  // drier than at the start: shrunk
      }
    }
    for (int e = 1; e <= c.m.NT; ++e) {
      EXPECT_EQ(c.mat.PEL(e), 1.0);
      EXPECT_EQ(c.sc.ET1E(e), 0.0);
      EXPECT_NEAR(c.sc.ETAE(e), ETAe(e), 1e-15);
    }
    // Velocities and output evaluate the same state at their heads.
    chvelop(c.m, c.h.PTNEW, c.soil, c.VG, c.mat, c.sc);
    for (int i = 1; i <= c.N(); ++i) {
      EXPECT_EQ(c.mat.INDE(i), INDE(i));
      EXPECT_EQ(c.sc.SW(i), SW(i));
    }
    if (ivghu == -1) {
      // Tables: the saturation is the nodal table saturation itself.
      for (int i = 1; i <= c.N(); ++i) EXPECT_EQ(c.sc.SW(i), c.sc.SENODI(i));
    }
  }
}

TEST(Peatch, BackStepRestoresTheStateOfTheStartOfTheStep) {
  PeatColumn col(4, 2.0);
  auto& c = col.c();
  c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });
  peatone(c.m, c.h.PTIMEP, c.soil, c.VG, c.mat, c.sc);
  const RArray1 INDE = c.mat.INDE, PORE = c.mat.PORE, DEF = c.mat.DEF;
  // A failed attempt far from the start.
  for (int i = 1; i <= c.N(); ++i) c.h.PNEW(i) = c.h.PTNEW(i) = c.h.PTIMEP(i) - 1.0;
  peatch(c.m, c.h, c.soil, c.VG, c.mat, c.sc);
  ASSERT_LT(c.mat.INDE(1), INDE(1));
  peatst(c.m, c.h.PTIMEP, c.soil, c.VG, c.mat, c.sc);
  for (int i = 1; i <= c.N(); ++i) {
    EXPECT_EQ(c.mat.INDE(i), INDE(i));
    EXPECT_EQ(c.mat.PORE(i), PORE(i));
    EXPECT_EQ(c.mat.DEF(i), DEF(i));
  }
}

TEST(Peatch, ClosedColumnAtRestStaysPutOverAThousandSteps) {
  // 10 layers down to z = -10: beta from 0.5 at the surface to 1.5 at the
  // base; unsaturated above the water table at z = -4.
  PeatColumn col(10, 10.0);
  auto& c = col.c();
  c.p.TOLUNS = 1e-12;
  c.set_heads([&](int i) { return -4.0 - c.m.Z(i); });
  peatone(c.m, c.h.PTIMEP, c.soil, c.VG, c.mat, c.sc);
  const RArray1 P0 = c.h.PTIMEP, INDE0 = c.mat.INDE, PORE0 = c.mat.PORE;
  ASSERT_LT(c.sc.SW(1), 0.9);
  double err = 0.0;
  for (int step = 1; step <= 1000; ++step) {
    c.st = NonlinearStep{};
    c.start_step();
    c.step(1.0);
    ASSERT_EQ(c.st.converged, 1) << "step " << step;
    err += c.mb.MBE;
    for (int i = 1; i <= c.N(); ++i) c.h.PTIMEP(i) = c.h.PNEW(i);
  }
  chvelop(c.m, c.h.PNEW, c.soil, c.VG, c.mat, c.sc);
  for (int i = 1; i <= c.N(); ++i) {
    EXPECT_NEAR(c.h.PNEW(i), P0(i), 1e-10) << "node " << i;
    EXPECT_NEAR(c.mat.INDE(i), INDE0(i), 1e-10) << "node " << i;
    EXPECT_NEAR(c.mat.PORE(i), PORE0(i), 1e-10) << "node " << i;
    EXPECT_NEAR(c.mat.DEF(i), 1.0, 1e-10) << "node " << i;
  }
  EXPECT_LT(std::fabs(err), 1e-12);
}

TEST(Peatch, WithoutPeatThePorosityIsTheReference) {
  test::Layering L;
  test::FlowCase c(L);
  c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });
  c.step(0.1);
  for (int e = 1; e <= c.m.NT; ++e) {
    double mean = 0.0;
    for (int j = 1; j <= 4; ++j) mean += c.mat.PNODI(c.m.TETRA(j, e)) / 4;
    EXPECT_NEAR(c.mat.PEL(e), mean, 1e-15);
  }
  for (int i = 1; i <= c.N(); ++i) {
    EXPECT_EQ(c.mat.PORE(i), 0.0);
    EXPECT_EQ(c.mat.INDE(i), 0.0);
  }
}

}  // namespace
}  // namespace quelm
