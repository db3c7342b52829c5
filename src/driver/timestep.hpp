// Time-step control: the size of the next step after an accepted one, the
// per-step counters, the routing-only time update and the step statistics of
// the run summary.  The back-step itself (bkstep) lives with the driver state.
#pragma once

namespace quelm {

// Largest and smallest accepted step with the TIME at which each ended, and
// the sum of all accepted steps (the summary's average step is dt_sum/NSTEP).
struct StepStats {
  double dt_largest = 0.0;
  double time_largest = 0.0;
  double dt_smallest = 1.7E+100;  // RMAX until the first accepted step
  double time_smallest = 0.0;
  double dt_sum = 0.0;
};

// After an accepted step: TIMEP := TIME, then DELTAT grows (ITER < ITUNS1,
// at most DTMAX) and/or shrinks (ITER >= ITUNS2, at least DTMIN), in that
// order, so with ITUNS1 > ITUNS2 both act.  The step is then fitted to TMAX:
// it ends exactly at TMAX when it would reach it, and when it would leave
// less than one more step the remaining interval is split into two equal
// steps.  backstep_possible := 1 when the new DELTAT exceeds DTMIN, else 0.
void timupd(double& TIMEP, double& TIME, double& DELTAT, double DTMIN, double DTMAX, double TMAX, double DTMAGA,
            double DTMAGM, double DTREDS, double DTREDM, int& backstep_possible, int ITER, int ITUNS1, int ITUNS2);

// Start of a new step: NSTEP + 1, ITER := 1, the step's linear-iteration,
// back-step and surface sub-step counts and its two CPU timers := 0.
void timnxt(int& NSTEP, int& ITER, int& linear_iterations, int& backsteps, int& surface_substeps, float& cpu_subsurface,
            float& cpu_surface);

// Routing-only runs: TIME advances by the fixed surface step; a step that
// would pass TMAX is shortened to end exactly there.
void timupdsup(double& TIME, double& surface_step, double TMAX);

// Step statistics after every accepted step (before the next size is chosen).
void dtstat(double TIME, double DELTAT, StepStats& stats);

// Before the first step of a transient run: a minimum or maximum step size
// that is not positive would let the step sizes reach zero or below, and the
// run would step backwards in time or back-step without end; the run stops
// with a message naming the value.  A steady-state run (DELTAT >= 1.0E+15)
// has no step control and is not checked.
void check_step_bounds(double DELTAT, double DTMIN, double DTMAX);

// After every change of TIME from TIMEP by DELTAT (the next step, a
// back-step, a routing step): a step too small to change TIME in double
// precision would repeat for ever, so the run ends early (status 2) with a
// message giving both values in full.
void check_time_advances(double TIMEP, double TIME, double DELTAT);

// Before the first step of a routing-only run: the fixed surface step must be
// positive, or the run would never reach TMAX.
void check_surface_step(double surface_step);

}  // namespace quelm
