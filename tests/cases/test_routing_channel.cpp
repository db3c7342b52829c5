// Routing-only runs (ISIMGR = 3) over a straight channel of five cells
// draining east under a constant surface input: the outlet discharge settles
// at the input rate times the catchment area, and the water stored on the
// cells plus what left through the outlet is what came in.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double kRate = 1.0E-5;         // input per unit area (surfinp)
constexpr double kCellArea = 10.0 * 10.0;  // DELTA_X * DELTA_Y
constexpr int kCells = 5;
constexpr double kTmax = 3000.0;

struct ChannelRun {
  TempDir dir;
  int status = -1;
  explicit ChannelRun(double deltat) {
    lay_out("tests/cases/routing_channel", dir);
    if (deltat != 10.0) {
      std::string parm = dir.read("parm");
      const std::string old = "10.0 10.0 10.0 3000.0";
      parm.replace(parm.find(old), old.size(), std::to_string(deltat) + " " + std::to_string(deltat) + " " +
                                                   std::to_string(deltat) + " 3000.0");
      dir.write("parm", parm);
    }
    status = run_program(dir.path());
  }
};

TEST(RoutingChannel, SteadyOutletDischargeIsTheInputTimesTheArea) {
  // One sweep per step (Courant below 1), and steps long enough to be cut into sub-steps.
  for (const double deltat : {10.0, 60.0}) {
    SCOPED_TRACE(deltat);
    ChannelRun r(deltat);
    ASSERT_EQ(r.status, 0) << r.dir.read("listing.txt");
    const auto q = series_rows(r.dir.read("celldis.txt"));
    ASSERT_EQ(static_cast<int>(q.size()), static_cast<int>(std::lround(kTmax / deltat)));
    const double expected = kRate * kCellArea * kCells;
    EXPECT_NEAR(q.back()[0], kTmax, 1e-9);
    EXPECT_NEAR(q.back()[1], expected, 1e-6 * expected);
    EXPECT_EQ(q.back()[2], 0.0);  // no diagonal part
    // The discharge into cell 3 (QOUTCEL) is what its two upstream cells collect.
    EXPECT_NEAR(q.back()[3], 2 * kRate * kCellArea, 1e-6 * expected);
    // The flood wave rises monotonically to the steady discharge.
    for (std::size_t k = 1; k < q.size(); ++k) EXPECT_GE(q[k][1], q[k - 1][1] * (1 - 1e-12)) << k;

    // The routing sweeps show in the outlet lines of the DEM log: more than
    // one per step when the steps are long.
    const std::string log = r.dir.read("demlog.txt");
    int sweeps = 0;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
      if (l.size() > 40 && l.find("E+") != std::string::npos && l.find('=') == std::string::npos) ++sweeps;
    if (deltat == 10.0)
      EXPECT_EQ(sweeps, static_cast<int>(q.size()));
    else
      EXPECT_GT(sweeps, static_cast<int>(q.size()));
  }
}

TEST(RoutingChannel, StoredPlusOutflowEqualsInput) {
  ChannelRun r(10.0);
  ASSERT_EQ(r.status, 0);
  const auto q = series_rows(r.dir.read("celldis.txt"));
  // Outflow volume by the trapezoidal rule the cell storages use, from 0 at time 0.
  double out = 0.0, q_prev = 0.0, t_prev = 0.0;
  for (const auto& rec : q) {
    out += (rec[0] - t_prev) * (q_prev + rec[1]) / 2.0;
    q_prev = rec[1];
    t_prev = rec[0];
  }
  // Depths of the last cell-ponding snapshot, by routing number.
  const auto depth = last_snapshot(r.dir.read("cellpond.txt")).column(1);
  ASSERT_EQ(static_cast<int>(depth.size()), kCells);  // one slot per raster cell
  double stored = 0.0;
  for (double d : depth) {
    EXPECT_GT(d, 0.0);
    stored += d * kCellArea;
  }
  const double input = kRate * kCellArea * kCells * kTmax;  // from the first step on
  EXPECT_GT(stored, 1e-3 * input);
  EXPECT_NEAR(stored + out, input, 1e-6 * input);
}

TEST(RoutingChannel, CellTableAndSnapshots) {
  ChannelRun r(10.0);
  ASSERT_EQ(r.status, 0);
  // Corner nodes TL, BL, BR, TR of each of the five cells: a row of 6 + 6 nodes.
  EXPECT_EQ(r.dir.read("cell.txt"), " 1 7 8 2\n 2 8 9 3\n 3 9 10 4\n 4 10 11 5\n 5 11 12 6\n");
  // Snapshots at time 0, at the output time 1000 and at the end.
  const std::string pond = r.dir.read("cellpond.txt");
  const std::string detail = r.dir.read("celldet.txt");
  for (const std::string& f : {pond, detail}) {
    EXPECT_EQ(f.find("      0  0.00000000E+00     NSTEP   TIME\n"), 0u);
    EXPECT_NE(f.find("    100  1.00000000E+03     NSTEP   TIME\n"), std::string::npos);
    EXPECT_NE(f.find("    300  3.00000000E+03     NSTEP   TIME\n"), std::string::npos);
  }
  EXPECT_NE(pond.find(" NCELL   PONDING\n     1  0.000000E+000\n"), std::string::npos);
  // At the end: cell 5 takes 4 cells' water and lets out 5 cells' water.
  EXPECT_NE(detail.find("     5  0.4000000E-002  0.5000000E-002  0.0000000E+000  0.5000000E-002\n"),
            std::string::npos);
  EXPECT_EQ(r.dir.read("celldis.txt").substr(0, 69),
            "#       2\n#          TIME                5               3\n  1.000000");
}

}  // namespace
}  // namespace quelm
