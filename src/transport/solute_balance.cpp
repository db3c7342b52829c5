// The surface concentrations of a step, the nodal boundary exchange and the
// zone totals of the solute balance.
#include <algorithm>
#include <cmath>

#include "transport/transport.hpp"

namespace quelm {

// Works from the signs of P and A: P is the potential exchange, positive for rain, and A the part
// crossing the soil surface, positive for infiltration. Both results start at the old pond
// concentration cp, which stands where no branch applies, such as a node ponded at the previous
// step but not now.
void conc_bc(Channels& io, int NNOD, double DELTAT, const SurfaceNodeState& s, TransportState& t) {
  const double dt = DELTAT;
  for (int i = 1; i <= NNOD; ++i) {
    const double Vp = (*s.PONDNOD)(i) * (*s.ARENOD)(i);
    const double P = (*s.ATMPOT)(i), A = (*s.ATMACT)(i);
    const double cp = t.CONCNOD(i), cr = t.ATMCONC(i), cs = t.CNNEW(i);
    double bc = cp, upd = cp;
    const int ifatm = (*s.IFATM)(i), ifatmp = (*s.IFATMP)(i);
    if (ifatm == 2 && (*s.PONDNOD)(i) != 0.0) {
      if (P >= 0.0 && A >= 0.0) {
        // Rain mixes with the pond before anything infiltrates, so both results agree: cp = 2 in
        // Vp = 3 with P * dt = 1 of solute-free rain gives 6 / 4 = 1.5.
        bc = upd = (cp * Vp + cr * P * dt) / (Vp + P * dt);
      } else if (P >= 0.0) {
        bc = cs;
        // A is negative here, so - A * dt adds the exfiltrated volume to the pond, and cs brings
        // its solute.
        upd = (cp * Vp + cr * P * dt - cs * A * dt) / (Vp + P * dt - A * dt);
      } else if (A < 0.0) {
        io.list(ch::console, "exfiltration 2 !!!!!", i);
        bc = cs;
        const double den = Vp + P * dt - A * dt;
        if (den > 0.0) {
          upd = (cp * Vp - cs * A * dt) / den;
        } else {
          // Evaporation takes the pond and the exfiltrated water whole: their
          // solute stays behind, in the top soil.
          upd = 0.0;
          if (s.POND_LEFT) (*s.POND_LEFT)(i) += cp * Vp - cs * A * dt;
        }
      } else {
        const double den = Vp + P * dt;
        if (den > 0.0) {
          bc = upd = cp * Vp / den;
        } else {
          // The pond evaporates whole: what the infiltration does not carry
          // into the soil stays behind in the top soil.
          bc = cp;
          upd = 0.0;
          if (s.POND_LEFT) (*s.POND_LEFT)(i) += std::max(0.0, cp * (Vp - A * dt));
        }
      }
    } else if (ifatm != 2 && ifatmp != 2 && P > 0.0 && A >= 0.0) {
      bc = cr;
      upd = 0.0;
    }
    t.CONCNODBC(i) = bc;
    t.CONCNODUPD(i) = upd;
  }
  // Runs last so that a prescribed value overrides what the branches chose for CONCNODBC;
  // CONCNODUPD is left as computed. Nodes beyond NNOD are skipped because these arrays hold
  // surface nodes.
  for (int q = 1; q <= t.NDIRC; ++q) {
    const int n = t.DIRNODC(q);
    if (n >= 1 && n <= NNOD) t.CONCNODBC(n) = t.DIRVALC(q);
  }
}

double surface_mass(int NNOD, double DELTAT, const SurfaceNodeState& s, const RArray1& CONCNODUPD) {
  double m = 0.0;
  for (int i = 1; i <= NNOD; ++i)
    m += ((*s.ARENOD)(i) * (*s.PONDNOD)(i) + ((*s.ATMPOT)(i) - (*s.ATMACT)(i)) * DELTAT) * CONCNODUPD(i);
  return m;
}

// Each nodal term is rate * concentration * DELTAT, booked as inflow or outflow by its sign. The
// step sums are not cleared here but are added to the run totals at the end, so they must be zero
// when a step begins or earlier mass is counted again.
void transpmb(int NNOD, const NodalExchange& x, const IArray1& IFATM, const RArray1& ATMACT, const RArray1& CNNEW,
              double DELTAT, SoluteBalance& b) {
  auto add = [&](double m) {
    if (m > 0.0)
      b.MIN_STEP += m;
    else
      b.MOUT_STEP += m;
  };
  for (int k = 1; k <= x.NDIR; ++k) add((*x.QPNEW)(k) * CNNEW((*x.DIRNOD)(k)) * DELTAT);
  for (int k = 1; k <= x.NQ; ++k) add((*x.NEUVAL)(k) * CNNEW((*x.NEUNOD)(k)) * DELTAT);
  for (int i = 1; i <= NNOD; ++i)
    if (IFATM(i) != -1 && !(x.ATMPOT != nullptr && evaporates(IFATM(i), (*x.ATMPOT)(i), ATMACT(i))))
      add(ATMACT(i) * CNNEW(i) * DELTAT);
  b.MOUT_STEP += b.SEEPOUT;
  b.MINTOT += b.MIN_STEP;
  b.MASSOUTTOT += b.MOUT_STEP;
}

void mass_zone(const Mesh& m, const RArray1& CNEW, const RArray1& VOLU, const RArray1& PHI, const RArray1& SWNEW,
               const RArray1& KEL, double RHOS, RArray1& ZONEMASS, RArray1& ZONEVOL, RArray1& ZONESORB) {
  ZONEMASS.fill(0.0);
  ZONEVOL.fill(0.0);
  ZONESORB.fill(0.0);
  for (int e = 1; e <= m.NT; ++e) {
    const int z = m.TETRA(5, e);
    ZONEMASS(z) += CNEW(e) * VOLU(e) * PHI(e) * SWNEW(e);
    ZONEVOL(z) += SWNEW(e) * VOLU(e) * PHI(e);
    ZONESORB(z) += RHOS * (1.0 - PHI(e)) * KEL(e) * CNEW(e) * VOLU(e);
  }
  // Positive totals up to this bound become zero; negative totals are kept.
  constexpr double tiny = 1.0000000031710769e-30;
  for (RArray1* a : {&ZONEMASS, &ZONEVOL, &ZONESORB})
    for (int z = 1; z <= a->size(); ++z)
      if ((*a)(z) > 0.0 && (*a)(z) <= tiny) (*a)(z) = 0.0;
}

}  // namespace quelm
