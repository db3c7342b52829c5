// Input the formats read in a way the user likely did not mean: the run goes
// on as the formats require, and standard error and the run listing say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

struct WarningCase {
  const char* name;
  const char* deck;
  const char* file;
  const char* from;
  const char* to;
  const char* warning;  // the text of the warning, on standard error and in the listing
};

TEST(InputWarnings, TheRunGoesOnAndSaysSo) {
  ASSERT_TRUE(fs::exists(QUELM_BINARY));
  const WarningCase cases[] = {
      {"unquoted name with a slash", "tests/cases/hydrostatic", "quelm.fnames", "listing.txt      run",
       "listing.txt/old  run",
       "table line 42 of \"quelm.fnames\" gives listing.txt/old without quotes: a name ends at its first slash, so "
       "it is read as \"listing.txt\""},
      {"digits in a raster label", "tests/cases/v_catchment", "dem", "south: 0.0", "south:0.0",
       "line 2 of the DEM raster \"./dem\" is \"south:0.0\": its first 7 characters are skipped as the label, digits "
       "included, and the value is read from \".0\""},
      {"negative first step", "tests/cases/hydrostatic", "parm", "1.0 0.1 4.0 20.0", "-1.0 0.1 4.0 20.0",
       "the first time step DELTAT = -1 of the parameter file (record 12) is negative; the run starts with DTMIN = "
       "0.1 instead"},
      {"end time not positive", "tests/cases/hydrostatic", "parm", "1.0 0.1 4.0 20.0", "1.0 0.1 4.0 -5.0",
       "the end time TMAX = -5 of the parameter file (record 12) is not positive; the run takes no time step"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::lay_out(c.deck, dir);
    std::string text = dir.read(c.file);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    dir.write(c.file, text.replace(at, std::string(c.from).size(), c.to));
    ASSERT_EQ(test::run_program(dir.path(), "-q"), 0) << dir.read("stderr.txt");
    const std::string err = dir.read("stderr.txt");
    EXPECT_NE(err.find(std::string("quelm: warning: ") + c.warning), std::string::npos) << err;
    EXPECT_NE(dir.read("listing.txt").find(std::string(" WARNING: ") + c.warning), std::string::npos);
  }
}

// How the run goes on: from DTMIN after a negative first step; without any
// step (and a summary that counts none) when TMAX is not positive.
TEST(InputWarnings, WhatTheRunDoesAfterTheTimeWarnings) {
  test::TempDir neg;
  test::lay_out("tests/cases/hydrostatic", neg);
  std::string parm = neg.read("parm");
  parm.replace(parm.find("1.0 0.1 4.0 20.0"), 16, "-1.0 0.1 4.0 20.0");
  neg.write("parm", parm);
  ASSERT_EQ(test::run_program(neg.path(), "-q"), 0);
  const auto rows = test::series_rows(neg.read("balance.txt"));
  ASSERT_FALSE(rows.empty());
  EXPECT_DOUBLE_EQ(rows.front()[1], 0.1);  // DELTAT of step 1
  EXPECT_DOUBLE_EQ(rows.front()[2], 0.1);  // TIME of step 1
  EXPECT_DOUBLE_EQ(rows.back()[2], 20.0);

  test::TempDir none;
  test::lay_out("tests/cases/hydrostatic", none);
  parm = none.read("parm");
  parm.replace(parm.find("1.0 0.1 4.0 20.0"), 16, "1.0 0.1 4.0 0.0");
  none.write("parm", parm);
  ASSERT_EQ(test::run_program(none.path(), "-q"), 0);
  EXPECT_TRUE(test::series_rows(none.read("balance.txt")).empty());
  const std::string listing = none.read("listing.txt");
  EXPECT_NE(listing.find("TOTAL NUMBER OF TIME STEPS           =        0\n"), std::string::npos);
  // The initial and the final snapshot, both of step 0.
  const auto snaps = test::snapshots(none.read("heads.txt"));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps.back().NSTEP, 0);
  EXPECT_NE(none.read("stderr.txt").find("0 steps"), std::string::npos);
}

}  // namespace
}  // namespace quelm
