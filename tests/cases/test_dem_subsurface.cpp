// A subsurface run on a mesh derived from the DEM (ISIMGR = 1): an L-shaped
// catchment of three cells on a 2 x 2 raster, four layers down to a flat base
// 10 below the lowest cell, water table 5 above the base and no boundary
// fluxes.  The hydrostatic state is an equilibrium: the run reaches TMAX with
// the water table where it started and no water made or lost.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace quelm {
namespace {

using test::TempDir;

const std::string deck = std::string(QUELM_SOURCE_DIR) + "/tests/cases/dem_subsurface";

std::vector<std::vector<double>> records(const std::string& text) {
  std::vector<std::vector<double>> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream ls(l);
    std::vector<double> r;
    for (double v; ls >> v;) r.push_back(v);
    out.push_back(r);
  }
  return out;
}

TEST(DemSubsurface, HydrostaticCatchmentStaysAtRestWithABalance) {
  TempDir dir;
  test::copy_tree(deck, dir.path());
  ASSERT_EQ(test::run_program(dir.path()), 0) << dir.read("listing.txt");

  // The mesh from the DEM: 8 surface nodes, 6 triangles, 5 interfaces.
  const std::string listing = dir.read("listing.txt");
  EXPECT_NE(listing.find("N     (# OF NODES IN 3-D MESH)          =       40"), std::string::npos);
  EXPECT_NE(listing.find("NT    (# OF TETRAHEDRA IN 3-D MESH)     =       72"), std::string::npos);
  EXPECT_NE(dir.read("demlog.txt").find("NNOD   (# OF NODES IN 2-D MESH)         =      8"), std::string::npos);
  // One record per cell, corner nodes TL, BL, BR, TR.
  EXPECT_EQ(dir.read("cell.txt"), " 1 4 5 2\n 2 5 6 3\n 5 7 8 6\n");

  const auto bal = records(dir.read("balance.txt"));
  ASSERT_EQ(bal.size(), 20u);
  const double volini = bal.front()[5];
  EXPECT_GT(volini, 0.0);
  for (const auto& r : bal) {
    EXPECT_NEAR(r[6], volini, 1e-9 * volini);        // STORE2
    EXPECT_LE(std::fabs(r[18]), 1e-9 * volini);      // cumulative |error|
  }
  EXPECT_DOUBLE_EQ(bal.back()[2], 20.0);

  // Water table under surface node 1: flat base at 9.5 - 10, plus 5.
  const auto wt = records(dir.read("wtable.txt"));
  ASSERT_EQ(wt.size(), 20u);
  for (const auto& r : wt) EXPECT_NEAR(r[1], 4.5, 1e-5);
}

}  // namespace
}  // namespace quelm
