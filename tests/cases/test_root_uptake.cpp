// Root uptake from an unstressed root zone takes exactly the plants' share
// of the evaporative demand out of the column, distributed by the root
// weights; the surface evaporates the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double DEMAND = 0.002, FEDTRA = 0.6, ZROOT = 0.5, AREA = 1.0;
constexpr double TP = FEDTRA * DEMAND * AREA;

class RootUptake : public CaseRun<"tests/cases/root_uptake"> {};

TEST_F(RootUptake, EveryStepTakesThePotentialTranspiration) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto up = series_rows(dir_->read("fort.666"));
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  ASSERT_GT(up.size(), 10u);
  ASSERT_EQ(up.size(), atm.size());
  for (std::size_t k = 0; k < up.size(); ++k) {
    ASSERT_EQ(up[k].size(), 3u);
    EXPECT_NEAR(up[k][0], atm[k][2], 1e-5 * atm[k][2]);  // TIME (printed to 6 digits in the series)
    EXPECT_NEAR(up[k][1], TP, 1e-14);                     // the whole column
    EXPECT_NEAR(up[k][2], TP / 3.0, 1e-14);               // below node 1, area 1/3
    EXPECT_DOUBLE_EQ(atm[k][3], -DEMAND * AREA);          // potential flux
    EXPECT_DOUBLE_EQ(atm[k][4], -(1.0 - FEDTRA) * DEMAND * AREA);  // the surface's share
  }
  // fort.777: the actual transpiration per unit area under each node.
  const auto etra = snapshots(dir_->read("fort.777"));
  ASSERT_EQ(etra.size(), 4u);
  for (const auto& r : etra[0].rows) EXPECT_EQ(r[3], 0.0);  // nothing taken before the first step
  for (std::size_t k = 1; k < etra.size(); ++k) {
    ASSERT_EQ(etra[k].rows.size(), 4u);
    for (const auto& r : etra[k].rows) EXPECT_NEAR(r[3], TP / AREA, 1e-9) << "time " << etra[k].TIME;
  }
}

// The profile below node 1: the uptake of level j is TP/3 in proportion to
// exp(-d/ZROOT)(1 - d/ZROOT) dz, none from the root depth down, and every
// root sits between FEDOPT and FEDWET (unstressed).
TEST_F(RootUptake, UptakeFollowsTheRootWeights) {
  ASSERT_EQ(status_, 0);
  const auto prof = snapshots(dir_->read("profile.txt"));
  ASSERT_EQ(prof.size(), 4u);
  for (std::size_t k = 1; k < prof.size(); ++k) {
    SCOPED_TRACE("time " + std::to_string(prof[k].TIME));
    const auto& rows = prof[k].rows;
    ASSERT_EQ(rows.size(), 21u);
    const double zs = rows[0][0];
    std::vector<double> w(rows.size(), 0.0);
    double sum = 0.0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const double d = zs - rows[j][0];
      if (d > ZROOT + 1e-9) break;
      const double above = j == 0 ? zs : rows[j - 1][0];
      const double dz = (above - rows[j + 1][0]) / 2.0;
      w[j] = std::exp(-d / ZROOT) * (1.0 - d / ZROOT) * dz;
      sum += w[j];
      EXPECT_GT(rows[j][1], -5.0);
      EXPECT_LT(rows[j][1], -0.01);
    }
    for (std::size_t j = 0; j < rows.size(); ++j)
      EXPECT_NEAR(rows[j][4], TP / 3.0 * w[j] / sum, 2e-6 * TP) << "level " << j + 1;
  }
}

// The closed column loses the uptake and the surface evaporation and
// nothing else: the change of the stored volume over the run is their sum.
TEST_F(RootUptake, StoredVolumeFallsByTheUptakePlusTheEvaporation) {
  ASSERT_EQ(status_, 0);
  const auto bal = series_rows(dir_->read("balance.txt"));
  const auto up = series_rows(dir_->read("fort.666"));
  ASSERT_EQ(bal.size(), up.size());
  double taken = 0.0;
  for (std::size_t k = 0; k < bal.size(); ++k) taken += up[k][1] * bal[k][1];
  // The outflow of the balance holds the surface evaporation and the uptake.
  const double outflow = -bal.back()[12];  // cumulative outflow volume
  const double evaporated = outflow - taken;
  const double change = bal.back()[6] - bal.front()[5];
  EXPECT_NEAR(taken, TP * 5.0, 1e-6 * TP * 5.0);  // the series print DELTAT to 7 digits
  EXPECT_NEAR(evaporated, (1.0 - FEDTRA) * DEMAND * AREA * 5.0, 1e-4 * evaporated);
  EXPECT_NEAR(change, -outflow, 1e-4 * outflow);
  EXPECT_LT(std::fabs(bal.back()[17]), 1e-6 * outflow);  // cumulative mass-balance error
}

}  // namespace
}  // namespace quelm
