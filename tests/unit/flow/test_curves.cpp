// Moisture characteristic curves: analytic derivatives against central
// differences for every family, the saturation thresholds, the junction head
// of the extended van Genuchten curve and its two fatal stops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/iounit.hpp"
#include "flow/chparm.hpp"
#include "flow/curves.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using Fn = std::function<double(double)>;

// Per-node van Genuchten parameters (one node per entry) with chparm applied.
struct VgNodes {
  vg VG;
  hu HU;
  bc BC;
  RArray1 SNODI, PNODI;

  VgNodes(const std::vector<double>& n, const std::vector<double>& rmc, const std::vector<double>& psat,
          const std::vector<double>& por, const std::vector<double>& ss, int ivghu) {
    const int N = static_cast<int>(n.size());
    VG.VGN.resize(N);
    VG.VGRMC.resize(N);
    VG.VGPSAT.resize(N);
    SNODI.resize(N);
    PNODI.resize(N);
    for (int i = 1; i <= N; ++i) {
      VG.VGN(i) = n[i - 1];
      VG.VGRMC(i) = rmc[i - 1];
      VG.VGPSAT(i) = psat[i - 1];
      PNODI(i) = por[i - 1];
      SNODI(i) = ss[i - 1];
    }
    test::TempDir dir;
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    chparm(io, N, SNODI, PNODI, ivghu, VG, HU, BC);
  }
};

hu huyakorn(double alfa, double beta, double gama, double psia, double swr, double n, double a, double b,
            int ivghu) {
  hu H;
  H.HUALFA = alfa;
  H.HUBETA = beta;
  H.HUGAMA = gama;
  H.HUPSIA = psia;
  H.HUSWR = swr;
  H.HUN = n;
  H.HUA = a;
  H.HUB = b;
  test::TempDir dir;
  Channels io(dir.path());
  vg VG;
  bc BC;
  RArray1 none;
  chparm(io, 0, none, none, ivghu, VG, H, BC);
  return H;
}

bc brooks_corey(double beta, double rmc, double psat, const RArray1& PNODI) {
  bc B;
  B.BCBETA = beta;
  B.BCRMC = rmc;
  B.BCPSAT = psat;
  test::TempDir dir;
  Channels io(dir.path());
  vg VG;
  hu H;
  chparm(io, PNODI.size(), PNODI, PNODI, 4, VG, H, B);
  return B;
}

double central(const Fn& f, double x, double h) { return (f(x + h) - f(x - h)) / (2.0 * h); }

// One family: retention R, its derivatives D and D2, Kr and dKr/dpsi.
struct Family {
  std::string name;
  Fn R, D, D2, Kr, dKr;
  double psi_dry, psi_wet;  // heads checked, log-spaced between them (both unsaturated)
};

void check_derivatives(const Family& f) {
  SCOPED_TRACE(f.name);
  const int n = 40;
  const double l0 = std::log(-f.psi_wet), l1 = std::log(-f.psi_dry);
  for (int k = 0; k <= n; ++k) {
    const double psi = -std::exp(l0 + (l1 - l0) * k / n);
    const double h = 3.0e-4 * std::fabs(psi);
    SCOPED_TRACE("psi = " + std::to_string(psi));
    // truncation error O(h**2) well under 1e-5, plus the rounding of the differenced values
    auto tol = [&](double exact, const Fn& g) {
      return 1.0e-5 * std::fabs(exact) + 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(g(psi)) / h;
    };
    const double d = f.D(psi), d2 = f.D2(psi), dk = f.dKr(psi);
    EXPECT_NEAR(d, central(f.R, psi, h), tol(d, f.R));
    EXPECT_NEAR(d2, central(f.D, psi, h), tol(d2, f.D));
    EXPECT_NEAR(dk, central(f.Kr, psi, h), tol(dk, f.Kr));
    // every family is a wetting curve: retention and Kr rise with the head
    EXPECT_GT(d, 0.0);
    EXPECT_GT(dk, 0.0);
    EXPECT_LT(f.Kr(psi), 1.0);
  }
}

TEST(Curves, AnalyticDerivativesMatchCentralDifferences) {
  // node 1 a loam-like curve, node 2 a sharp sand-like one, node 3 n < 2
  const VgNodes v({2.0, 4.5, 1.3}, {0.05, 0.02, 0.10}, {-1.5, -0.3, -4.0}, {0.40, 0.35, 0.50},
                  {1e-3, 1e-3, 1e-3}, 0);
  const VgNodes x({2.0, 4.5, 1.3}, {0.05, 0.02, 0.10}, {-1.5, -0.3, -4.0}, {0.40, 0.35, 0.50},
                  {1e-4, 5e-3, 1e-5}, 1);
  const hu h2 = huyakorn(1.2, 2.5, 1.5, -0.2, 0.1, 3.0, 0.0, 0.0, 2);
  const hu h3 = huyakorn(0.8, 1.7, 2.0, 0.0, 0.1, 0.0, 1.5, 3.5, 3);
  RArray1 por(1, 0.4);
  const bc b = brooks_corey(0.7, 0.05, -0.5, por);

  // Heads from 0.05 to 20 times the scale head: drier than that Kr falls
  // below about 1e-16 and is no longer resolved to the relative accuracy the
  // difference quotients need.
  std::vector<Family> fams;
  for (int i = 1; i <= 3; ++i) {
    const vg* V = &v.VG;
    // Kr in the head form: its derivative is what fvgdkr gives
    fams.push_back({"van Genuchten node " + std::to_string(i), [V, i](double p) { return fvgse(p, i, *V); },
                    [V, i](double p) { return fvgdse(p, i, *V); }, [V, i](double p) { return fvgdds(p, i, *V); },
                    [V, i](double p) { return fxvkr(p, i, *V); }, [V, i](double p) { return fvgdkr(p, i, *V); },
                    20.0 * V->VGPSAT(i), 0.05 * V->VGPSAT(i)});
    const vg* X = &x.VG;
    const double ss = x.SNODI(i), ths = x.PNODI(i);
    // the extended curve checked below its junction head
    fams.push_back({"extended van Genuchten node " + std::to_string(i),
                    [X, i, ss, ths](double p) { return fxvmc(p, ss, ths, i, *X); },
                    [X, i, ss, ths](double p) { return fxvdmc(p, ss, ths, i, *X); },
                    [X, i, ths](double p) { return fxvddm(p, ths, i, *X); },
                    [X, i](double p) { return fxvkr(p, i, *X); }, [X, i](double p) { return fxvdkr(p, i, *X); },
                    20.0 * X->VGPSAT(i), 2.0 * X->psi0(i)});
  }
  fams.push_back({"Huyakorn Kr=Se**n", [&](double p) { return fhuse(p, h2); },
                  [&](double p) { return fhudse(p, h2); }, [&](double p) { return fhudds(p, h2); },
                  [&](double p) { return fhukr2(p, fhuse(p, h2), h2); },
                  [&](double p) { return fhudk2(p, fhuse(p, h2), fhudse(p, h2), h2); }, -50.0, -0.21});
  fams.push_back({"Huyakorn log10 Kr", [&](double p) { return fhuse(p, h3); },
                  [&](double p) { return fhudse(p, h3); }, [&](double p) { return fhudds(p, h3); },
                  [&](double p) { return fhukr3(p, fhuse(p, h3), h3); },
                  [&](double p) {
                    const double se = fhuse(p, h3);
                    return fhudk3(p, se, fhukr3(p, se, h3), fhudse(p, h3), h3);
                  },
                  -50.0, -0.01});
  fams.push_back({"Brooks-Corey", [&](double p) { return fbcse(p, b); }, [&](double p) { return fbcdse(p, b); },
                  [&](double p) { return fbcdds(p, b); }, [&](double p) { return fbckr(p, b); },
                  [&](double p) { return fbcdkr(p, b); }, -100.0, -0.51});
  for (const Family& f : fams) check_derivatives(f);
}

TEST(Curves, MualemConductivityFromSeAgreesWithTheHeadForm) {
  // fvgkr works from the Se handed in, fxvkr and fvgdkr from the head alone
  const VgNodes v({1.6, 2.8}, {0.05, 0.05}, {-2.0, -0.5}, {0.4, 0.4}, {0.0, 0.0}, 0);
  for (int i = 1; i <= 2; ++i) {
    for (double psi : {-1.0e-6, -0.01, -0.4, -2.0, -30.0}) {
      const double kr_se = fvgkr(psi, fvgse(psi, i, v.VG), i, v.VG);
      EXPECT_NEAR(fxvkr(psi, i, v.VG), kr_se, 1.0e-9 * kr_se + 1e-300) << i << " " << psi;
    }
  }
}

TEST(Curves, VanGenuchtenSaturationThreshold) {
  const VgNodes v({2.0}, {0.05}, {-1.0}, {0.4}, {0.0}, 0);
  for (double psi : {1.0, 0.0, -1.0e-15}) {
    EXPECT_EQ(fvgse(psi, 1, v.VG), 1.0) << psi;
    EXPECT_EQ(fvgkr(psi, fvgse(psi, 1, v.VG), 1, v.VG), 1.0) << psi;
    EXPECT_EQ(fvgdse(psi, 1, v.VG), 0.0) << psi;
    EXPECT_EQ(fvgdds(psi, 1, v.VG), 0.0) << psi;
    EXPECT_EQ(fvgdkr(psi, 1, v.VG), 0.0) << psi;
    EXPECT_EQ(fxvkr(psi, 1, v.VG), 1.0) << psi;
  }
  // -1.0E-13 is already on the unsaturated branch: a slope and Kr below 1
  const double psi = -1.0e-13;
  EXPECT_GT(fvgdse(psi, 1, v.VG), 0.0);
  EXPECT_GT(fvgdkr(psi, 1, v.VG), 0.0);
  EXPECT_LT(fxvkr(psi, 1, v.VG), 1.0);
}

TEST(Curves, HuyakornAndBrooksCoreyThresholdsAreStrict) {
  const hu h = huyakorn(1.0, 2.0, 1.0, -0.3, 0.1, 2.0, 0.0, 0.0, 2);
  RArray1 por(1, 0.4);
  const bc b = brooks_corey(0.5, 0.05, -0.4, por);
  struct Case {
    const char* name;
    double at;
    Fn se, dse, d2, kr, dkr;
  };
  const Case cases[] = {
      {"Huyakorn", h.HUPSIA, [&](double p) { return fhuse(p, h); }, [&](double p) { return fhudse(p, h); },
       [&](double p) { return fhudds(p, h); }, [&](double p) { return fhukr2(p, fhuse(p, h), h); },
       [&](double p) { return fhudk2(p, fhuse(p, h), fhudse(p, h), h); }},
      {"Brooks-Corey", b.BCPSAT, [&](double p) { return fbcse(p, b); }, [&](double p) { return fbcdse(p, b); },
       [&](double p) { return fbcdds(p, b); }, [&](double p) { return fbckr(p, b); },
       [&](double p) { return fbcdkr(p, b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.se(c.at), 1.0);
    EXPECT_EQ(c.kr(c.at), 1.0);
    EXPECT_EQ(c.dse(c.at), 0.0);
    EXPECT_EQ(c.d2(c.at), 0.0);
    EXPECT_EQ(c.dkr(c.at), 0.0);
    const double below = std::nextafter(c.at, -1.0e300);
    EXPECT_GT(c.dse(below), 0.0);
    EXPECT_LE(c.se(below), 1.0);
  }
  // Brooks-Corey just below the air-entry head has the full slope beta/|psis|
  EXPECT_NEAR(fbcdse(std::nextafter(b.BCPSAT, -1.0), b), 0.5 / 0.4, 1e-12);
}

TEST(Curves, HuyakornScaleUsesTheIntegerPartOfBeta) {
  // HUBETA = 2.5: A = HUALFA**2 while the head difference is raised to 2.5
  const double alfa = 1.7, gama = 1.3, psia = -0.1;
  const hu h = huyakorn(alfa, 2.5, gama, psia, 0.0, 2.0, 0.0, 0.0, 2);
  EXPECT_DOUBLE_EQ(h.a, alfa * alfa);
  for (double psi : {-0.5, -3.0}) {
    const double d = psia - psi;
    EXPECT_NEAR(fhuse(psi, h), std::pow(1.0 + alfa * alfa * std::pow(d, 2.5), -gama), 1e-15);
  }
}

TEST(Curves, HuyakornLogConductivityIsOneAtFullSaturation) {
  for (auto [a, b] : {std::pair{0.0, 0.0}, {1.5, 3.5}, {-2.0, 7.0}, {4.0, -1.0}}) {
    const hu h = huyakorn(1.0, 2.0, 1.0, 0.0, 0.1, 0.0, a, b, 3);
    // unsaturated head, Se = 1 handed in: log10 Kr = A' + B' - 2A' + A' - B' = 0
    EXPECT_DOUBLE_EQ(fhukr3(-1.0, 1.0, h), 1.0) << a << " " << b;
    EXPECT_GT(fhukr3(-1.0, 0.5, h), 0.0);
  }
}

TEST(Curves, ChparmDerivedFields) {
  const VgNodes v({2.0, 1.25}, {0.05, 0.1}, {-1.0, -2.0}, {0.4, 0.5}, {0.0, 0.0}, 0);
  EXPECT_DOUBLE_EQ(v.VG.m(2), 0.2);
  EXPECT_DOUBLE_EQ(v.VG.rm(2), 5.0);
  EXPECT_DOUBLE_EQ(v.VG.psat_n(2), std::pow(2.0, 1.25));
  EXPECT_DOUBLE_EQ(v.VG.sat_range(1), 0.35 / 0.4);
  EXPECT_DOUBLE_EQ(v.VG.sat_range(2), 0.8);

  RArray1 por(2);
  por(1) = 0.4;
  por(2) = 0.5;
  const bc b = brooks_corey(0.5, 0.1, -0.25, por);
  EXPECT_DOUBLE_EQ(b.sat_range(1), 0.75);
  EXPECT_DOUBLE_EQ(b.sat_range(2), 0.8);
  EXPECT_DOUBLE_EQ(b.d_coef, 2.0);
  EXPECT_DOUBLE_EQ(b.d2_coef, 0.75 / 0.0625);
  EXPECT_DOUBLE_EQ(b.dkr_coef, 3.5 / 0.25);

  const hu h = huyakorn(2.0, 3.9, 1.0, 0.0, 0.2, 2.0, 1.0, 3.0, 3);
  EXPECT_DOUBLE_EQ(h.a, 8.0);
  EXPECT_DOUBLE_EQ(h.b_m_two_a, 1.0);
  EXPECT_DOUBLE_EQ(h.a_m_b, -2.0);
  EXPECT_DOUBLE_EQ(h.n_m1, 0.0);  // the Kr = Se**n exponent is left alone for the log form
}

// ---------------------------------------------------------------------------
// Extended van Genuchten.

TEST(ExtendedVanGenuchten, JunctionJoinsValueAndSlope) {
  // heads in metres and in centimetres; the last node's junction lies below
  // -128, where the bisection can only stop on the resolution of doubles
  const std::vector<double> ss = {1e-3, 2e-2, 1e-6, 1.8e-4};
  const VgNodes x({2.0, 1.5, 3.0, 2.0}, {0.05, 0.08, 0.02, 0.05}, {-1.0, -0.8, -120.0, -600.0},
                  {0.4, 0.45, 0.35, 0.4}, ss, 1);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const vg& V = x.VG;
    const double psi0 = V.psi0(i), S = x.SNODI(i), ths = x.PNODI(i);
    const double psii = V.VGPSAT(i) * std::pow(V.m(i), 1.0 / V.VGN(i));
    EXPECT_GE(psi0, psii);
    EXPECT_LE(psi0, 0.0);
    if (i == 4) {
      EXPECT_LT(psi0, -128.0);
    }
    const double left = std::nextafter(psi0, -1e300);
    // value continuous, slope of the van Genuchten branch equal to SNODI
    EXPECT_NEAR(fxvmc(left, S, ths, i, V), fxvmc(psi0, S, ths, i, V), 1e-14);
    EXPECT_NEAR(fxvdmc(left, S, ths, i, V), S, 1e-9 * S);
    EXPECT_EQ(fxvdmc(psi0, S, ths, i, V), S);
    EXPECT_EQ(fxvddm(psi0, ths, i, V), 0.0);
    // linear above, into positive heads
    const double th0 = fxvmc(0.0, S, ths, i, V);
    EXPECT_NEAR(fxvmc(2.0, S, ths, i, V) - th0, 2.0 * S, 1e-15);
    EXPECT_EQ(fxvdmc(3.0, S, ths, i, V), S);
    // Kr keeps the van Genuchten threshold, not psi0
    if (psi0 < -1e-10) {
      EXPECT_LT(fxvkr(0.5 * psi0, i, V), 1.0);
    }
    EXPECT_EQ(fxvkr(0.0, i, V), 1.0);
  }
}

std::string stop_listing(const std::vector<double>& n, const std::vector<double>& psat, double ss_factor,
                         bool& stopped) {
  test::TempDir dir;
  std::string text;
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    vg V;
    hu H;
    bc B;
    const int N = static_cast<int>(n.size());
    V.VGN.resize(N);
    V.VGRMC.resize(N, 0.05);
    V.VGPSAT.resize(N);
    RArray1 PNODI(N, 0.4), SNODI(N);
    for (int i = 1; i <= N; ++i) {
      V.VGN(i) = n[i - 1];
      V.VGPSAT(i) = psat[i - 1];
      SNODI(i) = 1e-4;
    }
    // the last node gets ss_factor times its largest slope
    SNODI(N) = ss_factor * vg_max_slope(n[N - 1], 0.4, 0.05, psat[N - 1]);
    stopped = false;
    try {
      chparm(io, N, SNODI, PNODI, 1, V, H, B);
    } catch (const RunStop& s) {
      stopped = true;
      EXPECT_EQ(s.status(), RUN_FATAL);
    }
    io.close_all();
  }
  return dir.read("listing.txt");
}

TEST(ExtendedVanGenuchten, StorageNotBelowTheLargestSlopeStops) {
  bool stopped = false;
  std::string text = stop_listing({2.0, 1.8}, {-1.0, -0.7}, 1.0, stopped);
  ASSERT_TRUE(stopped);
  const double dmc = vg_max_slope(1.8, 0.4, 0.05, -0.7);
  static const Format E("(1PE13.5)");
  std::string v = format_record(E, dmc);
  v.pop_back();
  EXPECT_EQ(text, "\n  ****** ERROR IN SNODI INPUT: NODE     2;   SNODI = " + v +
                      "\n  ****** SS MUST BE SMALLER THAN DMCMAX = " + v + "\n  ****** PROGRAM ABORTING\n");

  text = stop_listing({2.0, 1.8}, {-1.0, -0.7}, 0.999, stopped);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(text, "");
}

TEST(ExtendedVanGenuchten, BisectionWithoutConvergenceStops) {
  // a NaN scale head gives no usable bracket: the bisection runs out of updates
  bool stopped = false;
  const std::string text = stop_listing({2.0}, {std::numeric_limits<double>::quiet_NaN()}, 0.5, stopped);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(text, "\n  ****** MAX ITERATIONS =   500 EXCEEDED IN BISECTION ALGORITHM\n  ****** PROGRAM ABORTING\n");
}

}  // namespace
}  // namespace quelm
