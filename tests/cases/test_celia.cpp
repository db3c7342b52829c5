// One-dimensional infiltration into a dry 100 cm column (van Genuchten soil,
// head -1000 cm, the top held at -75 cm, the base at -1000 cm, one day; units
// cm and s), run at three resolutions that halve the layer thickness and the
// step together (25 layers and 1200 s, 50 and 600 s, 100 and 300 s).
// The mass-conservative Picard scheme must close the balance to round-off
// at every resolution, and the storage it reports must be the moisture of
// the final profile; the wetting front (the depth where the moisture content
// crosses the midpoint of its initial and top values) and the infiltrated
// volume must converge at about first order (backward Euler in time), to
// the front of an independent finite-difference solution (README.md).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double THS = 0.368, THR = 0.102, ALPHA = 0.0335, VGN = 2.0;
constexpr double DEPTH = 100.0, TMAX = 86400.0, H_TOP = -75.0, H_INIT = -1000.0;
constexpr double AREA = 1.0;  // the column's cross-section, cm2

// The front of the finite-difference solution of reference_fd.py with 400
// cells and an 18.75 s step (with 200 cells and 75 s it is 50.418 cm, with
// 100 cells and 300 s 50.437 cm).
constexpr double FRONT_REF = 50.395;

double theta(double h) {
  const double m = 1.0 - 1.0 / VGN;
  return THR + (THS - THR) * std::pow(1.0 + std::pow(ALPHA * std::fabs(h), VGN), -m);
}

struct Resolution {
  const char* deck;
  int NSTR;
  double DELTAT;
};
constexpr std::array<Resolution, 3> RES = {{{"tests/cases/celia/coarse", 25, 1200.0},
                                            {"tests/cases/celia/medium", 50, 600.0},
                                            {"tests/cases/celia/fine", 100, 300.0}}};

class Celia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (std::size_t k = 0; k < RES.size(); ++k) runs_[k] = std::make_unique<DeckRun>(RES[k].deck);
  }
  static void TearDownTestSuite() {
    for (auto& r : runs_) r.reset();
  }
  static const TempDir& dir(std::size_t k) { return runs_[k]->dir; }
  // Z and moisture content of the final profile, from the surface down.
  static void final_profile(std::size_t k, std::vector<double>& z, std::vector<double>& th, std::vector<double>& h) {
    const Snapshot s = last_snapshot(dir(k).read("profile.txt"));
    z = s.column(0);
    h = s.column(1);
    th = s.column(2);
    for (double& v : th) v *= THS;  // SW times the porosity
  }
  static double front_depth(std::size_t k) {
    std::vector<double> z, th, h;
    final_profile(k, z, th, h);
    const double mid = 0.5 * (theta(H_TOP) + theta(H_INIT));
    for (std::size_t i = 0; i + 1 < th.size(); ++i)
      if (th[i] >= mid && th[i + 1] < mid)
        return DEPTH - (z[i] + (mid - th[i]) * (z[i + 1] - z[i]) / (th[i + 1] - th[i]));
    return NAN;
  }
  // The water the column gained: the final storage less the initial one
  // (seven digits each, where the balance prints VIN with four).
  static double gained(std::size_t k) {
    const auto b = series_rows(dir(k).read("balance.txt"));
    return b.back()[6] - b.front()[5];
  }
  static inline std::array<std::unique_ptr<DeckRun>, 3> runs_;
};

TEST_F(Celia, EveryResolutionRunsItsFixedStepsAndClosesTheBalance) {
  for (std::size_t k = 0; k < RES.size(); ++k) {
    SCOPED_TRACE(RES[k].deck);
    ASSERT_EQ(runs_[k]->status, 0) << dir(k).read("stderr.txt");
    const auto b = series_rows(dir(k).read("balance.txt"));
    ASSERT_EQ(b.size(), static_cast<std::size_t>(std::lround(TMAX / RES[k].DELTAT)));
    double vin = 0.0;
    for (const auto& r : b) {
      ASSERT_EQ(r[1], RES[k].DELTAT) << "step " << r[0] << " (a back-step or a changed size)";
      vin += r[9];
      // Step by step the error is round-off against the step's inflow.
      EXPECT_LT(std::fabs(r[15]), 1e-8 * r[9]) << "step " << r[0];
    }
    EXPECT_DOUBLE_EQ(b.back()[2], TMAX);
    const double in = gained(k);
    EXPECT_GT(in, 4.0);
    EXPECT_LT(in, 4.3);
    // The cumulative error is a vanishing share of the infiltrated water; a
    // storage term written with the moisture capacity instead of the
    // difference of saturations loses percents here.
    EXPECT_LT(std::fabs(b.back()[17]), 1e-8 * in);
    EXPECT_LT(b.back()[18], 1e-7 * in);  // the cumulative absolute error
    EXPECT_NEAR(vin, in - b.back()[12], 2e-3 * in);  // VIN is printed with four digits
    // The base lets out the unit-gradient flux of the dry soil only.
    EXPECT_LT(std::fabs(b.back()[12]), 1e-4);
  }
}

// The net volume through the prescribed-head nodes (the Dirichlet volume
// series, ten digits) is the storage gain the balance reports, and the final
// profile below node 1 keeps the prescribed heads at its ends, stays within
// them and has its moisture content falling monotonically with depth.  (The
// nodes of one level differ slightly near the front, the cut of the prisms
// into tetrahedra not being symmetric, so a single profile is not the
// column's storage.)
TEST_F(Celia, BoundaryVolumesAreTheStorageGainAndTheProfileIsMonotone) {
  for (std::size_t k = 0; k < RES.size(); ++k) {
    SCOPED_TRACE(RES[k].deck);
    ASSERT_EQ(runs_[k]->status, 0);
    const auto d = series_rows(dir(k).read("dirvol.txt"));
    const auto b = series_rows(dir(k).read("balance.txt"));
    ASSERT_EQ(d.size(), b.size());
    double net = 0.0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      ASSERT_EQ(d[i][0], b[i][0]);
      net += d[i][3];
      EXPECT_NEAR(d[i][3], b[i][7], 1e-5 * b[i][7]) << "step " << d[i][0];  // the step's storage change
    }
    EXPECT_NEAR(net, gained(k), 2e-5);  // the storages print seven digits of about 15

    std::vector<double> z, th, h;
    final_profile(k, z, th, h);
    ASSERT_EQ(th.size(), static_cast<std::size_t>(RES[k].NSTR + 1));
    EXPECT_NEAR(z.front() - z.back(), DEPTH, 1e-9);
    EXPECT_NEAR(h.front(), H_TOP, 1e-6);
    EXPECT_NEAR(h.back(), H_INIT, 1e-6);
    for (std::size_t i = 0; i + 1 < th.size(); ++i) {
      EXPECT_GE(th[i], th[i + 1] - 1e-7) << "level " << i;
      EXPECT_LE(h[i], H_TOP + 1e-6) << "level " << i;
      EXPECT_GE(h[i], H_INIT - 0.05) << "level " << i;  // at most a hundredth of a cm below at the front
    }
  }
}

// Halving the layers and the step together: the differences between
// successive resolutions shrink at about first order (backward Euler), the
// finest front lies within 0.25 cm of the independent reference and the
// extrapolated one closer still.
TEST_F(Celia, FrontAndInfiltrationConvergeUnderRefinement) {
  for (std::size_t k = 0; k < RES.size(); ++k) ASSERT_EQ(runs_[k]->status, 0);
  const std::array<double, 3> f = {front_depth(0), front_depth(1), front_depth(2)};
  const std::array<double, 3> in = {gained(0), gained(1), gained(2)};
  for (double v : f) ASSERT_FALSE(std::isnan(v)) << "no front in a profile";

  const double rf = (f[0] - f[1]) / (f[1] - f[2]);
  const double ri = (in[0] - in[1]) / (in[1] - in[2]);
  EXPECT_GT(rf, 1.6) << "front " << f[0] << " " << f[1] << " " << f[2];
  EXPECT_LT(rf, 4.5) << "front " << f[0] << " " << f[1] << " " << f[2];
  EXPECT_GT(ri, 1.6) << "infiltration " << in[0] << " " << in[1] << " " << in[2];
  EXPECT_LT(ri, 4.5) << "infiltration " << in[0] << " " << in[1] << " " << in[2];
  // Coarse grids put the front deeper and take in more water.
  EXPECT_GT(f[0], f[1]);
  EXPECT_GT(in[0], in[1]);

  EXPECT_NEAR(f[2], FRONT_REF, 0.25);
  const double extrapolated = f[2] - (f[1] - f[2]) / (rf - 1.0);
  EXPECT_NEAR(extrapolated, FRONT_REF, 0.1);
}

}  // namespace
}  // namespace quelm
