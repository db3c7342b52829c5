// A routing-only run (ISIMGR = 3) with a reservoir at the outlet: two cells
// drain east into a reservoir cell whose level starts half a metre below its
// sill and half a metre above its bottom.  The reservoir lets nothing out
// until the water it took in has filled that half metre over its area, then
// releases all its inflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double kRate = 1.0E-4;  // input per unit area on every cell
constexpr double kCellArea = 100.0;
constexpr double kResArea = 100.0;          // level-area table: constant area
constexpr double kToSill = 2.0 - 1.5;       // sill minus initial level
constexpr double kStart = 1.5 - 1.0;        // initial level above the bottom
constexpr double kSill = 2.0 - 1.0;         // sill above the bottom
constexpr double kDt = 50.0;

TEST(Reservoir, HoldsWaterBelowItsSillAndReleasesInflowAboveIt) {
  const DeckRun run("tests/cases/reservoir");
  const TempDir& dir = run.dir;
  ASSERT_EQ(run.status, 0) << dir.read("listing.txt");
  // Columns: TIME, outlet cardinal and diagonal outflow, inflow into cell 3
  // (the reservoir cell), two solute columns and the solute inflow.
  const auto q = series_rows(dir.read("celldis.txt"));
  ASSERT_EQ(q.size(), 80u);

  const double own = kRate * kCellArea;  // the reservoir cell's own input
  double taken = 0.0, prev_in = 0.0;     // volume into the reservoir so far
  std::size_t first_release = 0;
  for (std::size_t k = 0; k < q.size(); ++k) {
    const double in = q[k][3];
    const double volume_at_start = taken;
    taken += kDt * ((prev_in + in) / 2.0 + own);
    prev_in = in;
    if (q[k][1] > 0.0) {
      if (first_release == 0) first_release = k + 1;
      // Never before the water taken in has reached the sill.
      EXPECT_GT(taken, kToSill * kResArea) << "step " << k + 1;
    } else {
      EXPECT_LT(volume_at_start, kToSill * kResArea) << "step " << k + 1;
    }
  }
  ASSERT_GT(first_release, 1u);
  // Above the sill all the inflow goes out: the two upstream cells and the
  // reservoir cell's own input, at steady state.
  const double steady = 3 * kRate * kCellArea;
  EXPECT_NEAR(q.back()[3], 2 * kRate * kCellArea, 1e-6 * steady);
  EXPECT_NEAR(q.back()[1], q.back()[3] + own, 1e-9 * steady);
  EXPECT_NEAR(q.back()[1], steady, 1e-6 * steady);

  // The reservoir cell holds the lake's water above its bottom: what it held
  // at the start and what filled it to the sill, within the water of the
  // step that crossed it; water is neither made nor lost.
  const auto start = snapshots(dir.read("cellpond.txt")).front().column(1);
  ASSERT_EQ(start.size(), 3u);
  EXPECT_NEAR(start[2] * kCellArea, kStart * kResArea, 1e-12 * kResArea);
  const auto depth = last_snapshot(dir.read("cellpond.txt")).column(1);
  ASSERT_EQ(depth.size(), 3u);
  EXPECT_NEAR(depth[2] * kCellArea, kSill * kResArea, steady * kDt);
  double out = 0.0, q_prev = 0.0;
  for (const auto& rec : q) {
    out += kDt * (q_prev + rec[1]) / 2.0;
    q_prev = rec[1];
  }
  double stored = 0.0;
  for (double d : depth) stored += d * kCellArea;
  const double input = 3 * kRate * kCellArea * 80 * kDt;
  EXPECT_NEAR(stored + out, kStart * kResArea + input, 1e-6 * input);
}

// The same lake with evaporation (input -1.0E-4 on every cell): the two dry
// cells give nothing, and the lake loses its own cell's share every step
// until it would fall below its bottom.  The reservoir cell's storage
// follows the lake: it starts with the 50 above the bottom and at every
// snapshot equals that minus the evaporated volume.  Nothing leaves over the
// sill.
TEST(Reservoir, EvaporationDrawsOnTheLakesInitialWater) {
  TempDir dir;
  lay_out("tests/cases/reservoir", dir);
  dir.write("surfinp", "1 0\n0.0\n-1.0E-4\n");
  ASSERT_EQ(run_program(dir.path()), 0) << dir.read("listing.txt");
  const auto q = series_rows(dir.read("celldis.txt"));
  ASSERT_EQ(q.size(), 80u);
  for (const auto& rec : q) {
    EXPECT_EQ(rec[1], 0.0) << "time " << rec[0];
    EXPECT_EQ(rec[3], 0.0) << "time " << rec[0];
  }
  const std::string pond = dir.read("cellpond.txt");
  const auto start = snapshots(pond).front().column(1);
  const auto end = last_snapshot(pond);
  ASSERT_EQ(start.size(), 3u);
  ASSERT_EQ(end.column(1).size(), 3u);
  const double evaporated = kRate * kCellArea * end.TIME;  // 40 over the run
  ASSERT_LT(evaporated, kStart * kResArea);
  EXPECT_NEAR(start[2] * kCellArea, kStart * kResArea, 1e-12 * kResArea);
  EXPECT_NEAR(end.column(1)[2] * kCellArea, kStart * kResArea - evaporated, 1e-9 * kResArea);
  EXPECT_EQ(end.column(1)[0], 0.0);
  EXPECT_EQ(end.column(1)[1], 0.0);
}

}  // namespace
}  // namespace quelm
