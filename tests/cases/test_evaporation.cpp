// Evaporation of 0.05 from a moist 2 m column with a closed base for four
// time units, then rain of 0.05: the drying surface reaches the air-dry
// head PMIN = -3 and goes over to head control, delivering less than the
// atmosphere asks; when the rain starts the nodes return to flux control.
// The step that crosses the change of the series fails once and is
// repeated with a shorter step that ends before the change, so it is an
// evaporation step again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double EVAP = -0.05, RAIN = 0.05, CHANGE = 4.0, PMIN = -3.0;

class Evaporation : public CaseRun<"tests/cases/evaporation"> {};

TEST_F(Evaporation, DryingSurfaceHoldsTheAirDryHeadThenRainReleasesIt) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  ASSERT_GT(atm.size(), 20u);
  int flux_steps = 0, air_dry_steps = 0;
  bool dried = false;
  for (const auto& r : atm) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(r[0])) + " time " + std::to_string(r[2]));
    if (r[2] <= CHANGE) {
      EXPECT_DOUBLE_EQ(r[3], EVAP);
      if (r[4] == r[3]) {
        // Flux control: only before the surface has dried out.
        EXPECT_FALSE(dried);
        ++flux_steps;
      } else {
        // Head control at PMIN: the soil delivers less than the demand.
        dried = true;
        EXPECT_LT(r[4], 0.0);
        EXPECT_GT(r[4], EVAP);
        ++air_dry_steps;
      }
    } else {
      EXPECT_DOUBLE_EQ(r[3], RAIN);
      EXPECT_DOUBLE_EQ(r[4], RAIN);  // back under flux control from the first rain step
    }
  }
  EXPECT_GT(flux_steps, 0);
  EXPECT_GT(air_dry_steps, 10);
  // The surface at the output time just before the rain is at PMIN; at the
  // end it is wetter again.
  const auto heads = snapshots(dir_->read("surfhead.txt"));
  ASSERT_EQ(heads.size(), 4u);
  EXPECT_LT(heads[1].TIME, CHANGE);
  for (const auto& r : heads[1].rows) EXPECT_EQ(r[3], PMIN) << "time " << heads[1].TIME;
  for (const auto& r : heads.back().rows) EXPECT_GT(r[3], -1.0) << "at the end";
  // Below the surface the column has not dried to PMIN.
  const std::vector<double> h = snapshots(dir_->read("heads.txt"))[1].values();
  ASSERT_EQ(h.size(), 84u);
  for (std::size_t i = 4; i < h.size(); ++i) EXPECT_GT(h[i], PMIN) << "node " << i + 1;
}

// The step that first ends after the change fails, is repeated ending
// before it, and takes the evaporation rates and the air-dry state again;
// the next step is the first rain step.
TEST_F(Evaporation, BackStepAcrossTheChangeReturnsToEvaporation) {
  ASSERT_EQ(status_, 0);
  const std::string l = dir_->read("listing.txt");
  const std::size_t back = l.find(">>> BACK-STEPPING...");
  ASSERT_NE(back, std::string::npos) << "the deck should need one back-step";
  // The banner before the failure and the one after it: the same step.
  const std::size_t failed = l.rfind("      TIME STEP: ", back);
  const std::size_t repeated = l.find("      TIME STEP: ", back);
  ASSERT_NE(failed, std::string::npos);
  ASSERT_NE(repeated, std::string::npos);
  // NSTEP, DELTAT and TIME of the banner line at pos.
  auto banner = [&](std::size_t pos) {
    std::istringstream in(l.substr(pos, l.find('\n', pos) - pos));
    std::vector<double> v;
    for (std::string w; in >> w;) {
      char* end = nullptr;
      const double x = std::strtod(w.c_str(), &end);
      if (end != w.c_str() && *end == '\0') v.push_back(x);
    }
    return v;
  };
  const std::vector<double> a = banner(failed), b = banner(repeated);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(a[0], b[0]);  // NSTEP
  EXPECT_GT(a[2], CHANGE);
  EXPECT_LE(b[2], CHANGE);
  EXPECT_NEAR(b[1], 0.5 * a[1], 1e-4 * a[1]);  // DTREDM = 0.5

  const auto atm = series_rows(dir_->read("atmflux.txt"));
  for (std::size_t k = 0; k + 1 < atm.size(); ++k) {
    if (atm[k][0] != a[0]) continue;
    EXPECT_NEAR(atm[k][2], b[2], 1e-4 * b[2]);
    EXPECT_DOUBLE_EQ(atm[k][3], EVAP);  // the repeated step evaporates ...
    EXPECT_GT(atm[k][4], EVAP);         // ... from the air-dry surface
    EXPECT_DOUBLE_EQ(atm[k + 1][3], RAIN);
    EXPECT_DOUBLE_EQ(atm[k + 1][4], RAIN);
    return;
  }
  ADD_FAILURE() << "step " << a[0] << " missing from the atmospheric-flux series";
}

}  // namespace
}  // namespace quelm
