/*
 * Wraps a status and optional texts in a thrown RunStop, so control never comes back to the
 * routine that called.
 */
#include "common/fatal.hpp"

namespace quelm {

void fatal_error(std::string reason) { throw RunStop(RUN_FATAL, std::move(reason)); }
void fatal_error(std::string reason, std::string detail) {
  throw RunStop(RUN_FATAL, std::move(reason), std::move(detail));
}
void stop_run(int status) { throw RunStop(status, std::string()); }
void end_run_early(std::string reason) { throw RunStop(RUN_ENDED_EARLY, std::move(reason)); }

}  // namespace quelm
