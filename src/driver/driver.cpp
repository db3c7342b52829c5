/*
 * Carries one run from opening its files to closing them, and turns the way it ended into an exit
 * status and a closing line on standard error. Opening the files, start-up, an optional restart,
 * the time loop, the final checkpoint and the end-of-run work follow in that order. Failures leave
 * this path as exceptions, whereas a stop asked for in the loop comes back through the watch,
 * which leaves its cause in stopped_by and stopped_as_asked for the code after the loop.
 */
#include "driver/driver.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "driver/checkpoint.hpp"
#include "driver/interrupt.hpp"
#include "driver/openio.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/stop_report.hpp"
#include "driver/timeloop.hpp"

namespace quelm {

namespace {

const char* signal_name(int sig) { return sig == 2 ? "SIGINT" : sig == 15 ? "SIGTERM" : "a signal"; }

// The line of the run listing, and of standard error, that says where an
// interrupted run stopped.
std::string interrupt_reason(int sig, const RunState& s, bool in_loop) {
  char b[160];
  if (!in_loop) {
    std::snprintf(b, sizeof b, "run interrupted by %s during start-up, before the first step", signal_name(sig));
  } else {
    std::snprintf(b, sizeof b,
                  "run interrupted by %s after step %d, at TIME = %.6E; every output holds the steps up to there",
                  signal_name(sig), s.rc.NSTEP, s.rc.TIME);
  }
  return b;
}

}  // namespace

int run_quelm(const std::string& workdir, const RunOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  Channels io(workdir);
  // A setting of 1 draws even when standard error is redirected, and 0 fails both tests; only a
  // negative value asks the terminal.
  const bool draw = options.progress == 1 || (options.progress < 0 && ::isatty(STDERR_FILENO) == 1);
  ProgressLine progress(stderr, draw, start);
  if (progress.enabled())
    io.set_console(options.quiet, [&progress] { progress.clear(); });
  else
    io.set_console(options.quiet);

  // Made outside the try block because the closing line reads the state after a failure too.
  auto s = std::make_unique<RunState>();
  int status = RUN_COMPLETED;
  bool in_loop = false;
  int stopped_by = 0;
  bool stopped_as_asked = false;  // --stop-after
  const CheckpointOptions& cp = options.checkpoint;
  const bool resuming = !cp.restart_from.empty();
  try {
    // A continued run checks its checkpoint before any output is opened.
    RestartSource restart;
    if (resuming) restart = open_restart(io, cp.restart_from);
    openio(io);
    tim(s->st.CPU_RUN, 1);
    s->soil.tblkup_rec.NODAL = options.nodal_tables;  // before the first characteristics
    s->soil.tblkup_rec.CLOSE = options.close_tables;  // before the table is read
    start_up(io, *s);
    // The Newton characteristics evaluate the tables at the element mean
    // heads only: the balance and outputs must not evaluate them otherwise.
    if (options.nodal_tables && s->params.IOPT != 1)
      fatal_error("the option --nodal-tables is for the Picard scheme (IOPT = 1); this run has IOPT = " +
                  std::to_string(s->params.IOPT));
    s->params.exact_derivative = options.exact_derivative;
    if (options.amg == 1 && s->params.IOPT != 1)
      fatal_error("the option --amg is for the Picard scheme (IOPT = 1); this run has IOPT = " +
                  std::to_string(s->params.IOPT));
    if (options.amg >= 0)
      s->params.multigrid = options.amg == 1 ? RunParams::Multigrid::every_step : RunParams::Multigrid::never;
    // The watch looks for signals only once the loop runs, so one that came during start-up is
    // picked up here. Throwing sends it through the RunStop handler; SIGINT gives status 128 + 2 =
    // 130.
    if (const int sig = interrupt_signal(); sig != 0) {
      stopped_by = sig;
      throw RunStop(interrupt_status(sig), interrupt_reason(sig, *s, false));
    }
    if (resuming) {
      resume_run(io, *s, restart);
      restart = RestartSource{};
    }
    in_loop = true;
    progress.restart();
    // Read after resume_run, so that the watch compares against the output counter the continued
    // run starts with.
    int kprt = s->rc.KPRT;
    const StepWatch watch = [&](const RunState& st) {
      progress.update(progress_of(st));
      stopped_by = interrupt_signal();
      // A signal takes precedence over --stop-after. The test is >= because a continued run may
      // already be past the step: with stop_after 100 and a restart at step 120, the first watch
      // call ends it.
      stopped_as_asked = stopped_by == 0 && cp.stop_after > 0 && st.rc.NSTEP >= cp.stop_after;
      // Testing every_steps > 0 first keeps the remainder from dividing by zero when periodic
      // checkpoints are off.
      if (options.write_checkpoints &&
          (stopped_by != 0 || stopped_as_asked || (cp.every_steps > 0 && st.rc.NSTEP % cp.every_steps == 0) ||
           (cp.at_outputs && st.rc.KPRT != kprt)))
        write_checkpoint(io, *s, cp.dir, false);
      kprt = st.rc.KPRT;
      return stopped_by != 0 || stopped_as_asked;
    };
    const bool ended_early = time_loop(io, *s, watch, resuming);
    if (!ended_early && options.write_checkpoints)
      write_checkpoint(io, *s, cp.dir, true);
    end_of_run(io, *s, ended_early);
    // The loop also returns true when the watch stopped it, so the two watch causes are tested
    // first and ended_early alone is left to mean a failed step.
    if (stopped_by != 0) {
      progress.clear();
      report_stop(io, interrupt_reason(stopped_by, *s, true), {}, interrupt_status(stopped_by));
      status = interrupt_status(stopped_by);
    } else if (stopped_as_asked) {
      progress.clear();
      char b[240];
      std::snprintf(b, sizeof b,
                    "run stopped after step %d, at TIME = %.6E, as asked (--stop-after); continue it with "
                    "quelm --restart %s",
                    s->rc.NSTEP, s->rc.TIME, cp.dir.c_str());
      report_stop(io, b, {}, RUN_COMPLETED);
    } else if (ended_early) {
      status = RUN_ENDED_EARLY;
      progress.clear();
      std::fprintf(stderr, "quelm: the run ended early: a failed step could no longer be repeated; see the run listing \"%s\"\n",
                   io.output_path(ch::listing).c_str());
    }
  } catch (const RunStop& e) {
    progress.clear();
    report_stop(io, e.reason(), e.detail(), e.status());
    status = e.status();
  } catch (const std::exception& e) {
    progress.clear();
    report_stop(io, std::string("internal error: ") + e.what(), {}, RUN_FATAL);
    status = RUN_FATAL;
  }
  // Both handlers fall through to here, so files opened before a failure are closed too.
  closio(io);
  progress.clear();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%s\n", end_text(status, stopped_by, progress_of(*s), in_loop, wall).c_str());
  return status;
}

}  // namespace quelm
