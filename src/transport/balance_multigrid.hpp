// A multigrid preconditioner for the Laplacian of the face balance (the
// element graph with the faces' transmissibilities as weights), built once
// at start-up: the elements are grouped in aggregates of up to four by two
// rounds of pairing each element with its most strongly coupled unpaired
// neighbour, the aggregates form the next level's graph (the weights
// between two aggregates summed), and so on until a few hundred nodes are
// left, whose system is factored densely.
//
// One application is a V-cycle: a damped Jacobi step from zero, the
// residual summed over the aggregates, the next level's cycle, its
// correction (scaled by MG_OVERCORRECT, as unsmoothed aggregates ask) added
// to every member, and a damped Jacobi step again.  The cycle is symmetric
// and positive definite on the part of the system that has no constant
// component, as conjugate gradients need.  Every loop of it writes only its
// own entries in a fixed order: the result is the same on any number of
// threads.
#pragma once

#include "common/farray.hpp"
#include "transport/faces.hpp"

namespace quelm {

inline constexpr double MG_JACOBI = 2.0 / 3.0;    // damping of the Jacobi steps
inline constexpr double MG_OVERCORRECT = 1.6;     // scaling of the coarse correction
inline constexpr int MG_COARSEST = 400;           // at most this many nodes on the coarsest level
inline constexpr int MG_MAXLEVELS = 20;
inline constexpr int MG_DENSE_MAX = 2000;
inline constexpr double MG_COARSE_SHIFT = 1.0e-3;  // relative raise of the coarsest diagonal         // a larger coarsest level takes a Jacobi step

// One coarse level: the graph Laplacian of the aggregates of the level above
// (off-diagonal weights w > 0 by rows, the diagonal the sum of its row's
// weights), the members of each aggregate, and work vectors.
struct MgLevel {
  int n = 0;
  IArray1 START, COL;  // 0-based: row i has COL[START[i] .. START[i+1]-1]
  RArray1 W, DIAG;
  IArray1 MSTART, MEMBER;  // 0-based: aggregate i has the finer nodes MEMBER[MSTART[i] ..]
  RArray1 B, X, R;
};

struct BalanceMultigrid {
  int NLEVEL = 0;                 // coarse levels (the elements are level 0)
  MgLevel LEVEL[MG_MAXLEVELS];
  RArray1 R0;                     // level 0's residual
  RArray1 DENSE;                  // the coarsest level's Cholesky factor (n x n, lower, by columns)
  bool built() const { return NLEVEL > 0; }
};

// The levels of the Laplacian of NT elements: faces f, weights TRANS (per
// face, 0 on the boundary) and diagonal DIAG (per element).
void build_balance_multigrid(int NT, const Faces& f, const RArray1& TRANS, const RArray1& DIAG, BalanceMultigrid& mg);

// Z := one V-cycle applied to R (NT elements).
void apply_balance_multigrid(int NT, const Faces& f, const RArray1& TRANS, const RArray1& DIAG, BalanceMultigrid& mg,
                             const RArray1& R, RArray1& Z);

// Bytes the levels keep.
double balance_multigrid_bytes(const BalanceMultigrid& mg);

}  // namespace quelm
