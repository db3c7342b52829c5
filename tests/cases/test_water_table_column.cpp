// Steady rain onto a column with a water table, run without velocity outputs
// (IPRT 0): the recharge series carries the rain down across the water
// table.  And the recharge does not depend on the output level: the same
// decks with and without the velocity outputs write the same atmospheric-flux
// series and surface-recharge file, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double RAIN = 0.02, AREA = 1.0, TMAX = 150.0;

class WaterTableColumn : public CaseRun<"tests/cases/water_table_column"> {};

TEST_F(WaterTableColumn, LateRechargeIsTheRain) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  const auto dir = series_rows(dir_->read("dirvol.txt"));
  ASSERT_GT(atm.size(), 50u);
  ASSERT_EQ(atm.size(), dir.size());
  EXPECT_DOUBLE_EQ(atm.back()[2], TMAX);
  int late = 0;
  for (std::size_t s = 0; s < atm.size(); ++s) {
    if (atm[s][2] <= TMAX - 50.0) continue;
    ++late;
    EXPECT_DOUBLE_EQ(atm[s][4], RAIN * AREA) << "actual flux, step " << atm[s][0];
    EXPECT_NEAR(atm[s][8], RAIN * AREA, 2e-3 * RAIN * AREA) << "recharge, step " << atm[s][0];
    // steady: what the rain brings in leaves through the held base
    EXPECT_NEAR(dir[s][4], -RAIN * AREA, 1e-3 * RAIN * AREA) << "base outflow, step " << dir[s][0];
  }
  EXPECT_GT(late, 5);
  // The recharge snapshot at the end: the rain per unit area in every column,
  // within the scatter of the element fluxes about it (the columns' sum is
  // the rain to 1e-3, above).
  const Snapshot rec = last_snapshot(dir_->read("surfrec.txt"));
  EXPECT_DOUBLE_EQ(rec.TIME, TMAX);
  ASSERT_EQ(rec.rows.size(), 4u);
  for (const auto& r : rec.rows) EXPECT_NEAR(r[3], RAIN, 1.5e-2 * RAIN) << "surface node " << r[0];
}

// A deck laid out with its output-level line replaced, and run.
struct Run {
  TempDir dir;
  int status = -1;
};
std::unique_ptr<Run> run_with(const std::string& deck, const std::string& output_line) {
  auto r = std::make_unique<Run>();
  lay_out(deck, r->dir);
  std::string parm;
  for (const std::string& l : lines_of(r->dir.read("parm")))
    parm += (l.find("IPRT VTKFLAG NPRT") != std::string::npos ? output_line : l) + "\n";
  r->dir.write("parm", parm);
  r->status = run_program(r->dir.path(), "--no-checkpoint");
  return r;
}

struct OutputLevels {
  const char* deck;
  const char* without;  // IPRT <= 1: no velocity outputs
  const char* with;     // IPRT > 1
};

TEST(RechargeOutputLevel, TheRechargeIsTheSameWithoutTheVelocityOutputs) {
  const OutputLevels cases[] = {
      {"tests/cases/water_table_column", "0 0 2 10.0 100.0", "2 0 2 10.0 100.0"},
      {"tests/cases/darcy_velocity", "1 0 2 0.5 1.0", "4 4 2 0.5 1.0"},
  };
  for (const OutputLevels& c : cases) {
    SCOPED_TRACE(c.deck);
    const auto a = run_with(c.deck, c.without), b = run_with(c.deck, c.with);
    ASSERT_EQ(a->status, 0) << a->dir.read("stderr.txt");
    ASSERT_EQ(b->status, 0) << b->dir.read("stderr.txt");
    EXPECT_FALSE(a->dir.exists("vtk/100.vtk"));
    const std::string rec = a->dir.read("atmflux.txt");
    EXPECT_EQ(rec, b->dir.read("atmflux.txt"));
    EXPECT_EQ(a->dir.read("surfrec.txt"), b->dir.read("surfrec.txt"));
    // and the recharge is there: some step carries water down
    double largest = 0.0;
    for (const auto& r : series_rows(rec)) largest = std::max(largest, r[8]);
    EXPECT_GT(largest, 0.01);
  }
}

}  // namespace
}  // namespace quelm
