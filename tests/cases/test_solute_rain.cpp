// Rain carrying a solute into a closed block under a sloped surface: the
// surface faces take in exactly the rain (as rain per unit plan area times
// the plan area), no other face carries water, the balance closes, and the
// two face-flux modes (and IPRT 0 against 2) advect alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double RAIN = 0.02, C_RAIN = 0.5, PLAN_AREA = 1.5;

class SoluteRain : public CaseRun<"tests/cases/solute_rain/ivelrec1"> {};

TEST_F(SoluteRain, TheSurfaceTakesInExactlyTheRain) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto rows = series_rows(dir_->read("solbal.txt"));
  ASSERT_EQ(rows.size(), 20u);
  double moved = 0.0;
  for (const auto& r : rows) {
    const double in = RAIN * PLAN_AREA * r[1] * C_RAIN;
    EXPECT_NEAR(r[6], in, 1e-5 * in) << "step " << r[0];  // to the printed digits
    // The soil water is at c = 1 next to every closed face: any water
    // leaving through one would carry its solute out.
    EXPECT_LE(std::fabs(r[8]), 1e-10 * in) << "step " << r[0];
    EXPECT_NEAR(r[5], in, 1e-5 * in);  // all that enters stays
    moved += in;
    EXPECT_LE(std::fabs(r[12]), 1e-9 * moved);
  }
  EXPECT_LE(std::fabs(rows.back()[13]), 1e-9 * moved);
}

// IVELREC 2 with IPRT 0 (no velocity output at all): the same face fluxes
// of the closed block, so the same solute, to the printed digits.
TEST_F(SoluteRain, FaceFluxModesAndOutputLevelsAdvectAlike) {
  ASSERT_EQ(status_, 0);
  DeckRun other("tests/cases/solute_rain/ivelrec2");
  ASSERT_EQ(other.status, 0) << other.dir.read("stderr.txt");
  const auto a = series_rows(dir_->read("solbal.txt"));
  const auto b = series_rows(other.dir.read("solbal.txt"));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    for (std::size_t c : {4u, 5u, 6u, 9u}) EXPECT_NEAR(a[k][c], b[k][c], 1e-5 * std::fabs(a[k][c]) + 1e-20);
  const Snapshot pa = last_snapshot(dir_->read("profile.txt")), pb = last_snapshot(other.dir.read("profile.txt"));
  ASSERT_EQ(pa.rows.size(), pb.rows.size());
  for (std::size_t k = 0; k < pa.rows.size(); ++k) EXPECT_NEAR(pa.rows[k][5], pb.rows[k][5], 2e-6);
  // The rain has entered: the top is diluted towards 0.5, the bottom is
  // still near 1 (not exactly: under a changing flow the face fluxes, from
  // the element fluxes, do not match each element's change of water
  // content exactly, which moves a uniform concentration by a little).
  EXPECT_LT(pa.rows.front()[5], 0.9);
  EXPECT_NEAR(pa.rows.back()[5], 1.0, 0.01);
  // with IVELREC the face vectors of the output time and of the end
  EXPECT_TRUE(dir_->exists("fort.901"));
  EXPECT_TRUE(dir_->exists("face.txt"));
}

}  // namespace
}  // namespace quelm
