// Finite-volume advection: the sub-steps of a flow step, the upwind face
// fluxes and the conservative update with a water content that changes over
// the sub-steps.
//
// IADV 2 centres the face states in time: each element adds CDIFF, half
// the change of its concentration over the last sub-step (an estimate of
// half a sub-step's change to come), to the states it supplies.  CDIFF is
// kept by the sub-steps themselves; the transport stage rescales it when
// the sub-step length changes from one flow step to the next, so that it
// always measures half a sub-step.  Half the change over a whole flow step,
// added in each of its sub-steps, is NADV times too large and one flow step
// late: the column flushed at a flow-step Courant number of 2.5 grows
// without bound.
#include <cmath>

#include "common/threads.hpp"
#include "transport/transport.hpp"

namespace quelm {

void cflpecnumber(int NT, const RArray1& VOLUR, const RArray1& SURFAR, const RArray1& UU, const RArray1& VV,
                  const RArray1& WW, const RArray1& WATER, double SUPDIFFUS, double CFLMAX, int NADVFL, int NADV_FILE,
                  double DELTAT, double& DTADV, double& CFLNUMB, double& PECNUMB, int& IEMAX, int& NADV) {
  double f = 0.0;
  IEMAX = 1;
  for (int e = 1; e <= NT; ++e) {
    // The water moves through the pores: the Darcy flux over the element's
    // water content (an element without water carries none).
    if (!(WATER(e) > 0.0)) continue;
    const double r =
        SURFAR(e) * VOLUR(e) * std::sqrt(UU(e) * UU(e) + VV(e) * VV(e) + WW(e) * WW(e)) / WATER(e);
    if (r > f) {
      f = r;
      IEMAX = e;
    }
  }
  if (NADVFL == 1) {
    NADV = NADV_FILE;
  } else {
    NADV = static_cast<int>(DELTAT / (CFLMAX / f)) + 1;
    if (!(f > 0.0) || NADV <= 1) NADV = 2;
  }
  DTADV = DELTAT / NADV;
  CFLNUMB = f * DTADV;
  PECNUMB = SUPDIFFUS != 0.0 ? f * DTADV / (DTADV * SUPDIFFUS) : 1.0000000200408773e+20;
}

void godunov(int NT, const Faces& f, const IArray1& PUNTDIR, const RArray1& U, const RArray1& PRESCFA_TRA,
             RArray1& PRECL, RArray1& PRECR) {
  // Every element writes only its own face slots.
  parallel_for(NT, [&](int i0) {
    const int i = i0 + 1;
    for (int k = 1; k <= 4; ++k) {
      const int face = f.SIDE_CNC(k, i);
      if (i == f.PLIST(1, face)) {
        PRECL(face) = U(i);
        if (f.PLIST(2, face) == 0) PRECR(face) = PUNTDIR(face) != 0 ? PRESCFA_TRA(PUNTDIR(face)) : 0.0;
      } else {
        PRECR(face) = U(i);
      }
    }
  });
}

void durlo(int NT, int NFACE, const RArray1& VOLUR, const IArray2& PLIST, const IArray2& SIDE_CNC, const RArray1& VN,
           const RArray1& PRECL, const RArray1& PRECR, RArray1& FLUX) {
  (void)NFACE;
  // Each element adds the upwind fluxes of its faces in ascending face
  // order, as a loop over the faces adding into both of their elements
  // does: the same sums, element by element on the threads.
  const int* side = SIDE_CNC.data();
  const int* plist = PLIST.data();
  const double *vn = VN.data(), *pl = PRECL.data(), *pr = PRECR.data(), *vr = VOLUR.data();
  double* flux = FLUX.data();
  parallel_for(NT, [&](int e) {
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
      const int face = side[4 * e + k] - 1;
      const double v = vn[face];
      const double q = v * (v > 0.0 ? pl[face] : pr[face]);
      if (plist[2 * face] == e + 1)
        s += q;
      else
        s -= q;
    }
    flux[e] = -std::fabs(vr[e]) * s;
  });
}

void mass_adv(int NFACE, double DTADV, const IArray2& PLIST, const RArray1& VN, const RArray1& PRECL,
              const RArray1& PRECR, SoluteBalance& b) {
  for (int face = 1; face <= NFACE; ++face) {
    if (PLIST(2, face) != 0) continue;
    if (VN(face) >= 0.0) {
      const double m = VN(face) * PRECL(face) * DTADV;
      b.MASSOUTADV_STEP += m;
      b.MASSOUTADV_RUN += m;
    } else {
      const double m = VN(face) * PRECR(face) * DTADV;
      b.MASSINADV_STEP += m;
      b.MASSINADV_RUN += m;
    }
  }
}

namespace {

void reconstruct(const Mesh& m, TransportState& t, const RArray1& U) {
  ReconInput in;
  in.m = &m;
  in.f = &t.fc;
  in.PUNTDIR = &t.PUNTDIR;
  in.PRESCFA_TRA = &t.faces.PRESCFA_TRA;
  in.CDIFF = &t.CDIFF;
  in.IADV = t.tp.IADV;
  in.ISTENC = t.tp.ISTENC;
  in.IREC = t.tp.IREC;
  switch (t.tp.IREC) {
    case 1:
      tvd_durlo(in, U, t.PRECL, t.PRECR);
      break;
    case 2:
    case 4:
      extr_tvd(in, U, t.PRECL, t.PRECR);
      break;
    case 3:
      mlg_limiter(in, U, t.PRECL, t.PRECR);
      break;
    default:
      break;  // refused at input
  }
}

// CNEW = (COLD*S0*phi + dt*FLUX)/(phi*S1); an element without water keeps its value.
void update(int NT, double dt, const RArray1& PHI, const RArray1& S0, const RArray1& S1, const RArray1& COLD,
            const RArray1& FLUX, RArray1& CNEW) {
  parallel_for(NT, [&](int e0) {
    const int e = e0 + 1;
    const double w1 = PHI(e) * S1(e);
    CNEW(e) = w1 > 0.0 ? (COLD(e) * S0(e) * PHI(e) + dt * FLUX(e)) / w1 : COLD(e);
  });
}

}  // namespace

void volfin(const Mesh& m, const RArray1& VOLUR, double DTADV, TransportState& t) {
  const int NT = m.NT, NFACE = t.fc.NFACE;
  const IArray2& PLIST = t.fc.PLIST;
  t.FLUX.fill(0.0);
  t.PRECL.fill(0.0);
  t.PRECR.fill(0.0);
  const int IADV = t.tp.IADV;
  if (IADV == 0) {
    godunov(NT, t.fc, t.PUNTDIR, t.COLD, t.faces.PRESCFA_TRA, t.PRECL, t.PRECR);
  } else {
    reconstruct(m, t, t.COLD);
  }
  durlo(NT, NFACE, VOLUR, PLIST, t.fc.SIDE_CNC, t.VN, t.PRECL, t.PRECR, t.FLUX);
  if (IADV != 3 && IADV != 4) {
    mass_adv(NFACE, DTADV, PLIST, t.VN, t.PRECL, t.PRECR, t.mb);
    update(NT, DTADV, t.PHIEL, t.SWPINT_EL, t.SWINT_EL, t.COLD, t.FLUX, t.CNEW);
    if (IADV == 2)
      parallel_for(NT, [&](int e) { t.CDIFF.data()[e] = 0.5 * (t.CNEW.data()[e] - t.COLD.data()[e]); });
    return;
  }
  // Predictor u*, then the corrector from the fluxes of u*.  The boundary
  // tally follows the fluxes the final update uses: those of u* (3), the
  // mean of both stages (4).
  if (IADV == 4) mass_adv(NFACE, 0.5 * DTADV, PLIST, t.VN, t.PRECL, t.PRECR, t.mb);
  update(NT, DTADV, t.PHIEL, t.SWPINT_EL, t.SWINT_EL, t.COLD, t.FLUX, t.CSTAR);
  t.PRECL.fill(0.0);
  t.PRECR.fill(0.0);
  reconstruct(m, t, t.CSTAR);
  durlo(NT, NFACE, VOLUR, PLIST, t.fc.SIDE_CNC, t.VN, t.PRECL, t.PRECR, t.FLUX);
  if (IADV == 3) {
    mass_adv(NFACE, DTADV, PLIST, t.VN, t.PRECL, t.PRECR, t.mb);
    update(NT, DTADV, t.PHIEL, t.SWPINT_EL, t.SWINT_EL, t.COLD, t.FLUX, t.CNEW);
    return;
  }
  mass_adv(NFACE, 0.5 * DTADV, PLIST, t.VN, t.PRECL, t.PRECR, t.mb);
  parallel_for(NT, [&](int e0) {
    const int e = e0 + 1;
    const double phi = t.PHIEL(e), s0 = t.SWPINT_EL(e), s1 = t.SWINT_EL(e);
    const double w1 = phi * s1;
    t.CNEW(e) = w1 > 0.0 ? 0.5 * (t.COLD(e) * s0 * phi + t.CSTAR(e) * s1 * phi + DTADV * t.FLUX(e)) / w1 : t.COLD(e);
  });
}

double solute_mass(int NT, const RArray1& C, const RArray1& S, const RArray1& PHI, const RArray1& VOLU,
                   const RArray1& KEL, double RHOS) {
  double s = 0.0;
  for (int e = 1; e <= NT; ++e) s += C(e) * VOLU(e) * (PHI(e) * S(e) + (1.0 - PHI(e)) * RHOS * KEL(e));
  return s;
}

}  // namespace quelm
