#include "flow/peat.hpp"

#include <algorithm>
#include <cmath>

#include "flow/curves.hpp"
#include "flow/picard.hpp"
#include "flow/tables.hpp"
#include "mesh/mesh3d.hpp"

namespace quelm {

namespace {

constexpr double STEADY_DELTAT = 1.0e+15;

// Depth of node i below the surface node of its vertical.
inline double depth(const Mesh& m, int i) { return m.Z((i - 1) % m.NNOD + 1) - m.Z(i); }

// Se, dSe/dpsi and Kr of the closed-form curve of node i (van Genuchten,
// otherwise Brooks-Corey), with its residual content.
struct Curve {
  double se = 1.0, dse = 0.0, kr = 1.0, residual = 0.0;
};
inline Curve curve_at(int IVGHU, const vg& VG, const bc& B, int i, double psi) {
  Curve c;
  if (IVGHU == 0) {
    c.residual = VG.VGRMC(i);
    if (psi < VG_SATURATED) vg_pic_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i), c.se, c.dse, c.kr);
  } else {
    c.residual = B.BCRMC;
    if (psi < B.BCPSAT) {
      double d2se = 0.0, dkr = 0.0;
      bc_all_unsat(psi, B, c.se, c.dse, d2se, c.kr, dkr);
    }
  }
  return c;
}

// Se of the closed-form curve alone (the water content of a level).
inline double se_at(int IVGHU, const vg& VG, const bc& B, int i, double psi) {
  if (IVGHU == 0) return psi < VG_SATURATED ? vg_se_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i)) : 1.0;
  return fbcse(psi, B);
}

// dn/dSW0 of the unsaturated branches from the void ratio e they gave.
inline double dn_dsw0(double SW0, double beta, double e0, double e) {
  if (beta > 1.0) return e0 / ((1.0 + e) * (1.0 + e));
  return beta * e0 / ((1.0 + SW0 * e0) * (1.0 + e));
}

// The table values per element at the element mean heads P: SW into sw_e,
// dSW/dpsi into dsw_e (when given), Kr into kr_e (when given).
void table_elements(const Mesh& m, const tblkup& TB, const RArray1& P, RArray1& sw_e, RArray1* dsw_e, RArray1* kr_e) {
  const int per_layer = 3 * m.NTRI;
  for (int e = 1; e <= m.NT; ++e) {
    const double psi =
        (P(m.TETRA(1, e)) + P(m.TETRA(2, e)) + P(m.TETRA(3, e)) + P(m.TETRA(4, e))) * 0.25;
    const TablePoint t = table_point(TB, (e - 1) / per_layer + 1, m.TETRA(5, e), psi);
    sw_e(e) = t.SW;
    if (dsw_e) (*dsw_e)(e) = t.DSW;
    if (kr_e) (*kr_e)(e) = t.KR;
  }
}

// Calls f(i, point) for every node with the peat point at the heads P;
// with tables the nodal saturation, slope and Kr are the means of the
// element values (into sw_n, dsw_n and kr_n, which f may overwrite).
template <class F>
void each_node(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, const Materials& mat,
               SoilChar& sc, RArray1& sw_n, RArray1& dsw_n, RArray1* kr_n, F&& f) {
  const campo& c = soil.campo_rec;
  if (soil.IVGHU == -1) {
    RArray1& sw_e = kr_n ? sc.SEELT : sc.work_e2;
    table_elements(m, soil.tblkup_rec, P, sw_e, &sc.work_e1, kr_n ? &sc.CKRWE : nullptr);
    eltnod(m.N, m.NT, m.TP, m.TETRA, sw_e, sw_n);
    eltnod(m.N, m.NT, m.TP, m.TETRA, sc.work_e1, dsw_n);
    if (kr_n) eltnod(m.N, m.NT, m.TP, m.TETRA, sc.CKRWE, *kr_n);
    for (int i = 1; i <= m.N; ++i)
      f(i, peat_point(true, P(i), sw_n(i), dsw_n(i), kr_n ? (*kr_n)(i) : 1.0, 0.0, mat.PNODI(i), mat.SNODI(i),
                      peat_beta(c, depth(m, i))));
    return;
  }
  for (int i = 1; i <= m.N; ++i) {
    const Curve k = curve_at(soil.IVGHU, VG, soil.bc_rec, i, P(i));
    f(i, peat_point(false, P(i), k.se, k.dse, k.kr, k.residual, mat.PNODI(i), mat.SNODI(i),
                    peat_beta(c, depth(m, i))));
  }
}

// The water content at the heads P into theta (per node); with tables the
// nodal table saturation goes through theta and the slope through work.
void theta_at(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, const Materials& mat,
              SoilChar& sc, RArray1& theta, RArray1& work) {
  each_node(m, P, soil, VG, mat, sc, theta, work, nullptr, [&](int i, const PeatPoint& p) { theta(i) = p.theta; });
}

}  // namespace

double fcinde(double SW0, double beta, double psi, double phi0, double SS) {
  if (SW0 >= 1.0) {
    const double n = 1.0 - (1.0 - phi0) * std::exp(-SS * std::max(psi, 0.0));
    return n / (1.0 - n);
  }
  const double e0 = phi0 / (1.0 - phi0);
  if (beta > 1.0) return SW0 * e0;
  return std::pow(1.0 + SW0 * e0, beta) * std::pow(1.0 + e0, 1.0 - beta) - 1.0;
}

double fcdpore(double SW0, double beta, double phi0) {
  if (SW0 >= 1.0) return 0.0;
  return dn_dsw0(SW0, beta, phi0 / (1.0 - phi0), fcinde(SW0, beta, 0.0, phi0, 0.0));
}

double peat_def(double e, double e_initial, double beta) {
  return std::pow((1.0 + e) / (1.0 + e_initial), std::min(beta, 1.0));
}

PeatPoint peat_point(bool tables, double psi, double se, double dse, double kr, double residual, double phi0,
                     double SS, double beta, bool slope) {
  PeatPoint p;
  p.kr = kr;
  // The saturation of the curve at the reference porosity, and its slope.
  const double r0 = tables ? 1.0 : (phi0 - residual) / phi0;
  const double sw0 = tables ? se : 1.0 - r0 * (1.0 - se);
  const double dsw0 = r0 * dse;
  if (sw0 >= 1.0) {
    // Elastic: the porosity follows the pressure (none under tension, where
    // a saturated node of a curve with an air-entry head joins the
    // unsaturated branch at phi0).
    const double pressure = std::max(psi, 0.0);
    p.n = 1.0 - (1.0 - phi0) * std::exp(-SS * pressure);
    p.e = p.n / (1.0 - p.n);
    p.sw = 1.0;
    p.theta = p.n;
    p.dtheta = psi > 0.0 ? SS * (1.0 - p.n) : 0.0;
    return p;
  }
  p.e = fcinde(sw0, beta, psi, phi0, SS);
  p.n = p.e / (1.0 + p.e);
  const double dn = slope ? dn_dsw0(sw0, beta, phi0 / (1.0 - phi0), p.e) * dsw0 : 0.0;
  if (tables) {
    p.sw = se;
    p.theta = p.n * p.sw;
    p.dtheta = p.n * dse + p.sw * dn;
  } else {
    p.sw = 1.0 - (p.n - residual) / p.n * (1.0 - se);
    p.theta = p.n * p.sw;
    p.dtheta = (p.n - residual) * dse + se * dn;
  }
  return p;
}

void peatch(const Mesh& m, const Heads& h, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc) {
  const bool tables = soil.IVGHU == -1;
  const campo& c = soil.campo_rec;
  if (!tables) {
    // One pass; the water content of a level whose head equals another's
    // is reused (all three coincide at the start of a step, PNEW = PTNEW
    // with TETAF = 1).
    const bc& B = soil.bc_rec;
    for (int i = 1; i <= m.N; ++i) {
      const double pt = h.PTNEW(i), pn = h.PNEW(i), pp = h.PTIMEP(i);
      const double phi0 = mat.PNODI(i), ss = mat.SNODI(i), beta = peat_beta(c, depth(m, i));
      const Curve k = curve_at(soil.IVGHU, VG, B, i, pt);
      const PeatPoint p = peat_point(false, pt, k.se, k.dse, k.kr, k.residual, phi0, ss, beta);
      mat.INDE(i) = p.e;
      mat.PORE(i) = p.n;
      mat.DEF(i) = peat_def(p.e, mat.INDE0(i), beta);
      sc.SW(i) = p.sw;
      sc.CKRW(i) = p.kr;
      sc.ETAI(i) = p.dtheta;
      sc.ET2(i) = p.dtheta;
      sc.ET1(i) = 0.0;
      auto theta = [&](double psi) {
        return peat_point(false, psi, se_at(soil.IVGHU, VG, B, i, psi), 0.0, 1.0, k.residual, phi0, ss, beta, false)
            .theta;
      };
      const double thn = pn == pt ? p.theta : theta(pn);
      sc.SWNEW(i) = thn;
      sc.SWP(i) = pp == pt ? p.theta : (pp == pn ? thn : theta(pp));
    }
    nodelt(m.NT, m.TETRA, sc.CKRW, sc.CKRWE);
    nodelt(m.NT, m.TETRA, sc.ETAI, sc.ETAE);
    sc.ET1E.fill(0.0);
    mat.PEL.fill(1.0);
    return;
  }
  // The water content of the two time levels first: with tables they pass
  // through the element work arrays the evaluation at PTNEW then fills.
  theta_at(m, h.PNEW, soil, VG, mat, sc, sc.SWNEW, sc.ET2);
  theta_at(m, h.PTIMEP, soil, VG, mat, sc, sc.SWP, sc.ET2);
  RArray1& sw_n = tables ? sc.SENODI : sc.SW;
  RArray1& dsw_n = tables ? sc.work_n1 : sc.ET2;
  each_node(m, h.PTNEW, soil, VG, mat, sc, sw_n, dsw_n, tables ? &sc.CKRW : nullptr,
            [&](int i, const PeatPoint& p) {
              mat.INDE(i) = p.e;
              mat.PORE(i) = p.n;
              mat.DEF(i) = peat_def(p.e, mat.INDE0(i), peat_beta(c, depth(m, i)));
              sc.SW(i) = p.sw;
              sc.CKRW(i) = p.kr;
              sc.ETAI(i) = p.dtheta;
              sc.ET2(i) = p.dtheta;
              sc.ET1(i) = 0.0;
            });
  if (!tables) nodelt(m.NT, m.TETRA, sc.CKRW, sc.CKRWE);
  nodelt(m.NT, m.TETRA, sc.ETAI, sc.ETAE);
  sc.ET1E.fill(0.0);
  mat.PEL.fill(1.0);
}

void peat_matrix_slopes(const Mesh& m, const SoilInput& soil, const Materials& mat, SoilChar& sc) {
  if (soil.IVGHU != -1) {
    for (int i = 1; i <= m.N; ++i) sc.SWUPD(i) = sc.ET2(i);
    return;
  }
  const campo& c = soil.campo_rec;
  // work_n1 is free after peatch: the factor of each node.
  for (int i = 1; i <= m.N; ++i) {
    const double sw = sc.SW(i);
    sc.work_n1(i) = mat.PORE(i) + sw * fcdpore(sw, peat_beta(c, depth(m, i)), mat.PNODI(i));
    sc.SWUPD(i) = sw >= 1.0 ? sc.ETAI(i) : 0.0;
  }
  for (int e = 1; e <= m.NT; ++e) {
    double f = 0.0;
    for (int j = 1; j <= 4; ++j) f += sc.work_n1(m.TETRA(j, e));
    sc.work_e1(e) *= 0.25 * f;
    sc.SWUPDE(e) = 0.0;
  }
}

void chvelop(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc) {
  const bool tables = soil.IVGHU == -1;
  const campo& c = soil.campo_rec;
  RArray1& sw_n = tables ? sc.SENODI : sc.SW;
  each_node(m, P, soil, VG, mat, sc, sw_n, tables ? sc.work_n1 : sc.ET2, tables ? &sc.CKRW : nullptr,
            [&](int i, const PeatPoint& p) {
              mat.INDE(i) = p.e;
              mat.PORE(i) = p.n;
              mat.DEF(i) = peat_def(p.e, mat.INDE0(i), peat_beta(c, depth(m, i)));
              sc.SW(i) = p.sw;
              sc.CKRW(i) = p.kr;
            });
}

void peatst(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, Materials& mat, SoilChar& sc) {
  const campo& c = soil.campo_rec;
  each_node(m, P, soil, VG, mat, sc, sc.SENODI, sc.work_n1.size() > 0 ? sc.work_n1 : sc.SENODI, nullptr,
            [&](int i, const PeatPoint& p) {
              mat.INDE(i) = p.e;
              mat.PORE(i) = p.n;
              mat.DEF(i) = peat_def(p.e, mat.INDE0(i), peat_beta(c, depth(m, i)));
            });
}

void chmaspt(const Mesh& m, const RArray1& P, const SoilInput& soil, const vg& VG, const Materials& mat,
             SoilChar& sc, RArray1& ETAI, RArray1& ETAE, RArray1& THETA) {
  each_node(m, P, soil, VG, mat, sc, THETA, ETAI, nullptr, [&](int i, const PeatPoint& p) {
    THETA(i) = p.theta;
    ETAI(i) = p.dtheta;
  });
  nodelt(m.NT, m.TETRA, ETAI, ETAE);
}

void stormbpt(int N, double DELTAT, const RArray1& THNEW, const RArray1& THP, const RArray1& VOLNOD,
              double& DSTORE, double& factor) {
  if (!(DELTAT < STEADY_DELTAT)) {
    DSTORE = 0.0;
    factor = 1.0;
    return;
  }
  double s = 0.0;
  for (int i = 1; i <= N; ++i) s += VOLNOD(i) * (THNEW(i) - THP(i));
  DSTORE = s;
  factor = 0.5 * DELTAT;
}

void peatone(const Mesh& m, const RArray1& PTIMEP, const SoilInput& soil, const vg& VG, Materials& mat,
             SoilChar& sc) {
  if (mat.INDE0.size() != m.N) mat.INDE0.resize(m.N);
  // DEF of the evaluation is relative to INDE0; the reference is the state
  // just evaluated.
  for (int i = 1; i <= m.N; ++i) mat.INDE0(i) = mat.INDE(i);
  chvelop(m, PTIMEP, soil, VG, mat, sc);
  for (int i = 1; i <= m.N; ++i) {
    mat.INDE0(i) = mat.INDE(i);
    mat.DEF(i) = 1.0;
  }
}

}  // namespace quelm
