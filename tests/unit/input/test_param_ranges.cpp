// The ranges of the run parameters: each value just inside its range runs,
// each just outside stops with the parameter, its record and its value.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "common/fatal.hpp"
#include "input/param_ranges.hpp"

namespace quelm {
namespace {

// The values of the tilted-block example.
RunParams transient() {
  // Each case edits a fresh copy of these values, so they have to pass every check themselves.
  // KSLOPE 0 and NLRELX 0 leave TOLKSL and OMEGA unused, and a case that wants those two checked
  // has to switch them on as well.
  RunParams p;
  p.ISIMGR = 0;
  p.subsurface_active = true;
  p.KSLOPE = 0;
  p.TOLKSL = 1.0e-2;
  p.TETAF = 1.0;
  p.IOPT = 1;
  p.NLRELX = 0;
  p.OMEGA = 1.0;
  p.TOLUNS = 1.0e-10;
  p.TOLSWI = 1.0e-10;
  p.ERNLMX = 1.0e9;
  p.ITUNS = 20;
  p.ITUNS1 = 6;
  p.ITUNS2 = 12;
  p.ITMXCG = 1000;
  p.TOLCG = 1.0e-15;
  p.DELTAT = 0.05;
  p.DTMIN = 1.0e-4;
  p.DTMAX = 1.0;
  p.TMAX = 5.0;
  p.DTMAGA = 0.0;
  p.DTMAGM = 1.5;
  p.DTREDS = 0.0;
  p.DTREDM = 0.5;
  return p;
}

// Returns the reason of the stop, or an empty string when the parameters are accepted.
std::string stop_of(const RunParams& p) {
  try {
    // The path is only a name to be quoted in the message; the values come from p and the test
    // writes no such file.
    check_parameter_ranges(p, "./parm");
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    return s.reason();
  }
  return {};
}

TEST(ParameterRanges, EachValueOutsideItsRangeStops) {
  // Ordered comparisons with NaN are false, so a check that looks for TETAF <= 0 or TETAF > 1
  // would let it through. The range has to be tested as a condition that must hold.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    // std::function rather than a function pointer, because the NaN case captures a value.
    std::function<void(RunParams&)> edit;
    const char* message;  // the part after the file; empty when the run goes on
  };
  // Several ranges depend on other parameters. DTREDM = 1 passes with DTREDS = 1e-3 or with DTMIN
  // equal to DTMAX, and stops when neither holds. A DELTAT of 1e20 or a run without subsurface
  // flow skips the step control, so DTMIN = -1 passes there. The values 1.0000001 and 12345678
  // need more than the six digits a stream prints by default, which would show 1 and 1.23457e+07.
  // In the last case 5 / 1e-308 overflows a double to infinity, so the number of steps has to be
  // compared before it is converted to an integer.
  const Case cases[] = {
      {"the example", [](RunParams&) {}, ""},
      {"KSLOPE 4", [](RunParams& p) { p.KSLOPE = 4; }, ""},
      {"KSLOPE 5 (taken as 4, with a warning)", [](RunParams& p) { p.KSLOPE = 5; }, ""},
      {"negative TOLKSL unused", [](RunParams& p) { p.TOLKSL = -1.0; }, ""},
      {"negative TOLKSL used", [](RunParams& p) { p.KSLOPE = 2, p.TOLKSL = -1.0; }, "record 3: TOLKSL = -1 is negative"},
      {"TETAF 0.5", [](RunParams& p) { p.TETAF = 0.5; }, ""},
      {"TETAF 0", [](RunParams& p) { p.TETAF = 0.0; }, "record 7: TETAF = 0 is outside (0, 1]"},
      {"TETAF 1.0000001", [](RunParams& p) { p.TETAF = 1.0000001; }, "record 7: TETAF = 1.0000001 is outside"},
      {"TETAF NaN", [nan](RunParams& p) { p.TETAF = nan; }, "record 7: TETAF = nan"},
      {"IOPT 2", [](RunParams& p) { p.IOPT = 2; }, ""},
      {"IOPT 3", [](RunParams& p) { p.IOPT = 3; }, "record 7: IOPT = 3 is neither 1 (Picard) nor 2 (Newton)"},
      {"NLRELX 3", [](RunParams& p) { p.NLRELX = 3; }, "record 8: NLRELX = 3"},
      {"OMEGA 0 unused", [](RunParams& p) { p.OMEGA = 0.0; }, ""},
      {"OMEGA 0 used", [](RunParams& p) { p.NLRELX = 1, p.OMEGA = 0.0; }, "record 8: OMEGA = 0 is outside (0, 2)"},
      {"OMEGA 1.9", [](RunParams& p) { p.NLRELX = 1, p.OMEGA = 1.9; }, ""},
      {"TOLUNS 0", [](RunParams& p) { p.TOLUNS = 0.0; }, "record 9: TOLUNS = 0 is not positive"},
      {"TOLSWI 0", [](RunParams& p) { p.TOLSWI = 0.0; }, ""},
      {"TOLSWI -1e-9", [](RunParams& p) { p.TOLSWI = -1.0e-9; }, "record 9: TOLSWI = -1e-09 is negative"},
      {"ERNLMX 0", [](RunParams& p) { p.ERNLMX = 0.0; }, "record 9: ERNLMX = 0"},
      {"ITUNS 1", [](RunParams& p) { p.ITUNS = 1; }, ""},
      {"ITUNS 0", [](RunParams& p) { p.ITUNS = 0; }, "record 10: ITUNS = 0; a step needs at least one"},
      {"ITUNS1 0", [](RunParams& p) { p.ITUNS1 = 0; }, "record 10: ITUNS1 = 0"},
      {"ITUNS2 -3", [](RunParams& p) { p.ITUNS2 = -3; }, "record 10: ITUNS2 = -3"},
      {"ITMXCG 0", [](RunParams& p) { p.ITMXCG = 0; }, "record 11: ITMXCG = 0"},
      {"TOLCG 0", [](RunParams& p) { p.TOLCG = 0.0; }, "record 11: TOLCG = 0 is not positive"},
      {"DTMIN = DTMAX", [](RunParams& p) { p.DTMIN = p.DTMAX = 1.0; }, ""},
      {"DTMIN above DTMAX", [](RunParams& p) { p.DTMIN = 2.0; },
       "record 12: DTMIN = 2 is larger than DTMAX = 1; the smallest step cannot exceed the largest"},
      {"DTMIN 0", [](RunParams& p) { p.DTMIN = 0.0; }, "record 12: DTMIN = 0 is not positive"},
      {"DTMAX 1e7 shown in full", [](RunParams& p) { p.DTMIN = 12345678.0, p.DTMAX = 1.0e7; },
       "record 12: DTMIN = 12345678 is larger than DTMAX = 10000000"},
      {"DTMAGM 1", [](RunParams& p) { p.DTMAGM = 1.0; }, ""},
      {"DTMAGM 0.99", [](RunParams& p) { p.DTMAGM = 0.99; }, "record 13: DTMAGM = 0.99 is below 1"},
      {"DTMAGM -1", [](RunParams& p) { p.DTMAGM = -1.0; }, "record 13: DTMAGM = -1 is below 1"},
      {"DTMAGA -0.1", [](RunParams& p) { p.DTMAGA = -0.1; }, "record 13: DTMAGA = -0.1 is negative"},
      {"DTREDS -1", [](RunParams& p) { p.DTREDS = -1.0; }, "record 13: DTREDS = -1 is negative; a failed step would grow"},
      {"DTREDM 0", [](RunParams& p) { p.DTREDM = 0.0; }, ""},
      {"DTREDM 1.5", [](RunParams& p) { p.DTREDM = 1.5; }, "record 13: DTREDM = 1.5 is outside [0, 1]; a failed step would grow"},
      {"DTREDM 1 with DTREDS", [](RunParams& p) { p.DTREDM = 1.0, p.DTREDS = 1.0e-3; }, ""},
      {"DTREDM 1 alone", [](RunParams& p) { p.DTREDM = 1.0; }, "record 13: DTREDM = 1 with DTREDS = 0 does not shrink"},
      {"DTREDM 1 alone, fixed steps", [](RunParams& p) { p.DTREDM = 1.0, p.DTMIN = p.DTMAX = 1.0; }, ""},
      {"steady state skips the step control", [](RunParams& p) { p.DELTAT = 1.0e20, p.DTMIN = -1.0, p.DTREDM = 9.0; },
       ""},
      {"steady state still checks TETAF", [](RunParams& p) { p.DELTAT = 1.0e20, p.TETAF = 0.0; }, "TETAF = 0"},
      {"routing only", [](RunParams& p) { p.subsurface_active = false, p.DELTAT = 10.0, p.DTMIN = -1.0; }, ""},
      {"routing only, DELTAT 0", [](RunParams& p) { p.subsurface_active = false, p.DELTAT = 0.0; },
       "record 12: DELTAT = 0 is not positive"},
      {"routing only, 1e-308 steps", [](RunParams& p) { p.subsurface_active = false, p.DELTAT = 1.0e-308; },
       "record 12: TMAX = 5 in routing steps of DELTAT = 1e-308 is more than the 2147483647 steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunParams p = transient();
    c.edit(p);
    const std::string r = stop_of(p);
    // The conversion to std::string compares the text; comparing the pointer with "" would not.
    if (std::string(c.message).empty()) {
      EXPECT_EQ(r, "");
      // An accepted run has no message, so the prefix check below would fail on its empty string.
      continue;
    }
    // rfind with position 0 can match only at the start, so this tests the prefix without
    // searching the rest of the text.
    EXPECT_EQ(r.rfind("input error in the parameter file \"./parm\", ", 0), 0u) << r;
    // A substring is enough here: some cases give only the start of the message, and one leaves
    // out the record number.
    EXPECT_NE(r.find(c.message), std::string::npos) << r;
  }
}

}  // namespace
}  // namespace quelm
