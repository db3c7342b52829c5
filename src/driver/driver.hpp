// The simulation driver: start-up, the time loop and the end of the run.
#pragma once

#include <string>

#include "driver/console.hpp"

namespace quelm {

// Runs the simulation whose "quelm.fnames" is in workdir and returns the exit
// status: 0 the run reached its end, 1 a fatal error, 2 the run ended early,
// 128 + the signal when SIGINT or SIGTERM ended it.  Standard error gets the
// reason of a stop, the progress line (when the options ask for it) and one
// closing line saying how the run ended.
int run_quelm(const std::string& workdir = ".", const RunOptions& options = {});

}  // namespace quelm
