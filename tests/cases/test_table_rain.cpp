// Rain at a fifth of the saturated conductivity on a dry soil (head -5 m)
// described by a lookup table (the van Genuchten curve of the deck
// tests/cases/rain_below_ks at 60 heads from -50 m to -0.01 m), evaluated at
// the nodes' own heads (--nodal-tables): every step takes all the rain, no
// water is left on the surface, and the balance closes.  (At the element mean
// heads the surface node ponds within the first 10 s and the run stops.)
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double POROS = 0.40, RMC = 0.05, PSAT = -0.5, VGN = 2.0, RAIN = 0.02, TMAX = 10.0;
constexpr int NSTR = 20;

std::string vg_table(int nlkp) {
  const double m = 1.0 - 1.0 / VGN;
  std::ostringstream rows;
  rows.precision(17);
  for (int k = 0; k < nlkp; ++k) {
    const double psi = -std::exp(std::log(50.0) + (std::log(0.01) - std::log(50.0)) * k / (nlkp - 1));
    const double se = std::pow(1.0 + std::pow(std::fabs(psi / PSAT), VGN), -m);
    const double kr = std::sqrt(se) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m), 2);
    rows << psi << ' ' << 1.0 - (POROS - RMC) / POROS * (1.0 - se) << ' ' << kr << '\n';
  }
  std::string all = std::to_string(nlkp) + "\n";
  for (int l = 0; l < NSTR; ++l) all += rows.str();
  return all;
}

// The text with its first line that contains key replaced by line.
std::string replace_line(const std::string& text, const std::string& key, const std::string& line) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return text;
  const std::size_t from = text.rfind('\n', at) + 1;
  const std::size_t to = text.find('\n', at);
  return text.substr(0, from) + line + text.substr(to);
}

TEST(TableRain, RainBelowKsOnADryTableSoilAllEnters) {
  TempDir dir;
  lay_out("tests/cases/rain_below_ks", dir);
  dir.write("soil", replace_line(dir.read("soil"), "IVGHU", "-1   IVGHU (lookup tables)"));
  dir.write("ic", "0 0\n-5.0\n");
  dir.write("parm", replace_line(dir.read("parm"), "DELTAT DTMIN DTMAX TMAX", "0.01 0.0001 5.0 10.0   DELTAT DTMIN DTMAX TMAX"));
  dir.write("quelm.fnames", replace_line(dir.read("quelm.fnames"), "lookup-table file", "lookup   lookup-table file"));
  dir.write("lookup", vg_table(60));
  ASSERT_EQ(run_program(dir.path(), "--nodal-tables"), 0) << dir.read("stderr.txt");

  const auto atm = series_rows(dir.read("atmflux.txt"));
  ASSERT_GT(atm.size(), 10u);
  EXPECT_EQ(atm.back()[2], TMAX);
  double rain = 0.0, overland = 0.0;
  for (const auto& r : atm) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(r[0])));
    EXPECT_EQ(r[3], RAIN);                   // potential flux
    EXPECT_NEAR(r[4], RAIN, 1e-9 * RAIN);   // all of it enters
    rain += r[3] * r[1];
    overland += std::fabs(r[5]) * r[1];
  }
  EXPECT_NEAR(rain, RAIN * TMAX, 1e-5 * RAIN * TMAX);  // steps printed with six digits
  EXPECT_LE(overland, 1e-6 * rain);
  const auto b = series_rows(dir.read("balance.txt"));
  EXPECT_LT(std::fabs(b.back()[17]), 1e-6 * rain);  // CUM. MBE
  // The stored water grew by the rain less the base outflow.
  EXPECT_NEAR(b.back()[6] - b.front()[5], rain + b.back()[12], 1e-5 * rain);
}

}  // namespace
}  // namespace quelm
