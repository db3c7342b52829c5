// The used blocks of the DEM in triangulation order.
#pragma once

#include "common/farray.hpp"

namespace quelm {

// Calls visit(b, i0, j0) for every used block b = 1, 2, ... in triangulation
// order, (i0, j0) its top-left cell.  A block is used when one of its cells
// has a nonzero DEM value; a block reaching beyond the raster is ignored.
template <class Visit>
void for_used_blocks(int NROW, int NCOL, int D, const RArray2& DEM_MAP, Visit&& visit) {
  int b = 0;
  for (int i0 = 1; i0 + D - 1 <= NROW; i0 += D)
    for (int j0 = 1; j0 + D - 1 <= NCOL; j0 += D) {
      bool used = false;
      for (int j = j0; j < j0 + D && !used; ++j)
        for (int i = i0; i < i0 + D; ++i)
          if (DEM_MAP(i, j) != 0.0) {
            used = true;
            break;
          }
      if (used) visit(++b, i0, j0);
    }
}

}  // namespace quelm
