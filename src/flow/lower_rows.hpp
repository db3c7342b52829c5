// The symmetric solver's view of the pattern's entries below the diagonal
// (empty when the pattern was built without them: one thread).
#pragma once

#include "mesh/mesh.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

inline LowerRows lower_rows(const Pattern& pat) {
  if (pat.LSTART.size() == 0) return {};
  return {pat.LSTART.span(), pat.LPOS.span(), pat.LROW.span()};
}

}  // namespace quelm
