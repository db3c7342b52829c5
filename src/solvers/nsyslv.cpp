// The Krylov solvers of the nonsymmetric Newton system and their driver.
//
// Every method iterates on one of three forms of the system:
//   ILU(0), split:  L^-1 A U^-1 y = L^-1 b, x = U^-1 y, y0 = L^-1 b
//                   (so that x0 = (L U)^-1 b);
//   diagonal:       D A x = D b, D = diag(1/a_ii), x0 = D b;
//   none:           A' x = b', where the prescribed rows of A' are identity
//                   rows of a work copy (COEF1 itself is never changed, the
//                   balance reads it afterwards) and b' divides their
//                   right-hand side by the penalty, x0 = b'.
// The scaled residual of an iterate is that of its own form, with the
// prescribed rows left out of both norms.
//
// SCR blocks of N values (0-based): 0 the right-hand side of the form, 1 the
// iterate, 2 the residual, 3..9 the method's vectors, 10 the work vector of
// the ILU operator.  The ORTHOMIN directions have a store of their own.
#include "solvers/nsyslv.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_ZERO_PIVOT("(1X,'ELEMENTO DIAGONALE DI L NULLO,I,J =',I5)");
const Format F_ITERATIVE("(1X,I4,3(1PE15.6),'  <<NONSYMMETRIC SOLVER>>')");
const Format F_DIRECT("(5X,1PE15.6,15X,1PE15.6,'  <<NONSYMMETRIC SOLVER>>')");
const Format F_FASINS(
    "(//,1X,' ERROR FROM NONSYM ROUTINE FASINS, CODE ',I4,               /,6X,I7,' NODES PROCESSED SO FAR OUT OF ',"
    "I7)");
const Format F_FANUNS("(//,1X,' ERROR FROM NONSYM ROUTINE FANUNS, CODE ',I4)");

constexpr int GCRK_DIRECTIONS = 5;
constexpr int GRAMRB_BASIS = 6;  // directions per cycle of the minimal-residual method

void fault(const std::string& what) { fatal_error("nonsymmetric solver: " + what); }

// Positions of the diagonals by a search of each row.
void find_diagonals(int n, const int* topol, const int* ja, int* idiag) {
  for (int i = 0; i < n; ++i) {
    idiag[i] = -1;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p)
      if (ja[p] == i + 1) {
        idiag[i] = p;
        break;
      }
    if (idiag[i] < 0) fault("row " + std::to_string(i + 1) + " has no diagonal position");
  }
}

inline double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

inline double masked2(const double* r, const double* mask, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += mask[i] * r[i] * r[i];
  return s;
}

// y = A v over the full rows.
inline void matvec(int n, const int* __restrict topol, const int* __restrict ja, const double* __restrict a,
                   const double* __restrict v, double* __restrict y) {
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) s += a[p] * v[ja[p] - 1];
    y[i] = s;
  }
}

// x := U^-1 x (unit-diagonal U strictly above the diagonal), in place.
inline void backward_u(int n, const int* __restrict topol, const int* __restrict ja, const double* __restrict lu,
                       const int* __restrict idiag, double* __restrict x) {
  for (int i = n - 1; i >= 0; --i) {
    double s = x[i];
    for (int p = idiag[i] + 1; p < topol[i + 1] - 1; ++p) s -= lu[p] * x[ja[p] - 1];
    x[i] = s;
  }
}

// x := L^-1 x (L with its diagonal, reciprocals in dinv), in place.
inline void forward_l(int n, const int* __restrict topol, const int* __restrict ja, const double* __restrict lu,
                      const int* __restrict idiag, const double* __restrict dinv, double* __restrict x) {
  for (int i = 0; i < n; ++i) {
    double s = x[i];
    for (int p = topol[i] - 1; p < idiag[i]; ++p) s -= lu[p] * x[ja[p] - 1];
    x[i] = s * dinv[i];
  }
}

// The operator of one form of the system.
enum class Form { ilu, diagonal, none };

struct Op {
  Form form;
  int n;
  const int* topol;
  const int* ja;
  const double* a;  // COEF1, or its work copy for the unpreconditioned form
  const double* lu;
  const int* idiag;
  const double* dinv;
  double* t;  // work vector of the ILU operator
  const double* mask;
  double beta2;  // squared norm of the form's right-hand side, prescribed rows left out
  double RMIN;

  void apply(const double* v, double* w) const {
    switch (form) {
      case Form::ilu: {
        std::copy(v, v + n, t);
        backward_u(n, topol, ja, lu, idiag, t);
        // A t and the forward substitution with L in one pass of the rows.
        for (int i = 0; i < n; ++i) {
          double s = 0.0, l = 0.0;
          const int beg = topol[i] - 1, d = idiag[i], end = topol[i + 1] - 1;
          for (int p = beg; p < d; ++p) {
            const int j = ja[p] - 1;
            s += a[p] * t[j];
            l += lu[p] * w[j];
          }
          for (int p = d; p < end; ++p) s += a[p] * t[ja[p] - 1];
          w[i] = (s - l) * dinv[i];
        }
        break;
      }
      case Form::diagonal:
        for (int i = 0; i < n; ++i) {
          double s = 0.0;
          for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) s += a[p] * v[ja[p] - 1];
          w[i] = s * dinv[i];
        }
        break;
      case Form::none:
        matvec(n, topol, ja, a, v, w);
        break;
    }
  }
  double scaled(double rho2) const { return beta2 > RMIN ? std::sqrt(rho2 / beta2) : std::sqrt(rho2 / n); }
  double scaled_residual(const double* r) const { return scaled(masked2(r, mask, n)); }
};

// The state of one iteration shared by the methods.
struct Run {
  Channels& io;
  int ITMXCG;
  double TOLCG;
  bool log_iterations;  // per-iteration records on the log
  int& ITLIN;
  double err = 0.0;
  NsyEnd end = NsyEnd::converged;

  // After an iteration with scaled residual res: true when the method stops.
  bool stop(double res) {
    err = res;
    if (std::isnan(res)) {
      end = NsyEnd::not_a_number;
      ITLIN = ITMXCG + 1;
      return true;
    }
    if (!(res > TOLCG)) {
      end = NsyEnd::converged;
      return true;
    }
    if (ITLIN > ITMXCG) {
      end = NsyEnd::iteration_limit;
      return true;
    }
    if (log_iterations) io.list(NONSYM_LOG, ITLIN, res);
    ++ITLIN;
    return false;
  }
  // A recurrence that cannot go on: an exactly zero residual is a solution,
  // anything else a failed solve.
  void breakdown(const double* r, int n, double res) {
    err = res;
    bool zero = true;
    for (int i = 0; i < n && zero; ++i) zero = r[i] == 0.0;
    if (zero) {
      end = NsyEnd::converged;
    } else {
      end = NsyEnd::breakdown;
      ITLIN = ITMXCG + 1;
    }
  }
};

inline double* block(std::span<double> SCR, int n, int k) { return SCR.data() + static_cast<std::size_t>(k) * n; }

// Van der Vorst's BiCGSTAB with shadow residual r~ = r0; y the iterate, r
// its residual (both set on entry).
void bicgstab(const Op& op, Run& run, std::span<double> SCR, double* y, double* r) {
  const int n = op.n;
  double* rt = block(SCR, n, 3);
  double* p = block(SCR, n, 4);
  double* v = block(SCR, n, 5);
  double* s = block(SCR, n, 6);
  double* t = block(SCR, n, 7);
  std::copy(r, r + n, rt);
  std::fill(p, p + n, 0.0);
  std::fill(v, v + n, 0.0);
  double rho_old = 1.0, alpha = 1.0, omega = 1.0;
  for (;;) {
    const double rho = dot(rt, r, n);
    if (rho == 0.0 || omega == 0.0) return run.breakdown(r, n, op.scaled_residual(r));
    const double beta = (rho / rho_old) * (alpha / omega);
    for (int i = 0; i < n; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
    op.apply(p, v);
    const double rtv = dot(rt, v, n);
    if (rtv == 0.0) return run.breakdown(r, n, op.scaled_residual(r));
    alpha = rho / rtv;
    for (int i = 0; i < n; ++i) s[i] = r[i] - alpha * v[i];
    op.apply(s, t);
    const double tt = dot(t, t, n);
    omega = tt != 0.0 ? dot(t, s, n) / tt : 0.0;
    for (int i = 0; i < n; ++i) {
      y[i] += alpha * p[i] + omega * s[i];
      r[i] = s[i] - omega * t[i];
    }
    rho_old = rho;
    if (run.stop(op.scaled_residual(r))) return;
  }
}

// Freund's transpose-free QMR; each iteration is two half steps with one
// operator product each.  The scaled residual is the quasi-residual bound
// tau*sqrt(m + 1) after half step m.
void tfqmr(const Op& op, Run& run, std::span<double> SCR, double* y, double* r, int unit, bool lower_case) {
  const int n = op.n;
  double* w = r;  // the residual of the recurrence
  double* rt = block(SCR, n, 3);
  double* u0 = block(SCR, n, 4);
  double* u1 = block(SCR, n, 5);
  double* au0 = block(SCR, n, 6);
  double* au1 = block(SCR, n, 7);
  double* v = block(SCR, n, 8);
  double* d = block(SCR, n, 9);
  std::copy(r, r + n, rt);
  std::copy(r, r + n, u0);
  op.apply(u0, au0);
  std::copy(au0, au0 + n, v);
  std::fill(d, d + n, 0.0);
  double tau = std::sqrt(dot(r, r, n)), theta = 0.0, eta = 0.0;
  double rho = dot(rt, r, n);
  // The quasi-residual bound is unmasked; the ratio to the masked norm of
  // the right-hand side keeps it comparable with the other methods.
  const double rscale = op.beta2 > op.RMIN ? 1.0 / std::sqrt(op.beta2) : 1.0 / std::sqrt(static_cast<double>(n));
  int m = 0;
  for (;;) {
    const double sigma = dot(rt, v, n);
    if (sigma == 0.0 || rho == 0.0) return run.breakdown(w, n, tau * rscale);
    const double alpha = rho / sigma;
    for (int half = 0; half < 2; ++half) {
      const double* u = half == 0 ? u0 : u1;
      const double* au = half == 0 ? au0 : au1;
      if (half == 1) {
        for (int i = 0; i < n; ++i) u1[i] = u0[i] - alpha * v[i];
        op.apply(u1, au1);
      }
      for (int i = 0; i < n; ++i) w[i] -= alpha * au[i];
      const double dscale = theta * theta * eta / alpha;
      for (int i = 0; i < n; ++i) d[i] = u[i] + dscale * d[i];
      theta = std::sqrt(dot(w, w, n)) / tau;
      const double c = 1.0 / std::sqrt(1.0 + theta * theta);
      tau *= theta * c;
      eta = c * c * alpha;
      for (int i = 0; i < n; ++i) y[i] += eta * d[i];
      ++m;
      if (tau == 0.0) break;  // the quasi-residual vanished: nothing left to reduce
    }
    if (run.stop(tau * std::sqrt(static_cast<double>(m + 1)) * rscale)) return;
    const double rho_new = dot(rt, w, n);
    if (rho_new == 0.0) {
      bool zero = true;
      for (int i = 0; i < n && zero; ++i) zero = w[i] == 0.0;
      if (!zero) {
        if (lower_case)
          run.io.list(unit, " r0=", rho_new, " cambiare r tilde");
        else
          run.io.list(unit, " R0=", rho_new, " CAMBIARE R TILDE");
      }
      return run.breakdown(w, n, run.err);
    }
    const double beta = rho_new / rho;
    rho = rho_new;
    for (int i = 0; i < n; ++i) u0[i] = w[i] + beta * u1[i];
    op.apply(u0, au0);
    for (int i = 0; i < n; ++i) v[i] = au0[i] + beta * (au1[i] + beta * v[i]);
  }
}

// Minimal residual over Krylov directions orthogonalised by modified
// Gram-Schmidt, restarted after GRAMRB_BASIS directions; one operator
// product per iteration, the residual norm from the rotated least-squares
// system.
void gramrb(const Op& op, Run& run, std::span<double> SCR, double* y, double* r) {
  const int n = op.n;
  constexpr int M = GRAMRB_BASIS;
  double* basis[M + 1];
  for (int k = 0; k <= M; ++k) basis[k] = block(SCR, n, 3 + k);
  const double* bf = block(SCR, n, 0);
  double* work = block(SCR, n, 9);
  std::array<std::array<double, M>, M + 1> H{};
  std::array<double, M + 1> g{};
  std::array<double, M> cs{}, sn{}, z{};
  // The least-squares residual is unmasked; scaled like the other norms.
  const double rscale = op.beta2 > op.RMIN ? 1.0 / std::sqrt(op.beta2) : 1.0 / std::sqrt(static_cast<double>(n));
  for (;;) {
    // r holds the residual of y at the start of a cycle.
    const double r0 = std::sqrt(dot(r, r, n));
    if (r0 == 0.0) return run.breakdown(r, n, 0.0);
    for (int i = 0; i < n; ++i) basis[0][i] = r[i] / r0;
    g.fill(0.0);
    g[0] = r0;
    int k = 0;
    bool done = false, broke = false;
    while (k < M) {
      double* w = basis[k + 1];
      op.apply(basis[k], w);
      for (int j = 0; j <= k; ++j) {
        const double h = dot(w, basis[j], n);
        H[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = h;
        for (int i = 0; i < n; ++i) w[i] -= h * basis[j][i];
      }
      const double hk1 = std::sqrt(dot(w, w, n));
      if (hk1 != 0.0)
        for (int i = 0; i < n; ++i) w[i] /= hk1;
      auto col = [&](int row) -> double& { return H[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)]; };
      col(k + 1) = hk1;
      for (int j = 0; j < k; ++j) {
        const double c = cs[static_cast<std::size_t>(j)], s = sn[static_cast<std::size_t>(j)];
        const double h0 = c * col(j) + s * col(j + 1);
        col(j + 1) = -s * col(j) + c * col(j + 1);
        col(j) = h0;
      }
      const double den = std::hypot(col(k), col(k + 1));
      if (den == 0.0) {
        broke = true;
        break;
      }
      const double c = col(k) / den, s = col(k + 1) / den;
      cs[static_cast<std::size_t>(k)] = c;
      sn[static_cast<std::size_t>(k)] = s;
      col(k) = den;
      col(k + 1) = 0.0;
      g[static_cast<std::size_t>(k) + 1] = -s * g[static_cast<std::size_t>(k)];
      g[static_cast<std::size_t>(k)] *= c;
      ++k;
      if (hk1 == 0.0) {  // the Krylov space is invariant: the minimum is exact
        run.end = NsyEnd::converged;
        done = true;
        break;
      }
      if (run.stop(std::fabs(g[static_cast<std::size_t>(k)]) * rscale)) {
        done = true;
        break;
      }
    }
    // y += V z with H z = g over the k directions built.
    for (int j = k - 1; j >= 0; --j) {
      double s = g[static_cast<std::size_t>(j)];
      for (int l = j + 1; l < k; ++l) s -= H[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)] * z[static_cast<std::size_t>(l)];
      z[static_cast<std::size_t>(j)] = s / H[static_cast<std::size_t>(j)][static_cast<std::size_t>(j)];
    }
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < n; ++i) y[i] += z[static_cast<std::size_t>(j)] * basis[j][i];
    // The residual of the form at the new iterate, recomputed.
    op.apply(y, work);
    for (int i = 0; i < n; ++i) r[i] = bf[i] - work[i];
    if (broke) return run.breakdown(r, n, op.scaled_residual(r));
    if (done) {
      if (run.end == NsyEnd::converged) run.err = op.scaled_residual(r);
      return;
    }
  }
}

// ORTHOMIN with the last GCRK_DIRECTIONS directions kept: each new direction
// is the residual with its product made orthogonal to the kept products.
void gcrk(const Op& op, Run& run, std::span<double> SCR, std::span<double> store, double* y, double* r) {
  const int n = op.n;
  constexpr int K = GCRK_DIRECTIONS, S = GCRK_DIRECTIONS + 1;  // kept directions, slots
  double* P[S];
  double* Q[S];
  for (int k = 0; k < S; ++k) {
    P[k] = store.data() + static_cast<std::size_t>(2 * k) * n;
    Q[k] = store.data() + static_cast<std::size_t>(2 * k + 1) * n;
  }
  std::array<double, S> qq{};
  (void)SCR;
  for (int it = 0;; ++it) {
    const int slot = it % S;
    double* p = P[slot];
    double* q = Q[slot];
    std::copy(r, r + n, p);
    op.apply(p, q);
    const int kept = std::min(it, K);
    for (int j = 1; j <= kept; ++j) {
      const int s = (slot - j + S) % S;
      const double b = dot(q, Q[s], n) / qq[static_cast<std::size_t>(s)];
      for (int i = 0; i < n; ++i) {
        p[i] -= b * P[s][i];
        q[i] -= b * Q[s][i];
      }
    }
    const double q2 = dot(q, q, n);
    if (q2 == 0.0) return run.breakdown(r, n, op.scaled_residual(r));
    qq[static_cast<std::size_t>(slot)] = q2;
    const double alpha = dot(r, q, n) / q2;
    for (int i = 0; i < n; ++i) {
      y[i] += alpha * p[i];
      r[i] -= alpha * q[i];
    }
    if (run.stop(op.scaled_residual(r))) return;
  }
}

// The prescribed rows as a mask: 1 counted, 0 left out.
void set_mask(int n, int NUMDIR, std::span<const int> NODDIR, double* mask) {
  std::fill(mask, mask + n, 1.0);
  for (int k = 0; k < NUMDIR; ++k) {
    const int row = NODDIR[static_cast<std::size_t>(k)];
    if (row < 1 || row > n)
      fault("prescribed row NODDIR(" + std::to_string(k + 1) + ") = " + std::to_string(row) + " outside 1.." +
            std::to_string(n));
    mask[row - 1] = 0.0;
  }
}

void fasins_stop(Channels& io, int unit, int code, int rows_done, int N) {
  io.put(unit, F_FASINS, code, rows_done, N);
  fatal_error("");
}

// Counting pass of the symbolic phase and the stores sized from it.
void size_direct(Channels& io, int unit, int N, std::span<const int> TOPOL, std::span<const int> JA, NsyDirect& d) {
  int rows = 0;
  const int code = fasins(N, TOPOL, JA, d, true, rows);
  if (code != 0) fasins_stop(io, unit, code, rows, N);
  d.cap_l = static_cast<int>(d.JL.size());
  d.cap_u = static_cast<int>(d.JU.size());
  d.JL.assign(static_cast<std::size_t>(d.cap_l), 0);
  d.JU.assign(static_cast<std::size_t>(d.cap_u), 0);
  d.LVAL.assign(static_cast<std::size_t>(d.cap_l), 0.0);
  d.UVAL.assign(static_cast<std::size_t>(d.cap_u), 0.0);
  d.DINV.assign(static_cast<std::size_t>(N), 0.0);
  d.W.assign(static_cast<std::size_t>(N), 0.0);
  d.done = 0;
  d.sized = 1;
}

}  // namespace

void size_nsy_work(Channels& io, int unit, int ISOLV, int N, std::span<const int> TOPOL, std::span<const int> JA,
                   NsyWork& w) {
  const std::size_t n = static_cast<std::size_t>(N);
  w.IDIAG.assign(n, 0);
  w.DINV.assign(n, 0.0);
  w.MASK.assign(n, 1.0);
  w.GCRK.assign(ISOLV == 2 ? 2 * (GCRK_DIRECTIONS + 1) * n : 0, 0.0);
  if (ISOLV == 3) size_direct(io, unit, N, TOPOL, JA, w.direct);
}

double resnsy(std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> A,
              std::span<const double> b, std::span<const double> x, std::span<double> work, int N, int NUMDIR,
              std::span<const int> NODDIR, double RMIN) {
  double* r = work.data();
  std::copy(b.data(), b.data() + N, r);
  for (int k = 0; k < NUMDIR; ++k) r[NODDIR[static_cast<std::size_t>(k)] - 1] = 0.0;
  const double beta2 = dot(r, r, N);
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  const double* a = A.data();
  const double* xv = x.data();
  for (int i = 0; i < N; ++i) {
    double s = 0.0;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) s += a[p] * xv[ja[p] - 1];
    r[i] -= s;
  }
  for (int k = 0; k < NUMDIR; ++k) r[NODDIR[static_cast<std::size_t>(k)] - 1] = 0.0;
  const double rho2 = dot(r, r, N);
  return beta2 > RMIN ? std::sqrt(rho2 / beta2) : std::sqrt(rho2 / N);
}

void inclu(Channels& io, int unit, int N, std::span<const int> TOPOL, std::span<const int> JA,
           std::span<const double> COEF1, std::span<double> COEF2, std::span<int> IDIAG, std::span<double> DINV) {
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  const double* a = COEF1.data();
  double* lu = COEF2.data();
  int* idiag = IDIAG.data();
  find_diagonals(N, topol, ja, idiag);
  double previous = 1.0;
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1, d = idiag[i];
    for (int p = beg; p < end; ++p) lu[p] = a[p];
    // Row k's U part, for each column k < i of the row in ascending order,
    // merged with the rest of row i (columns ascend in both).
    for (int p = beg; p < d; ++p) {
      const int k = ja[p] - 1;
      const double lik = lu[p];
      if (lik == 0.0) continue;
      int q = idiag[k] + 1;
      const int qend = topol[k + 1] - 1;
      int p2 = p + 1;
      while (q < qend && p2 < end) {
        const int cq = ja[q], cp = ja[p2];
        if (cq == cp) {
          lu[p2] -= lik * lu[q];
          ++q;
          ++p2;
        } else if (cq < cp) {
          ++q;  // fill outside the pattern: dropped
        } else {
          ++p2;
        }
      }
    }
    double pivot = lu[d];
    if (pivot == 0.0) {
      io.put(unit, F_ZERO_PIVOT, i + 1);
      if (i == 0) {
        double big = 0.0;
        for (int p = beg; p < end; ++p) big = std::max(big, std::fabs(a[p]));
        pivot = big > 0.0 ? big : 1.0;
      } else {
        pivot = previous;
      }
      lu[d] = pivot;
    }
    const double rp = 1.0 / pivot;
    DINV[static_cast<std::size_t>(i)] = rp;
    for (int p = d + 1; p < end; ++p) lu[p] *= rp;
    previous = pivot;
  }
}

void prod1(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF2,
           std::span<const int> IDIAG, std::span<const double> DINV, std::span<const double> v, std::span<double> y) {
  std::copy(v.data(), v.data() + N, y.data());
  forward_l(N, TOPOL.data(), JA.data(), COEF2.data(), IDIAG.data(), DINV.data(), y.data());
  backward_u(N, TOPOL.data(), JA.data(), COEF2.data(), IDIAG.data(), y.data());
}

void prodbh(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF1,
            std::span<const double> COEF2, std::span<const int> IDIAG, std::span<const double> DINV,
            std::span<const double> v, std::span<double> t, std::span<double> w) {
  Op op{Form::ilu, N,       TOPOL.data(), JA.data(), COEF1.data(), COEF2.data(), IDIAG.data(),
        DINV.data(), t.data(), nullptr,     0.0,       0.0};
  op.apply(v.data(), w.data());
}

NsyEnd nsyslv(Channels& io, int ISOLV, int unit, int N, int NTERM, int NUMDIR, std::span<const int> NODDIR,
              int ITMXCG, int& IERR, int& ITLIN, std::span<const int> IA, std::span<const int> JA,
              std::span<const int> TOPOL, double TOLCG, double RMIN, std::span<const double> COEF1,
              std::span<double> COEF2, std::span<double> COEF3, std::span<double> SCR, NsyWork& w,
              std::span<double> PDIFF, std::span<const double> TNOTI) {
  (void)IA;  // the row-wise passes need no row indices
  if (ISOLV < -5 || ISOLV > 3)
    fatal_error("ISOLV = " + std::to_string(ISOLV) +
                " selects no solver of the Newton system; use a value from -5 to 3 in the parameter file");
  const std::size_t n = static_cast<std::size_t>(N);
  if (N < 1) fault("no equations");
  if (SCR.size() < 11 * n) fault("scratch shorter than 11*N");
  if (w.IDIAG.size() < n || w.MASK.size() < n) fault("work not sized for N");
  IERR = 0;
  ITLIN = 0;
  double* x = PDIFF.data();
  const double* b = TNOTI.data();
  set_mask(N, NUMDIR, NODDIR, w.MASK.data());

  double bb = 0.0;
  for (std::size_t i = 0; i < n; ++i) bb += b[i] * b[i];
  if (bb == 0.0) {
    std::fill(x, x + n, 0.0);
    return NsyEnd::zero_rhs;
  }

  if (ISOLV == 3) {
    NsyDirect& d = w.direct;
    if (d.done == 0) {
      // The symbolic phase depends only on the pattern, fixed for the run: a
      // failure stops the run, and only a success is remembered.
      if (d.sized == 0) size_direct(io, unit, N, TOPOL, JA, d);
      d.IBOT1 = d.IBOT2 = 1;
      int rows = 0;
      const int code = fasins(N, TOPOL, JA, d, false, rows);
      if (code != 0) fasins_stop(io, unit, code, rows, N);
      d.done = 1;
    }
    std::fill(x, x + n, 0.0);
    const double resini = resnsy(TOPOL, JA, COEF1, TNOTI, PDIFF, SCR.subspan(0, n), N, NUMDIR, NODDIR, RMIN);
    int bad = 0;
    IERR = fanuns(N, TOPOL, JA, COEF1, d, bad);
    if (IERR != 0) {
      io.put(unit, F_FANUNS, IERR);
      return NsyEnd::direct_failed;
    }
    avinns(N, d, TNOTI, PDIFF);
    const double res = resnsy(TOPOL, JA, COEF1, TNOTI, PDIFF, SCR.subspan(0, n), N, NUMDIR, NODDIR, RMIN);
    io.put(unit, F_DIRECT, resini, res);
    return NsyEnd::direct_done;
  }

  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  double* bf = block(SCR, N, 0);
  double* y = block(SCR, N, 1);
  double* r = block(SCR, N, 2);
  Op op{};
  op.n = N;
  op.topol = topol;
  op.ja = ja;
  op.a = COEF1.data();
  op.lu = COEF2.data();
  op.idiag = w.IDIAG.data();
  op.dinv = w.DINV.data();
  op.t = block(SCR, N, 10);
  op.mask = w.MASK.data();
  op.RMIN = RMIN;
  switch (ISOLV) {
    case -1:
    case 0:
    case 1:
    case 2:
      op.form = Form::ilu;
      inclu(io, unit, N, TOPOL, JA, COEF1, COEF2, w.IDIAG, w.DINV);
      std::copy(b, b + n, bf);
      forward_l(N, topol, ja, op.lu, op.idiag, op.dinv, bf);
      std::copy(bf, bf + n, y);
      break;
    case -5:
    case -3:
      op.form = Form::diagonal;
      find_diagonals(N, topol, ja, w.IDIAG.data());
      for (std::size_t i = 0; i < n; ++i) {
        w.DINV[i] = 1.0 / COEF1[static_cast<std::size_t>(w.IDIAG[i])];
        bf[i] = w.DINV[i] * b[i];
      }
      std::copy(bf, bf + n, y);
      break;
    default: {  // -4, -2: identity rows in a work copy of the matrix
      op.form = Form::none;
      if (COEF3.size() < static_cast<std::size_t>(NTERM)) fault("work copy shorter than NTERM");
      std::copy(COEF1.data(), COEF1.data() + NTERM, COEF3.data());
      find_diagonals(N, topol, ja, w.IDIAG.data());
      std::copy(b, b + n, bf);
      for (int k = 0; k < NUMDIR; ++k) {
        const int i = NODDIR[static_cast<std::size_t>(k)] - 1;
        const double penalty = COEF1[static_cast<std::size_t>(w.IDIAG[i])];
        for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) COEF3[static_cast<std::size_t>(p)] = 0.0;
        COEF3[static_cast<std::size_t>(w.IDIAG[i])] = 1.0;
        bf[i] = penalty != 0.0 ? bf[i] / penalty : bf[i];
      }
      op.a = COEF3.data();
      std::copy(bf, bf + n, y);
      break;
    }
  }
  op.beta2 = masked2(bf, op.mask, N);
  // Residual of the initial guess in the iterated form, and that of x0.
  op.apply(y, r);
  for (std::size_t i = 0; i < n; ++i) r[i] = bf[i] - r[i];
  if (op.form == Form::ilu) {
    std::copy(y, y + n, x);
    backward_u(N, topol, ja, op.lu, op.idiag, x);
  } else {
    std::copy(y, y + n, x);
  }
  const double resini = resnsy(TOPOL, JA, COEF1, TNOTI, PDIFF, SCR.subspan(10 * n, n), N, NUMDIR, NODDIR, RMIN);
  io.list(NONSYM_LOG, 0, resini);
  if (ISOLV != 2) io.list(NONSYM_LOG, "iter, residual");

  const bool logs = ISOLV == -5 || ISOLV == -4 || ISOLV == 0 || ISOLV == -1 || ISOLV == 1;
  Run run{io, ITMXCG, TOLCG, logs, ITLIN};
  ITLIN = 1;
  switch (ISOLV) {
    case -5:
    case -4:
    case 0:
      bicgstab(op, run, SCR, y, r);
      break;
    case -3:
    case -2:
    case -1:
      tfqmr(op, run, SCR, y, r, unit, ISOLV == -1);
      break;
    case 1:
      gramrb(op, run, SCR, y, r);
      break;
    default:
      if (w.GCRK.size() < 2 * (GCRK_DIRECTIONS + 1) * n) w.GCRK.assign(2 * (GCRK_DIRECTIONS + 1) * n, 0.0);
      gcrk(op, run, SCR, w.GCRK, y, r);
      break;
  }
  std::copy(y, y + n, x);
  if (op.form == Form::ilu) backward_u(N, topol, ja, op.lu, op.idiag, x);
  const double res = resnsy(TOPOL, JA, COEF1, TNOTI, PDIFF, SCR.subspan(10 * n, n), N, NUMDIR, NODDIR, RMIN);
  io.put(unit, F_ITERATIVE, ITLIN, resini, run.err, res);
  return run.end;
}

}  // namespace quelm
