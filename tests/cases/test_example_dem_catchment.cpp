// The bundled example examples/dem_catchment, as its README runs it: a copy
// of the folder alone runs to its end with status 0 and writes the
// hydrograph and the VTK files the README points to.
#include <gtest/gtest.h>

#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

TEST(ExampleDemCatchment, RunsToTheEndFromACleanCopy) {
  const test::DeckRun run("examples/dem_catchment");
  const test::TempDir& dir = run.dir;
  ASSERT_EQ(run.status, 0);
  for (const char* f : {"celldis.txt", "diagnostics.txt", "cellpond.txt", "vtk/100.vtk", "vtk/101.vtk", "vtk/103.vtk"})
    EXPECT_TRUE(dir.exists(f)) << f;
}

}  // namespace
}  // namespace quelm
