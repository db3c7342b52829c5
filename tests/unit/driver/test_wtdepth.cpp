// wtdepth: the water-table elevation under each profile node, one record of
// the water-table series per call.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/surface_diag.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using test::TempDir;

// Every value of a text, line by line.
std::vector<std::vector<double>> numbers(const std::string& text) {
  std::vector<std::vector<double>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream l(line);
    std::vector<double> v;
    for (double x; l >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

// Five surface nodes over four layers; interfaces at z = 4 (surface), 3, 2,
// 1 and 0 (base).  Each column holds one state of the saturated zone.
TEST(Wtdepth, WaterTableOfEachColumnState) {
  struct Column {
    const char* name;
    double p[5];  // PNEW from the surface (k = 0) down to the base (k = 4)
    double expected;
  };
  const Column cols[] = {
      // Zero-head point between z = 2 (0.25) and z = 3 (-0.75): 2.25.
      {"saturated from the base to the middle interface, dry above", {-1.75, -0.75, 0.25, 1.25, 2.25}, 2.25},
      {"saturated throughout with 0.1 of ponding", {0.1, 1.1, 2.1, 3.1, 4.1}, 4.1},
      {"dry throughout", {-4.0, -3.0, -2.0, -1.0, -0.5}, 0.0},
      // The lower zone ends at z = 1.5; the perched zone at z = 3 does not count.
      {"two saturated zones", {-0.8, 0.2, -0.5, 0.5, 1.5}, 1.5},
      // A zero head counts as saturated: the table is at the lower node.
      {"zero head at an interface under a dry node", {-2.0, -1.0, 0.0, 1.0, 2.0}, 2.0},
  };
  const int NNOD = 5, NSTR = 4;
  RArray1 Z((NSTR + 1) * NNOD), PNEW((NSTR + 1) * NNOD);
  for (int m = 1; m <= NNOD; ++m)
    for (int k = 0; k <= NSTR; ++k) {
      Z(m + k * NNOD) = 4.0 - k;
      PNEW(m + k * NNOD) = cols[m - 1].p[k];
    }
  // The profile nodes in an order of their own, one of them twice.
  const std::vector<int> order = {3, 1, 2, 5, 4, 1};
  IArray1 NODVP(static_cast<int>(order.size()));
  for (int j = 1; j <= NODVP.size(); ++j) NODVP(j) = order[static_cast<std::size_t>(j - 1)];

  TempDir dir;
  Channels io(dir.path());
  io.open_output(ch::water_table, "wt.txt");
  wtdepth(io, NODVP.size(), NODVP, NSTR, NNOD, 7.5, Z, PNEW);
  io.flush_all();
  const auto rec = numbers(dir.read("wt.txt"));
  ASSERT_EQ(rec.size(), 1u);
  ASSERT_EQ(rec[0].size(), order.size() + 1);
  EXPECT_DOUBLE_EQ(rec[0][0], 7.5);
  for (std::size_t j = 0; j < order.size(); ++j)
    EXPECT_NEAR(rec[0][j + 1], cols[order[j] - 1].expected, 1e-6) << cols[order[j] - 1].name;
}

// More than 69 profile nodes: the record goes on over further lines, 70
// values a line, TIME first.
TEST(Wtdepth, LongRecordContinuesOnFurtherLines) {
  const int NNOD = 75, NSTR = 1;
  RArray1 Z(2 * NNOD), PNEW(2 * NNOD);
  IArray1 NODVP(NNOD);
  for (int m = 1; m <= NNOD; ++m) {
    Z(m) = 10.0 + m;
    Z(m + NNOD) = 0.0;
    PNEW(m) = -1.0;
    PNEW(m + NNOD) = -1.0;
    NODVP(m) = m;
  }
  TempDir dir;
  Channels io(dir.path());
  io.open_output(ch::water_table, "wt.txt");
  wtdepth(io, NNOD, NODVP, NSTR, NNOD, 1.0, Z, PNEW);
  io.flush_all();
  const auto rec = numbers(dir.read("wt.txt"));
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].size(), 70u);
  EXPECT_EQ(rec[1].size(), 6u);
  EXPECT_DOUBLE_EQ(rec[1].back(), 0.0);  // dry columns: the base elevation
}

}  // namespace
}  // namespace quelm
