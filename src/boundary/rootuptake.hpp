// Root water uptake: the plants' share FEDTRA of the evaporative demand of
// each surface node is taken from the soil of the root zone below it rather
// than at the surface, spread by a root-density profile, reduced by a
// Feddes water-stress factor and redistributed over the unstressed roots
// (compensation).  The sink QTRANIE is subtracted from the right-hand side
// of the Picard system.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/soil_records.hpp"

namespace quelm {

// Feddes stress factor at head psi: 0 at or below the wilting head FEDWLT,
// rising linearly to 1 at FEDOPT, 1 up to FEDWET, falling linearly to 0 at
// FEDWET + 0.001 and 0 above (with FEDOPT = FEDWLT only the wet side acts).
double feddes_stress(double psi, double FEDWET, double FEDOPT, double FEDWLT);

// QTRANIE(1..N) := the uptake (volume per time, positive out of the soil) of
// every node, column by column below each surface node i = 1..NNOD (level j
// node i + (j-1) NNOD, j = 1..NSTR+1).  Potential transpiration
// TP = -ATMPOT(i) FEDTRA when ATMPOT(i) < 0, else 0.  The levels down to the
// root depth ZROOT of the node's vegetation type VEG_TYPE(i) get the weight
// alpha(PNEW) dz D(d), D(d) = exp(-FEDDIS d/ZROOT) (1 - d/ZROOT) with d the
// depth below the surface node and dz half the distance between the levels
// above and below (the surface node itself above level 1); with L the
// unstressed weight sum and abar = the stressed sum / L the column takes
// TP min(1, abar/FEDCMP) in proportion to the stressed weights.
// A root zone that reaches the deepest level of the mesh writes
// "DECREASE ZROOT, TOO CLOSE TO THE BOTTOM" to standard output and stops the
// run.  A column without vegetation parameters (NVEG = 0), with a negative
// or zero root depth, or whose roots are all stressed to 0 takes nothing.
// PNODI is accepted but not used.
void etran(Channels& io, int N, int NNOD, int NSTR, const RArray1& ATMPOT, const RArray1& Z, const RArray1& PNEW,
           const RArray1& PNODI, const IArray1& VEG_TYPE, const feddes& FD, RArray1& QTRANIE);

// The root-uptake record of a step on channel 666 (fort.666), written
// without a format: TIME, the total uptake (sum of QTRANIE(1..N)), then for
// each partial-output node CONTR(1..NR) the uptake summed over the node and
// the nodes below it in its column (c, c + NNOD, ... up to c + NSTR NNOD,
// those inside 1..N).
void etran_record(Channels& io, double TIME, int N, int NNOD, int NSTR, const RArray1& QTRANIE, int NR,
                  const IArray1& CONTR);

}  // namespace quelm
