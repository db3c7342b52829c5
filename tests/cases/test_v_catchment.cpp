// The coupled V catchment: two hillslopes draining to a channel that slopes
// to an outlet, 30 minutes of rain above the soil's conductivity, then dry
// weather.  Ponding appears, water reaches the outlet, the hydrograph rises
// to the rain rate times the catchment area and recedes, and the water
// balance of the whole catchment (subsurface storage change + water left on
// the cells + outlet volume - rain) closes within 1 % of the rain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double CELL_AREA = 100.0, AREA = 63 * CELL_AREA, RAIN = 5.0e-5, T_RAIN = 1800.0;

class VCatchment : public CaseRun<"tests/cases/v_catchment"> {};

TEST_F(VCatchment, RunsToItsEnd) { EXPECT_EQ(status_, 0); }

TEST_F(VCatchment, HydrographRisesToTheRainAndRecedes) {
  ASSERT_EQ(status_, 0);
  // TIME, outlet cardinal and diagonal outflow, then the QOUTCEL inflow.
  const auto q = series_rows(dir_->read("celldis.txt"));
  ASSERT_GT(q.size(), 50u);
  double peak = 0.0, at_rain_end = 0.0, last = 0.0, mid_peak = 0.0;
  for (const auto& r : q) {
    const double t = r[0], Q = r[1] + r[2];
    peak = std::max(peak, Q);
    mid_peak = std::max(mid_peak, r[3]);
    if (t <= T_RAIN) at_rain_end = Q;
    last = Q;
  }
  // By the end of the rain the whole catchment runs off at the rain rate
  // (its soil saturated): the outlet carries rain x area.
  EXPECT_NEAR(at_rain_end, RAIN * AREA, 0.01 * RAIN * AREA);
  EXPECT_LT(peak, 1.1 * RAIN * AREA);
  // The channel cell half way down carries water too, less than the outlet.
  EXPECT_GT(mid_peak, 0.2 * RAIN * AREA);
  EXPECT_LT(mid_peak, at_rain_end);
  // An hour after the rain the outlet has receded to a few per cent.
  EXPECT_LT(last, 0.02 * at_rain_end);
  EXPECT_GT(last, 0.0);
}

TEST_F(VCatchment, PondingAppearsDuringTheRain) {
  ASSERT_EQ(status_, 0);
  // Diagnostics: column 19 is the ponded fraction of the surface nodes.
  const auto d = series_rows(dir_->read("diagnostics.txt"));
  double ponded_in_rain = 0.0;
  int sub_steps = 0;
  for (const auto& r : d) {
    if (r.size() < 22) continue;
    if (r[2] <= T_RAIN) ponded_in_rain = std::max(ponded_in_rain, r[18]);
    sub_steps += static_cast<int>(r[6]);
  }
  EXPECT_GT(ponded_in_rain, 0.9);
  EXPECT_GT(sub_steps, 0);  // the routing ran and counted its sub-steps
}

TEST_F(VCatchment, CatchmentBalanceCloses) {
  ASSERT_EQ(status_, 0);
  const TempDir& dir = *dir_;
  // Rain: the potential flux of every step times its length.
  double rain = 0.0;
  for (const auto& r : series_rows(dir.read("atmflux.txt"))) rain += r[1] * r[3];
  EXPECT_NEAR(rain, RAIN * AREA * T_RAIN, 0.02 * RAIN * AREA * T_RAIN);
  // Subsurface storage change: last STORE2 minus the initial volume.
  const std::string bal = dir.read("balance.txt");
  const double vol0 = initial_volume(bal);
  const auto b = series_rows(bal);
  const double dsub = b.back()[6] - vol0;
  // Water left on the cells: the last cell-ponding snapshot.
  double surf = 0.0;
  for (const double depth : last_snapshot(dir.read("cellpond.txt")).column(1)) surf += depth * CELL_AREA;
  // Outlet volume: the outlet discharge integrated over the steps.
  double out = 0.0, t0 = 0.0, q0 = 0.0;
  for (const auto& r : series_rows(dir.read("celldis.txt"))) {
    const double t = r[0], q = r[1] + r[2];
    out += (t - t0) * 0.5 * (q + q0);
    t0 = t, q0 = q;
  }
  const double error = dsub + surf + out - rain;
  std::printf("rain %.4f  subsurface %.4f  cells %.4f  outlet %.4f  error %.4f (%.3f %% of the rain)\n", rain, dsub,
              surf, out, error, 100.0 * error / rain);
  EXPECT_GT(dsub, 0.0);
  EXPECT_GT(out, 0.8 * rain);
  EXPECT_LT(std::fabs(error), 0.01 * rain);
}

}  // namespace
}  // namespace quelm
