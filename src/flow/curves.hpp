// The closed-form moisture characteristic curves: effective saturation (or
// moisture content) and relative conductivity against pressure head, with
// their first and second derivatives.  Families by IVGHU:
//   0 van Genuchten, per node, Se          1 extended van Genuchten, per node, theta
//   2 Huyakorn with Kr = Se**n, Se         3 Huyakorn with log10 Kr(Se), Se
//   4 Brooks-Corey, Se
// (IVGHU = -1, the lookup tables, is flow/tables.hpp.)
//
// Every routine is a pure function of the head (and of the node i, 1-based,
// for the per-node families) reading the derived quantities chparm caches
// in the records vg, hu, bc.  At and above each family's saturation
// threshold Se = 1, Kr = 1 and the derivatives are 0 (the extended curve's
// dtheta/dpsi is the specific storage there).  Powers of possibly negative
// bases are taken of the absolute value.
//
// The dispatchers evaluate a whole point at once (vg_point and friends):
// the saturation, its derivatives and Kr all come from the same few powers.
// The single-value routines below give the same values to rounding.
#pragma once

#include <cmath>

#include "common/soil_records.hpp"

namespace quelm {

// Van Genuchten heads at or above this are saturated (psi < VG_SATURATED is unsaturated).
inline constexpr double VG_SATURATED = -1.0e-14;

// ---------------------------------------------------------------------------
// Van Genuchten point evaluation from the node's n, m and scale head.
// t = |psi/psis|, x = t**n, Se = (1 + x)**(-m), q = x/(1 + x) = 1 - Se**(1/m),
// w = q**m, Kr = Se**0.5 (1 - w)**2 (Mualem).  Since m n = n - 1,
// w = x**m Se = (x/t) Se: the whole point costs two powers.

// Se only (unsaturated head).
inline double vg_se_unsat(double psi, double n, double m, double psis) {
  const double x = std::pow(std::fabs(psi / psis), n);
  return std::pow(1.0 + x, -m);
}

// Se, dSe/dpsi and Kr at an unsaturated head.
inline void vg_pic_unsat(double psi, double n, double m, double psis, double& se, double& dse, double& kr) {
  const double apsi = std::fabs(psi);
  const double t = std::fabs(psi / psis);
  const double x = std::pow(t, n);
  const double opx = 1.0 + x;
  se = std::pow(opx, -m);
  dse = (n - 1.0) * (x / apsi) * se / opx;
  const double w = (x / t) * se;
  const double omw = 1.0 - w;
  kr = std::sqrt(se) * omw * omw;
}

// Se, dSe/dpsi, d2Se/dpsi2, Kr and dKr/dpsi at an unsaturated head.
inline void vg_all_unsat(double psi, double n, double m, double psis, double& se, double& dse, double& d2se,
                         double& kr, double& dkr) {
  const double apsi = std::fabs(psi);
  const double t = std::fabs(psi / psis);
  const double x = std::pow(t, n);
  const double opx = 1.0 + x;
  se = std::pow(opx, -m);
  const double nm1 = n - 1.0;
  dse = nm1 * (x / apsi) * se / opx;
  d2se = nm1 * (x / (psi * psi)) * (1.0 + n * (x - 1.0)) * se / (opx * opx);
  const double q = x / opx;
  const double w = (x / t) * se;
  const double omw = 1.0 - w;
  const double sq = std::sqrt(se);
  kr = sq * omw * omw;
  // exact derivative of [(1+x)**m - x**m]**2 (1+x)**(-2.5m)
  dkr = nm1 * sq * omw * (2.0 * w + 0.5 * q - 2.5 * w * q) / apsi;
}

// Kr and dKr/dpsi at an unsaturated head.
inline void vg_kr_unsat(double psi, double n, double m, double psis, double& kr, double& dkr) {
  double se, dse, d2se;
  vg_all_unsat(psi, n, m, psis, se, dse, d2se, kr, dkr);
}

// ---------------------------------------------------------------------------
// Van Genuchten (IVGHU 0), per node.

inline double fvgse(double psi, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 1.0;
  return vg_se_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i));
}

inline double fvgdse(double psi, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 0.0;
  // (n-1) |psi|**(n-1) / |psis|**n (1+x)**(1/n) / (1+x)**2
  const double n = VG.VGN(i);
  const double x = std::pow(std::fabs(psi / VG.VGPSAT(i)), n);
  return VG.n_m1(i) * std::pow(std::fabs(psi), VG.n_m1(i)) / VG.psat_n(i) * std::pow(1.0 + x, VG.rn(i)) /
         ((1.0 + x) * (1.0 + x));
}

inline double fvgdds(double psi, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 0.0;
  const double n = VG.VGN(i);
  const double x = std::pow(std::fabs(psi / VG.VGPSAT(i)), n);
  return VG.n_m1(i) * (x / (psi * psi)) * (1.0 + n * (x - 1.0)) * std::pow(1.0 + x, -VG.m(i) - 2.0);
}

// Kr from the Se handed in (Mualem form).
inline double fvgkr(double psi, double se, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 1.0;
  const double t = 1.0 - std::pow(1.0 - std::pow(se, VG.rm(i)), VG.m(i));
  return std::sqrt(se) * t * t;
}

inline double fvgdkr(double psi, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 0.0;
  double kr, dkr;
  vg_kr_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i), kr, dkr);
  return dkr;
}

// ---------------------------------------------------------------------------
// Extended van Genuchten (IVGHU 1): moisture content theta, van Genuchten
// below the junction head psi0, linear with slope SS above it.

inline double fxvmc(double psi, double SS, double thetas, int i, const vg& VG) {
  const double thr = VG.VGRMC(i);
  const double psi0 = VG.psi0(i);
  if (psi < psi0) return thr + (thetas - thr) * fvgse(psi, i, VG);
  return thr + (thetas - thr) * VG.se0(i) + SS * (psi - psi0);
}

inline double fxvdmc(double psi, double SS, double thetas, int i, const vg& VG) {
  if (psi < VG.psi0(i)) {
    if (!(psi < VG_SATURATED)) return 0.0;
    double se, dse, kr;
    vg_pic_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i), se, dse, kr);
    return (thetas - VG.VGRMC(i)) * dse;
  }
  return SS;
}

inline double fxvddm(double psi, double thetas, int i, const vg& VG) {
  if (psi < VG.psi0(i)) return (thetas - VG.VGRMC(i)) * fvgdds(psi, i, VG);
  return 0.0;
}

inline double fxvkr(double psi, int i, const vg& VG) {
  if (!(psi < VG_SATURATED)) return 1.0;
  double se, dse, kr;
  vg_pic_unsat(psi, VG.VGN(i), VG.m(i), VG.VGPSAT(i), se, dse, kr);
  return kr;
}

inline double fxvdkr(double psi, int i, const vg& VG) { return fvgdkr(psi, i, VG); }

// ---------------------------------------------------------------------------
// Huyakorn (IVGHU 2 and 3): d = HUPSIA - psi, u = A d**HUBETA, Se = (1 + u)**(-HUGAMA).

inline double fhuse(double psi, const hu& H) {
  if (!(psi < H.HUPSIA)) return 1.0;
  const double u = H.a * std::pow(H.HUPSIA - psi, H.HUBETA);
  return std::pow(1.0 + u, -H.HUGAMA);
}

inline double fhudse(double psi, const hu& H) {
  if (!(psi < H.HUPSIA)) return 0.0;
  const double d = H.HUPSIA - psi;
  const double u = H.a * std::pow(d, H.HUBETA);
  return H.beta_gamma * (u / d) * std::pow(1.0 + u, -H.gamma_p1);
}

inline double fhudds(double psi, const hu& H) {
  if (!(psi < H.HUPSIA)) return 0.0;
  const double d = H.HUPSIA - psi;
  const double u = H.a * std::pow(d, H.HUBETA);
  return H.beta_gamma * (u / (d * d)) * (H.one_m_beta + H.beta_gamma_p1 * u) * std::pow(1.0 + u, -H.gamma_p2);
}

inline double fhukr2(double psi, double se, const hu& H) {
  if (!(psi < H.HUPSIA)) return 1.0;
  return std::pow(se, H.HUN);
}

inline double fhudk2(double psi, double se, double dse, const hu& H) {
  if (!(psi < H.HUPSIA)) return 0.0;
  return H.HUN * std::pow(se, H.n_m1) * dse;
}

inline double fhukr3(double psi, double se, const hu& H) {
  if (!(psi < H.HUPSIA)) return 1.0;
  return std::pow(10.0, H.HUA * se * se + H.b_m_two_a * se + H.a_m_b);
}

inline double fhudk3(double psi, double se, double kr, double dse, const hu& H) {
  if (!(psi < H.HUPSIA)) return 0.0;
  return H.ln10 * (H.two_a * se + H.b_m_two_a) * kr * dse;
}

// Huyakorn point: Se, dSe/dpsi, d2Se/dpsi2 at an unsaturated head.
inline void hu_se_unsat(double psi, const hu& H, double& se, double& dse, double& d2se) {
  const double d = H.HUPSIA - psi;
  const double u = H.a * std::pow(d, H.HUBETA);
  const double opu = 1.0 + u;
  se = std::pow(opu, -H.HUGAMA);
  dse = H.beta_gamma * (u / d) * se / opu;
  d2se = H.beta_gamma * (u / (d * d)) * (H.one_m_beta + H.beta_gamma_p1 * u) * se / (opu * opu);
}

// ---------------------------------------------------------------------------
// Brooks-Corey (IVGHU 4): r = psis/psi, Se = r**beta, Kr = r**(2+3beta).

inline double fbcse(double psi, const bc& B) {
  if (!(psi < B.BCPSAT)) return 1.0;
  return std::pow(std::fabs(B.BCPSAT / psi), B.BCBETA);
}

inline double fbcdse(double psi, const bc& B) {
  if (!(psi < B.BCPSAT)) return 0.0;
  return B.d_coef * std::pow(std::fabs(B.BCPSAT / psi), B.beta_p1);
}

inline double fbcdds(double psi, const bc& B) {
  if (!(psi < B.BCPSAT)) return 0.0;
  return B.d2_coef * std::pow(std::fabs(B.BCPSAT / psi), B.beta_p2);
}

inline double fbckr(double psi, const bc& B) {
  if (!(psi < B.BCPSAT)) return 1.0;
  return std::pow(std::fabs(B.BCPSAT / psi), B.kr_exp);
}

inline double fbcdkr(double psi, const bc& B) {
  if (!(psi < B.BCPSAT)) return 0.0;
  return B.dkr_coef * std::pow(std::fabs(B.BCPSAT / psi), B.dkr_exp);
}

// Brooks-Corey point at an unsaturated head, from one power.
inline void bc_all_unsat(double psi, const bc& B, double& se, double& dse, double& d2se, double& kr, double& dkr) {
  const double r = std::fabs(B.BCPSAT / psi);
  se = std::pow(r, B.BCBETA);
  dse = B.d_coef * se * r;
  d2se = B.d2_coef * se * r * r;
  kr = se * se * se * r * r;
  dkr = B.dkr_coef * kr * r;
}

}  // namespace quelm
