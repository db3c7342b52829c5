// A 3-D box of Gardner soil (lookup tables, 100 points) at -15.24 m wetted
// from a top held at heads between -0.5 m and -15.24 m, from a 100 s first
// step, with the tables evaluated at the nodes' own heads (--nodal-tables):
// the run reaches the end, every head stays between the driest and the
// wettest head of the problem, the soil under the wettest top node has
// wetted, and the balance closes.  (At the element mean heads the node
// below the wettest top node is driven below -20 m in the first step, which
// fails down to the smallest step.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using namespace test;

TEST(GardnerBox, NodalTablesStayWithinTheHeadsOfTheProblem) {
  TempDir dir;
  lay_out("tests/cases/gardner_box", dir);
  ASSERT_EQ(run_program(dir.path(), "--nodal-tables"), 0) << dir.read("stderr.txt");
  const auto b = series_rows(dir.read("balance.txt"));
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back()[2], 5000.0);
  const Snapshot s = last_snapshot(dir.read("heads.txt"));
  EXPECT_EQ(s.TIME, 5000.0);
  const std::vector<double> h = s.values();
  ASSERT_EQ(h.size(), 275u);  // 25 surface nodes on 11 levels
  for (const double v : h) {
    EXPECT_GE(v, -15.24 - 1e-9);
    EXPECT_LE(v, -0.5 + 1e-9);
  }
  EXPECT_GT(h[13 + 25 - 1], -10.0);  // below the centre of the top: wetted
  const double gained = b.back()[6] - b.front()[5];
  EXPECT_GT(gained, 0.0);
  EXPECT_LT(std::fabs(b.back()[17]), 1e-6 * gained);  // CUM. MBE
}

}  // namespace
}  // namespace quelm
