// A closed column (no flux through any boundary, no atmospheric input) that
// starts hydrostatic, water table 5 above the base of a 10-high column:
// nothing may move.  The heads stay hydrostatic (psi + z = 5 at every node,
// read at full precision from the VTK snapshots), nothing enters or leaves
// and the cumulative mass-balance error stays below 1e-10 of the stored
// volume.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr int NNOD = 4, NSTR = 10;
constexpr double HEIGHT = 10.0, WATER_TABLE = 5.0;  // base at z = 0, layers of 1

class Hydrostatic : public CaseRun<"tests/cases/hydrostatic"> {};

TEST_F(Hydrostatic, RunReachesTheEndTime) {
  EXPECT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto r = series_rows(dir_->read("balance.txt"));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back()[2], 20.0);
}

TEST_F(Hydrostatic, HeadsStayHydrostaticAtEveryOutput) {
  int snapshots = 0;
  for (const char* name : {"vtk/100.vtk", "vtk/101.vtk", "vtk/102.vtk", "vtk/103.vtk"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir_->exists(name));
    const std::vector<double> p = vtk_pressure(dir_->read(name));
    ASSERT_EQ(p.size(), static_cast<std::size_t>(NNOD * (NSTR + 1)));
    for (int k = 0; k <= NSTR; ++k)
      for (int m = 1; m <= NNOD; ++m) {
        const double z = HEIGHT - k;
        EXPECT_NEAR(p[static_cast<std::size_t>(k * NNOD + m - 1)] + z, WATER_TABLE, 1e-8 * HEIGHT)
            << "node " << k * NNOD + m;
      }
    ++snapshots;
  }
  EXPECT_EQ(snapshots, 4);  // time 0, the two output times and the end of the run
  // The water-table elevation under the profile node stays 5.
  const auto wt = series_rows(dir_->read("wtable.txt"));
  ASSERT_FALSE(wt.empty());
  for (const auto& row : wt) EXPECT_NEAR(row[1], WATER_TABLE, 1e-6);
}

TEST_F(Hydrostatic, NothingEntersOrLeavesAndTheBalanceCloses) {
  const auto r = series_rows(dir_->read("balance.txt"));
  ASSERT_GE(r.size(), 5u);
  for (const auto& row : r) {
    ASSERT_EQ(row.size(), 19u);
    const double stored = row[6];
    ASSERT_GT(stored, 1.0);
    EXPECT_EQ(row[9], 0.0) << "VIN at step " << row[0];
    EXPECT_EQ(row[11], 0.0) << "VOUT at step " << row[0];
    EXPECT_LT(std::fabs(row[8]), 1e-10 * stored) << "CUM.DSTORE at step " << row[0];
    EXPECT_LT(std::fabs(row[17]), 1e-10 * stored) << "CUM. MBE at step " << row[0];
    EXPECT_LT(std::fabs(row[18]), 1e-10 * stored) << "cumulative |MBE| at step " << row[0];
    EXPECT_EQ(row[16], 0.0) << "relative error of a closed domain (its divisor is 0)";
  }
  // The stored volume is the one the run started with.
  const double initial = initial_volume(dir_->read("balance.txt"));
  EXPECT_NEAR(r.back()[6], initial, 1e-6 * initial);
}

}  // namespace
}  // namespace quelm
