// What the user sees of a run on the terminal, around the files it writes:
// the command line, a progress line on standard error while the run steps,
// and one line at the end saying how the run ended.  Nothing here writes to
// the run listing or to any series file.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "driver/checkpoint.hpp"

namespace quelm {

struct RunState;

// The options of the command line.
struct RunOptions {
  bool quiet = false;  // leave the per-step and per-iteration text off standard output
  int progress = -1;   // progress line: 1 on, 0 off, -1 when standard error is a terminal
  // The Newton Jacobian with the exact derivative of its residual instead of
  // the four-fold derivative correction of the default form.
  bool exact_derivative = false;
  // Lookup tables (IVGHU = -1) evaluated at the nodes' own heads.
  bool nodal_tables = false;
  // Lookup tables ending below saturation closed linearly to SW = Kr = 1 at 0.
  bool close_tables = false;
  // The symmetric solves with the multigrid preconditioner: 1 on every
  // step (--amg), 0 on none (--no-amg), -1 on steady-state steps.
  int amg = -1;
  // Checkpoints: where, how often, and the one a run continues from.
  CheckpointOptions checkpoint;
  bool write_checkpoints = true;
};

// What the command line asks for.
struct CommandLine {
  enum class Action { run, help, version, error } action = Action::run;
  RunOptions options;
  std::string error;  // the complaint, with Action::error
};
CommandLine parse_command_line(int argc, const char* const* argv);
std::string help_text();
std::string version_text();

// How far a run is, for the progress and end-of-run lines.
struct RunProgress {
  int NSTEP = 0;          // last accepted step (0 before the first)
  double TIME = 0.0;      // time reached
  double TMAX = 0.0;      // end time
  double DELTAT = 0.0;    // size of the last step
  int ITER = 0;           // nonlinear iterations of the last step
  int backsteps = 0;      // back-steps of the run so far
  double cum_mbe = 0.0;   // cumulative mass-balance error (volume)
  double flow = 0.0;      // volume that flowed in and out (|CUM.VIN| + |CUM.VOUT|), for the relative error
  bool subsurface = true; // false in routing-only runs (no iterations, no balance)
};
RunProgress progress_of(const RunState& s);

// The progress line (no line end): step, time and share of TMAX, DELTAT,
// iterations, cumulative balance error and, once a share of the run is
// done, the wall time left at the rate so far.
std::string progress_text(const RunProgress& p, double elapsed_seconds);

// How a run ended, by its exit status; "interrupted" names the signal.
std::string end_text(int status, int signal, const RunProgress& p, bool reached_loop, double wall_seconds);

// The progress line on a terminal, redrawn at most every 0.2 s of wall time.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  ProgressLine(std::FILE* out, bool enabled, Clock::time_point start = Clock::now());
  // A new state of the run; drawn when 0.2 s passed since the last drawing.
  // Returns true when it drew.
  bool update(const RunProgress& p, Clock::time_point now = Clock::now());
  // Removes the line from the terminal (before other text, and at the end).
  void clear();
  // The time left is estimated from here on (the first step, after start-up).
  void restart(Clock::time_point now = Clock::now()) { start_ = now; }
  bool enabled() const { return enabled_; }
  static constexpr double min_interval = 0.2;  // seconds between two drawings

 private:
  std::FILE* out_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_, last_{};
  bool drawn_once_ = false;
};

}  // namespace quelm
