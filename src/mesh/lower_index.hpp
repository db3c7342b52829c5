// The entries of the upper pattern below the diagonal, by rows.  The
// upper-storage products add an off-diagonal entry (i, j) to row i and to
// row j; run by rows on threads, row j must gather the entries of the rows
// above it itself.  In ascending i they come in the order the serial loop
// over the rows adds them, so each row's sum is the same to the last bit.
#pragma once

#include "mesh/mesh.hpp"

namespace quelm {

// LSTART (N+1), LPOS and LROW (NTERM - N each) of pat from its TOPOL and JA.
void build_lower_index(int N, Pattern& pat);

}  // namespace quelm
