// quelm: catchment-scale surface-subsurface hydrological simulator.
// The run is set up by "quelm.fnames" in the working directory; the options
// only change what the terminal shows (see quelm --help).
#include <cstdio>

#include "common/threads.hpp"
#include "driver/driver.hpp"
#include "driver/interrupt.hpp"

int main(int argc, char** argv) {
  using quelm::CommandLine;
  const CommandLine c = quelm::parse_command_line(argc, argv);
  switch (c.action) {
    case CommandLine::Action::help: std::fputs(quelm::help_text().c_str(), stdout); return 0;
    case CommandLine::Action::version: std::fputs(quelm::version_text().c_str(), stdout); return 0;
    case CommandLine::Action::error: std::fprintf(stderr, "quelm: %s\n", c.error.c_str()); return 1;
    case CommandLine::Action::run: break;
  }
  quelm::install_interrupt_handlers();
  quelm::set_threads_from_environment();
  return quelm::run_quelm(".", c.options);
}
