// Atmospheric switching when the surface routing is on: the water a surface
// node cannot take (or gives back) is exchanged with the routing cells, and
// ponded nodes are held at the ponding head the routing leaves on them.
//
// The routine is called `switch` in the run listing's vocabulary; `switch`
// being a C++ keyword, it is spelled switch_ here.  It is inline, like
// switch_old, so that the nonlinear iteration of the flow library can call
// it without a link to the boundary library.
#pragma once

#include <cmath>

#include "boundary/atmospheric.hpp"
#include "common/farray.hpp"

namespace quelm {

// What switch_ reads besides the atmospheric state, and the ponding flag it
// returns.  The driver fills it once per attempt.
struct PondSwitch {
  double DELTAT = 0.0;              // step size of the attempt
  double PONDH_MIN = 0.0;           // least ponding head
  const RArray1* ARENOD = nullptr;  // surface-node areas 1..NNOD
  const RArray1* QTRANIE = nullptr; // root-uptake sink per node (surface nodes 1..NNOD read)
  bool pond_flag = false;           // out: some node is ponded (state 2)
};

// For each surface node i with IFATM(i) /= -1, with dt = DELTAT, A = ARENOD(i),
// psi = PNEW(i), hp = PONDNOD(i), f = ATMPOT(i), e = ATMACT(i), the excess
// h = f - (e - QTRANIE(i)) (0 when |h| < 1.0E-14) and the prospective ponding
// head l = hp + h*dt/A, H = PONDH_MIN:
//   P  ponded:        IFATM = 2, psi = l, OVFLNOD = h, the ponding flag set;
//   S  head control:  IFATM = 1, OVFLNOD = h (the water stays at the surface);
//   F  flux control:  IFATM = 0, OVFLNOD = -hp*A/dt (the ponded water leaves
//                     the cells) and ATMACT = f + hp*A/dt: the soil takes the
//                     rain and the water handed back to it, so the pond is not
//                     lost between the cells and the soil (f here, as in
//                     switch_old, the surface's share surface_flux of an
//                     evaporative demand);
//   state 2:  l >= H P; 0 <= l < H S (psi = 0 under evaporation); l < 0 F
//             (psi = 0 under evaporation above PMIN), except when f >= 0 and
//             e < 0 (exfiltration under rain), which stays S;
//   state 1:  l >= H P; 0 <= l < H OVFLNOD = h; l < 0 F, except f >= 0 and
//             e < 0, which keeps OVFLNOD = h; a node at or below PMIN under
//             evaporation is left at air dryness (to flux control at
//             psi = PMIN with ATMACT = f when e < 0 and e < f) and exchanges
//             nothing;
//   state 0:  psi >= 0 to head control at psi = hp (state 2 with the flag
//             when hp >= H, else state 1) with OVFLNOD = 0 until the
//             head-controlled solution gives the node's excess: the head of
//             an iterate of a flux-controlled node says that the soil is
//             saturated, not how much water stands on it (taking it as a
//             pond, OVFLNOD = A*(psi - hp)/dt, would put water on the cells
//             that neither the rain nor the soil gave); PMIN < psi < 0 stays
//             with OVFLNOD = -hp*A/dt; psi <= PMIN to state 1 at psi = PMIN
//             with OVFLNOD = -hp*A/dt;
//   not atmospheric: OVFLNOD = 0.
// The flag is cleared at the start of every call.
inline void switch_(int NNOD, double PMIN, PondSwitch& ps, RArray1& PNEW, AtmosphericState& atm) {
  const double dt = ps.DELTAT, H = ps.PONDH_MIN;
  const RArray1& ARENOD = *ps.ARENOD;
  const RArray1& QTRANIE = *ps.QTRANIE;
  ps.pond_flag = false;
  for (int i = 1; i <= NNOD; ++i) {
    const int state = atm.IFATM(i);
    if (state == ATM_NONE) {
      atm.OVFLNOD(i) = 0.0;
      continue;
    }
    const double A = ARENOD(i), psi = PNEW(i), hp = atm.PONDNOD(i);
    const double f = atm.ATMPOT(i), e = atm.ATMACT(i);
    const double handed_back = -hp * A / dt;
    auto ponded = [&](double h, double l) {
      atm.IFATM(i) = ATM_PONDED;
      PNEW(i) = l;
      atm.OVFLNOD(i) = h;
      ps.pond_flag = true;
    };
    auto head = [&](double h) {
      atm.IFATM(i) = ATM_HEAD;
      atm.OVFLNOD(i) = h;
    };
    auto flux = [&]() {
      atm.IFATM(i) = ATM_FLUX;
      atm.ATMACT(i) = surface_flux(f, atm.FEDTRA) - handed_back;
      atm.OVFLNOD(i) = handed_back;
    };

    if (state == ATM_FLUX) {
      if (psi >= 0.0) {
        // The soil cannot take the flux: head control at the water that is
        // on the node (ponded from PONDH_MIN up).  The exchange of the node
        // follows from the head-controlled solution at the next check; an
        // iterate's head above the surface is not water.
        if (hp >= H) {
          ponded(0.0, hp);
        } else {
          head(0.0);
          PNEW(i) = hp;
        }
      } else if (psi > PMIN) {
        atm.OVFLNOD(i) = handed_back;
      } else {
        atm.IFATM(i) = ATM_HEAD;
        PNEW(i) = PMIN;
        atm.OVFLNOD(i) = handed_back;
      }
      continue;
    }

    double h = f - (e - QTRANIE(i));
    if (std::fabs(h) < 1.0E-14) h = 0.0;
    const double l = hp + h * dt / A;

    if (state == ATM_PONDED) {
      if (l >= H) {
        ponded(h, l);
      } else if (l >= 0.0) {
        head(h);
        if (f < 0.0) PNEW(i) = 0.0;
      } else if (f >= 0.0 && e < 0.0) {
        head(h);
      } else {
        if (f < 0.0 && l > PMIN) PNEW(i) = 0.0;
        flux();
      }
      continue;
    }

    // Head control (state 1).
    if (f < 0.0 && psi <= PMIN) {
      atm.OVFLNOD(i) = 0.0;
      if (e < 0.0 && e < f) {
        atm.IFATM(i) = ATM_FLUX;
        atm.ATMACT(i) = surface_flux(f, atm.FEDTRA);
        PNEW(i) = PMIN;
      }
      continue;
    }
    if (l >= H) {
      ponded(h, l);
    } else if (l >= 0.0 || (f >= 0.0 && e < 0.0)) {
      atm.OVFLNOD(i) = h;
    } else {
      flux();
    }
  }
}

}  // namespace quelm
