// A 4 m column draining through a free-drainage base, run with every curve
// family and slope option over the same retention shape (the deck is the
// van Genuchten one; each case rewrites its soil, parameter and lookup-table
// files).  Every run must reach TMAX, the summed storage change of the
// balance must be the change of the total stored water (both count the same
// water whatever the curves), and the run must take at most three times the
// steps of the closed-form van Genuchten run and lose from storage what
// leaves through the base: every closed form with every slope option, the
// tables closed at saturation, and the tables as a user gives them (ending
// below saturation) when they are evaluated at the nodes' own heads
// (--nodal-tables) or closed at saturation by the program (--close-tables).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double POROS = 0.40, RMC = 0.05, PSAT = -0.5, VGN = 2.0, TMAX = 5.0e4;
constexpr int NSTR = 40;

// The van Genuchten curve of the deck tabulated at nlkp heads log-spaced
// from -50 m to -0.01 m, one curve per layer; closed: one more point just
// below saturation where SW = Kr = 1.
std::string table(int nlkp, bool closed) {
  const double m = 1.0 - 1.0 / VGN;
  std::ostringstream rows;
  rows.precision(17);
  for (int k = 0; k < nlkp; ++k) {
    const double psi = -std::exp(std::log(50.0) + (std::log(0.01) - std::log(50.0)) * k / (nlkp - 1));
    const double se = std::pow(1.0 + std::pow(std::fabs(psi / PSAT), VGN), -m);
    const double kr = std::sqrt(se) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m), 2);
    rows << psi << ' ' << 1.0 - (POROS - RMC) / POROS * (1.0 - se) << ' ' << kr << '\n';
  }
  if (closed) rows << "-1.0E-12 1.0 1.0\n";
  std::string all = std::to_string(nlkp + (closed ? 1 : 0)) + "\n";
  for (int l = 0; l < NSTR; ++l) all += rows.str();
  return all;
}

// The text with its first line that contains key replaced by line.
std::string replace_line(const std::string& text, const std::string& key, const std::string& line) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return text;
  const std::size_t from = text.rfind('\n', at) + 1;  // npos + 1 = 0 on the first line
  const std::size_t to = text.find('\n', at);
  return text.substr(0, from) + line + text.substr(to);
}

struct Outcome {
  int status = -1;
  int steps = 0;
  double end_time = 0.0, storage_drop = 0.0, dstore_sum = 0.0, outflow = 0.0;
};

Outcome run(int ivghu, int kslope, int nlkp, bool closed, const std::string& args = "") {
  TempDir dir;
  lay_out("tests/cases/draining_column", dir);
  dir.write("soil", replace_line(dir.read("soil"), "IVGHU", std::to_string(ivghu) + "   IVGHU"));
  dir.write("parm", replace_line(dir.read("parm"), "KSLOPE", std::to_string(kslope) + " 1.0E-2   KSLOPE TOLKSL"));
  if (ivghu == -1) dir.write("lookup", table(nlkp, closed));
  Outcome o;
  o.status = run_program(dir.path(), args);
  const std::string bal = dir.read("balance.txt");
  const auto b = series_rows(bal);
  const auto nv = series_rows(dir.read("neuvol.txt"));  // step volumes, ten digits
  if (b.empty() || nv.size() != b.size()) return o;
  o.steps = static_cast<int>(b.back()[0]);
  o.end_time = b.back()[2];
  o.storage_drop = initial_volume(bal) - b.back()[6];  // STORE2 of the last step
  o.dstore_sum = -b.back()[8];                         // CUM.DSTORE
  for (const auto& r : nv) o.outflow -= r[3];
  return o;
}

TEST(DrainingColumn, EveryCurveReachesTheEndAndItsStorageMatchesTheFluxes) {
  const Outcome ref = run(0, 0, 0, false);
  ASSERT_EQ(ref.status, 0);
  ASSERT_GT(ref.outflow, 1e-3);  // about a third of the water above the base drains
  struct Case {
    const char* name;
    int ivghu, kslope, nlkp;
    bool closed;
    bool copes;  // the step and outflow checks apply
    const char* args = "";
  };
  const std::vector<Case> cases = {
      {"Huyakorn, Kr = Se^n", 2, 0, 0, false, true},
      {"Brooks-Corey", 4, 0, 0, false, true},
      {"Brooks-Corey, chords", 4, 1, 0, false, true},
      {"Brooks-Corey, chords and central differences", 4, 2, 0, false, true},
      {"Brooks-Corey, local chords", 4, 3, 0, false, true},
      {"Brooks-Corey, tangent slopes", 4, 4, 0, false, true},
      {"van Genuchten, chords", 0, 1, 0, false, true},
      {"van Genuchten, chords and central differences", 0, 2, 0, false, true},
      {"van Genuchten, local chords", 0, 3, 0, false, true},
      {"van Genuchten, tangent slopes", 0, 4, 0, false, true},
      {"60-point table closed at saturation", -1, 0, 60, true, true},
      {"5-point table closed at saturation", -1, 0, 5, true, true},
      // at the nodes' own heads, the tables as a user gives them (ending at -0.01 m)
      {"60-point table at the nodes", -1, 0, 60, false, true, "--nodal-tables"},
      {"5-point table at the nodes", -1, 0, 5, false, true, "--nodal-tables"},
      // at the element means, the tables as a user gives them closed by the program
      {"60-point table closed by the option", -1, 0, 60, false, true, "--close-tables"},
      {"5-point table closed by the option", -1, 0, 5, false, true, "--close-tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(c.ivghu, c.kslope, c.nlkp, c.closed, c.args);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.end_time, TMAX);
    // The balance's storage change is the change of the stored water; the
    // elastic storage (1e-7 1/m) that only the balance counts is below 2e-5
    // of the outflow.
    EXPECT_NEAR(o.dstore_sum, o.storage_drop, 5e-5 * o.outflow);
    if (!c.copes) continue;
    EXPECT_LE(o.steps, 3 * ref.steps);
    EXPECT_NEAR(o.storage_drop, o.outflow, 1e-4 * o.outflow);
  }
}

}  // namespace
}  // namespace quelm

namespace quelm {
namespace {

// The option is for the Picard scheme: a Newton run with it stops at start-up.
TEST(DrainingColumn, NodalTablesRefuseTheNewtonScheme) {
  test::TempDir dir;
  test::lay_out("tests/cases/draining_column", dir);
  dir.write("parm", replace_line(dir.read("parm"), "TETAF LUMP IOPT", "1.0 1 2   TETAF LUMP IOPT"));
  EXPECT_EQ(test::run_program(dir.path(), "--nodal-tables"), 1);
  EXPECT_NE(dir.read("stderr.txt").find("the option --nodal-tables is for the Picard scheme (IOPT = 1); this run has IOPT = 2"),
            std::string::npos);
}

}  // namespace
}  // namespace quelm
