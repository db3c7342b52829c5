// The cell snapshots of the end of a coupled run show the state the last
// step left, as the snapshot of an output time at that same step does.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace quelm {
namespace {

// The snapshots of a cell file, each as its lines after the header.
std::vector<std::string> snapshots(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("NSTEP   TIME") != std::string::npos) {
      out.emplace_back();
      continue;
    }
    if (!out.empty()) out.back() += line + "\n";
  }
  return out;
}

// The deck's last output time is its end time: the step that reaches it
// writes the cell snapshots twice, once for the output time and once for the
// end of the run.
TEST(FinalSnapshot, EndOfACoupledRunRepeatsTheLastOutputTime) {
  test::TempDir dir;
  test::copy_tree(std::string(QUELM_SOURCE_DIR) + "/tests/cases/v_catchment", dir.path());
  ASSERT_EQ(test::run_program(dir.path()), 0);
  for (const char* file : {"celldet.txt", "cellpond.txt"}) {
    const auto snaps = snapshots(dir.read(file));
    ASSERT_GE(snaps.size(), 3u) << file;
    EXPECT_EQ(snaps[snaps.size() - 1], snaps[snaps.size() - 2]) << file;
  }
  // And the water is still moving at the end: the snapshot is not all zeros.
  const auto detail = snapshots(dir.read("celldet.txt"));
  std::istringstream rows(detail.back());
  double largest = 0.0;
  for (std::string row; std::getline(rows, row);) {
    std::istringstream r(row);
    std::string total;
    for (std::string v; r >> v;) total = v;
    if (total != "TOTODIS" && !total.empty()) largest = std::max(largest, std::stod(total));
  }
  EXPECT_GT(largest, 0.0);
}

}  // namespace
}  // namespace quelm
