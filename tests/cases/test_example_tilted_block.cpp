// The bundled example examples/tilted_block, as the README runs it: a copy
// of the folder alone (no output or vtk folders) runs to its end time with
// status 0 and writes the outputs its README points to.
#include <gtest/gtest.h>

#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

TEST(ExampleTiltedBlock, RunsToTheEndFromACleanCopy) {
  const DeckRun run("examples/tilted_block");
  const TempDir& dir = run.dir;
  ASSERT_EQ(run.status, 0) << dir.read("stderr.txt");
  const auto b = series_rows(dir.read("balance.txt"));
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back()[2], 5.0);
  for (const char* f : {"listing.txt", "heads.txt", "wtable.txt", "dirvol.txt", "neuvol.txt", "vtk/100.vtk"})
    EXPECT_TRUE(dir.exists(f)) << f;
  // Water leaves through the outlet and the base at the end of the run.
  EXPECT_LT(series_rows(dir.read("neuvol.txt")).back()[3], 0.0);
  EXPECT_NE(dir.read("listing.txt").find("TOTAL NUMBER OF TIME STEPS"), std::string::npos);
}

}  // namespace
}  // namespace quelm
