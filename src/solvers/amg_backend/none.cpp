// A build without hypre: there is no multigrid preconditioner.  The
// command line refuses --amg, steady-state steps keep IC(0), and amgslv stops
// the run before it calls any of these.
#include "common/fatal.hpp"
#include "solvers/amg_backend/backend.hpp"

namespace quelm::amg_backend {

namespace {
[[noreturn]] void not_built() {
  fatal_error("the multigrid preconditioner is not in this build (it was configured without hypre, QUELM_HYPRE=OFF)");
}
}  // namespace

struct Hierarchy {};
void HierarchyDeleter::operator()(Hierarchy* h) const { delete h; }
bool available() { return false; }
HierarchyPtr create(int, int) { not_built(); }
std::span<int> row_starts(Hierarchy&) { not_built(); }
std::span<int> columns(Hierarchy&) { not_built(); }
std::span<double> values(Hierarchy&) { not_built(); }
void setup(Hierarchy&) { not_built(); }
std::span<double> rhs(Hierarchy&) { not_built(); }
std::span<const double> solution(Hierarchy&) { not_built(); }
void cycle(Hierarchy&) { not_built(); }

}  // namespace quelm::amg_backend
