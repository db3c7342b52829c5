// Steady saturated flow down a three-layer column between a ponded surface
// (total head 10) and a prescribed head at the base (total head 2): the
// flux is the head drop over the series resistance of the layers, and the
// total head falls linearly within each layer.  Heads come from the VTK
// snapshot at full precision, the flux from the Dirichlet volume series (ten
// digits); both must match the analytic solution to 1e-8 relative.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr int NNOD = 4, NSTR = 3;
constexpr double AREA = 1.0;
// Interfaces from the surface down and the layers between them.
constexpr std::array<double, NSTR + 1> Z = {10.0, 7.0, 2.0, 0.0};
constexpr std::array<double, NSTR> K = {1.0e-4, 1.0e-6, 1.0e-5};
constexpr double H_TOP = 10.0, H_BASE = 2.0;

double resistance() {
  double r = 0.0;
  for (int l = 0; l < NSTR; ++l) r += (Z[l] - Z[l + 1]) / K[l];
  return r;
}
double flux() { return (H_TOP - H_BASE) / resistance(); }  // downward, per unit area
// Total head at interface k.
double head(int k) {
  double h = H_TOP;
  for (int l = 0; l < k; ++l) h -= flux() * (Z[l] - Z[l + 1]) / K[l];
  return h;
}

class DarcyLayered : public CaseRun<"tests/cases/darcy_layered"> {};

TEST_F(DarcyLayered, HeadProfileAndFluxMatchTheSeriesResistance) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  EXPECT_NEAR(head(NSTR), H_BASE, 1e-12);  // the profile closes on the base head

  const std::vector<double> p = vtk_pressure(last_vtk(*dir_));
  ASSERT_EQ(p.size(), static_cast<std::size_t>(NNOD * (NSTR + 1)));
  for (int k = 0; k <= NSTR; ++k)
    for (int m = 1; m <= NNOD; ++m) {
      const double h = p[static_cast<std::size_t>(k * NNOD + m - 1)] + Z[static_cast<std::size_t>(k)];
      EXPECT_NEAR(h, head(k), 1e-8 * head(k)) << "node " << k * NNOD + m;
    }

  // One steady-state step: its Dirichlet volume is the base flux (outflow).
  const auto dv = series_rows(dir_->read("dirvol.txt"));
  ASSERT_EQ(dv.size(), 1u);
  EXPECT_NEAR(-dv[0][3], flux() * AREA, 1e-8 * flux() * AREA);
  const auto bf = series_rows(dir_->read("bndflux.txt"));
  ASSERT_EQ(bf.size(), 1u);
  EXPECT_NEAR(-bf[0][3], flux() * AREA, 1e-5 * flux() * AREA);  // six printed digits

  // What enters at the ponded surface leaves at the base.
  const auto b = series_rows(dir_->read("balance.txt"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0][9], flux() * AREA, 1e-3 * flux() * AREA);    // VIN, four digits
  EXPECT_NEAR(-b[0][11], flux() * AREA, 1e-3 * flux() * AREA);  // VOUT
  EXPECT_LT(std::fabs(b[0][15]), 1e-8 * flux() * AREA);         // M.BAL.ERR
}

}  // namespace
}  // namespace quelm
