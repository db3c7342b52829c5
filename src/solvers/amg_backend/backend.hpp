// The multigrid library behind amgslv, seen through a few calls, so that the
// conjugate-gradient iteration and the matrix copy (solvers/amg.cpp) do not
// depend on it.  One of two sources implements it: hypre.cpp with hypre's
// BoomerAMG, or none.cpp in a build without hypre, where available() is
// false and every other call stops the run.
//
// All numbering here is 0-based: a matrix of n rows in compressed full rows,
// the diagonal first in each row.
#pragma once

#include <memory>
#include <span>

namespace quelm::amg_backend {

bool available();

// A matrix of full rows, the hierarchy built over it and the right-hand
// side and solution vectors of one V-cycle.
struct Hierarchy;
struct HierarchyDeleter {
  void operator()(Hierarchy* h) const;
};
using HierarchyPtr = std::unique_ptr<Hierarchy, HierarchyDeleter>;

// A matrix of n rows and nnz stored entries, its arrays to be filled by the
// caller through row_starts (n + 1), columns and values (nnz each).
HierarchyPtr create(int n, int nnz);
std::span<int> row_starts(Hierarchy& h);
std::span<int> columns(Hierarchy& h);
std::span<double> values(Hierarchy& h);

// Builds the coarse levels from the matrix as it is now.  Later changes of
// the values reach the finest level (its smoother and residual) without a
// new setup.
void setup(Hierarchy& h);

// The vectors of a V-cycle (n values each): the caller writes the
// right-hand side, cycle() solves from a zero guess into the solution.
std::span<double> rhs(Hierarchy& h);
std::span<const double> solution(Hierarchy& h);
void cycle(Hierarchy& h);

}  // namespace quelm::amg_backend
