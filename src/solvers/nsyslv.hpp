// The solvers of the nonsymmetric Newton system: seven Krylov iterations
// (BiCGSTAB, TFQMR, a minimal-residual method with Gram-Schmidt directions,
// ORTHOMIN with five retained directions), each with ILU(0), diagonal or no
// preconditioning, and a direct sparse LU in the natural row order without
// pivoting.
//
// Storage is the full-row pattern built at start-up: compressed rows
// TOPOL(1..N+1), columns JA (ascending within each row), the row of every
// position IA, 1-based numbers as the mesh builds them; a span holds the
// values 1..n of its array.  Rows NODDIR(1..NUMDIR) are held at a prescribed
// head: a penalty diagonal and a zero right-hand side; both residual norms
// leave them out.
//
// ISOLV  method     preconditioning
//   -5   BiCGSTAB   diagonal             -1   TFQMR      ILU(0), split
//   -4   BiCGSTAB   none                  0   BiCGSTAB   ILU(0), split
//   -3   TFQMR      diagonal              1   GRAMRB     ILU(0), split
//   -2   TFQMR      none                  2   GCRK(5)    ILU(0), split
//                                         3   direct LU
//
// Nothing is allocated per call: the Krylov vectors live in SCR (11*N), the
// five ORTHOMIN directions and their products in a store of their own, the
// factors of the direct solver in stores sized once by a counting pass of
// its symbolic phase (so its "fill exceeds the store" code cannot occur).
#pragma once

#include <span>
#include <vector>

#include "common/iounit.hpp"

namespace quelm {

// The channel of the solvers' iteration log (fort.99 in the working directory).
inline constexpr int NONSYM_LOG = 99;

// The direct solver's state, kept for the whole run.
struct NsyDirect {
  int IBOT1 = 0, IBOT2 = 0;  // the two integers kept between calls (set from the constant 1)
  int sized = 0;             // 1 once the counting pass sized the stores
  int done = 0;              // 1 once the symbolic phase succeeded
  int nsymbolic = 0;         // symbolic phases run (1 in a sound run)
  int NFILL = 0;             // entries of the factors beyond the diagonal
  // 1: the pattern is structurally symmetric and the symbolic phase follows
  // the elimination tree; -1 set by the caller keeps the general elimination
  int symmetric = 0;
  // factor pattern: row i's L part columns JL(IL(i)..IL(i+1)-1) (< i) and its
  // U part columns JU(IU(i)..IU(i+1)-1) (> i), ascending; 0-based starts
  std::vector<int> IL, JL, IU, JU;
  std::vector<double> LVAL, UVAL, DINV;  // L values (pivots on the diagonal, in DINV as reciprocals), unit-U values
  std::vector<double> W;                 // dense work row
  std::vector<int> link, rowcols;        // symbolic work: linked list, one row's sorted columns
  int cap_l = 0, cap_u = 0;              // capacities of the L and U stores
};

// Work of nsyslv beyond SCR, sized once at start-up by size_nsy_work.
struct NsyWork {
  std::vector<int> IDIAG;    // position of each row's diagonal (0-based), found by a row search
  std::vector<double> DINV;  // reciprocal of L's diagonal (ILU) or of A's (Jacobi)
  std::vector<double> MASK;  // 1 on a counted row, 0 on a prescribed one
  std::vector<double> GCRK;  // ORTHOMIN directions and their products, 12*N
  NsyDirect direct;
};

// Sizes w for N rows; with ISOLV = 3 runs the counting pass of the symbolic
// phase on the pattern and sizes the factor stores from it (a failing
// pattern stops the run with the symbolic-phase message on `unit`).
void size_nsy_work(Channels& io, int unit, int ISOLV, int N, std::span<const int> TOPOL, std::span<const int> JA,
                   NsyWork& w);

// How a call of nsyslv ended.
enum class NsyEnd : int {
  converged = 0,        // scaled residual not greater than TOLCG (or the iterate exact)
  zero_rhs = 1,         // zero right-hand side: zero solution, nothing written
  iteration_limit = 2,  // ITMXCG + 1 iterations without convergence
  breakdown = 3,        // the recurrence broke down before convergence
  not_a_number = 4,     // the residual became NaN
  direct_failed = 5,    // the direct solver's numeric factorisation met a zero pivot
  direct_done = 6,      // the direct solver solved the system
};

// Scaled residual of x: with b' = b and r = b - A x, both with the prescribed
// rows zeroed, sqrt(|r|^2/|b'|^2) when |b'|^2 > RMIN, else sqrt(|r|^2/N).
// work holds N values.
double resnsy(std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A,
              std::span<const double> b, std::span<const double> x, std::span<double> work, int N, int NUMDIR,
              std::span<const int> NODDIR, double RMIN);

// ILU(0) of COEF1 on its own pattern into COEF2: L with its diagonal on and
// below the diagonal, the unit-diagonal U strictly above it.  IDIAG receives
// the diagonal positions, DINV the reciprocals of L's diagonal.  A zero
// pivot writes "ELEMENTO DIAGONALE DI L NULLO" with the row to `unit` and
// takes, in row 1, the largest magnitude of the row, in a later row the
// previous row's pivot; the factorisation continues.  A row without its
// diagonal stops the run.
void inclu(Channels& io, int unit, int N, std::span<const int> TOPOL, std::span<const int> JA,
           std::span<const double> COEF1, std::span<double> COEF2, std::span<int> IDIAG, std::span<double> DINV);

// y = (L U)^-1 v with the factors of inclu (y and v separate, N values).
void prod1(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF2,
           std::span<const int> IDIAG, std::span<const double> DINV, std::span<const double> v, std::span<double> y);

// w = L^-1 A U^-1 v: a backward substitution with U into t, one row-wise
// pass w' = A t, a forward substitution with L.  t holds N values of work.
void prodbh(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF1,
            std::span<const double> COEF2, std::span<const int> IDIAG, std::span<const double> DINV,
            std::span<const double> v, std::span<double> t, std::span<double> w);

// The direct solver's phases.  fasins: symbolic factorisation of the
// pattern into d (capacity-checked stores; with count_only the stores grow
// and only the sizes matter).  Returns 0 or the code 1000 (empty row),
// 2000 (no diagonal or lower entry), 3000 (store too small), 4000
// (inconsistent list); rows_done counts the rows processed.
int fasins(int N, std::span<const int> TOPOL, std::span<const int> JA, NsyDirect& d, bool count_only, int& rows_done);
// Sorts key[first..last] (1-based, inclusive) ascending with the same moves
// on companion; ierr = 1000 when first < 1 or first >= last (nothing sorted).
void sortns(std::span<int> key, std::span<int> companion, int first, int last, int& ierr);
// Numeric factorisation of A (values COEF1 on the pattern) with d's
// structure; returns 0 or 5000 (zero pivot, with the row in bad_row).
int fanuns(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF1, NsyDirect& d,
           int& bad_row);
// x = (L U)^-1 b with d's factors.
void avinns(int N, const NsyDirect& d, std::span<const double> b, std::span<double> x);

// Solves COEF1 * PDIFF = TNOTI by the method ISOLV selects.  ITLIN returns
// the iterations done: 0 for a zero right-hand side and for the direct
// solver; ITMXCG + 1 for a solve that did not converge (the limit, a
// breakdown, a NaN residual), which the caller counts as a failure.  IERR is
// 0 or the direct solver's code (5000: no solution; PDIFF is then 0).
// COEF1 is not changed; COEF2 receives the ILU(0) factors, COEF3 serves as
// the work copy of the unpreconditioned methods.  Writes one record to the
// run listing `unit` (not for a zero right-hand side) and the iteration log
// on channel 99.  ISOLV outside -5..3 stops the run.
NsyEnd nsyslv(Channels& io, int ISOLV, int unit, int N, int NTERM, int NUMDIR, std::span<const int> NODDIR,
              int ITMXCG, int& IERR, int& ITLIN, std::span<const int> IA, std::span<const int> JA,
              std::span<const int> TOPOL, double TOLCG, double RMIN, std::span<const double> COEF1,
              std::span<double> COEF2, std::span<double> COEF3, std::span<double> SCR, NsyWork& w,
              std::span<double> PDIFF, std::span<const double> TNOTI);

}  // namespace quelm
