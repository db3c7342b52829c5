// Infiltration into a dry sand (head -61.5 cm, the top held at -20.7 cm,
// 60 s; Haverkamp retention, Kr = Se^3; units cm and s) on 1 cm and 0.5 cm
// layers from a 0.5 s first step, with the closed-form curve and with the
// same curve as a 100-point lookup table, the table evaluated at the element
// mean heads (the default) and at the nodes' own heads (--nodal-tables).
// Every run reaches the end with its balance closed; the table at the nodes
// needs no more than twice the iterations of the closed form and gives its
// front and infiltration; at the element mean heads (run on the 1 cm layers
// only, the slow case) front and infiltration are near the closed form's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double POROS = 0.287, RES = 0.075, ALPHA = 1.611e6, BETA = 3.96;
constexpr double DEPTH = 20.0, TMAX = 60.0, H_TOP = -20.7, H_INIT = -61.5;

double theta(double h) { return RES + (POROS - RES) / (1.0 + std::pow(std::fabs(h), BETA) / ALPHA); }

struct Outcome {
  int status = -1, iterations = 0;
  double end_time = 0.0, gained = 0.0, cum_mbe = 0.0, front = NAN;
};

// The curves of the deck as a 100-point lookup table, heads evenly spaced
// from -100 to -1 cm, one curve per layer.
std::string table(int nstr) {
  std::ostringstream rows;
  rows.precision(17);
  for (int k = 0; k < 100; ++k) {
    const double h = -100.0 + 99.0 * k / 99;
    const double se = 1.0 / (1.0 + std::pow(std::fabs(h), BETA) / ALPHA);
    rows << h << ' ' << RES / POROS + (1.0 - RES / POROS) * se << ' ' << se * se * se << '\n';
  }
  std::string all = "100\n";
  for (int l = 0; l < nstr; ++l) all += rows.str();
  return all;
}

// The deck, its curves as a table when nstr > 0, run with args.
Outcome run(const std::string& deck, int table_nstr, const std::string& args) {
  TempDir dir;
  lay_out(deck, dir);
  if (table_nstr > 0) {
    std::string soil = dir.read("soil");
    const std::size_t at = soil.find("IVGHU");
    const std::size_t from = soil.rfind('\n', at) + 1;
    dir.write("soil", soil.substr(0, from) + "-1   " + soil.substr(at));
    dir.write("lookup", table(table_nstr));
  }
  Outcome r;
  r.status = run_program(dir.path(), args);
  const auto b = series_rows(dir.read("balance.txt"));
  if (b.empty()) return r;
  r.end_time = b.back()[2];
  for (const auto& row : b) r.iterations += static_cast<int>(row[3]);
  r.gained = b.back()[6] - b.front()[5];  // final storage less the initial one
  r.cum_mbe = b.back()[17];
  // the front: where the moisture content of the final profile crosses the
  // midpoint of its initial and top values
  const Snapshot s = last_snapshot(dir.read("profile.txt"));
  const std::vector<double> z = s.column(0), sw = s.column(2);
  const double mid = 0.5 * (theta(H_TOP) + theta(H_INIT));
  for (std::size_t i = 0; i + 1 < sw.size(); ++i) {
    const double a = sw[i] * POROS, c = sw[i + 1] * POROS;
    if (a >= mid && c < mid) {
      r.front = DEPTH - (z[i] + (mid - a) * (z[i + 1] - z[i]) / (c - a));
      break;
    }
  }
  return r;
}

TEST(DrySand, TablesReachTheEndAndAtTheNodesFollowTheClosedForm) {
  const std::array<std::string, 2> res = {"coarse", "fine"};
  std::array<Outcome, 2> closed, table, nodal;
  for (std::size_t k = 0; k < res.size(); ++k) {
    SCOPED_TRACE(res[k]);
    const std::string deck = "tests/cases/dry_sand/" + res[k];
    const int nstr = k == 0 ? 20 : 40;
    closed[k] = run(deck, 0, "");
    if (k == 0) table[k] = run(deck, nstr, "");
    nodal[k] = run(deck, nstr, "--nodal-tables");
    for (const Outcome* r : {&closed[k], &table[0], &nodal[k]}) {
      ASSERT_EQ(r->status, 0);
      EXPECT_EQ(r->end_time, TMAX);
      EXPECT_GT(r->gained, 1.2);                                // about 1.4 cm of water enters
      EXPECT_LT(std::fabs(r->cum_mbe), 1e-5 * r->gained);       // the balance closes
      EXPECT_GT(r->front, 7.0);
      EXPECT_LT(r->front, 12.0);
    }
    EXPECT_LE(nodal[k].iterations, 2 * closed[k].iterations);
    // The 100-point table reproduces the curve: front and water as the closed form.
    EXPECT_NEAR(nodal[k].front, closed[k].front, 0.01);
    EXPECT_NEAR(nodal[k].gained, closed[k].gained, 1e-3 * closed[k].gained);
  }
  // At the element mean heads the discretisation differs: front and water
  // near, not equal to, the closed form's.
  EXPECT_NEAR(table[0].front, closed[0].front, 0.5);
  EXPECT_NEAR(table[0].gained, closed[0].gained, 0.05 * closed[0].gained);
  // The closed-form front moves by less than 0.03 cm between the two meshes.
  EXPECT_NEAR(closed[0].front, closed[1].front, 0.03);
}

}  // namespace
}  // namespace quelm
