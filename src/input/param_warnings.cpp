/*
 * Checks the time parameters for values that the run replaces or that leave it without steps, and
 * passes a message for each to input_warning; the parameters are only read, so nothing is
 * corrected here.
 */
#include "input/param_warnings.hpp"

#include "common/convert.hpp"
#include "common/warning.hpp"
#include "input/inital.hpp"

namespace quelm {

void warn_time_parameters(Channels& io, const RunParams& p) {
  if (p.subsurface_active && p.DELTAT >= STEADY_STATE_DT) return;  // one steady-state step
  if (p.subsurface_active && p.DELTAT < 0.0)
    input_warning(io, "the first time step DELTAT = " + full_number(p.DELTAT) +
                          " of the parameter file (record 12) is negative; the run starts with DTMIN = " +
                          full_number(p.DTMIN) + " instead");
  // Written as a negated comparison so that a NaN end time is reported too.
  if (!(p.TMAX > 0.0))
    input_warning(io, "the end time TMAX = " + full_number(p.TMAX) +
                          " of the parameter file (record 12) is not positive; the run takes no time step and "
                          "writes the initial state and the summary only");
}

}  // namespace quelm
