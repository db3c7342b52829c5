#include "solvers/cgsolv.hpp"
#include "solvers/symslv.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"

extern "C" {
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
}

namespace quelm {

namespace {

const Format F_KERSH_PIVOT(
    "('*** Subroutine Kersh: diagonal',                                 ' element <= zero at position: ',I5,2X,E16.5)");
const Format F_KERSH_PREVIOUS("('***** using previous diagonal value: ',E16.8)");
const Format F_ITER_HEADER("(a)");
const Format F_ITER("(i10,e15.7)");
const Format F_SUMMARY("(2i5,3(1pe12.5),a)");

double dot(int n, const double* x, const double* y) {
  const int one = 1;
  return ddot_(&n, x, &one, y, &one);
}
void copy(int n, const double* x, double* y) {
  const int one = 1;
  dcopy_(&n, x, &one, y, &one);
}

// The type of preconditioner an IPREC value selects (sign dropped).
int prec_type(int IPREC) {
  int t = IPREC < 0 ? -IPREC : IPREC;
  if (t > 29) t /= 10;
  return t;
}

void precond(int type, int N, const CgWork& w, std::span<const int> TOPOL, std::span<const int> JA, int NTERM,
             const double* v, double* y) {
  switch (type) {
    case 0:
      copy(N, v, y);
      return;
    case 1:
    case 2: {
      const double* d = w.DINV.data();
      for (int i = 0; i < N; ++i) y[i] = d[i] * v[i];
      return;
    }
    case 3:
    case 4: {
      // U^T U y = v: the forward sweep scatters each solved value down its
      // row of U, the backward sweep gathers; the reciprocal diagonal of
      // the factor (in DINV) keeps divisions off the sweeps' chains.
      const int* topol = TOPOL.data();
      const int* ja = JA.data();
      const double* u = w.FACTOR.data();
      const double* d = w.DINV.data();
      (void)NTERM;
      std::fill(y, y + N, 0.0);
      for (int i = 0; i < N; ++i) {
        const int beg = topol[i] - 1, end = topol[i + 1] - 1;
        const double yi = (v[i] - y[i]) * d[i];
        y[i] = yi;
        for (int k = beg + 1; k < end; ++k) y[ja[k] - 1] += u[k] * yi;
      }
      for (int i = N - 1; i >= 0; --i) {
        const int beg = topol[i] - 1, end = topol[i + 1] - 1;
        double t = 0.0;
        for (int k = beg + 1; k < end; ++k) t += u[k] * y[ja[k] - 1];
        y[i] = (y[i] - t) * d[i];
      }
      return;
    }
    default:
      fatal_error(" wrong iprec value " + std::to_string(type));
  }
}

}  // namespace

bool valid_iprec(int IPREC) {
  const int t = prec_type(IPREC);
  return t >= 0 && t <= 4;
}

void size_cg_work(CgWork& w, int N, int NTERM) {
  w.R.resize(N);
  w.Z.resize(N);
  w.P.resize(N);
  w.Q.resize(N);
  w.DINV.resize(N);
  w.FACTOR.resize(NTERM);
  w.HELD.resize(N, 0);
  w.built = 0;
}

void kersh(Channels& io, int unit, int N, std::span<const int> TOPOL, std::span<const int> JA,
           std::span<const double> A, std::span<double> U) {
  const int* ja = JA.data();
  const int* topol = TOPOL.data();
  const double* a = A.data();
  double* u = U.data();
  const int NTERM = topol[N] - 1;
  std::fill(u, u + NTERM, 0.0);
  double uprev = 1.0;
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    const double d = a[beg] - u[beg];
    double uii;
    if (!(d > 0.0)) {
      io.put(unit, F_KERSH_PIVOT, i + 1, d);
      io.put(unit, F_KERSH_PREVIOUS, uprev);
      uii = std::abs(uprev);
      if (uii == 0.0) uii = 1.0;
    } else {
      uii = std::sqrt(d);
    }
    u[beg] = uii;
    for (int k = beg + 1; k < end; ++k) u[k] = (a[k] - u[k]) / uii;
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      const double uik = u[k];
      u[topol[j] - 1] += uik * uik;
      int l = k + 1, m = topol[j];
      const int mend = topol[j + 1] - 1;
      while (l < end && m < mend) {
        const int cl = ja[l], cm = ja[m];
        if (cl == cm) {
          u[m] += uik * u[l];
          ++l;
          ++m;
        } else if (cl < cm) {
          ++l;
        } else {
          ++m;
        }
      }
    }
    uprev = uii;
  }
}

void axbsym(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A,
            std::span<const double> x, std::span<double> y, const LowerRows& lower) {
  // The transport matrix has the flow's symmetric upper-triangle storage.
  symmv(y, x, N, TOPOL, JA, A, lower);
}

void dxpay(int n, std::span<const double> x, double alpha, std::span<double> y) {
  const double* xv = x.data();
  double* yv = y.data();
  parallel_for(n, [&](int i) { yv[i] = xv[i] + alpha * yv[i]; });
}

void cgsolv(Channels& io, int N, int NUMDIR, std::span<const int> NODDIR, CgOptions& opt,
            std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A, double TOLCG,
            std::span<const double> b, std::span<double> x, CgWork& w, const LowerRows& lower) {
  // The products run on the threads (given the lower rows); the dot
  // products and the factor's sweeps stay in their serial order, so the
  // solve is the same to the last bit on any number of threads.
  const int NTERM = TOPOL[static_cast<std::size_t>(N)] - 1;
  const int type = prec_type(opt.IPREC);
  if (type < 0 || type > 4) fatal_error(" Wrong iprec value, iprec= " + std::to_string(opt.IPREC));

  // Preconditioner: built unless a negative IPREC asks to reuse one of the same type.
  if (!(opt.IPREC < 0 && w.built == type + 1)) {
    if (type == 1 || type == 2) {
      const int* topol = TOPOL.data();
      for (int i = 0; i < N; ++i) w.DINV.data()[i] = 1.0 / A[static_cast<std::size_t>(topol[i] - 1)];
    } else if (type == 3 || type == 4) {
      kersh(io, opt.LOGUNIT, N, TOPOL, JA, A, w.FACTOR.span());
      const int* topol = TOPOL.data();
      for (int i = 0; i < N; ++i) w.DINV.data()[i] = 1.0 / w.FACTOR.data()[topol[i] - 1];
    }
    w.built = type + 1;
  }

  double* r = w.R.data();
  double* z = w.Z.data();
  double* p = w.P.data();
  double* q = w.Q.data();
  double* xv = x.data();
  const double* bv = b.data();
  int* held = w.HELD.data();
  for (int k = 0; k < NUMDIR; ++k) held[NODDIR[static_cast<std::size_t>(k)] - 1] = 1;
  auto norm_free = [&](const double* v) {
    double s = 0.0;
    for (int i = 0; i < N; ++i)
      if (held[i] == 0) s += v[i] * v[i];
    return std::sqrt(s);
  };
  auto finish = [&]() {
    for (int k = 0; k < NUMDIR; ++k) held[NODDIR[static_cast<std::size_t>(k)] - 1] = 0;
  };

  if (opt.IGUESS != 0) precond(type, N, w, TOPOL, JA, NTERM, bv, xv);
  // A held row starts at its own solution b/a (its penalty diagonal makes
  // that exact), so that the free rows' residual sees what the held values
  // drive, even when the free rows' right-hand side is zero.
  for (int k = 0; k < NUMDIR; ++k) {
    const int i = NODDIR[static_cast<std::size_t>(k)] - 1;
    xv[i] = bv[i] / A[static_cast<std::size_t>(TOPOL[static_cast<std::size_t>(i)] - 1)];
  }

  opt.IFAIL = 0;
  opt.ITER = 0;
  bool b_zero_everywhere = true;
  for (int i = 0; i < N && b_zero_everywhere; ++i) b_zero_everywhere = bv[i] == 0.0;
  if (b_zero_everywhere) {
    std::fill(xv, xv + N, 0.0);
    io.put(opt.LOGUNIT, F_SUMMARY, 0, 0, 0.0, 0.0, 0.0, " <<symmetric solver>>");
    finish();
    return;
  }
  const double bnorm = norm_free(bv);
  double scale = 1.0;
  if (opt.IRELRES != 0) scale = bnorm > 0.0 ? bnorm : static_cast<double>(N);

  axbsym(N, TOPOL, JA, A, x, w.R.span(), lower);
  for (int i = 0; i < N; ++i) r[i] = bv[i] - r[i];
  const double res0 = norm_free(r) / scale;
  double res = res0;

  if (opt.ITLOG > 0) io.put(opt.ITLOG, F_ITER_HEADER, "      iter        resnorm");
  bool converged = res0 <= TOLCG;
  int k = 0;
  double pq_prev = 1.0;
  while (!converged) {
    if (k >= opt.ITMAX) break;
    ++k;
    precond(type, N, w, TOPOL, JA, NTERM, r, z);
    const double beta = k > 1 ? -dot(N, z, q) / pq_prev : 0.0;
    dxpay(N, w.Z.span(), beta, w.P.span());
    axbsym(N, TOPOL, JA, A, w.P.span(), w.Q.span(), lower);
    // p.q and p.r in one pass; then x, r and the residual norm in another.
    double pq = 0.0, pr = 0.0;
    for (int i = 0; i < N; ++i) {
      pq += p[i] * q[i];
      pr += p[i] * r[i];
    }
    if (pq == 0.0) {  // the iterate already solves the system
      converged = true;
      break;
    }
    const double alpha = pr / pq;
    double rr = 0.0;
    for (int i = 0; i < N; ++i) {
      xv[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      if (held[i] == 0) rr += r[i] * r[i];
    }
    pq_prev = pq;
    res = std::sqrt(rr) / scale;
    if (opt.ITLOG > 0) io.put(opt.ITLOG, F_ITER, k, res);
    if (std::isnan(res)) break;
    if (res <= TOLCG) converged = true;
  }
  opt.ITER = k;
  opt.IFAIL = converged ? 0 : 1;
  if (opt.IFAIL != 0) ++opt.NFAIL_TOTAL;
  opt.ITER_TOTAL += k;

  // The true residual of the result.
  axbsym(N, TOPOL, JA, A, x, w.Z.span(), lower);
  for (int i = 0; i < N; ++i) z[i] = bv[i] - z[i];
  const double rtrue = norm_free(z) / scale;
  io.put(opt.LOGUNIT, F_SUMMARY, opt.IFAIL, opt.ITER, res0, res, rtrue, " <<symmetric solver>>");
  finish();
}

}  // namespace quelm
