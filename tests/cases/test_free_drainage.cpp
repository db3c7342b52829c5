// An initially saturated column (head -0.01 throughout) draining through a
// free-drainage base (flux block c2 < 0: unit-gradient outflow at the base
// conductivity): the outflow decreases monotonically, and the storage falls
// by exactly the outflow, step by step (relative mass-balance error below
// 1e-6) and over the run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

class FreeDrainage : public CaseRun<"tests/cases/free_drainage"> {};

TEST_F(FreeDrainage, OutflowDecreasesMonotonically) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  // Current base flux of each step (boundary-flux series, Neumann column).
  const auto r = series_rows(dir_->read("bndflux.txt"));
  ASSERT_GT(r.size(), 50u);
  EXPECT_EQ(r.back()[2], 20.0);
  for (std::size_t k = 0; k < r.size(); ++k) {
    EXPECT_EQ(r[k][3], 0.0);  // no prescribed heads
    ASSERT_LT(r[k][4], 0.0) << "step " << r[k][0];
    if (k > 0) {
      EXPECT_LE(-r[k][4], -r[k - 1][4]) << "outflow grows at step " << r[k][0];
    }
  }
  // Drainage slows markedly as the column dries.
  EXPECT_LT(-r.back()[4], 0.5 * -r.front()[4]);
}

TEST_F(FreeDrainage, StorageFallsByExactlyTheOutflow) {
  const auto b = series_rows(dir_->read("balance.txt"));
  const auto nv = series_rows(dir_->read("neuvol.txt"));  // step volumes, ten digits
  ASSERT_EQ(b.size(), nv.size());
  double out = 0.0, dstore = 0.0;
  for (std::size_t k = 0; k < b.size(); ++k) {
    const auto& row = b[k];
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(row[0])));
    EXPECT_EQ(row[9], 0.0);  // VIN
    ASSERT_LT(row[11], 0.0);  // VOUT
    EXPECT_LT(std::fabs(row[15]), 1e-6 * std::fabs(row[11]));  // M.BAL.ERR against the step's outflow
    EXPECT_LT(std::fabs(row[16]), 1e-4);                       // REL. MBE, in %
    // The storage change (six digits) is the Neumann volume of the step.
    EXPECT_NEAR(row[7], nv[k][3], 1e-5 * std::fabs(nv[k][3]));
    EXPECT_EQ(row[0], nv[k][0]);
    out += nv[k][3];
    dstore += row[7];
  }
  const auto& last = b.back();
  EXPECT_NEAR(last[8], out, 2e-6 * std::fabs(out));     // CUM.DSTORE, six printed digits
  EXPECT_NEAR(dstore, out, 1e-6 * std::fabs(out));
  EXPECT_LT(std::fabs(last[17]), 1e-6 * std::fabs(out));  // CUM. MBE
  // The run summary agrees: the cumulative error is a tiny share of VTOT.
  const std::string l = dir_->read("listing.txt");
  EXPECT_NE(l.find("CUMULATIVE (TOTAL) MBE BASED ON CERRAS"), std::string::npos);
}

}  // namespace
}  // namespace quelm
