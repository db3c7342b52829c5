// The time loop of a subsurface run and the end of the run.
#pragma once

#include "common/iounit.hpp"
#include "driver/routing_run.hpp"
#include "driver/run_state.hpp"

namespace quelm {

// Steps from the initial state to TMAX (or through the single steady-state
// step): per step the boundary conditions of the new step, the attempts
// (banner, zura3v, back-steps), and after acceptance the characteristics,
// the stored volume, the balance blocks and time-series records, the output
// due at an output time, the previous-state copies, the step statistics, the
// stop tests, the watch and the next step size.  Returns true when the run
// ended because a failed step could no longer be repeated, or because the
// watch ended it.  A run continued from a checkpoint (resumed) holds the
// state after an accepted step that passed its stop tests: it goes on with
// the next step size.
bool time_loop(Channels& io, RunState& s, const StepWatch& watch = {}, bool resumed = false);

// The end of the run: the final snapshot (at TMAX; at the time reached when
// the run ended early), the closing line of the diagnostics series and the
// summary of the run listing.
void end_of_run(Channels& io, RunState& s, bool ended_early);

}  // namespace quelm
