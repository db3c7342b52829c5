/*
 * Stops a run whose numerical controls could not work, and warns about a slope option that is
 * merely unusual. The checks follow the record order and the first violation ends the run, so one
 * message appears at a time. Records 3 and 7 to 11 are tested for every run; after them a
 * routing-only run and a steady-state run each return early, which leaves the step-control tests
 * to transient subsurface runs.
 */
#include "input/param_ranges.hpp"

#include <climits>
#include <cmath>

#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/warning.hpp"
#include "input/inital.hpp"

namespace quelm {

namespace {

// Holds the path by reference, so it must not outlive the caller's string. Because the call does
// not return, each later test may rely on the earlier ones having passed.
struct Refusal {
  const std::string& path;
  [[noreturn]] void operator()(int record, const std::string& text) const {
    fatal_error("input error in the parameter file \"" + path + "\", record " + std::to_string(record) + ": " + text);
  }
};

std::string is(const char* name, double v) { return std::string(name) + " = " + full_number(v); }
std::string is(const char* name, int v) { return std::string(name) + " = " + std::to_string(v); }

}  // namespace

void check_parameter_ranges(const RunParams& p, const std::string& path) {
  const Refusal refuse{path};

  // The form !(valid) is deliberate here and below: every ordered comparison with NaN is false, so
  // NaN is refused as well, which a plain TOLKSL < 0 would let through.
  if (p.KSLOPE >= 1 && p.KSLOPE <= 3 && !(p.TOLKSL >= 0.0))
    refuse(3, is("TOLKSL", p.TOLKSL) + " is negative; the chord-slope tolerance must be 0 or more");

  if (!(p.TETAF > 0.0 && p.TETAF <= 1.0))
    refuse(7, is("TETAF", p.TETAF) +
                  " is outside (0, 1]; the time weighting must be above 0 (1 backward Euler, 0.5 Crank-Nicolson)");
  if (p.IOPT != 1 && p.IOPT != 2) refuse(7, is("IOPT", p.IOPT) + " is neither 1 (Picard) nor 2 (Newton)");

  if (p.NLRELX < 0 || p.NLRELX > 2)
    refuse(8, is("NLRELX", p.NLRELX) + " is not 0 (no relaxation), 1 (constant OMEGA) or 2 (variable)");
  // OMEGA is tested only for constant relaxation; with NLRELX 0 or 2 its value is not looked at.
  if (p.NLRELX == 1 && !(p.OMEGA > 0.0 && p.OMEGA < 2.0))
    refuse(8, is("OMEGA", p.OMEGA) + " is outside (0, 2); the iteration would stand still or diverge");

  if (!(p.TOLUNS > 0.0)) refuse(9, is("TOLUNS", p.TOLUNS) + " is not positive; no iteration could converge");
  if (!(p.TOLSWI >= 0.0)) refuse(9, is("TOLSWI", p.TOLSWI) + " is negative; the switching tolerance must be 0 or more");
  if (!(p.ERNLMX > 0.0)) refuse(9, is("ERNLMX", p.ERNLMX) + " is not positive; every iteration would count as diverging");

  if (p.ITUNS < 1) refuse(10, is("ITUNS", p.ITUNS) + "; a step needs at least one nonlinear iteration");
  if (p.ITUNS1 < 1) refuse(10, is("ITUNS1", p.ITUNS1) + "; the step-increase threshold must be at least 1");
  if (p.ITUNS2 < 1) refuse(10, is("ITUNS2", p.ITUNS2) + "; the step-decrease threshold must be at least 1");

  if (p.ITMXCG < 1) refuse(11, is("ITMXCG", p.ITMXCG) + "; the linear solver needs at least one iteration");
  if (!(p.TOLCG > 0.0)) refuse(11, is("TOLCG", p.TOLCG) + " is not positive; the linear solver could never converge");

  if (!p.subsurface_active) {
    // The routing step is fixed: DELTAT itself, with no minimum to fall back on.
    if (!(p.DELTAT > 0.0)) refuse(12, is("DELTAT", p.DELTAT) + " is not positive; the routing would never reach TMAX");
    // The quotient is formed in double, so it cannot overflow an int, and DELTAT is known to be
    // positive here. TMAX = 3.0E+9 with DELTAT = 1 gives 3.0E+9 steps and is refused.
    if (p.TMAX / p.DELTAT > static_cast<double>(INT_MAX))
      refuse(12, is("TMAX", p.TMAX) + " in routing steps of " + is("DELTAT", p.DELTAT) +
                     " is more than the 2147483647 steps a run can count");
    return;
  }
  // inital replaces DTMIN and DTMAX by RMAX in this case, so their values in the file do not
  // matter.
  if (p.DELTAT >= STEADY_STATE_DT) return;  // one steady-state step: no step control

  if (!(p.DTMIN > 0.0))
    refuse(12, is("DTMIN", p.DTMIN) + " is not positive; steps could shrink to zero or below");
  if (!(p.DTMAX > 0.0)) refuse(12, is("DTMAX", p.DTMAX) + " is not positive; steps could go back in time");
  // Equal bounds are accepted and give a constant step size.
  if (p.DTMIN > p.DTMAX)
    refuse(12, is("DTMIN", p.DTMIN) + " is larger than " + is("DTMAX", p.DTMAX) +
                   "; the smallest step cannot exceed the largest");

  if (!(p.DTMAGA >= 0.0))
    refuse(13, is("DTMAGA", p.DTMAGA) + " is negative; a step that converged easily would shrink");
  if (!(p.DTMAGM >= 1.0))
    refuse(13, is("DTMAGM", p.DTMAGM) + " is below 1; a step that converged easily would shrink");
  if (!(p.DTREDS >= 0.0)) refuse(13, is("DTREDS", p.DTREDS) + " is negative; a failed step would grow");
  if (!(p.DTREDM >= 0.0 && p.DTREDM <= 1.0))
    refuse(13, is("DTREDM", p.DTREDM) + " is outside [0, 1]; a failed step would " +
                   (p.DTREDM > 1.0 ? "grow" : "become negative"));
  // DTMIN = DTMAX is exempt: init1 then sets DELTAT to that size and clears backstep_possible, so
  // a failed step is not repeated.
  if (p.DTREDM == 1.0 && p.DTREDS == 0.0 && p.DTMIN < p.DTMAX)
    refuse(13, "DTREDM = 1 with DTREDS = 0 does not shrink a failed step, which would be repeated unchanged for ever");
}

// KSLOPE itself is left unchanged. A value of 7, for example, is reported here and later selects
// the tangent slopes in inital.
void warn_parameter_meanings(Channels& io, const RunParams& p) {
  if (p.KSLOPE < 0 || p.KSLOPE > 4)
    input_warning(io, "KSLOPE = " + std::to_string(p.KSLOPE) +
                          " of the parameter file (record 3) is not one of 0 to 4; it is taken as 4 (local tangent "
                          "slopes of the moisture curves)");
}

}  // namespace quelm
