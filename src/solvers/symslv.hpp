// The symmetric solver of the Picard system: conjugate gradients
// preconditioned by an incomplete Cholesky factor without fill-in, IC(0).
//
// Storage is the symmetric pattern built at start-up: compressed rows, upper
// triangle only, the diagonal first in each row and the remaining columns
// strictly ascending.  The arrays keep their 1-based meaning: a span holds
// the values 1..n of its array (span[0] is TOPOL(1)), and the numbers stored
// in TOPOL and JA are 1-based positions and columns, as the mesh builds them.
//
// Nothing is allocated per call or per iteration: the factor goes to COEF2
// and every vector of the iteration lives in the caller's scratch SCR (5*N).
#pragma once

#include <cmath>
#include <span>

#include "common/iounit.hpp"

namespace quelm {

// How a call of symslv ended.  A solve has failed when it ends at the
// iteration limit or on a NaN residual; ITLIN alone cannot tell a solve
// that converged at its last allowed iteration from one that did not.
enum class SymslvEnd : int {
  converged = 0,        // scaled residual not greater than TOLCG
  iteration_limit = 1,  // ITMXCG iterations done without convergence
  exact = 2,            // p.q vanished: the iterate already solves the system
  not_a_number = 3,     // the residual became NaN; ITLIN is raised to ITMXCG
};

// The stopping rule of the conjugate-gradient loops after each update: the
// scaled residual not above TOLCG (or NaN), else ITMXCG iterations done.
// Sets `how` and says whether the loop ends.
inline bool cg_loop_ends(double res, double TOLCG, int ITLIN, int ITMXCG, SymslvEnd& how) {
  if (!(res > TOLCG)) {
    how = std::isnan(res) ? SymslvEnd::not_a_number : SymslvEnd::converged;
    return true;
  }
  if (ITLIN >= ITMXCG) {
    how = SymslvEnd::iteration_limit;
    return true;
  }
  return false;
}

// The stored entries below the diagonal by rows (the mesh builds them with
// the pattern): row j (0-based) has the 0-based positions
// pos[start[j] .. start[j+1]-1] of its entries (i, j), i < j, in ascending
// i, and their rows row[...] (0-based).  Given them, the products and dot
// products run on the threads, each row gathering its own sum in the order
// of the serial loop, so that the product is the same to the last bit and
// the dot products (threads.hpp's ordered_sum) do not depend on the number
// of threads.  Empty: everything on one thread.
struct LowerRows {
  std::span<const int> start, pos, row;
  bool empty() const { return start.empty(); }
};

// The pattern the solver relies on: upper triangular, the diagonal first in
// every row, the other columns strictly ascending within 1..N, TOPOL(1) = 1
// and TOPOL(N+1) = NTERM+1.  Anything else stops the run: the solver would
// read or write outside its arrays.  Checked once, when the pattern is
// built; each call of the solver checks only the sizes and the two ends of
// TOPOL.
void check_symmetric_pattern(std::span<const int> JA, std::span<const int> TOPOL, int N, int NTERM);

// IC(0) factor U of the matrix COEF1 (M = U^T U), into COEF2 (NTERM values,
// same positions as COEF1).  A non-positive pivot is reported on channel
// `unit` and replaced by the previous row's diagonal (row 1: by the square
// root of the largest magnitude stored in the row, or 1 for an empty row).
// The pattern must have passed check_symmetric_pattern.
void incldp(Channels& io, int unit, std::span<const int> JA, std::span<const int> TOPOL,
            std::span<const double> COEF1, std::span<double> COEF2, int N, int NTERM);

// y = M^-1 v with the factor of incldp: one forward pass with U^T and one
// backward pass with U.  y and v are separate vectors of N values.
void proddp(std::span<double> y, std::span<const double> v, int N, std::span<const int> TOPOL,
            std::span<const int> JA, std::span<const double> COEF2, int NTERM);

// y = A v on the symmetric upper storage (each off-diagonal value used for
// both of its rows).  y and v are separate vectors of N values.
void symmv(std::span<double> y, std::span<const double> v, int N, std::span<const int> TOPOL,
           std::span<const int> JA, std::span<const double> COEF1, const LowerRows& lower = {});

// Solves COEF1 * PDIFF = TNOTI.  Rows NODDIR(1..NUMDIR) are iterated like the
// others but left out of both residual norms.  ITLIN returns the iterations
// done (>= 1); on a NaN residual it is raised to ITMXCG so that the caller
// counts the solve as failed.  One record goes to the run listing `unit`.
// COEF2 receives the factor; SCR needs 5*N values; the entry value of PDIFF
// is not used.  The pattern must have passed check_symmetric_pattern.
SymslvEnd symslv(Channels& io, int unit, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG, double TOLCG,
                 double RMIN, std::span<const int> NODDIR, std::span<const int> JA, std::span<const int> TOPOL,
                 std::span<double> PDIFF, std::span<const double> TNOTI, std::span<const double> COEF1,
                 std::span<double> COEF2, std::span<double> SCR, const LowerRows& lower = {});

}  // namespace quelm
