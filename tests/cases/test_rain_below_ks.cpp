// Rain at a fifth of the saturated conductivity on a 2 m column with a
// free-drainage base: no surface node leaves flux control, all the rain
// enters the soil, and once the column has wetted up the base lets out what
// the surface takes in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double RAIN = 0.02, AREA = 1.0, TMAX = 150.0;

class RainBelowKs : public CaseRun<"tests/cases/rain_below_ks"> {};

TEST_F(RainBelowKs, EveryStepTakesAllTheRainUnderFluxControl) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  ASSERT_GT(atm.size(), 50u);
  EXPECT_DOUBLE_EQ(atm.back()[2], TMAX);
  for (const auto& r : atm) {
    EXPECT_DOUBLE_EQ(r[3], RAIN * AREA) << "potential flux, step " << r[0];
    EXPECT_DOUBLE_EQ(r[4], r[3]) << "actual flux, step " << r[0];  // flux-controlled: the whole potential
    EXPECT_EQ(r[5], 0.0) << "overland flux, step " << r[0];
  }
  // The surface never saturates: every snapshot has negative surface heads
  // and the unsaturated flag 1.
  const auto heads = snapshots(dir_->read("surfhead.txt"));
  const auto flags = snapshots(dir_->read("satflag.txt"));
  ASSERT_EQ(heads.size(), 4u);  // time 0, the two output times, the end
  for (std::size_t k = 0; k < heads.size(); ++k) {
    ASSERT_EQ(heads[k].rows.size(), 4u);
    for (const auto& r : heads[k].rows) EXPECT_LT(r[3], 0.0) << "time " << heads[k].TIME;
    for (const auto& r : flags[k].rows) EXPECT_EQ(r[3], 1.0) << "time " << flags[k].TIME;
  }
  EXPECT_EQ(dir_->read("surfflag.txt").find("SURFACE NODE"), std::string::npos);  // no odd node state raised
}

// The water balance: the initial volume plus the rain minus the base outflow
// is the final volume, and the balance series closes step by step.
TEST_F(RainBelowKs, AllTheRainIsStoredOrDrainedThroughTheBase) {
  ASSERT_EQ(status_, 0);
  const auto bal = series_rows(dir_->read("balance.txt"));
  const auto neu = series_rows(dir_->read("neuvol.txt"));
  ASSERT_EQ(bal.size(), neu.size());
  double out = 0.0;
  for (const auto& r : neu) out += r[3];
  const double initial = bal.front()[5], final = bal.back()[6];
  const double rain = RAIN * AREA * TMAX;
  EXPECT_NEAR(initial + rain + out, final, 1e-4 * rain) << "initial " << initial << " drained " << out;
  EXPECT_LT(std::fabs(bal.back()[17]), 1e-4 * rain) << "cumulative balance error";
}

// Late in the run the column is at its steady unit-gradient profile: the
// base drains the rain rate times the area.  The free-drainage flux of a
// step is set from the conductivity at its start, so single steps scatter
// a little about the rate; their volume over the last 50 time units does not.
TEST_F(RainBelowKs, LateBaseOutflowEqualsTheRain) {
  ASSERT_EQ(status_, 0);
  const auto neu = series_rows(dir_->read("neuvol.txt"));
  double vol = 0.0, span = 0.0;
  for (const auto& r : neu)
    if (r[2] > TMAX - 50.0) {
      vol += r[3];
      span += r[1];
      EXPECT_NEAR(r[4], -RAIN * AREA, 5e-3 * RAIN * AREA) << "step " << r[0];
    }
  ASSERT_GT(span, 49.0);
  EXPECT_NEAR(-vol / span, RAIN * AREA, 1e-3 * RAIN * AREA);
  // The base of the column carries the same flux per unit area as its
  // unit-gradient profile: a uniform head from top to bottom.
  const auto heads = snapshots(dir_->read("heads.txt"));
  const std::vector<double> h = heads.back().values();
  ASSERT_EQ(h.size(), 84u);
  for (std::size_t i = 4; i < h.size(); ++i) EXPECT_NEAR(h[i], h[0], 2e-3 * std::fabs(h[0])) << "node " << i + 1;
}

}  // namespace
}  // namespace quelm
