// The symmetric solver on several threads: conjugate gradients with the
// IC(0) preconditioner of symslv, whose factor and triangular solves run on
// the threads task by task (mesh/solve_order.hpp: a task is a strip of the
// surface on one level of nodes, a range of rows).
//
// The rows keep their order, so the factor is the serial one, to the last
// bit (each row gathers the updates of the rows above it in the order the
// serial factor adds them).  A task starts when the tasks it waits for are
// done; while one thread solves a strip on one level, others solve strips on
// the levels above and below.  Each row of the solves is computed by one
// formula whatever thread takes it, and the sums are taken task by task
// (each in its rows' order, the tasks in their order) or by threads.hpp's
// ordered_sum, so the numbers are the same to the last bit on any number of
// threads.  They are not symslv's to the last bit (its sums run in another
// order), and agree with them to the solver's tolerance.  The stopping rule,
// the iteration count and the listing record are symslv's.
#pragma once

#include <span>

#include "common/iounit.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

// The tasks (0-based values), as mesh/solve_order.hpp describes them.
struct PartsOrder {
  std::span<const int> task;                  // NTASK+1 first rows
  std::span<const int> forder, fstart, fwait;  // forward sweep
  std::span<const int> border, bstart, bwait;  // backward sweep
  bool empty() const { return task.empty(); }
  int tasks() const { return static_cast<int>(task.size()) - 1; }
};

// The most tasks an order may have (their flags and sums live on the stack).
inline constexpr int PARTS_MAX_TASKS = 4096;

// incldp's factor (the same numbers, the same reports) of COEF1 into COEF2,
// its rows formed on the threads; lower gives the entries below the diagonal
// by rows, and LFACT (lower.start[N] values) receives the factor's values
// there, in that order (for the forward solve).  A non-positive pivot sends
// the factor to incldp itself.
void incldp_parts(Channels& io, int unit, std::span<const int> JA, std::span<const int> TOPOL,
                  std::span<const double> COEF1, std::span<double> COEF2, std::span<double> LFACT, int N, int NTERM,
                  const LowerRows& lower, const PartsOrder& o);

// symslv with the factor and triangular solves on the threads: the same
// arguments, with LFACT (as for incldp_parts) and the tasks; lower must be
// given.
SymslvEnd symslv_parts(Channels& io, int unit, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG, double TOLCG,
                       double RMIN, std::span<const int> NODDIR, std::span<const int> JA, std::span<const int> TOPOL,
                       std::span<double> PDIFF, std::span<const double> TNOTI, std::span<const double> COEF1,
                       std::span<double> COEF2, std::span<double> LFACT, std::span<double> SCR, const LowerRows& lower,
                       const PartsOrder& o);

}  // namespace quelm
