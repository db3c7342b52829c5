// The sparse patterns of the system matrices, built once from the tetrahedra:
// the upper triangle with the diagonal first in each row (Picard), or full
// rows with row indices (Newton); and TETJA, the position of every element
// matrix entry, so that assembly never searches.
#pragma once

#include <array>

#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

inline constexpr int IMAX = 2147483647;

// Upper-triangle pattern of m.TETRA (m.N rows, m.N1 slots per row during the
// construction): TOPOL(1..N+1), JA(1..NTERM), NTERM.  A row needing more than
// N1 entries stops the run naming the row and the tetrahedron.
void strpic(Channels& io, const Mesh& m, Pattern& pat);
// Full-row pattern, the diagonal at its sorted place.
void strnew(Channels& io, const Mesh& m, Pattern& pat);

// Pattern checks.  count: rows found empty or without their diagonal.
// ierr: code, position, previous column, column, first position of the row,
// last position of the row, row; code 0 when the pattern is sound, otherwise
// 1000 N < 2, 2000 TOPOL(N+1) /= NTERM+1, 7000 decreasing TOPOL, 6000 columns
// not strictly ascending, 4000 first column below the row (symmetric) or
// below 1 (full), 5000 last column above N.  A nonzero code is written to the
// run listing; the run goes on.
using PatternError = std::array<int, 7>;
void chkpic(Channels& io, int N, const Pattern& pat, int& count, PatternError& ierr);
void chknew(Channels& io, int N, const Pattern& pat, int& count, PatternError& ierr);

// TETJA(r, k, e): position in JA of the entry (TETRA(r,e), TETRA(k,e)),
// k = r..4 for the symmetric pattern (TETRA rows sorted ascending), all
// sixteen for the full pattern.
void tetpic(const Mesh& m, Pattern& pat);
void tetnew(const Mesh& m, Pattern& pat);

// The symmetric pattern of the transport dispersion system under the Newton
// scheme, whose tetrahedra keep their generated node order: the upper
// pattern (strpic) of a copy of TETRA with each row sorted, and TETJA(j, k, e)
// for k = j..4 the position of the pair (TETRA(j,e), TETRA(k,e)) in the row
// of the smaller node, so that an element loop over j <= k in the generated
// order assembles into it unchanged.
void strpic_tra(Channels& io, const Mesh& m, Pattern& pat);

// IA(k) := i for k = TOPOL(i) .. TOPOL(i+1)-1.
void topia(int N, Pattern& pat);

}  // namespace quelm
