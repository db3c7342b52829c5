// Rain at three times the saturated conductivity on a moist 2 m column with
// a free-drainage base: the surface saturates, its nodes go over to head
// control at head 0, the soil takes less than the rain offers, and once the
// column is saturated throughout (unit gradient) it takes exactly the
// saturated conductivity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double RAIN = 0.3, KS = 0.1, AREA = 1.0, TMAX = 10.0;

class RainAboveKs : public CaseRun<"tests/cases/rain_above_ks"> {};

TEST_F(RainAboveKs, SurfaceNodesSwitchToHeadControlAndTakeLessThanTheRain) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  ASSERT_GT(atm.size(), 20u);
  EXPECT_DOUBLE_EQ(atm.back()[2], TMAX);
  // The moist surface takes the whole rain for the first few steps, until
  // it saturates (the ponding time); from then on it is head-controlled and
  // what the soil does not take stays at the surface as overland flow.
  bool ponded = false;
  double previous = RAIN * AREA;
  for (const auto& r : atm) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(r[0])));
    EXPECT_DOUBLE_EQ(r[3], RAIN * AREA);
    if (!ponded && r[4] == r[3]) {
      EXPECT_LT(r[2], 0.05);
      continue;
    }
    ponded = true;
    EXPECT_LT(r[4], RAIN * AREA);
    EXPECT_GT(r[4], 0.0);
    EXPECT_NEAR(r[5], r[3] - r[4], 1e-6);
    // Infiltration falls as the wetted zone deepens, until the front
    // reaches the base.
    if (r[2] > 0.05 && r[2] < 1.5) {
      EXPECT_LE(r[4], previous * (1.0 + 1e-9));
    }
    previous = r[4];
  }
  EXPECT_TRUE(ponded);
  // Every snapshot after the start shows the surface held at head 0 and
  // saturated (at the end the whole column is at head 0 up to round-off,
  // so flag 2 or 3).
  const auto heads = snapshots(dir_->read("surfhead.txt"));
  const auto flags = snapshots(dir_->read("satflag.txt"));
  ASSERT_EQ(heads.size(), 4u);
  for (std::size_t k = 1; k < heads.size(); ++k)
    for (const auto& r : heads[k].rows) EXPECT_EQ(r[3], 0.0) << "time " << heads[k].TIME;
  for (const auto& r : flags[1].rows) EXPECT_EQ(r[3], 2.0) << "saturated from above at time " << flags[1].TIME;
  for (const auto& r : flags.back().rows) EXPECT_GE(r[3], 2.0) << "saturated surface at the end";
}

// Early infiltration is well above Ks (a steep gradient behind the wetting
// front); once the column is saturated throughout the gradient of total
// head is one and the infiltration and the base outflow are Ks times the area.
TEST_F(RainAboveKs, LateInfiltrationApproachesTheSaturatedConductivity) {
  ASSERT_EQ(status_, 0);
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  const auto bnd = series_rows(dir_->read("bndflux.txt"));
  ASSERT_EQ(atm.size(), bnd.size());
  EXPECT_GT(atm.front()[4], 1.5 * KS * AREA);
  for (std::size_t k = 0; k < atm.size(); ++k) {
    if (atm[k][2] < 3.0) continue;
    EXPECT_NEAR(atm[k][4], KS * AREA, 1e-4 * KS * AREA) << "infiltration at time " << atm[k][2];
    EXPECT_NEAR(bnd[k][4], -KS * AREA, 1e-4 * KS * AREA) << "base outflow at time " << bnd[k][2];
  }
  // The saturated column holds head 0 at every node: no head gradient, only gravity.
  const std::vector<double> h = snapshots(dir_->read("heads.txt")).back().values();
  ASSERT_EQ(h.size(), 84u);
  for (std::size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], 0.0, 1e-4) << "node " << i + 1;
}

}  // namespace
}  // namespace quelm
