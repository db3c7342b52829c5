#include "flow/update_checks.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "flow/slopes.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

namespace {

// The ratio of a change to the last one at or below which it is damped.
constexpr double REVERSAL = -0.9;

}  // namespace

int damp_reversals(int N, int NUMDIR, const IArray1& NODDIR, double TOLUNS, const RArray1& POLD, RArray1& PNEW,
                   RArray1& PDIFF, RArray1& PDPREV) {
  for (int k = 1; k <= NUMDIR; ++k) PDPREV(NODDIR(k)) = 0.0;
  const double* po = POLD.data();
  double *pn = PNEW.data(), *pd = PDIFF.data(), *prev = PDPREV.data();
  int damped = 0;
  for (int i = 0; i < N; ++i) {
    const double d = pn[i] - po[i];
    const double last = prev[i];
    double applied = d;
    const double x = last != 0.0 ? d / last : 0.0;
    if (x <= REVERSAL && std::fabs(d) > TOLUNS) {
      const double omega = x >= -1.0 ? (3.0 + x) / (3.0 + std::fabs(x)) : 0.5 / std::fabs(x);
      applied = omega * d;
      pn[i] = po[i] + applied;
      pd[i] -= d - applied;
      ++damped;
    }
    prev[i] = applied;
  }
  for (int k = 1; k <= NUMDIR; ++k) PDPREV(NODDIR(k)) = 0.0;
  return damped;
}

double storage_left_out(int N, int NUMDIR, const IArray1& NODDIR, int LUMP, int L2NORM, double DELTAT,
                        const Pattern& pat, const RArray1& COEF1, const RArray1& COEF4, const RArray1& MPD,
                        const RArray1& COEF5, const RArray1& PNEW, const RArray1& POLD, const RArray1& SWUPD,
                        RArray1& SCR) {
  const std::span<double> d = SCR.span(8 * N).subspan(5 * N, N);
  const std::span<double> dsw = SCR.span(8 * N).subspan(6 * N, N);
  const std::span<double> y = SCR.span(8 * N).subspan(7 * N, N);
  const double *pn = PNEW.data(), *po = POLD.data(), *c = SWUPD.data();
  for (int i = 0; i < N; ++i) {
    // a head that moved too little for its chord to be measured leaves
    // nothing out
    const bool measured = c[i] >= 0.0;
    d[i] = measured ? pn[i] - po[i] : 0.0;
    dsw[i] = measured ? c[i] * d[i] : 0.0;
  }
  // water of the curves minus water of the linear model (its slope term
  // is diagonal), into y
  const double *mpd = MPD.data(), *c5 = COEF5.data();
  if (LUMP != 0)
    for (int i = 0; i < N; ++i) y[i] = mpd[i] * dsw[i];
  else
    symmv(y, dsw, N, pat.TOPOL.span(N + 1), pat.JA.span(pat.NTERM), COEF4.span(pat.NTERM));
  for (int i = 0; i < N; ++i) y[i] -= c5[i] * d[i];
  for (int k = 1; k <= NUMDIR; ++k) y[NODDIR(k) - 1] = 0.0;
  const double row_sum = LUMP != 0 ? 1.0 : 2.5;
  const int* tp = pat.TOPOL.data();
  const double* c1 = COEF1.data();
  double big = 0.0, sum = 0.0;
  for (int i = 0; i < N; ++i) {
    if (y[i] == 0.0) continue;
    const double diag = DELTAT * c1[tp[i] - 1] - c5[i] + row_sum * mpd[i] * std::max(c[i], 0.0);
    if (!(diag > 0.0)) continue;  // no conduction, no storage: nothing to turn the water into a head
    const double delta = std::fabs(y[i]) / diag;
    big = std::max(big, delta);
    sum += delta * delta;
  }
  return L2NORM != 0 ? std::sqrt(sum) : big;
}

}  // namespace quelm
