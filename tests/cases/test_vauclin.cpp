// Water-table recharge in a 2-D slab (half of a symmetric sand box, 300 cm
// by 200 cm, water table at 65 cm, rain 14.8 cm/h on the 50 cm next to the
// symmetry plane, the far side held at the water table; cm and h), on two
// meshes (20 cm and 10 cm cells).  The rain all enters, the balance closes,
// the mound grows under the rain and falls away towards the far side, and
// the two meshes agree on the water table.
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

constexpr double RAIN = 14.8, XRAIN = 50.0, W = 10.0, TMAX = 8.0, WT = 65.0;
constexpr std::array<const char*, 2> DECKS = {"tests/cases/vauclin/coarse", "tests/cases/vauclin/medium"};

class Vauclin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (std::size_t k = 0; k < DECKS.size(); ++k) runs_[k] = std::make_unique<DeckRun>(DECKS[k]);
  }
  static void TearDownTestSuite() {
    for (auto& r : runs_) r.reset();
  }
  static const TempDir& dir(std::size_t k) { return runs_[k]->dir; }
  // The water-table record of the first step reaching time t.
  static std::vector<double> table_at(std::size_t k, double t) {
    for (const auto& r : series_rows(dir(k).read("wtable.txt")))
      if (r[0] >= t - 1e-9) return r;
    return {};
  }
  static inline std::array<std::unique_ptr<DeckRun>, 2> runs_;
};

TEST_F(Vauclin, AllTheRainEntersAndTheBalanceCloses) {
  const double rain = RAIN * XRAIN * W * TMAX;
  for (std::size_t k = 0; k < DECKS.size(); ++k) {
    SCOPED_TRACE(DECKS[k]);
    ASSERT_EQ(runs_[k]->status, 0) << dir(k).read("stderr.txt");
    const auto b = series_rows(dir(k).read("balance.txt"));
    ASSERT_FALSE(b.empty());
    EXPECT_DOUBLE_EQ(b.back()[2], TMAX);
    EXPECT_NEAR(b.back()[10], rain, 1e-3 * rain);  // CUM.VIN: no ponding, no runoff
    EXPECT_LT(b.back()[12], -0.2 * rain);            // the far side lets water out
    EXPECT_LT(std::fabs(b.back()[17]), 1e-4 * rain);  // CUM. MBE
    EXPECT_NEAR(b.back()[8], b.back()[10] + b.back()[12], 1e-3 * rain);
  }
}

// Profiles at x = 0, 50, 100, 150, 200, 250, 300.
TEST_F(Vauclin, TheMoundGrowsUnderTheRainAndFallsAwayFromIt) {
  for (std::size_t k = 0; k < DECKS.size(); ++k) {
    SCOPED_TRACE(DECKS[k]);
    ASSERT_EQ(runs_[k]->status, 0);
    const auto rows = series_rows(dir(k).read("wtable.txt"));
    ASSERT_GT(rows.size(), 10u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i][1], rows[i - 1][1] - 1e-3) << "time " << rows[i][0];
    const auto& last = rows.back();
    ASSERT_EQ(last.size(), 8u);
    for (std::size_t j = 2; j < last.size(); ++j) EXPECT_LT(last[j], last[j - 1]) << "profile " << j;
    EXPECT_GT(last[1], 110.0);
    EXPECT_LT(last[1], 135.0);
    EXPECT_LT(std::fabs(last[7] - WT), 5.0);  // the far side stays near the held level
  }
}

TEST_F(Vauclin, TheTwoMeshesAgreeOnTheWaterTable) {
  for (std::size_t k = 0; k < DECKS.size(); ++k) ASSERT_EQ(runs_[k]->status, 0);
  for (double t : {2.0, 4.0, 6.0, 8.0}) {
    const auto a = table_at(0, t), b = table_at(1, t);
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    // Under the rain and just beyond it, within 2 cm of a rise of 15 to 55 cm.
    for (std::size_t j = 1; j <= 3; ++j) EXPECT_NEAR(a[j], b[j], 2.0) << "t " << t << " profile " << j;
  }
}

}  // namespace
}  // namespace quelm
