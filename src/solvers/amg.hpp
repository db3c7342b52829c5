// The symmetric Picard system solved by conjugate gradients preconditioned
// with one V-cycle of algebraic multigrid (hypre's BoomerAMG) instead of the
// IC(0) factor of symslv.  It is what steady-state steps use, where the
// system has no storage term and IC(0) needs hundreds of iterations whose
// number grows with the mesh; the multigrid iteration count stays nearly the
// same at every size.  A run may ask for it on every step (quelm --amg).
//
// The call is symslv's: the same storage (upper triangle, diagonal first,
// 1-based TOPOL and JA), the same stopping rule on the scaled residual with
// the prescribed rows left out of both norms, the same ITLIN count and the
// same record in the run listing.  Only the preconditioner differs.  The
// iteration works on the matrix as it is, penalty diagonals included; the
// multigrid hierarchy is built from a copy in which each prescribed row and
// column is cut off (an identity row), since a penalty diagonal of 1.7E+91
// would leak into the coarse levels, and the preconditioner divides the
// prescribed rows by their own diagonal, as the IC(0) factor does.
//
// The hierarchy lives in an AmgSolver kept between calls.  Building it costs
// a few V-cycles' worth (a third of a steady-state solve at 200,000 nodes),
// so a call whose matrix (after the cut) is the one of the hierarchy reuses
// it, and any changed value rebuilds it (the coarse levels of an older
// matrix are never used for a changed one: a Picard iteration changes the
// conductivities by orders of magnitude where the soil wets or dries).
//
// hypre is optional at build time (CMake option QUELM_HYPRE).  Without it
// amg_available() is false, and amgslv stops the run as a fatal error.
#pragma once

#include <memory>
#include <span>

#include "common/iounit.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

// Whether this build has the multigrid preconditioner.
bool amg_available();

// The multigrid hierarchy of the last matrix, with the full-row copy of the
// matrix it was built from.  The pattern is taken from the first call and
// kept while the same TOPOL and JA arrays of the same sizes are passed; a
// call with other arrays rebuilds everything.  A copy starts without a
// hierarchy (the state of a run is copied at back-steps and checkpoints; the
// hierarchy is a cache, rebuilt on the next call).
class AmgSolver {
 public:
  AmgSolver();
  ~AmgSolver();
  AmgSolver(const AmgSolver&);
  AmgSolver& operator=(const AmgSolver&);
  AmgSolver(AmgSolver&&) noexcept;
  AmgSolver& operator=(AmgSolver&&) noexcept;

  // Hierarchies built so far, and solves done on them (for the benchmarks
  // and the tests of the reuse).
  int setups() const;
  int solves() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend SymslvEnd amgslv(Channels&, int, AmgSolver&, int, int, int, int&, int, double, double, std::span<const int>,
                          std::span<const int>, std::span<const int>, std::span<double>, std::span<const double>,
                          std::span<const double>, std::span<double>);
};

// Solves COEF1 * PDIFF = TNOTI with the arguments of symslv (the factor
// array COEF2 is not needed: the hierarchy is in amg).  SCR needs 5*N
// values.  Stops the run (fatal_error) in a build without hypre.
SymslvEnd amgslv(Channels& io, int unit, AmgSolver& amg, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG,
                 double TOLCG, double RMIN, std::span<const int> NODDIR, std::span<const int> JA,
                 std::span<const int> TOPOL, std::span<double> PDIFF, std::span<const double> TNOTI,
                 std::span<const double> COEF1, std::span<double> SCR);

}  // namespace quelm
