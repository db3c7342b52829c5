// Atmospheric boundary conditions of the surface nodes: the state of each
// node (flux- or head-controlled, ponded, or not atmospheric at all), its
// potential and actual fluxes, and the switching rules that move a node
// between flux and head control as the soil saturates or dries out.
//
// Positive fluxes enter the domain (rain); negative ones leave it
// (evaporation).  All per-node arrays run over the surface nodes 1..NNOD.
#pragma once

#include "common/farray.hpp"

namespace quelm {

// IFATM / IFATMP values.
inline constexpr int ATM_NONE = -1;    // not an atmospheric node
inline constexpr int ATM_FLUX = 0;     // flux-controlled: the system takes ATMACT
inline constexpr int ATM_HEAD = 1;     // head-controlled at saturation (0) or at air dryness (PMIN)
inline constexpr int ATM_PONDED = 2;   // head-controlled at a ponding head >= PONDH_MIN

struct AtmosphericState {
  int HSPATM = 0;  // 9999 no atmospheric input; 0 spatially variable rates; else one rate for all nodes
  int IATMIN = 0;  // 0 rates interpolated in time between blocks; else held step-wise

  IArray1 IFATM;    // state at the new time level
  IArray1 IFATMP;   // state at the previous time level
  RArray1 ATMPOT;   // potential flux: rate times ARENOD (volume per time)
  RArray1 ATMACT;   // actual flux of the new level (back-calculated for head-controlled nodes)
  RArray1 ATMOLD;   // actual flux of the previous level
  RArray1 PONDNOD;  // ponding head from the surface routing
  RArray1 OVFLNOD;  // exchange flux with the surface routing

  // The atmospheric series: rates of three blocks (previous, current, next)
  // per node, their times, and whether the file has ended.
  RArray2 ATMINP;  // (NNOD, 3)
  double ATMTIM[3] = {0.0, 0.0, 0.0};  // T1, T2, T3
  bool end_of_file = false;

  // The plants' share of an evaporative demand (FEDTRA of the feddes
  // record, set by atmone): root uptake takes it from the root zone, so the
  // surface of a flux-controlled node is asked only for the rest.
  double FEDTRA = 0.0;
};

// The flux the surface of an atmospheric node is asked for under the
// potential flux f: all of the rain, and the part of an evaporative demand
// the plants do not take.
inline double surface_flux(double f, double FEDTRA) { return f < 0.0 ? f * (1.0 - FEDTRA) : f; }

// Sizes every per-node array for NNOD surface nodes (values 0, IFATM and
// IFATMP -1: no node is atmospheric until the atmospheric input says so).
// Inline, like switch_old below, so that the flow library, which sizes and
// switches the state inside the nonlinear iteration, needs no link to this one.
inline void size_atmospheric(AtmosphericState& atm, int NNOD) {
  atm.IFATM.resize(NNOD, ATM_NONE);
  atm.IFATMP.resize(NNOD, ATM_NONE);
  atm.ATMPOT.resize(NNOD);
  atm.ATMACT.resize(NNOD);
  atm.ATMOLD.resize(NNOD);
  atm.PONDNOD.resize(NNOD);
  atm.OVFLNOD.resize(NNOD);
  atm.ATMINP.resize(NNOD, 3);
}

// Switching without surface routing, for every surface node i with head
// psi = PNEW(i), the surface's share f = surface_flux(ATMPOT(i), FEDTRA) of
// the potential flux and actual flux e = ATMACT(i):
//   flux-controlled: psi >= 0 under rain (f >= 0) -> head control at psi = 0;
//                    psi <= PMIN under evaporation (f < 0) -> head control at
//                    psi = PMIN;
//   head-controlled: psi >= 0 and (f < 0 or f < e), or psi <= PMIN and
//                    (f > 0 or f > e) -> back to flux control with ATMACT = f
//                    (the atmosphere no longer asks more than the soil gives);
//   ponded or not atmospheric: unchanged.
// Called by the nonlinear iteration after every iterate whose change is
// small enough.  The surface's share rather than the whole potential flux
// is what a node released to flux control takes and what the actual flux
// is compared with: the plants' share of an evaporative demand is already
// taken by root uptake, and counting it at the surface too would draw more
// water than the atmosphere asks for.  Without root uptake (FEDTRA = 0) the
// two are the same.
inline void switch_old(int NNOD, double PMIN, RArray1& PNEW, AtmosphericState& atm) {
  for (int i = 1; i <= NNOD; ++i) {
    const double psi = PNEW(i), f = surface_flux(atm.ATMPOT(i), atm.FEDTRA), e = atm.ATMACT(i);
    if (atm.IFATM(i) == ATM_FLUX) {
      if (psi >= 0.0 && f >= 0.0) {
        atm.IFATM(i) = ATM_HEAD;
        PNEW(i) = 0.0;
      } else if (psi <= PMIN && f < 0.0) {
        atm.IFATM(i) = ATM_HEAD;
        PNEW(i) = PMIN;
      }
    } else if (atm.IFATM(i) == ATM_HEAD) {
      if (psi >= 0.0 && (f < 0.0 || f < e)) {
        atm.IFATM(i) = ATM_FLUX;
        atm.ATMACT(i) = f;
      } else if (psi <= PMIN && (f > 0.0 || f > e)) {
        atm.IFATM(i) = ATM_FLUX;
        atm.ATMACT(i) = f;
      }
    }
  }
}

// Air-dry release, used instead of switch_old by the driver and the back-step
// logic when the surface routing is on: every atmospheric node at or below
// the air-dry head whose surface flux f = surface_flux(ATMPOT, FEDTRA) is
// rain or exceeds its actual flux goes back to flux control at psi = PMIN
// with ATMACT = f (the surface's share, as in switch_old).
void adrstn(int NNOD, double PMIN, RArray1& PNEW, AtmosphericState& atm);

}  // namespace quelm
