/*
 * Picks the size of each step from how hard the last one was to solve, fits it to the end of the
 * run, and keeps the per-step counters and step statistics. All state belongs to the caller and is
 * changed through references. In time_loop, timupd runs first because it reads the ITER that
 * timnxt then resets, and check_time_advances between them stops a stalled clock.
 */
#include "driver/timestep.hpp"

#include <algorithm>
#include <string>

#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "input/inital.hpp"

namespace quelm {

void timupd(double& TIMEP, double& TIME, double& DELTAT, double DTMIN, double DTMAX, double TMAX, double DTMAGA,
            double DTMAGM, double DTREDS, double DTREDM, int& backstep_possible, int ITER, int ITUNS1, int ITUNS2) {
  TIMEP = TIME;
  if (ITER < ITUNS1) DELTAT = std::min(DELTAT * DTMAGM + DTMAGA, DTMAX);
  if (ITER >= ITUNS2) DELTAT = std::max(DELTAT * DTREDM - DTREDS, DTMIN);
  // The fit comes after the DTMIN bound, so a fitted step may be shorter than DTMIN. With TIMEP =
  // 7, DELTAT = 2 and TMAX = 10, 7 + 4 passes 10, so DELTAT becomes 1.5 and TIME 8.5.
  if (TIMEP + DELTAT >= TMAX) {
    TIME = TMAX;
    DELTAT = TMAX - TIMEP;
  } else if (TIMEP + 2.0 * DELTAT > TMAX) {
    // Two equal steps to the end rather than one normal step and a short last one.
    DELTAT = (TMAX - TIMEP) / 2.0;
    TIME = TIMEP + DELTAT;
  } else {
    TIME = TIMEP + DELTAT;
  }
  backstep_possible = DELTAT > DTMIN ? 1 : 0;
}

void timnxt(int& NSTEP, int& ITER, int& linear_iterations, int& backsteps, int& surface_substeps, float& cpu_subsurface,
            float& cpu_surface) {
  NSTEP = NSTEP + 1;
  ITER = 1;
  linear_iterations = 0;
  backsteps = 0;
  surface_substeps = 0;
  cpu_subsurface = 0.0F;
  cpu_surface = 0.0F;
}

void timupdsup(double& TIME, double& surface_step, double TMAX) {
  const double told = TIME;
  TIME = TIME + surface_step;
  if (TIME > TMAX) {
    surface_step = TMAX - told;
    TIME = TMAX;
  }
}

void dtstat(double TIME, double DELTAT, StepStats& stats) {
  if (DELTAT > stats.dt_largest) {
    stats.dt_largest = DELTAT;
    stats.time_largest = TIME;
  }
  // Strict comparisons keep the earliest time among equal steps. end_of_run takes an untouched
  // dt_smallest to mean that no step was accepted.
  if (DELTAT < stats.dt_smallest) {
    stats.dt_smallest = DELTAT;
    stats.time_smallest = TIME;
  }
  stats.dt_sum += DELTAT;
}

namespace {

const Format F_STEP_VALUE("(1PE12.5)");

std::string value_text(double v) {
  const std::string t = format_record(F_STEP_VALUE, v);
  const std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(" \n");
  return b == std::string::npos ? t : t.substr(b, e - b + 1);
}

}  // namespace

void check_step_bounds(double DELTAT, double DTMIN, double DTMAX) {
  if (DELTAT >= STEADY_STATE_DT) return;
  // The negated test also rejects NaN, which DTMIN <= 0.0 would let through.
  if (!(DTMIN > 0.0))
    fatal_error("the minimum time step size DTMIN = " + value_text(DTMIN) +
                " of the parameter file is not positive; steps could shrink to zero or below");
  if (!(DTMAX > 0.0))
    fatal_error("the maximum time step size DTMAX = " + value_text(DTMAX) +
                " of the parameter file is not positive; steps could go back in time");
}

void check_time_advances(double TIMEP, double TIME, double DELTAT) {
  // Exact equality is intended: near TIMEP = 1.0E+9 doubles lie about 1.2E-7 apart, so adding
  // 1.0E-8 changes nothing.
  if (TIME != TIMEP) return;
  end_run_early("the time step DELTAT = " + full_number(DELTAT) + " no longer advances the time TIME = " +
                full_number(TIMEP) +
                " in double precision (TIME + DELTAT = TIME); the run ends here: take a larger DTMIN or a "
                "shorter TMAX");
}

void check_surface_step(double surface_step) {
  if (!(surface_step > 0.0))
    fatal_error("the time step size DELTAT = " + value_text(surface_step) +
                " of the parameter file is not positive; the routing would never reach TMAX");
}

}  // namespace quelm
