#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/timestep.hpp"

namespace quelm {
namespace {

struct StepControl {
  double DTMIN, DTMAX, TMAX, DTMAGA, DTMAGM, DTREDS, DTREDM;
  int ITUNS1, ITUNS2;
};

struct UpdCase {
  std::string what;
  StepControl c;
  double TIME, DELTAT;
  int ITER;
  double want_TIME, want_DELTAT;
  int want_flag;
};

TEST(Timupd, NextStepSizeAndTime) {
  // DTMIN DTMAX TMAX DTMAGA DTMAGM DTREDS DTREDM ITUNS1 ITUNS2
  const StepControl grow{0.01, 5.0, 100.0, 0.5, 2.0, 0.1, 0.5, 5, 8};
  const StepControl both{0.01, 5.0, 100.0, 0.0, 2.0, 0.25, 0.5, 6, 4};
  const std::vector<UpdCase> cases = {
      {"few iterations: multiply and add", grow, 10.0, 1.0, 2, 12.5, 2.5, 1},
      {"growth held at DTMAX", grow, 10.0, 4.0, 2, 15.0, 5.0, 1},
      {"between the thresholds: unchanged", grow, 10.0, 1.0, 6, 11.0, 1.0, 1},
      {"many iterations: multiply and subtract", grow, 10.0, 1.0, 8, 10.4, 0.4, 1},
      {"reduction below DTMIN held at DTMIN, no back-step left", grow, 10.0, 0.1, 9, 10.01, 0.01, 0},
      {"reduction to zero or below held at DTMIN", grow, 10.0, 0.2, 9, 10.01, 0.01, 0},
      {"ITUNS1 > ITUNS2: growth then reduction on one step", both, 10.0, 1.0, 5, 10.75, 0.75, 1},
      {"ITUNS1 > ITUNS2, reduction only", both, 10.0, 1.0, 7, 10.25, 0.25, 1},
      // TMAX - TIMEP = 0.9 DELTAT: one step exactly to the end
      {"0.9 DELTAT left: last step ends at TMAX",
       {0.01, 5.0, 11.8, 0.0, 1.0, 0.0, 1.0, 0, 99},
       10.0,
       2.0,
       3,
       11.8,
       1.8,
       1},
      // TMAX - TIMEP = 1.5 DELTAT: half of the remaining interval
      {"1.5 DELTAT left: two equal steps", {0.01, 5.0, 13.0, 0.0, 1.0, 0.0, 1.0, 0, 99}, 10.0, 2.0, 3, 11.5, 1.5, 1},
      {"a step that lands on TMAX is kept", {0.01, 5.0, 12.0, 0.0, 1.0, 0.0, 1.0, 0, 99}, 10.0, 2.0, 3, 12.0, 2.0, 1},
      {"a grown step that would pass TMAX is cut to it", grow, 97.0, 4.0, 1, 100.0, 3.0, 1},
      {"a cut last step not above DTMIN clears the flag",
       {0.5, 5.0, 10.5, 0.0, 1.0, 0.0, 1.0, 0, 99},
       10.0,
       2.0,
       3,
       10.5,
       0.5,
       0},
  };
  for (const UpdCase& k : cases) {
    SCOPED_TRACE(k.what);
    double TIMEP = -1.0, TIME = k.TIME, DELTAT = k.DELTAT;
    int flag = -1;
    timupd(TIMEP, TIME, DELTAT, k.c.DTMIN, k.c.DTMAX, k.c.TMAX, k.c.DTMAGA, k.c.DTMAGM, k.c.DTREDS, k.c.DTREDM, flag,
           k.ITER, k.c.ITUNS1, k.c.ITUNS2);
    EXPECT_EQ(TIMEP, k.TIME);
    EXPECT_NEAR(TIME, k.want_TIME, 1e-12);
    EXPECT_NEAR(DELTAT, k.want_DELTAT, 1e-12);
    EXPECT_EQ(flag, k.want_flag);
  }
}

// With few iterations at every step d -> a*d + b grows as
// d_n + b/(a-1) = a^n (d_0 + b/(a-1)) until it reaches DTMAX, then stays there.
TEST(Timupd, GeometricGrowthUpToDtmax) {
  const double a = 1.5, b = 0.01, d0 = 0.1, DTMAX = 1.0;
  double TIMEP = 0.0, TIME = d0, DELTAT = d0;
  int flag = 0;
  double t_sum = d0;
  bool capped = false;
  for (int n = 1; n <= 12; ++n) {
    timupd(TIMEP, TIME, DELTAT, 1e-3, DTMAX, 1.0e6, b, a, 0.0, 0.5, flag, 1, 4, 10);
    const double free_growth = std::pow(a, n) * (d0 + b / (a - 1.0)) - b / (a - 1.0);
    if (free_growth < DTMAX) {
      EXPECT_NEAR(DELTAT, free_growth, 1e-12) << "step " << n;
    } else {
      EXPECT_EQ(DELTAT, DTMAX) << "step " << n;
      capped = true;
    }
    t_sum += DELTAT;
    EXPECT_NEAR(TIME, t_sum, 1e-9);
    EXPECT_EQ(flag, 1);
  }
  EXPECT_TRUE(capped);
}

// The driver's cycle over a whole run: dtstat, stop test, timupd, timnxt.
// The accepted steps tile [0, TMAX] exactly, the last one ends on TMAX, and
// the statistics see every accepted step once.
TEST(Timupd, RunOfStepsEndsExactlyAtTmax) {
  struct RunCase {
    double d0, TMAX, DTMAGM;
  };
  for (const RunCase& r : {RunCase{0.3, 10.0, 1.3}, RunCase{1.0, 13.0, 1.0}, RunCase{0.7, 7.31, 1.1}}) {
    SCOPED_TRACE(r.TMAX);
    double TIMEP = 0.0, TIME = r.d0, DELTAT = r.d0;
    int flag = 1, NSTEP = 1, ITER = 3, lin = 7, bk = 2, sub = 4;
    float cpu_sub = 1.5F, cpu_surf = 2.5F;
    StepStats st;
    std::vector<double> steps;
    for (int guard = 0; guard < 1000; ++guard) {
      steps.push_back(DELTAT);
      dtstat(TIME, DELTAT, st);
      if (0.001 * DELTAT >= std::abs(TIME - r.TMAX)) break;
      timupd(TIMEP, TIME, DELTAT, 0.01, 2.0, r.TMAX, 0.0, r.DTMAGM, 0.0, 0.5, flag, ITER, 5, 10);
      EXPECT_GT(DELTAT, 0.0);
      EXPECT_DOUBLE_EQ(TIME, TIMEP + DELTAT);
      timnxt(NSTEP, ITER, lin, bk, sub, cpu_sub, cpu_surf);
      EXPECT_EQ(ITER, 1);
      EXPECT_EQ(lin + bk + sub, 0);
      EXPECT_EQ(cpu_sub + cpu_surf, 0.0F);
      ITER = 3;
    }
    EXPECT_EQ(TIME, r.TMAX);
    EXPECT_EQ(NSTEP, static_cast<int>(steps.size()));
    EXPECT_NEAR(st.dt_sum, r.TMAX, 1e-12);
    // The end is approached by two equal steps or one that lands on TMAX; no
    // short remnant step is left.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_GE(steps.back(), 0.5 * steps[steps.size() - 2] - 1e-12);
  }
}

TEST(Dtstat, LargestSmallestAndSumOfAcceptedSteps) {
  StepStats st;
  EXPECT_EQ(st.dt_smallest, 1.7E+100);
  // (TIME at the end of the step, DELTAT)
  const std::vector<std::pair<double, double>> steps = {{1.0, 1.0}, {3.0, 2.0}, {3.5, 0.5},  {5.5, 2.0},
                                                        {6.0, 0.5}, {9.0, 3.0}, {9.25, 0.25}};
  for (auto [t, d] : steps) dtstat(t, d, st);
  EXPECT_EQ(st.dt_largest, 3.0);
  EXPECT_EQ(st.time_largest, 9.0);
  EXPECT_EQ(st.dt_smallest, 0.25);
  EXPECT_EQ(st.time_smallest, 9.25);
  EXPECT_DOUBLE_EQ(st.dt_sum, 9.25);

  // Ties keep the first step that reached the value.
  StepStats tie;
  dtstat(1.0, 1.0, tie);
  dtstat(2.0, 1.0, tie);
  EXPECT_EQ(tie.time_largest, 1.0);
  EXPECT_EQ(tie.time_smallest, 1.0);
}

TEST(Timupdsup, FixedSurfaceStepEndsOnTmax) {
  struct SupCase {
    double TIME, step, TMAX, want_TIME, want_step;
  };
  for (const SupCase& k :
       {SupCase{2.0, 0.5, 10.0, 2.5, 0.5}, SupCase{9.75, 0.5, 10.0, 10.0, 0.25}, SupCase{9.5, 0.5, 10.0, 10.0, 0.5}}) {
    SCOPED_TRACE(k.TIME);
    double TIME = k.TIME, step = k.step;
    timupdsup(TIME, step, k.TMAX);
    EXPECT_EQ(TIME, k.want_TIME);
    EXPECT_DOUBLE_EQ(step, k.want_step);
  }
}

}  // namespace
}  // namespace quelm
