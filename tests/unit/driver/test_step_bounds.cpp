// Step sizes that are not positive: a transient run whose DTMIN or DTMAX is
// zero or negative could step back in time or back-step without end, and a
// routing-only run with a step of zero never reaches TMAX.  Each stops before
// its first step, with status 1 and the value named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/fatal.hpp"
#include "driver/timestep.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

TEST(StepBounds, NonPositiveBoundsStopATransientRun) {
  struct Case {
    double DELTAT, DTMIN, DTMAX;
    const char* stop;  // the start of the message, or nullptr when the run goes on
  };
  const Case cases[] = {
      {1.0, 1.0e-4, 1.0, nullptr},
      {1.0, 1.0, 1.0, nullptr},
      {1.0, 2.0, 1.0, nullptr},  // DTMAX below DTMIN: odd, but every step stays positive
      {1.0, 0.0, 1.0, "the minimum time step size DTMIN = 0.00000E+00 "},
      {1.0, -1.0, 1.0, "the minimum time step size DTMIN = -1.00000E+00 "},
      {1.0, 1.0e-4, 0.0, "the maximum time step size DTMAX = 0.00000E+00 "},
      {1.0, 1.0e-4, -2.0, "the maximum time step size DTMAX = -2.00000E+00 "},
      {1.7e100, 1.7e100, 1.7e100, nullptr},  // steady state: no step control
      {1.0e15, -1.0, -1.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DELTAT) + " " + std::to_string(c.DTMIN) + " " + std::to_string(c.DTMAX));
    if (c.stop == nullptr) {
      EXPECT_NO_THROW(check_step_bounds(c.DELTAT, c.DTMIN, c.DTMAX));
      continue;
    }
    try {
      check_step_bounds(c.DELTAT, c.DTMIN, c.DTMAX);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_EQ(s.reason().rfind(c.stop, 0), 0u) << s.reason();
    }
  }
  for (double step : {0.0, -10.0}) EXPECT_THROW(check_surface_step(step), RunStop) << step;
  EXPECT_NO_THROW(check_surface_step(1.0e-3));
}

// A step too small for the time it starts from: TIME + DELTAT = TIME in
// double precision would repeat the same step for ever.
TEST(StepBounds, StepThatNoLongerAdvancesTheTimeEndsTheRunEarly) {
  const struct {
    double TIMEP, DELTAT;
    bool stops;
  } cases[] = {
      {0.0, 1.0e-300, false}, {1.0, 1.0e-3, false}, {1.0, 1.2e-16, false}, {1.0, 1.0e-16, true},
      {1.0e20, 1.0e-3, true}, {1.0e20, 1.0e5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.TIMEP) + " + " + std::to_string(c.DELTAT));
    const double TIME = c.TIMEP + c.DELTAT;
    if (!c.stops) {
      EXPECT_NO_THROW(check_time_advances(c.TIMEP, TIME, c.DELTAT));
      continue;
    }
    try {
      check_time_advances(c.TIMEP, TIME, c.DELTAT);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_ENDED_EARLY);
      EXPECT_NE(s.reason().find("no longer advances the time TIME = "), std::string::npos) << s.reason();
    }
  }
  try {
    check_time_advances(1.0e20, 1.0e20, 1.0e-3);
  } catch (const RunStop& s) {
    EXPECT_EQ(s.reason().rfind("the time step DELTAT = 0.001 no longer advances the time TIME = 1e+20 ", 0), 0u)
        << s.reason();
  }
}

// The whole program: the decks of the back-step and routing-only cases with
// the bad value in record 12 of the parameter file stop at once instead of
// stepping without end.
TEST(StepBounds, RunsWithNonPositiveStepsStopWithStatusOne) {
  struct Case {
    const char* deck;
    const char* record12;  // as it stands in the deck
    const char* bad;
    const char* message;
  };
  const Case cases[] = {
      {"backstep", "1.0 0.0001 1.0 2.0", "1.0 -1.0 1.0 2.0", "record 12: DTMIN = -1 is not positive"},
      {"backstep", "1.0 0.0001 1.0 2.0", "1.0 0.0001 -1.0 2.0", "record 12: DTMAX = -1 is not positive"},
      {"routing_channel", "10.0 10.0 10.0 3000.0", "0.0 10.0 10.0 3000.0", "record 12: DELTAT = 0 is not positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.deck) + ": " + c.bad);
    test::TempDir dir;
    test::copy_tree(std::string(QUELM_SOURCE_DIR) + "/tests/cases/" + c.deck, dir.path());
    std::string parm = dir.read("parm");
    const std::size_t at = parm.find(c.record12);
    ASSERT_NE(at, std::string::npos);
    parm.replace(at, std::string(c.record12).size(), c.bad);
    dir.write("parm", parm);
    ASSERT_TRUE(fs::exists(QUELM_BINARY)) << QUELM_BINARY;
    EXPECT_EQ(test::run_program(dir.path()), 1);
    const std::string err = dir.read("stderr.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(dir.read("listing.txt").find(c.message), std::string::npos);
    EXPECT_EQ(dir.read("listing.txt").find("TIME STEP:"), std::string::npos);
  }
}

}  // namespace
}  // namespace quelm
