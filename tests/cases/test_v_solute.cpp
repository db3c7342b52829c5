// The V catchment under rain carrying solute at c_r onto a clean soil: the
// rain's solute is found again in the soil, on the cells and at the outlet,
// and once the whole catchment runs off (infiltration excess on a soil
// that no longer takes the rain) the outlet carries the rain's
// concentration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double CELL_AREA = 100.0, RAIN = 5.0e-5, T_RAIN = 1800.0, C_RAIN = 1.0;

class VSolute : public CaseRun<"tests/cases/v_solute"> {};

// The surface's solute at the end of the run, from the run listing's last
// lines: "SURFACE SOLUTE IN CELLS AND LAKES =" and "SOLUTE OUT AT THE OUTLET =".
double listed(const std::string& listing, const std::string& label) {
  const auto at = listing.rfind(label);
  if (at == std::string::npos) return NAN;
  std::istringstream in(listing.substr(at + label.size()));
  double v = NAN;
  in >> v;
  return v;
}

struct Budget {
  double rain_solute = 0.0, soil = 0.0, cells = 0.0, outlet = 0.0, error = 0.0, rain = 0.0, water_error = 0.0;
};

// The catchment's solute and water budgets of a run.
Budget budget(const TempDir& dir) {
  Budget b;
  for (const auto& r : series_rows(dir.read("atmflux.txt"))) b.rain += r[1] * r[3];
  b.rain_solute = C_RAIN * b.rain;
  // Subsurface: the last stored mass (dissolved + sorbed) of the solute balance series.
  const auto sb = series_rows(dir.read("solbal.txt"));
  if (sb.empty()) return b;
  b.soil = sb.back()[4];
  const std::string listing = dir.read("listing.txt");
  b.cells = listed(listing, "SURFACE SOLUTE IN CELLS AND LAKES =");
  b.outlet = listed(listing, "SOLUTE OUT AT THE OUTLET =");
  b.error = b.soil + b.cells + b.outlet - b.rain_solute;

  // The same run's water budget, as the V-catchment case forms it.
  const std::string bal = dir.read("balance.txt");
  const double dsub = series_rows(bal).back()[6] - initial_volume(bal);
  double surf = 0.0;
  for (const double depth : last_snapshot(dir.read("cellpond.txt")).column(1)) surf += depth * CELL_AREA;
  double out = 0.0, t0 = 0.0, q0 = 0.0;
  for (const auto& r : series_rows(dir.read("celldis.txt"))) {
    out += (r[0] - t0) * 0.5 * (r[1] + r[2] + q0);
    t0 = r[0], q0 = r[1] + r[2];
  }
  b.water_error = dsub + surf + out - b.rain;
  std::printf("solute: rain %.4f soil %.4f cells %.4f outlet %.4f error %.4f (%.3f %%)\n", b.rain_solute, b.soil,
              b.cells, b.outlet, b.error, 100.0 * b.error / b.rain_solute);
  std::printf("water:  rain %.4f soil %.4f cells %.4f outlet %.4f error %.4f (%.3f %%)\n", b.rain, dsub, surf, out,
              b.water_error, 100.0 * b.water_error / b.rain);
  return b;
}

void expect_budget_closes(const Budget& b, double outlet_share) {
  ASSERT_TRUE(std::isfinite(b.cells) && std::isfinite(b.outlet));
  EXPECT_GT(b.soil, 0.01 * b.rain_solute);
  EXPECT_GT(b.outlet, outlet_share * b.rain_solute);
  EXPECT_LT(std::fabs(b.error), 0.01 * b.rain_solute);
  EXPECT_LE(std::fabs(b.error) / b.rain_solute, std::fabs(b.water_error) / b.rain + 1e-4);
}

TEST_F(VSolute, RainSoluteIsFoundInTheSoilOnTheCellsAndAtTheOutlet) {
  ASSERT_EQ(status_, 0);
  expect_budget_closes(budget(*dir_), 0.8);
}

class VSoluteMixing : public CaseRun<"tests/cases/v_solute_mixing"> {};

// Complete mixing of ponds and top soil keeps the budget closed and puts
// far more of the rain's solute into the soil than the run without mixing.
TEST_F(VSoluteMixing, BudgetClosesAndTheSoilTakesMore) {
  ASSERT_EQ(status_, 0);
  const Budget b = budget(*dir_);
  expect_budget_closes(b, 0.7);
  DeckRun plain("tests/cases/v_solute");
  ASSERT_EQ(plain.status, 0);
  const Budget p = budget(plain.dir);
  EXPECT_GT(b.soil, 2.0 * p.soil);
  EXPECT_LT(b.outlet, p.outlet);
}

TEST_F(VSolute, OutletCarriesTheRainConcentrationUnderSteadyRunoff) {
  ASSERT_EQ(status_, 0);
  // TIME, outlet water (2), QOUTCEL inflow, outlet solute (2), QOUTCEL solute inflow.
  const auto q = series_rows(dir_->read("celldis.txt"));
  double c_end = NAN, c_mid = NAN;
  for (const auto& r : q) {
    ASSERT_EQ(r.size(), 7u);
    if (r[0] > T_RAIN) break;
    c_end = (r[4] + r[5]) / (r[1] + r[2]);
    c_mid = r[6] / r[3];
  }
  EXPECT_NEAR(c_end, C_RAIN, 0.01 * C_RAIN);
  EXPECT_NEAR(c_mid, C_RAIN, 0.01 * C_RAIN);
}

}  // namespace
}  // namespace quelm
