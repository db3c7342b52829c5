/*
 * Forms the Muskingum-Cunge outflow of one reach over one step without iterating. mc_coef turns
 * the channel's parameters into factors that do not depend on discharge, mc_coef_from adds the
 * discharges to get the coefficients, and mc applies them; callers with tabulated factors can call
 * mc_coef_from directly.
 */
#include <algorithm>
#include <cmath>

#include "surface/routing.hpp"

namespace quelm {

McCoef mc_coef_from(double ck_factor, double ck_exp, double d_denom, double d_exp, double omega, double DX,
                    double DT, double Q_in_old, double Q_in_new, double Q_out_old) {
  McCoef m;
  // Without the floor a dry reach could bring ck to 0, and X below divides by ck.
  m.Qbar = std::max((Q_in_old + Q_in_new + Q_out_old) / 3.0, 1.0e-05);
  m.omega = omega;
  m.ck = ck_factor * std::pow(m.Qbar, ck_exp);
  m.Cr = m.ck * DT / DX;
  // pow(Q, 1) is Q exactly; the common case without the first exponent skips the call.
  const double q_d = d_exp == 1.0 ? m.Qbar : std::pow(m.Qbar, d_exp);
  m.D = std::max(1.0 - m.Cr, q_d / d_denom);
  m.X = 0.5 - m.D / (m.ck * DX);
  const double den = m.Cr + 2.0 * (1.0 - m.X);
  // c0, c1 and c2 sum to 1, so a steady flow without lateral input passes unchanged: Cr = 1 and X
  // = 0.2 give den = 2.6 and the weights 0.54, 0.23 and 0.23.
  m.c0 = (m.Cr + 2.0 * m.X) / den;
  m.c1 = (m.Cr - 2.0 * m.X) / den;
  m.c2 = (2.0 * (1.0 - m.X) - m.Cr) / den;
  m.c3 = 2.0 * m.ck * DT / den;
  return m;
}

McCoef mc_coef(double tan_theta, double DX, double KS, double W, double E1, double E2, double DT,
               double Q_in_old, double Q_in_new, double Q_out_old) {
  const double theta = std::atan(tan_theta);
  const double omega = 1.0 - E2 + (2.0 / 3.0) * E1;
  const double ck_factor =
      5.0 / (3.0 * omega) * std::pow(KS, 0.6) * std::pow(W, -0.4) * std::pow(std::sin(theta), 0.3);
  return mc_coef_from(ck_factor, 1.0 - 3.0 * omega / 5.0, 2.0 * omega * W * tan_theta, 1.0 - E1, omega, DX, DT,
                      Q_in_old, Q_in_new, Q_out_old);
}

void mc(double tan_theta, double DX, double KS, double W, double E1, double E2, double DT, double& CR,
        double& CKDX_D, double& X, double& C1, double& CK_DX, double Q_in_old, double Q_in_new,
        double Q_out_old, double q_lat, double& Q_out_new) {
  const McCoef m = mc_coef(tan_theta, DX, KS, W, E1, E2, DT, Q_in_old, Q_in_new, Q_out_old);
  Q_out_new = m.c0 * Q_in_old + m.c1 * Q_in_new + m.c2 * Q_out_old + m.c3 * q_lat;
  CR = m.Cr;
  CKDX_D = m.ck * DX / m.D;
  X = m.X;
  C1 = m.c1;
  CK_DX = m.ck / DX;
}

}  // namespace quelm
