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
// standard error, so the user sees it whichever they look at.
void report_stop(Channels& io, const std::string& reason) {
  if (reason.empty()) return;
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
      std::fprintf(stderr, "quelm: the run ended early: a failed step could no longer be repeated\n");
    }
  } catch (const RunStop& s) {
    report_stop(io, s.reason());
    status = s.status();
  } catch (const std::exception& e) {
    report_stop(io, std::string("internal error: ") + e.what());
    status = RUN_FATAL;
  }
  closio(io);
  return status;
}

}  // namespace quelm
