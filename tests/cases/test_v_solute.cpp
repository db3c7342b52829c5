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

TEST_F(VSolute, RainSoluteIsFoundInTheSoilOnTheCellsAndAtTheOutlet) {
  ASSERT_EQ(status_, 0);
  const TempDir& dir = *dir_;
  double rain = 0.0;
  for (const auto& r : series_rows(dir.read("atmflux.txt"))) rain += r[1] * r[3];
  const double rain_solute = C_RAIN * rain;
  // Subsurface: the last stored mass (dissolved + sorbed) of the solute balance series.
  const auto sb = series_rows(dir.read("solbal.txt"));
  ASSERT_FALSE(sb.empty());
  const double soil = sb.back()[4];
  const std::string listing = dir.read("listing.txt");
  const double cells = listed(listing, "SURFACE SOLUTE IN CELLS AND LAKES =");
  const double outlet = listed(listing, "SOLUTE OUT AT THE OUTLET =");
  ASSERT_TRUE(std::isfinite(cells) && std::isfinite(outlet));
  const double error = soil + cells + outlet - rain_solute;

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
  const double water_error = dsub + surf + out - rain;
  std::printf("solute: rain %.4f soil %.4f cells %.4f outlet %.4f error %.4f (%.3f %%)\n", rain_solute, soil, cells,
              outlet, error, 100.0 * error / rain_solute);
  std::printf("water:  rain %.4f soil %.4f cells %.4f outlet %.4f error %.4f (%.3f %%)\n", rain, dsub, surf, out,
              water_error, 100.0 * water_error / rain);
  EXPECT_GT(soil, 0.01 * rain_solute);
  EXPECT_GT(outlet, 0.8 * rain_solute);
  EXPECT_LT(std::fabs(error), 0.01 * rain_solute);
  EXPECT_LE(std::fabs(error) / rain_solute, std::fabs(water_error) / rain + 1e-4);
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
