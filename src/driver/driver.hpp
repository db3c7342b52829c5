// The simulation driver: start-up, the time loop and the end of the run.
#pragma once

#include <string>

namespace quelm {

// Runs the simulation whose "quelm.fnames" is in workdir and returns the exit
// status: 0 the run reached its end, 1 a fatal error, 2 the run ended early.
int run_quelm(const std::string& workdir = ".");

}  // namespace quelm
