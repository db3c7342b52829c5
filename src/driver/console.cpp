/*
 * Turns command-line words into run options and run state into the texts a user sees: help,
 * version, a live progress line and the closing line. The option parser reports through the action
 * and error text it returns, and prints nothing itself. While a run goes on, progress_of takes a
 * snapshot of the run state; progress_text and end_text format that snapshot without touching the
 * state again. ProgressLine redraws one terminal line in place, limits how often it does so, and
 * must be cleared before other text goes to the same terminal.
 */
#include "driver/console.hpp"

#include <cmath>
#include <cstring>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "driver/run_state.hpp"
#include "solvers/amg.hpp"

#ifndef QUELM_VERSION
// Has to be a string literal, because version_text joins it to its neighbours at compile time.
#define QUELM_VERSION "unknown"
#endif

namespace quelm {

namespace {

// The digits count those after the point: 1234.5 gives 1.2345E+03 with the default of 4.
std::string sci(double v, int digits = 4) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*E", digits, v);
  return b;
}

// Picks the unit by size and cuts off what is smaller: 125 s gives "2 min 05 s", 3725 s gives "1 h
// 02 min".
std::string duration(double s) {
  char b[40];
  // Written as a negated comparison so that NaN, which fails every comparison, ends here along
  // with negative values; infinity needs the second test. Both must come before the casts to int
  // below.
  if (!(s >= 0.0) || !std::isfinite(s)) return "?";
  if (s < 60.0)
    std::snprintf(b, sizeof b, "%.1f s", s);
  else if (s < 3600.0)
    std::snprintf(b, sizeof b, "%d min %02d s", static_cast<int>(s) / 60, static_cast<int>(s) % 60);
  else
    std::snprintf(b, sizeof b, "%d h %02d min", static_cast<int>(s) / 3600, (static_cast<int>(s) % 3600) / 60);
  return b;
}

// The cumulative balance error, with its share of the water that flowed in and out when
// there was flow.
std::string balance_text(const RunProgress& p) {
  std::string t = "cumulative mass-balance error " + sci(p.cum_mbe, 3);
  // Guards the division: before any water has moved there is no flow to take a share of. An error
  // of 0.5 on a flow of 200 prints as 2.50E-01 %.
  if (p.flow > 0.0) {
    char b[60];
    std::snprintf(b, sizeof b, " (%.2E %% of the flow in and out)", 100.0 * p.cum_mbe / p.flow);
    t += b;
  }
  return t;
}

// Fraction of the simulated time covered, held between 0 and 1 even when TIME passes TMAX. A TMAX
// that is zero, negative or NaN counts as done, which also keeps progress_text from estimating a
// time left.
double share_done(const RunProgress& p) {
  if (!(p.TMAX > 0.0)) return 1.0;
  const double f = p.TIME / p.TMAX;
  return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

}  // namespace

// Reads the arguments from left to right, starting after the program name. Help, version and the
// first error return at once, so later arguments are not looked at; a bad option before --help
// therefore wins over it. For options that set the same field the last one holds: --amg --no-amg
// leaves amg at 0.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine c;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-h" || a == "--help") {
      c.action = CommandLine::Action::help;
      return c;
    }
    if (a == "-V" || a == "--version") {
      c.action = CommandLine::Action::version;
      return c;
    }
    if (a == "-q" || a == "--quiet")
      c.options.quiet = true;
    else if (a == "--progress")
      c.options.progress = 1;
    else if (a == "--no-progress")
      c.options.progress = 0;
    else if (a == "--exact-derivative")
      c.options.exact_derivative = true;
    else if (a == "--nodal-tables")
      c.options.nodal_tables = true;
    else if (a == "--close-tables")
      c.options.close_tables = true;
    else if (a == "--amg" && !amg_available()) {
      // This branch has to stay ahead of the general --amg one, which would otherwise accept the
      // option in a build without the preconditioner. --no-amg is still accepted there.
      c.action = CommandLine::Action::error;
      c.error = "the option \"--amg\" needs the multigrid preconditioner, which this build leaves out (it was "
                "configured without hypre)";
      return c;
    } else if (a == "--amg" || a == "--no-amg")
      c.options.amg = a == "--amg" ? 1 : 0;
    else if (a == "--restart" || a == "--checkpoint-dir" || a == "--checkpoint-every" || a == "--stop-after") {
      // An empty value is refused like a missing one. The bound on k is tested first, since argv[k
      // + 1] is read right after it.
      if (k + 1 >= argc || argv[k + 1][0] == '\0') {
        c.action = CommandLine::Action::error;
        c.error = "the option \"" + a + "\" needs a value (see quelm --help)";
        return c;
      }
      // Advancing k here consumes the value, so the loop does not take it for an option of its
      // own.
      const std::string v = argv[++k];
      if (a == "--restart") {
        c.options.checkpoint.restart_from = v;
      } else if (a == "--checkpoint-dir") {
        c.options.checkpoint.dir = v;
      } else {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        // Refuses text with no digits, text left over after the number ("12x") and counts below 1.
        // The upper limit is the largest 32-bit int, so the cast below keeps the value.
        if (end == v.c_str() || *end != '\0' || n < 1 || n > 2147483647L) {
          c.action = CommandLine::Action::error;
          c.error = "the option \"" + a + "\" needs a whole number of steps of at least 1, not \"" + v + "\"";
          return c;
        }
        (a == "--stop-after" ? c.options.checkpoint.stop_after : c.options.checkpoint.every_steps) =
            static_cast<int>(n);
      }
    } else if (a == "--checkpoint-at-outputs")
      c.options.checkpoint.at_outputs = true;
    else if (a == "--no-checkpoint")
      c.options.write_checkpoints = false;
    else {
      // A lone "-" or an empty word is reported as an unexpected argument, anything longer with a
      // leading dash as an unknown option. Short options cannot be joined and values cannot follow
      // an equals sign: "-qV" and "--restart=DIR" both end here.
      c.action = CommandLine::Action::error;
      c.error = (a.size() > 1 && a[0] == '-' ? "unknown option \"" : "unexpected argument \"") + a +
                "\"; the run is set up by the file quelm.fnames of the working directory (see quelm --help)";
      return c;
    }
  }
  return c;
}

// Kept by hand: an option added to parse_command_line, a changed default checkpoint directory or a
// new exit status has to be entered here too.
std::string help_text() {
  return "Usage: quelm [OPTION]...\n"
         "Run the simulation set up in the working directory: the file-name table\n"
         "quelm.fnames names the parameter, mesh or DEM, soil, initial-condition and\n"
         "boundary files to read and the run listing, series and snapshot files to\n"
         "write (docs/input-files.md and docs/output-files.md describe them).\n"
         "\n"
         "Options:\n"
         "  -q, --quiet        leave the per-step and per-iteration text off standard\n"
         "                     output (the run listing keeps all of it)\n"
         "      --progress     draw the progress line on standard error even when it\n"
         "                     is not a terminal\n"
         "      --no-progress  never draw the progress line\n"
         "      --exact-derivative\n"
         "                     Newton scheme (IOPT = 2): the exact Jacobian instead of\n"
         "                     the default form (docs/input-files.md, section 3.1.1)\n"
         "      --nodal-tables\n"
         "                     lookup-table soils (IVGHU = -1): evaluate the curves at\n"
         "                     each node's own head instead of at the element mean\n"
         "                     heads (docs/input-files.md, section 3.6)\n"
         "      --close-tables\n"
         "                     lookup-table soils: a curve ending below saturation\n"
         "                     runs on linearly to SW = Kr = 1 at 0 instead of jumping\n"
         "                     there (docs/input-files.md, section 3.6)\n"
         "      --amg          solve every step's Picard systems by conjugate gradients\n"
         "                     with the multigrid preconditioner (hypre's BoomerAMG)\n"
         "                     instead of IC(0); steady-state steps (DELTAT >= 1.0E+15)\n"
         "                     use it without the option (docs/input-files.md, 3.1.2)\n"
         "      --no-amg       IC(0) on every step, steady-state steps included\n"
         "      --restart DIR  continue the run from the checkpoint in DIR: the series\n"
         "                     files go on from where the checkpoint was written\n"
         "      --checkpoint-dir DIR\n"
         "                     write checkpoints into DIR (default \"checkpoint\")\n"
         "      --checkpoint-every N\n"
         "                     also write one after every N steps\n"
         "      --checkpoint-at-outputs\n"
         "                     also write one at every output time\n"
         "      --stop-after N\n"
         "                     end the run cleanly after step N, with its checkpoint\n"
         "                     (exit status 0; continue it with --restart)\n"
         "      --no-checkpoint\n"
         "                     write none (not even at the end or on an interrupt)\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and the capacities of this build\n"
         "\n"
         "On a terminal a progress line on standard error shows the step, the time\n"
         "reached and its share of TMAX, the step size, the iterations, the\n"
         "cumulative mass-balance error and the time left; at the end one line says\n"
         "how the run ended.  SIGINT (Ctrl-C) or SIGTERM ends the run cleanly after\n"
         "the current step, with every file complete, and writes a checkpoint the\n"
         "run can be continued from (quelm --restart checkpoint).\n"
         "\n"
         "Exit status: 0 the run reached its end, 1 a fatal input, capacity or file\n"
         "error (explained on standard error), 2 a failed step could no longer be\n"
         "repeated, 130 interrupted by SIGINT, 143 by SIGTERM.\n";
}

std::string version_text() {
  std::string t = "quelm " QUELM_VERSION "\ncapacities of this build:";
  const std::pair<const char*, long long> caps[] = {
      {"NMAX", cap::NMAX},       {"NTEMAX", cap::NTEMAX}, {"NODMAX", cap::NODMAX}, {"NTRMAX", cap::NTRMAX},
      {"MAXZON", cap::MAXZON},   {"MAXPRT", cap::MAXPRT}, {"MAXSTR", cap::MAXSTR}, {"NRMAX", cap::NRMAX},
      {"MAXJA", cap::MAXJA},     {"MAXTRM", cap::MAXTRM}, {"MAXDIR", cap::MAXDIR}, {"MAXNEU", cap::MAXNEU},
      {"MAXDIR2D", cap::MAXDIR2D}, {"MAXIT", cap::MAXIT}, {"MAXVP", cap::MAXVP},   {"MAXQOUT", cap::MAXQOUT},
      {"MAXSF", cap::MAXSF},     {"MAXNSF", cap::MAXNSF}, {"ROWMAX", cap::ROWMAX}, {"COLMAX", cap::COLMAX},
      {"MAXCEL", cap::MAXCEL},   {"MAXRES", cap::MAXRES}, {"MAXLKP", cap::MAXLKP}, {"MAXNUDN", cap::MAXNUDN},
      {"MAXNUDT", cap::MAXNUDT}, {"MAXNUDC", cap::MAXNUDC}};
  int k = 0;
  for (const auto& [name, value] : caps) {
    // Starts a new indented row at every sixth entry (k = 0, 6, 12 and so on); the 26 capacities
    // fill four rows and leave two in a fifth.
    t += (k++ % 6 == 0) ? "\n  " : "  ";
    t += std::string(name) + " " + std::to_string(value);
  }
  t += amg_available() ? "\nmultigrid preconditioner (--amg): hypre's BoomerAMG"
                       : "\nmultigrid preconditioner (--amg): not built (configured without hypre)";
  return t + "\n";
}

RunProgress progress_of(const RunState& s) {
  RunProgress p;
  p.NSTEP = s.rc.NSTEP;
  p.TIME = s.rc.TIME;
  p.TMAX = s.rc.TMAX;
  p.subsurface = s.params.subsurface_active;
  // Without the subsurface part the step size comes from the surface routing instead.
  p.DELTAT = p.subsurface ? s.rc.DELTAT : s.DTSURF;
  p.ITER = s.rc.ITER;
  p.backsteps = s.st.NBACK_TOTAL;
  p.cum_mbe = s.mb.CERRAS;
  // Absolute values are added so that inflow and outflow of opposite sign do not cancel: 5 and -3
  // give a flow of 8, the base of the percentage in balance_text.
  p.flow = std::fabs(s.mb.CUM_VIN) + std::fabs(s.mb.CUM_VOUT);
  return p;
}

// The iterations, back-steps and balance error appear only for runs with a subsurface part;
// elapsed is wall time in seconds.
std::string progress_text(const RunProgress& p, double elapsed) {
  char b[200];
  const double f = share_done(p);
  std::snprintf(b, sizeof b, "quelm: step %d  TIME %s (%.1f %% of TMAX)  DELTAT %s", p.NSTEP, sci(p.TIME).c_str(),
                100.0 * f, sci(p.DELTAT, 3).c_str());
  std::string t = b;
  if (p.subsurface) {
    std::snprintf(b, sizeof b, "  iter %d  back-steps %d  cum. MBE %s", p.ITER, p.backsteps, sci(p.cum_mbe, 2).c_str());
    t += b;
  }
  // Assumes the rest of the simulated time costs wall time at the average rate so far: 30 s spent
  // at a quarter of TMAX gives 30 * 0.75 / 0.25 = 90 s, shown as "1 min 30 s". Nothing is shown at
  // f = 0, where the division would fail, or once the end is reached.
  if (f > 0.0 && f < 1.0 && elapsed > 0.0) t += "  about " + duration(elapsed * (1.0 - f) / f) + " left";
  return t;
}

// Builds the sentence from the exit status first, then from how far the run came. The figures in p
// are used only when reached_loop is set; a completed run that did not reach the loop is put down
// to the mesh export, any other to start-up.
std::string end_text(int status, int signal, const RunProgress& p, bool reached_loop, double wall) {
  std::string how;
  switch (status) {
    case RUN_COMPLETED: how = "run completed"; break;
    case RUN_FATAL: how = "run stopped by a fatal error"; break;
    case RUN_ENDED_EARLY: how = "run ended early"; break;
    default:
      // Any status not named above counts as an interrupt; 2 and 15 are the numbers of SIGINT and
      // SIGTERM.
      how = std::string("run interrupted by ") + (signal == 2 ? "SIGINT" : signal == 15 ? "SIGTERM" : "a signal");
  }
  std::string t = "quelm: " + how + " (exit status " + std::to_string(status) + ")";
  if (reached_loop) {
    t += ": TIME " + sci(p.TIME) + " of TMAX " + sci(p.TMAX) + ", " + std::to_string(p.NSTEP) +
         (p.NSTEP == 1 ? " step" : " steps");
    if (p.subsurface)
      t += ", " + std::to_string(p.backsteps) + (p.backsteps == 1 ? " back-step, " : " back-steps, ") + balance_text(p);
  } else if (status == RUN_COMPLETED) {
    t += ": start-up only (the mesh export was asked for, IPRT1 = 3)";
  } else {
    t += " during start-up, before the first step";
  }
  return t + ", wall time " + duration(wall);
}

// A null stream switches the line off whatever enabled says, so update and clear do not write to
// it. The start time is the origin of the elapsed time behind the estimate.
ProgressLine::ProgressLine(std::FILE* out, bool enabled, Clock::time_point start)
    : out_(out), enabled_(enabled && out != nullptr), start_(start) {}

// Returns true only when the line was really drawn. The first call skips the interval test, as
// last_ holds no drawing time yet; later calls closer than min_interval seconds to the last
// drawing are dropped.
bool ProgressLine::update(const RunProgress& p, Clock::time_point now) {
  if (!enabled_) return false;
  if (drawn_once_ && std::chrono::duration<double>(now - last_).count() < min_interval) return false;
  last_ = now;
  drawn_once_ = true;
  const std::string t = progress_text(p, std::chrono::duration<double>(now - start_).count());
  // The carriage return goes back to the start of the row and the escape sequence erases to its
  // end, so a shorter text leaves no tail of a longer one. With no newline written, the flush is
  // what makes the text appear.
  std::fprintf(out_, "\r%s\033[K", t.c_str());
  std::fflush(out_);
  shown_ = true;
  return true;
}

// Does nothing when no line is on screen, so it can be called repeatedly. Only shown_ is reset:
// drawn_once_ and last_ stay, and the next update still keeps the interval.
void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace quelm
