// SIGINT and SIGTERM end a run cleanly: the handler only notes the signal;
// the time loop looks at the note after every accepted step and ends the run
// there, so every file is closed with whole records.  A second signal while
// the run is ending kills the program at once, as the signal would have.
#pragma once

namespace quelm {

// Installs the handlers of SIGINT and SIGTERM (the program entry does this;
// tests that run the driver in-process do not).
void install_interrupt_handlers();
// The signal received since the handlers were installed, 0 when none.
int interrupt_signal();
// The exit status of a run interrupted by a signal: 128 + its number.
int interrupt_status(int signal);

}  // namespace quelm
