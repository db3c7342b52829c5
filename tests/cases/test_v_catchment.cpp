// The coupled V catchment: two hillslopes draining to a channel that slopes
// to an outlet, 30 minutes of rain above the soil's conductivity, then dry
// weather.  Ponding appears, water reaches the outlet, the hydrograph rises
// to the rain rate times the catchment area and recedes, and the water
// balance of the whole catchment (subsurface storage change + water left on
// the cells + outlet volume - rain) closes within 1 % of the rain.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace quelm {
namespace {

using test::TempDir;

const std::string deck = std::string(QUELM_SOURCE_DIR) + "/tests/cases/v_catchment";
constexpr double CELL_AREA = 100.0, AREA = 63 * CELL_AREA, RAIN = 5.0e-5, T_RAIN = 1800.0;

// A Fortran number, with the exponent letter dropped when it has three digits.
double num(const std::string& s) {
  const auto p = s.find_first_of("+-", 1);
  if (s.find_first_of("Ee") == std::string::npos && p != std::string::npos)
    return std::stod(s.substr(0, p) + "E" + s.substr(p));
  return std::stod(s);
}

std::vector<std::vector<std::string>> records(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::vector<std::string> t;
    for (std::string x; w >> x;) t.push_back(x);
    out.push_back(t);
  }
  return out;
}

struct Run {
  TempDir dir;
  int status = -1;
  Run() {
    test::copy_tree(deck, dir.path());
    status = test::run_program(dir.path());
  }
};

Run& run() {
  static Run r;
  return r;
}

TEST(VCatchment, RunsToItsEnd) { EXPECT_EQ(run().status, 0); }

TEST(VCatchment, HydrographRisesToTheRainAndRecedes) {
  ASSERT_EQ(run().status, 0);
  // TIME, outlet cardinal and diagonal outflow, then the QOUTCEL inflow.
  const auto q = records(run().dir.read("celldis.txt"));
  ASSERT_GT(q.size(), 50u);
  double peak = 0.0, at_rain_end = 0.0, last = 0.0, mid_peak = 0.0;
  for (const auto& r : q) {
    const double t = num(r[0]), Q = num(r[1]) + num(r[2]);
    peak = std::max(peak, Q);
    mid_peak = std::max(mid_peak, num(r[3]));
    if (t <= T_RAIN) at_rain_end = Q;
    last = Q;
  }
  // By the end of the rain the whole catchment runs off at the rain rate
  // (its soil saturated): the outlet carries rain x area.
  EXPECT_NEAR(at_rain_end, RAIN * AREA, 0.01 * RAIN * AREA);
  EXPECT_LT(peak, 1.1 * RAIN * AREA);
  // The channel cell half way down carries water too, less than the outlet.
  EXPECT_GT(mid_peak, 0.2 * RAIN * AREA);
  EXPECT_LT(mid_peak, at_rain_end);
  // An hour after the rain the outlet has receded to a few per cent.
  EXPECT_LT(last, 0.02 * at_rain_end);
  EXPECT_GT(last, 0.0);
}

TEST(VCatchment, PondingAppearsDuringTheRain) {
  ASSERT_EQ(run().status, 0);
  // Diagnostics: column 19 is the ponded fraction of the surface nodes.
  const auto d = records(run().dir.read("diagnostics.txt"));
  double ponded_in_rain = 0.0;
  int sub_steps = 0;
  for (const auto& r : d) {
    if (r.size() < 22) continue;
    if (num(r[2]) <= T_RAIN) ponded_in_rain = std::max(ponded_in_rain, num(r[18]));
    sub_steps += std::stoi(r[6]);
  }
  EXPECT_GT(ponded_in_rain, 0.9);
  EXPECT_GT(sub_steps, 0);  // the routing ran and counted its sub-steps
}

TEST(VCatchment, CatchmentBalanceCloses) {
  ASSERT_EQ(run().status, 0);
  const TempDir& dir = run().dir;
  // Rain: the potential flux of every step times its length.
  double rain = 0.0;
  for (const auto& r : records(dir.read("atmflux.txt"))) rain += num(r[1]) * num(r[3]);
  EXPECT_NEAR(rain, RAIN * AREA * T_RAIN, 0.02 * RAIN * AREA * T_RAIN);
  // Subsurface storage change: last STORE2 minus the initial volume.
  const std::string bal = dir.read("balance.txt");
  const double vol0 = num(bal.substr(bal.find('=') + 1, 20));
  const auto b = records(bal);
  const double dsub = num(b.back()[6]) - vol0;
  // Water left on the cells: the last cell-ponding snapshot.
  const std::string pond = dir.read("cellpond.txt");
  std::istringstream in(pond.substr(pond.rfind("NSTEP")));
  double surf = 0.0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string a, c;
    if (w >> a >> c && a != "NCELL" && c.find_first_of("0123456789") == 0) surf += num(c) * CELL_AREA;
  }
  // Outlet volume: the outlet discharge integrated over the steps.
  double out = 0.0, t0 = 0.0, q0 = 0.0;
  for (const auto& r : records(dir.read("celldis.txt"))) {
    const double t = num(r[0]), q = num(r[1]) + num(r[2]);
    out += (t - t0) * 0.5 * (q + q0);
    t0 = t, q0 = q;
  }
  const double error = dsub + surf + out - rain;
  std::printf("rain %.4f  subsurface %.4f  cells %.4f  outlet %.4f  error %.4f (%.3f %% of the rain)\n", rain, dsub,
              surf, out, error, 100.0 * error / rain);
  EXPECT_GT(dsub, 0.0);
  EXPECT_GT(out, 0.8 * rain);
  EXPECT_LT(std::fabs(error), 0.01 * rain);
}

}  // namespace
}  // namespace quelm
