/*
 * Turns the water exchange at the surface nodes into pond concentrations and solute transfers, and
 * spreads the soil's part over the elements. The mixing works on pond concentrations such as those
 * concupd writes, and changes pond and soil together. Both the mixing and nodal_mass_to_soil add
 * to DCN, so DCN must start at zero, and nodetotetra_tra has to follow them to carry the sum into
 * the elements.
 */
#include "transport/surface_solute.hpp"

namespace quelm {

void concupd(const SurfaceNodeSolute& s, double DELTAT, const RArray1& CONCNOD, RArray1& CONCNODUPD) {
  for (int i = 1; i <= s.NNOD; ++i) {
    double c = CONCNOD(i);
    if ((*s.IFATM)(i) == 2 && (*s.IFATMP)(i) == 2) {
      const double Vp = (*s.PONDNOD)(i) * (*s.ARENOD)(i);
      const double P = (*s.ATMPOT)(i), A = (*s.ATMACT)(i);
      const double den = P * DELTAT + Vp;
      if (P >= 0.0 && A >= 0.0) {
        if (den > 0.0) c = (P * DELTAT * (*s.ATMCONC)(i) + c * Vp) / den;
      } else if (P < 0.0 && A >= 0.0) {
        c = den > 0.0 ? c * Vp / den : 0.0;
      }
    }
    CONCNODUPD(i) = c;
  }
}

void source_trasur(const SurfaceNodeSolute& s, const RArray1& CONCNOD, const RArray1& CONCNODBC,
                   const RArray1& CNNEW, RArray1& SOURCE) {
  for (int i = 1; i <= s.NNOD; ++i) {
    const int state = (*s.IFATM)(i);
    const double P = (*s.ATMPOT)(i), A = (*s.ATMACT)(i), cr = (*s.ATMCONC)(i);
    double q = 0.0;
    if (state == 2 || (state == 1 && (*s.PNEW)(i) >= 0.0)) {
      const double w = A >= 0.0 ? CONCNODBC(i) : CNNEW(i);
      // With P = 3, cr = 1, A = 1 and w = 2 the rain brings 3, infiltration takes 2, and 1 goes to
      // the surface water. Evaporation (P < 0) carries no solute.
      q = (P > 0.0 ? P * cr : 0.0) - A * w;
    } else if (state == 0 && A >= 0.0) {
      // The water entering the soil carries CONCNODBC (the pond's after a
      // ponded step, the rain's otherwise); what the surface loses or keeps
      // is the rest, also when routed water reaching the node infiltrates
      // with the rain.
      q = (P > 0.0 ? P * cr : 0.0) - A * CONCNODBC(i);
    }
    (void)CONCNOD;
    SOURCE(i) = q;
  }
}

void concupd_mixing(const SurfaceNodeSolute& s, double h, const RArray1& WNODE, RArray1& CONCNODUPD,
                    RArray1& CNNEW, RArray1& MIXSOURCE, RArray1& DCN) {
  for (int i = 1; i <= s.NNOD; ++i) {
    MIXSOURCE(i) = 0.0;
    const double hp = (*s.PONDNOD)(i);
    if (!(hp > 0.0)) continue;
    const double Vp = hp * (*s.ARENOD)(i), Vs = WNODE(i);
    if (!(Vs + Vp > 0.0)) continue;
    const double cp = CONCNODUPD(i), cs = CNNEW(i);
    // With Vp = 1, Vs = 3, cp = 4, cs = 0 and h = 0.5, g is 1, dp is -1.5 and ds is 0.5: the pond
    // loses 1.5 and the soil gains 0.5 * 3 = 1.5.
    const double g = (cs * Vs + cp * Vp) / (Vs + Vp);
    const double dp = h * (g - cp);
    // The soil's change from the pond's, so the two masses cancel.
    const double ds = Vs > 0.0 ? -dp * Vp / Vs : 0.0;
    CONCNODUPD(i) = cp + dp;
    CNNEW(i) = cs + ds;
    MIXSOURCE(i) = Vp * dp;
    DCN(i) += ds;
  }
}

void nodetotetra_tra(const Mesh& m, const RArray1& DCN, RArray1& CEL) {
  const int* tet = &m.TETRA(1, 1);
  const double* d = DCN.data();
  double* c = CEL.data();
  const int stride = m.TETRA.size1();
  for (int e = 0; e < m.NT; ++e) {
    // Raw access relies on each element's entries lying together, stride apart, with its four node
    // numbers first; these count from 1, hence the - 1 below.
    const int* t = tet + static_cast<std::size_t>(e) * stride;
    c[e] += 0.25 * (d[t[0] - 1] + d[t[1] - 1] + d[t[2] - 1] + d[t[3] - 1]);
  }
}

void nodal_mass_to_soil(int NNOD, const RArray1& WNODE, RArray1& NODMASS, RArray1& DCN) {
  for (int i = 1; i <= NNOD; ++i) {
    if (NODMASS(i) == 0.0 || !(WNODE(i) > 0.0)) continue;
    DCN(i) += NODMASS(i) / WNODE(i);
    // Cleared once handed over, so that a later call does not add the same mass again.
    NODMASS(i) = 0.0;
  }
}

}  // namespace quelm
