// The sub-directories "output" and "vtk" of the working directory are made
// by the start-up when missing, refused when a file stands in their place;
// and a stop whose message is only in the run listing tells the user on
// standard error where that listing is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "driver/openio.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

const std::string deck = std::string(QUELM_SOURCE_DIR) + "/tests/cases/hydrostatic";

TEST(OutputFolders, MadeWhenMissingAndKeptWhenPresent) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  dir.write("quelm.fnames", test::fnames_text("'.'"));
  {
    Channels io(dir.path());
    openio(io);
    EXPECT_TRUE(io.is_open(ch::listing));
    closio(io);
  }
  EXPECT_TRUE(fs::is_directory(dir.file("output")));
  EXPECT_TRUE(fs::is_directory(dir.file("vtk")));
  // A second start-up keeps them and what they hold.
  dir.write("output/keep", "x");
  Channels io(dir.path());
  openio(io);
  EXPECT_EQ(dir.read("output/keep"), "x");
}

TEST(OutputFolders, AFileInTheWayStopsBeforeAnyOutputIsOpened) {
  for (const char* sub : {"output", "vtk"}) {
    SCOPED_TRACE(sub);
    test::TempDir dir;
    test::write_table_inputs(dir);
    dir.write("quelm.fnames", test::fnames_text("'.'"));
    dir.write(sub, "not a directory\n");
    Channels io(dir.path());
    try {
      openio(io);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find("cannot create the directory \"" + dir.file(sub) + "\""), std::string::npos)
          << s.reason();
      EXPECT_NE(s.reason().find("a file of that name is in the way"), std::string::npos) << s.reason();
    }
    EXPECT_FALSE(io.is_open(ch::listing));
    EXPECT_FALSE(dir.exists("out_2"));
    EXPECT_EQ(dir.read(sub), "not a directory\n");
  }
}

// A user's first run: the deck alone, without the two folders, runs to its end.
TEST(OutputFolders, FirstRunInAFreshDirectoryReachesItsEnd) {
  test::TempDir dir;
  test::copy_tree(deck, dir.path());
  ASSERT_FALSE(dir.exists("output"));
  EXPECT_EQ(test::run_program(dir.path()), 0) << dir.read("stderr.txt");
  EXPECT_TRUE(fs::is_directory(dir.file("output")));
  EXPECT_TRUE(fs::is_directory(dir.file("vtk")));
  EXPECT_TRUE(dir.exists("output/grid3d"));
  // The same run with a file named "output" stops with status 1 and says why.
  test::TempDir blocked;
  test::copy_tree(deck, blocked.path());
  blocked.write("output", "");
  EXPECT_EQ(test::run_program(blocked.path()), 1);
  EXPECT_NE(blocked.read("stderr.txt").find("quelm: cannot create the directory \"output\""), std::string::npos)
      << blocked.read("stderr.txt");
}

// A stop whose message went to the run listing only (here a triangle naming a
// node beyond NNOD) points standard error to the listing by its path.
TEST(StopReport, EmptyReasonNamesTheRunListing) {
  test::TempDir dir;
  test::copy_tree(deck, dir.path());
  std::string grid = dir.read("grid");
  grid.replace(grid.find("1 3 4 1"), 7, "1 3 9 1");
  dir.write("grid", grid);
  EXPECT_EQ(test::run_program(dir.path()), 1);
  EXPECT_NE(dir.read("listing.txt").find("INPUT ERROR : TRIANGLE"), std::string::npos);
  const std::string err = dir.read("stderr.txt");
  EXPECT_EQ(err.rfind("quelm: stopped, see the run listing \"./listing.txt\"\n", 0), 0u) << err;
}

}  // namespace
}  // namespace quelm
