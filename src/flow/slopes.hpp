// The storage slopes of the Picard iteration matrix.
//
// The residual's storage term is Mphi (SWNEW - SWP)/DELTAT with SWNEW the
// saturations at the iterate, so the exact derivative of that term is what
// lets an iteration converge; any other slope only changes how fast (or
// whether) the iteration gets there, never the converged heads.  Two things
// are done here:
//
// - a chord safeguard for the substitute slopes (KSLOPE 1 to 4: chords of
//   the previous iterate, central differences, tangents over a range),
//   which can lie far below the curve's slope: after every solve the balance measures, node by
//   node, the chord (SW(new) - SW(old))/(PNEW - POLD) of the update just
//   made.  When it exceeds the slope the matrix used by more than a quarter,
//   the next matrix uses the chord instead: a matrix slope below half the
//   true one makes the storage part of the iteration diverge (the error is
//   multiplied by 1 - true/used), which is what a tangent slope (KSLOPE 4)
//   below the curve's slope, or a node crossing the Brooks-Corey air-entry
//   head (slope 0 on the saturated side), does.
// - with lookup tables the saturation of a node is the mean of its
//   elements' curves at their mean heads, so the node's water depends on
//   its neighbours' heads as well: the storage part of the matrix is
//   assembled element by element, w_e dSW/dpsi_e / 4 at every pair of local
//   nodes of element e, with w_e the element mean of the nodes' lumped
//   porosity mass divided by their element count.  Its row sums are the
//   diagonal slope of the closed-form path (mass times the nodal mean of the
//   element slopes); it is the exact derivative on a mesh of equal elements,
//   symmetric and positive semi-definite on any mesh.  A diagonal-only slope
//   leaves an error alternating from node to node almost undamped.
#pragma once

#include "common/farray.hpp"
#include "common/soil_records.hpp"
#include "mesh/mesh.hpp"
#include "mesh/pattern.hpp"

namespace quelm {

// The ratio of the measured chord to the matrix slope above which the chord
// replaces it.
inline constexpr double CHORD_SAFEGUARD = 1.25;

// The chord of a node whose head moved by no more than CHORD_MIN_MOVE is
// not measured (its round-off would swamp it): SWUPD holds NO_CHORD there.
inline constexpr double CHORD_MIN_MOVE = 1.0e-10;
inline constexpr double NO_CHORD = -1.0;

// Marks every chord as not measured (at the start of a step, and after a
// matrix has consumed them).
void forget_chords(RArray1& SWUPD);

// After a solve: SWNEW holds the saturations before the update, SWUPD those
// at the updated heads.  On return SWNEW holds the updated saturations and
// SWUPD the chord of the update at every node (0 where the head did not
// move).
void update_chords(int N, const RArray1& PNEW, const RArray1& POLD, RArray1& SWNEW, RArray1& SWUPD);

// Before the matrix is formed: turns the chords of the last update (SWUPD,
// 0 at the first iteration of a step) into the diagonal slopes cfmatp is to
// use, in place.  Closed forms: ET2, or the chord where it exceeds
// CHORD_SAFEGUARD*ET2.  Tables (the element part is added by tabjac): the
// excess chord - ET2 there, 0 elsewhere.
// safeguard is false for the analytic slopes (KSLOPE 0), which are already
// the derivative of the storage term: the diagonal is then ET2 itself.
void matrix_slopes(int N, bool tables, bool safeguard, const RArray1& ET2, RArray1& SWUPD);

// Tables: adds the element storage part w_e DSWE(e)/4 of every pair of
// local nodes, divided by DELTAT, to the system matrix COEF1 (after
// cfmatp).  MPD is the diagonal of the porosity mass matrix per node (the
// whole of it with LUMP != 0; with the consistent mass the row sums are 2.5
// times the diagonal).
void tabjac(const Mesh& m, const Pattern& pat, const tblkup& TB, const RArray1& PTNEW, int LUMP, double DELTAT,
            const RArray1& MPD, const RArray1& DSWE, RArray1& SWUPDE, RArray1& COEF1);

// Tables, after a solve: the chord of every element's curve over the update
// of its mean head, from the element saturations before (SWE_OLD) and after
// (SWE_NEW) the update, into SWUPDE (0 where the mean head did not move).
// tabjac uses the chord where one was measured (the secant of the element's
// curve: the segment slope alone misses the water of an element whose mean
// head crosses into the next segment), the segment slope elsewhere, and
// clears SWUPDE.
void update_element_chords(const Mesh& m, const RArray1& PNEW, const RArray1& POLD, const RArray1& SWE_NEW,
                           const RArray1& SWE_OLD, RArray1& SWUPDE);

}  // namespace quelm
