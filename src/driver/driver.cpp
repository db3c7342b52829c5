#include "driver/driver.hpp"

#include <cstdio>
#include <exception>
#include <memory>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "driver/openio.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/timeloop.hpp"

namespace quelm {

namespace {

// Writes the reason of a stop to the run listing (when it is open) and to
// standard error, so the user sees it whichever they look at.  A stop whose
// message is already in the run listing (no reason left to write) still
// tells the user on standard error where to read it, unless it is a normal
// end (the mesh-export stop).
void report_stop(Channels& io, const std::string& reason, int status) {
  if (reason.empty()) {
    if (status == RUN_COMPLETED) return;
    const std::string listing = io.output_path(ch::listing);
    if (!listing.empty())
      std::fprintf(stderr, "quelm: stopped, see the run listing \"%s\"\n", listing.c_str());
    else
      std::fprintf(stderr, "quelm: stopped with status %d before the run listing was opened\n", status);
    return;
  }
  if (io.is_open(ch::listing)) io.write(ch::listing, " " + reason + "\n");
  std::fprintf(stderr, "quelm: %s\n", reason.c_str());
}

}  // namespace

int run_quelm(const std::string& workdir) {
  Channels io(workdir);
  int status = RUN_COMPLETED;
  try {
    openio(io);
    auto s = std::make_unique<RunState>();
    tim(s->st.CPU_RUN, 1);
    start_up(io, *s);
    const bool ended_early = time_loop(io, *s);
    end_of_run(io, *s, ended_early);
    if (ended_early) {
      status = RUN_ENDED_EARLY;
      std::fprintf(stderr, "quelm: the run ended early: a failed step could no longer be repeated; see the run listing \"%s\"\n",
                   io.output_path(ch::listing).c_str());
    }
  } catch (const RunStop& s) {
    report_stop(io, s.reason(), s.status());
    status = s.status();
  } catch (const std::exception& e) {
    report_stop(io, std::string("internal error: ") + e.what(), RUN_FATAL);
    status = RUN_FATAL;
  }
  closio(io);
  return status;
}

}  // namespace quelm
