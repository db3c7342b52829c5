// Preconditioned conjugate gradients for the symmetric positive definite
// dispersion system of the solute transport, on the symmetric pattern of the
// Picard system (upper triangle, diagonal first in each row).  The options
// come from the transport parameter file, not from the flow parameters.
//
// Preconditioners (IPREC): 0 none, 1 or 2 diagonal (Jacobi), 3 or 4 the
// incomplete Cholesky factor IC(0) (kersh); a value above 29 is divided by
// 10 first (30..39 select 3); a negative value reuses the preconditioner of
// the previous call with |IPREC| (the first call, which has none to reuse,
// builds it).  Any other value stops the run.
//
// Deliberate choices where the plain recurrences go wrong:
// - a zero right-hand side on the free rows returns 0 only when the whole
//   right-hand side is 0: a clean domain with a held inlet still solves for
//   the inlet's spread (the held rows start at their held values, so the
//   free rows' residual is not zero from the start);
// - p.q = 0 (the iterate already solves the system, e.g. a zero residual)
//   ends the iteration with the iterate instead of dividing 0 by 0;
// - a residual that is not a number fails the solve at once;
// - every solve that does not converge is written to the log unit and
//   counted (NFAIL_TOTAL).
// Nothing is allocated per call or per iteration once the work space is sized.
#pragma once

#include <span>

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

// The solver options record (five integers of the transport parameter file)
// and the results of the last call.
struct CgOptions {
  int LOGUNIT = 98;  // per-call summary record
  int ITLOG = 0;     // > 0: header and one record per iteration to this unit
  int IPREC = 1;
  int ITMAX = 100;
  int IGUESS = 0;    // non-zero: the initial guess is M^-1 b
  int IRELRES = 0;   // non-zero: residuals divided by the norm of b
  // results
  int IFAIL = 0;     // 1 when the last solve did not converge
  int ITER = 0;      // iterations of the last solve
  int NFAIL_TOTAL = 0;
  int ITER_TOTAL = 0;
};

// Whether IPREC selects a preconditioner cgsolv knows (after the division by
// 10 of values above 29 and the sign of reuse): 0..4.
bool valid_iprec(int IPREC);

// Work space of cgsolv, sized once for N unknowns and NTERM entries.
struct CgWork {
  RArray1 R, Z, P, Q;  // N each
  RArray1 DINV;        // inverse diagonal
  RArray1 FACTOR;      // IC(0) factor, NTERM
  IArray1 HELD;        // 1 on the prescribed rows during a call, else 0
  int built = 0;       // preconditioner type of the factor in store (0 none yet)
};
void size_cg_work(CgWork& w, int N, int NTERM);

// IC(0) factor of A into U (same positions): the right-looking elimination
// of the flow's symmetric solver; a non-positive pivot is written to `unit`
// with the previous diagonal, whose magnitude replaces it.
void kersh(Channels& io, int unit, int N, std::span<const int> TOPOL, std::span<const int> JA,
           std::span<const double> A, std::span<double> U);

// y = A x over the upper-triangle storage, each off-diagonal entry used for
// both of its rows.
// Given the entries below the diagonal by rows (the pattern's, built on more
// than one thread), the product runs on the threads, to the same values.
void axbsym(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A,
            std::span<const double> x, std::span<double> y, const LowerRows& lower = {});

// y := x + alpha*y.
void dxpay(int n, std::span<const double> x, double alpha, std::span<double> y);

// Solves A x = b.  Rows NODDIR(1..NUMDIR) are iterated like the others but
// left out of every residual norm.  x holds the initial guess on entry
// (unless IGUESS) and the solution on return; TOLCG is the tolerance.
void cgsolv(Channels& io, int N, int NUMDIR, std::span<const int> NODDIR, CgOptions& opt,
            std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A, double TOLCG,
            std::span<const double> b, std::span<double> x, CgWork& w, const LowerRows& lower = {});

}  // namespace quelm
