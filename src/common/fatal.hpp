// Ending a run.  Every stop goes through RunStop: a routine that meets a
// fatal condition writes its own listing message (if it has one) and calls
// fatal_error; the program entry catches the stop, writes the reason (when
// there is one) to the run listing and standard error, closes every file and
// exits with the status.  A fatal error, a failed capacity check included,
// ends with status 1, never 0: the historical runs ended "normally" after a
// fatal message, which scripts could not tell from success.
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
  RunStop(int status, std::string reason, std::string detail = {})
      : std::runtime_error(reason), status_(status), detail_(std::move(detail)) {}
  int status() const { return status_; }
  // The reason still to be written; empty when the routine already wrote its message.
  std::string reason() const { return what(); }
  // What the stop means, for standard error only (the listing has its message).
  const std::string& detail() const { return detail_; }

 private:
  int status_;
  std::string detail_;
};

// A fatal error (status 1): the reason is written by the program entry; an
// empty reason when the routine's listing message says it all.
[[noreturn]] void fatal_error(std::string reason);
// The same with an explanation for standard error only: what the listing's
// message means and how to mend it, with its numbers in full.
[[noreturn]] void fatal_error(std::string reason, std::string detail);
// An early end with the given status (0 for the mesh-export stop, 2 when a
// failed step can no longer be repeated).
[[noreturn]] void stop_run(int status);
// An early end (status 2) for a run that can go no further (a step that no
// longer advances the time, a surface step beyond its sub-step capacity):
// the reason is written like a fatal error's.
[[noreturn]] void end_run_early(std::string reason);

}  // namespace quelm
