// Ending a run.  Every stop goes through RunStop: a routine that meets a
// fatal condition writes its own listing message (if it has one) and calls
// stop_run; the program entry catches the stop, writes the reason to the run
// listing and standard error, closes every file and exits with the status.
// Tests catch RunStop like any exception, so a fatal path never kills them.
#pragma once

#include <stdexcept>
#include <string>

namespace quelm {

// Exit statuses of a run.
enum RunStatus : int {
  RUN_COMPLETED = 0,  // reached the end time, a steady state or the mesh-export stop
  RUN_FATAL = 1,      // fatal input, capacity or file error
  RUN_ENDED_EARLY = 2 // a failed step could no longer be repeated
};

class RunStop : public std::runtime_error {
 public:
  RunStop(int status, std::string reason) : std::runtime_error(reason), status_(status) {}
  int status() const { return status_; }
  // The reason still to be written; empty when the routine already wrote its message.
  std::string reason() const { return what(); }

 private:
  int status_;
};

// A fatal error: the reason (may be empty) is written by the program entry.
[[noreturn]] void fatal_error(std::string reason);
// A normal early end (the mesh export stop, for instance).
[[noreturn]] void stop_run(int status);

}  // namespace quelm
