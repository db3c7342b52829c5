// A subsurface run on a mesh derived from the DEM (ISIMGR = 1): an L-shaped
// catchment of three cells on a 2 x 2 raster, four layers down to a flat base
// 10 below the lowest cell, water table 5 above the base and no boundary
// fluxes.  The hydrostatic state is an equilibrium: the run reaches TMAX with
// the water table where it started and no water made or lost.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

TEST(DemSubsurface, HydrostaticCatchmentStaysAtRestWithABalance) {
  const DeckRun run("tests/cases/dem_subsurface");
  const TempDir& dir = run.dir;
  ASSERT_EQ(run.status, 0) << dir.read("listing.txt");

  // The mesh from the DEM: 8 surface nodes, 6 triangles, 5 interfaces.
  const std::string listing = dir.read("listing.txt");
  EXPECT_NE(listing.find("N     (# OF NODES IN 3-D MESH)          =       40"), std::string::npos);
  EXPECT_NE(listing.find("NT    (# OF TETRAHEDRA IN 3-D MESH)     =       72"), std::string::npos);
  EXPECT_NE(dir.read("demlog.txt").find("NNOD   (# OF NODES IN 2-D MESH)         =      8"), std::string::npos);
  // One record per cell, corner nodes TL, BL, BR, TR.
  EXPECT_EQ(dir.read("cell.txt"), " 1 4 5 2\n 2 5 6 3\n 5 7 8 6\n");

  const auto bal = series_rows(dir.read("balance.txt"));
  ASSERT_EQ(bal.size(), 20u);
  const double volini = bal.front()[5];
  EXPECT_GT(volini, 0.0);
  for (const auto& r : bal) {
    EXPECT_NEAR(r[6], volini, 1e-9 * volini);        // STORE2
    EXPECT_LE(std::fabs(r[18]), 1e-9 * volini);      // cumulative |error|
  }
  EXPECT_DOUBLE_EQ(bal.back()[2], 20.0);

  // Water table under surface node 1: flat base at 9.5 - 10, plus 5.
  const auto wt = series_rows(dir.read("wtable.txt"));
  ASSERT_EQ(wt.size(), 20u);
  for (const auto& r : wt) EXPECT_NEAR(r[1], 4.5, 1e-5);
}

}  // namespace
}  // namespace quelm
