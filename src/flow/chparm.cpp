/*
 * Caches, for the one curve family that IVGHU selects, the constants that the curve routines read
 * at each head. The van Genuchten exponents are filled first, because the extended curve reads m
 * back to find a node's junction head and then evaluates the saturation at that head. The junction
 * head comes from a bisection, entered only when the specific storage is below the curve's largest
 * slope, since otherwise the two slopes never meet.
 */
#include "flow/chparm.hpp"

#include <cmath>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "flow/curves.hpp"

namespace quelm {

namespace {

const Format F_SNODI(
    "(/,'  ****** ERROR IN SNODI INPUT: NODE ',I5,"
    "';   SNODI = ',1PE13.5,"
    "/,'  ****** SS MUST BE SMALLER THAN DMCMAX = ',1PE13.5,"
    "/,'  ****** PROGRAM ABORTING')");
const Format F_BISECTION(
    "(/,'  ****** MAX ITERATIONS = ',I5,' EXCEEDED IN BISECTION',"
    "' ALGORITHM',"
    "/,'  ****** PROGRAM ABORTING')");

constexpr int MAX_BISECTION = 500;
constexpr double BISECTION_TOL = 1.0e-14;

void size_at_least(RArray1& a, int n) {
  if (a.size() < n) a.resize(n);
}

// The junction head of node i: where the van Genuchten slope of theta falls
// to the specific storage, between the inflection head and 0.
double junction_head(Channels& io, int i, double n, double m, double psis, double thetas, double thetar, double SS) {
  const double dmcmax = vg_max_slope(n, thetas, thetar, psis);
  if (SS >= dmcmax) {
    io.put(ch::listing, F_SNODI, i, SS, dmcmax);
    fatal_error("");
  }
  // Setting the slope equal to SS and moving the factors free of psi to the right leaves this
  // constant: SS = 0.001, psis = -1, n = 2 and a moisture range of 0.4 give 0.0025.
  const double rhs = SS * std::pow(std::fabs(psis), n) / ((thetas - thetar) * (n - 1.0));
  auto f = [&](double psi) {
    return std::pow(std::fabs(psi), n - 1.0) / std::pow(1.0 + std::pow(psi / psis, n), 1.0 + m) - rhs;
  };
  // The slope peaks at a and falls to 0 at b, so for a positive SS below the peak f changes sign
  // once between them.
  double a = psis * std::pow(m, 1.0 / n);
  double b = 0.0;
  double fa = f(a);
  for (int updates = 0;; ++updates) {
    const double h = (b - a) / 2.0;
    const double mid = a + h;
    const double fm = f(mid);
    // Also stop once no double lies strictly inside [a, b]: for junction
    // heads below about -128 the half-width can never fall under 1.0E-14.
    if (fm == 0.0 || h < BISECTION_TOL || mid == a || mid == b) return mid;
    // Tested after the stopping rule, so the midpoint that follows the 500th halving can still be
    // returned.
    if (updates == MAX_BISECTION) {
      io.put(ch::listing, F_BISECTION, MAX_BISECTION);
      fatal_error("");
    }
    if (fm * fa > 0.0) {
      a = mid;
      fa = fm;
    } else {
      b = mid;
    }
  }
}

}  // namespace

double vg_max_slope(double n, double thetas, double thetar, double psis) {
  const double m = (n - 1.0) / n;
  // The leading minus cancels the negative psis: n = 2, psis = -1 and a range of 0.4 give about
  // 0.154.
  return -m * n * (thetas - thetar) * std::pow(m, m) / (std::pow(1.0 + m, 1.0 + m) * psis);
}

void chparm(Channels& io, int N, const RArray1& SNODI, const RArray1& PNODI, int IVGHU, vg& VG, hu& HU, bc& BC) {
  if (IVGHU == 0 || IVGHU == 1) {
    for (RArray1* a : {&VG.m, &VG.n_m1, &VG.m25, &VG.rn, &VG.m_m1, &VG.rm, &VG.psat_n}) size_at_least(*a, N);
    for (int i = 1; i <= N; ++i) {
      const double n = VG.VGN(i);
      const double m = (n - 1.0) / n;
      VG.m(i) = m;
      VG.n_m1(i) = n - 1.0;
      VG.m25(i) = 2.5 * m;
      VG.rn(i) = 1.0 / n;
      VG.m_m1(i) = m - 1.0;
      // Needs n above 1, since n = 1 makes m zero.
      VG.rm(i) = 1.0 / m;
      VG.psat_n(i) = std::pow(std::fabs(VG.VGPSAT(i)), n);
    }
    if (IVGHU == 0) {
      size_at_least(VG.sat_range, N);
      for (int i = 1; i <= N; ++i) VG.sat_range(i) = (PNODI(i) - VG.VGRMC(i)) / PNODI(i);
    } else {
      size_at_least(VG.psi0, N);
      size_at_least(VG.se0, N);
      for (int i = 1; i <= N; ++i) {
        VG.psi0(i) = junction_head(io, i, VG.VGN(i), VG.m(i), VG.VGPSAT(i), PNODI(i), VG.VGRMC(i), SNODI(i));
        VG.se0(i) = fvgse(VG.psi0(i), i, VG);
      }
    }
  } else if (IVGHU == 2 || IVGHU == 3) {
    HU.one_m_swr = 1.0 - HU.HUSWR;
    HU.a = std::pow(HU.HUALFA, std::trunc(HU.HUBETA));
    HU.gamma_p1 = HU.HUGAMA + 1.0;
    HU.beta_gamma = HU.HUBETA * HU.HUGAMA;
    HU.beta_gamma_p1 = HU.HUBETA * HU.HUGAMA + 1.0;
    HU.one_m_beta = 1.0 - HU.HUBETA;
    HU.gamma_p2 = HU.HUGAMA + 2.0;
    if (IVGHU == 2) {
      HU.n_m1 = HU.HUN - 1.0;
    } else {
      HU.two_a = 2.0 * HU.HUA;
      // These coefficients expand log10 Kr = HUA (Se - 1)**2 + HUB (Se - 1), which is 0 at Se = 1,
      // so Kr joins its saturated value 1 without a jump.
      HU.b_m_two_a = HU.HUB - 2.0 * HU.HUA;
      HU.a_m_b = HU.HUA - HU.HUB;
      HU.ln10 = 2.302585092994046;
    }
  } else if (IVGHU == 4) {
    size_at_least(BC.sat_range, N);
    for (int i = 1; i <= N; ++i) BC.sat_range(i) = (PNODI(i) - BC.BCRMC) / PNODI(i);
    const double beta = BC.BCBETA, psis = BC.BCPSAT;
    BC.beta_p1 = 1.0 + beta;
    BC.beta_p2 = 2.0 + beta;
    BC.d2_coef = beta * (1.0 + beta) / (psis * psis);
    BC.d_coef = beta / std::fabs(psis);
    BC.kr_exp = 2.0 + 3.0 * beta;
    // Differentiating (psis/psi)**k gives k/|psis| times the power k + 1: beta = 0.5 and psis = -2
    // give k = 3.5, coefficient 1.75 and exponent 4.5.
    BC.dkr_coef = (2.0 + 3.0 * beta) / std::fabs(psis);
    BC.dkr_exp = 3.0 + 3.0 * beta;
  }
}

}  // namespace quelm
