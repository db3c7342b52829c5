// The symmetric solvers' views of the pattern's entries below the diagonal
// (empty when the pattern was built without them: one thread) and of the
// threaded factor's tasks.
#pragma once

#include "mesh/mesh.hpp"
#include "solvers/symslv.hpp"
#include "solvers/symslv_parts.hpp"

namespace quelm {

inline LowerRows lower_rows(const Pattern& pat) {
  if (pat.LSTART.size() == 0) return {};
  return {pat.LSTART.span(), pat.LPOS.span(), pat.LROW.span()};
}

// The tasks of the threaded factor and solves (empty when the pattern was
// built without them: one thread, or a small mesh).
static_assert(SOLVE_TASKS_MAX <= PARTS_MAX_TASKS, "the solver holds fewer tasks than the mesh makes");
inline PartsOrder parts_order(const Pattern& pat) {
  const SolveOrder& o = pat.order;
  if (!o.built()) return {};
  return {o.TASK.span(), o.FORDER.span(), o.FSTART.span(), o.FWAIT.span(),
          o.BORDER.span(), o.BSTART.span(), o.BWAIT.span()};
}

}  // namespace quelm
