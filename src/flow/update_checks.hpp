// Two checks of a Picard update made with substitute storage slopes (the
// KSLOPE 1 to 4 chords, differences and tangents, and the element-mean
// tables), whose matrix is not the derivative of the residual's storage
// term:
//
// - damping of reversing updates: a node whose head change reverses its
//   change of the last iteration is relaxed with the factor of the variable
//   relaxation, taken node by node (x the ratio of the change to the last
//   one; (3 + x)/(3 + |x|) for -1 <= x < 0, 0.5/|x| below).  Without it a
//   node on a kink of its curve (the Brooks-Corey air-entry head, a table
//   point) swings between the two sides: the slope of the flat side sends it
//   deep into the steep side, whose chord sends it back.  A change within
//   the head tolerance is not damped; an iteration that damped any node
//   does not converge.
// - the storage left out: the water the update's linear model gave the
//   storage, COEF5_i d_i (the slope term is diagonal), against the water
//   the curves give the nodes at the new heads, (Mphi dSW)_i (Mphi the
//   porosity mass: MPD when lumped, COEF4 otherwise), turned into a head
//   through the diagonal the curve's own chord would have given,
//       delta_i = [(Mphi dSW)_i - COEF5_i d_i] / [DELTAT COEF1_ii - COEF5_i + r MPD_i c_i]
//   (r the row sum of a local mass row over its diagonal, c_i the chord).
//   A head change below the tolerance means a converged step only when
//   delta is below it too: with a matrix slope far above the curve's (a
//   flat stretch under a tangent), the change falls below the tolerance
//   while the iteration is still far from its limit, and a step accepted
//   there keeps a percent of its water unbalanced.
//
// Neither touches the rows held at a head.
#pragma once

#include "common/farray.hpp"
#include "mesh/pattern.hpp"

namespace quelm {

// Relaxes the reversing changes of PNEW - POLD node by node (PNEW and PDIFF
// together), PDPREV the change of the last iteration (0 at the first),
// which is replaced by this iteration's change.  Changes within TOLUNS and
// rows NODDIR(1..NUMDIR) are left alone.  Returns the number of nodes damped.
int damp_reversals(int N, int NUMDIR, const IArray1& NODDIR, double TOLUNS, const RArray1& POLD, RArray1& PNEW,
                   RArray1& PDIFF, RArray1& PDPREV);

// After the balance (SWUPD the chords of the update, flow/slopes.hpp): the
// largest |delta_i| (L2NORM = 0) or the L2 norm of delta (otherwise) over
// the rows not held.  SCR holds at least 8N values; those from 5N on (past
// the linear solver's) are scratch.
double storage_left_out(int N, int NUMDIR, const IArray1& NODDIR, int LUMP, int L2NORM, double DELTAT,
                        const Pattern& pat, const RArray1& COEF1, const RArray1& COEF4, const RArray1& MPD,
                        const RArray1& COEF5, const RArray1& PNEW, const RArray1& POLD, const RArray1& SWUPD,
                        RArray1& SCR);

}  // namespace quelm
