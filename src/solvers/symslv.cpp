// Conjugate gradients with an IC(0) preconditioner on the symmetric upper
// storage of the Picard system.
//
// The recurrences are the classical ones: alpha = (r.p)/(p.q) and
// beta = -(z.q)/(p.q) with q = A p.  The iteration is organised in four passes
// over memory, each doing several of the textbook steps at once, because the
// solve is bound by memory traffic:
//   1. q = A p, with p.q accumulated as each q(i) becomes final;
//   2. r -= alpha q, x += alpha p, |r|^2 over the counted rows and the forward solve
//      with U^T into z, all in one sweep of the rows;
//   3. the backward solve with U, with z.q accumulated and q cleared for the
//      next product;
//   4. p = z + beta p, with r.p accumulated for the next alpha and z cleared
//      for the next forward solve.
// The convergence test needs only r, so an iteration that stops skips passes
// 3 and 4: their results would not be used.  The sweeps over the rows ask
// for the matrix (or factor) entries well ahead of their use (AHEAD below).
//
// Scratch SCR (5 N values): block 1 z (at the end the true residual with the
// prescribed rows zeroed), block 2 the reciprocal diagonal of the factor,
// negative on the prescribed rows, which the norms leave out; block 3 q,
// block 4 r, block 5 p.  Inside the solver the preconditioner multiplies by
// the reciprocal diagonal where proddp divides by the diagonal; the two agree
// to rounding.
#include "solvers/symslv.hpp"
#include "solvers/symslv_passes.hpp"
#include "solvers/symslv_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"

namespace quelm {

using namespace symslv_rows;

namespace {

// Row i (0-based) occupies positions topol[i]-1 .. topol[i+1]-2 (0-based);
// the first of them is the diagonal.  Columns in ja are 1-based.

void pattern_fault(const std::string& what) {
  fatal_error("symmetric solver: matrix pattern is not upper triangular with the diagonal first: " + what);
}

// What every call checks: the sizes, and the two ends of the row starts.
void check_extents(std::span<const int> JA, std::span<const int> TOPOL, int N, int NTERM) {
  if (N < 1) pattern_fault("N = " + std::to_string(N));
  if (TOPOL.size() < static_cast<std::size_t>(N) + 1 || JA.size() < static_cast<std::size_t>(NTERM) || NTERM < N)
    pattern_fault("arrays shorter than N+1 row starts and NTERM columns");
  if (TOPOL[0] != 1 || TOPOL[static_cast<std::size_t>(N)] != NTERM + 1)
    pattern_fault("TOPOL(1) = " + std::to_string(TOPOL[0]) + ", TOPOL(N+1) = " +
                  std::to_string(TOPOL[static_cast<std::size_t>(N)]) + " for NTERM = " + std::to_string(NTERM));
}

}  // namespace

void check_symmetric_pattern(std::span<const int> JA, std::span<const int> TOPOL, int N, int NTERM) {
  check_extents(JA, TOPOL, N, NTERM);
  const int* ja = JA.data();
  const int* topol = TOPOL.data();
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    if (end <= beg || end > NTERM)
      pattern_fault("row " + std::to_string(i + 1) + " has no diagonal position");
    if (ja[beg] != i + 1)
      pattern_fault("row " + std::to_string(i + 1) + " starts with column " + std::to_string(ja[beg]));
    int prev = i + 1;
    for (int k = beg + 1; k < end; ++k) {
      if (ja[k] <= prev || ja[k] > N)
        pattern_fault("row " + std::to_string(i + 1) + " column " + std::to_string(ja[k]) + " at position " +
                      std::to_string(k + 1));
      prev = ja[k];
    }
  }
}

namespace {

void require(bool ok, const char* what) {
  if (!ok) fatal_error(std::string("symmetric solver: ") + what);
}

// y -= A v (y holds b on entry for r = b - A v).
void sub_matvec(double* __restrict y, const double* __restrict v, int n, const int* __restrict topol,
                const int* __restrict ja, const double* __restrict a) {
  const int last = topol[n] - 2;
  for (int i = 0; i < n; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_up(a, ja, beg, last);
    const double vi = v[i];
    double s = a[beg] * vi;
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      s += a[k] * v[j];
      y[j] -= a[k] * vi;
    }
    y[i] -= s;
  }
}

// Row i's part of A v from the entries of the rows above it, gathered in
// ascending row order (as the scatter loops add them) and starting from `s0`.
inline double lower_part(double s0, int i, const LowerRows& lo, const double* __restrict a,
                         const double* __restrict v) {
  const int* pos = lo.pos.data();
  const int* row = lo.row.data();
  for (int q = lo.start[static_cast<std::size_t>(i)]; q < lo.start[static_cast<std::size_t>(i) + 1]; ++q)
    s0 += a[pos[q]] * v[row[q]];
  return s0;
}

// Row i's own part: the diagonal and the entries right of it.
inline double upper_part(int i, const double* __restrict v, const int* __restrict topol, const int* __restrict ja,
                         const double* __restrict a) {
  const int beg = topol[i] - 1, end = topol[i + 1] - 1;
  double s = a[beg] * v[i];
  for (int k = beg + 1; k < end; ++k) s += a[k] * v[ja[k] - 1];
  return s;
}

// sub_matvec on the threads, each row gathering: the same numbers.
void sub_matvec_rows(double* __restrict y, const double* __restrict v, int n, const int* __restrict topol,
                     const int* __restrict ja, const double* __restrict a, const LowerRows& lo) {
  parallel_for(n, [&](int i) {
    double yi = y[i];
    const int* pos = lo.pos.data();
    const int* row = lo.row.data();
    for (int q = lo.start[static_cast<std::size_t>(i)]; q < lo.start[static_cast<std::size_t>(i) + 1]; ++q)
      yi -= a[pos[q]] * v[row[q]];
    y[i] = yi - upper_part(i, v, topol, ja, a);
  });
}

// Forward solve U^T w = v in place in y (y = 0 on entry): column-oriented,
// each solved value pushed into the rows below.
void forward(double* __restrict y, const double* __restrict v, int n, const int* __restrict topol,
             const int* __restrict ja, const double* __restrict u) {
  for (int i = 0; i < n; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    const double yi = (v[i] - y[i]) / u[beg];
    y[i] = yi;
    for (int k = beg + 1; k < end; ++k) y[ja[k] - 1] += u[k] * yi;
  }
}

// Backward solve U y = w in place.
void backward(double* __restrict y, int n, const int* __restrict topol, const int* __restrict ja,
              const double* __restrict u) {
  for (int i = n - 1; i >= 0; --i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    double t = 0.0;
    for (int k = beg + 1; k < end; ++k) t += u[k] * y[ja[k] - 1];
    y[i] = (y[i] - t) / u[beg];
  }
}

// Pass 1: q = A p (q = 0 on entry); returns p.q.  q(i) is final once row i is
// done, since every earlier row has already pushed its part into it.
double pass_matvec(double* __restrict q, const double* __restrict p, int n, const int* __restrict topol,
                   const int* __restrict ja, const double* __restrict a) {
  OrderedSum pq(n);
  const int last = topol[n] - 2;
  for (int i = 0; i < n; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_up(a, ja, beg, last);
    const double pi = p[i];
    double s = a[beg] * pi;
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      s += a[k] * p[j];
      q[j] += a[k] * pi;
    }
    const double qi = q[i] + s;
    q[i] = qi;
    pq.add(pi * qi);
  }
  return pq.value();
}

// Pass 1 on the threads, each row gathering its q(i): the same numbers.
double pass_matvec_rows(double* __restrict q, const double* __restrict p, int n, const int* __restrict topol,
                        const int* __restrict ja, const double* __restrict a, const LowerRows& lo) {
  return ordered_sum(n, [&](int i) {
    const double qi = lower_part(0.0, i, lo, a, p) + upper_part(i, p, topol, ja, a);
    q[i] = qi;
    return p[i] * qi;
  });
}

// The triangular solves of the iteration are recurrences: the value of row i
// needs the value of row i-1 when the rows are coupled, as neighbouring mesh
// nodes usually are.  Two things keep that chain short: the reciprocal
// diagonal w (block 2) replaces the division, and the coupling to the
// neighbouring row is carried in a register instead of through memory.
// The sign of w marks the rows left out of the norms (negative).

// Forward solve U^T y = v (y = 0 on entry).
void forward_w(double* __restrict y, const double* __restrict v, const double* __restrict w, int n,
               const int* __restrict topol, const int* __restrict ja, const double* __restrict u) {
  double carry = 0.0;  // contribution of row i-1 to row i
  const int last = topol[n] - 2;
  for (int i = 0; i < n; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_up(u, ja, beg, last);
    const double yi = (v[i] - y[i] - carry) * magnitude(w[i]);
    y[i] = yi;
    int k = beg + 1;
    carry = 0.0;
    if (k < end && ja[k] == i + 2) carry = u[k++] * yi;
    for (; k < end; ++k) y[ja[k] - 1] += u[k] * yi;
  }
}

// Backward solve U y = w in place; returns y.q and clears q when q is given.
template <bool WITH_Q>
double backward_w(double* __restrict y, double* __restrict q, const double* __restrict w, int n,
                  const int* __restrict topol, const int* __restrict ja, const double* __restrict u) {
  double yq = 0.0;
  double ynext = 0.0;  // y(i+1), just computed
  for (int i = n - 1; i >= 0; --i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_down(u, ja, beg);
    int k = beg + 1;
    double unear = 0.0;
    if (k < end && ja[k] == i + 2) unear = u[k++];
    double t = 0.0;
    for (; k < end; ++k) t += u[k] * y[ja[k] - 1];
    const double yi = ((y[i] - t) - unear * ynext) * magnitude(w[i]);
    y[i] = yi;
    ynext = yi;
    if constexpr (WITH_Q) {
      yq += yi * q[i];
      q[i] = 0.0;
    }
  }
  return yq;
}

// Pass 2: r -= alpha q, x += alpha p, forward solve of z (z = 0 on entry);
// returns the sum of r(i)^2 over the counted rows.
double pass_forward(double* __restrict z, double* __restrict r, double* __restrict x, const double* __restrict p,
                    const double* __restrict q, const double* __restrict w, double alpha, int n,
                    const int* __restrict topol, const int* __restrict ja, const double* __restrict u) {
  double rho2 = 0.0;
  double carry = 0.0;
  const int last = topol[n] - 2;
  for (int i = 0; i < n; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_up(u, ja, beg, last);
    const double ri = r[i] - alpha * q[i];
    r[i] = ri;
    x[i] += alpha * p[i];
    const double wi = w[i];
    rho2 += counted(wi) ? ri * ri : 0.0;
    const double zi = (ri - z[i] - carry) * magnitude(wi);
    z[i] = zi;
    int k = beg + 1;
    carry = 0.0;
    if (k < end && ja[k] == i + 2) carry = u[k++] * zi;
    for (; k < end; ++k) z[ja[k] - 1] += u[k] * zi;
  }
  return rho2;
}

// Pass 4: p = z + beta p; returns r.p and clears z.
double pass_update(double* __restrict p, double* __restrict z, const double* __restrict r, double beta, int n) {
  return ordered_sum(n, [=](int i) {
    const double pi = z[i] + beta * p[i];
    p[i] = pi;
    z[i] = 0.0;
    return r[i] * pi;
  });
}

double masked_sum2(const double* __restrict v, const double* __restrict w, int n) {
  return ordered_sum(n, [=](int i) { return counted(w[i]) ? v[i] * v[i] : 0.0; });
}

}  // namespace

void incldp(Channels& io, int unit, std::span<const int> JA, std::span<const int> TOPOL,
            std::span<const double> COEF1, std::span<double> COEF2, int N, int NTERM) {
  static const Format F_PIVOT("(1X,'ELEMENTO DIAGONALE DI L NULLO,I,J =',I5,2X,E16.5)");
  static const Format F_PREVIOUS("(1X,'ELEMENTO DIAGONALE PRECEDENTE =  ',E16.8)");

  check_extents(JA, TOPOL, N, NTERM);
  require(COEF1.size() >= static_cast<std::size_t>(NTERM) && COEF2.size() >= static_cast<std::size_t>(NTERM),
          "matrix or factor shorter than NTERM");

  const int* ja = JA.data();
  const int* topol = TOPOL.data();
  const double* a = COEF1.data();
  double* u = COEF2.data();

  // u accumulates the pending updates of each position until its row is reached.
  std::fill(u, u + NTERM, 0.0);
  double uprev = 0.0;
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    const double d = a[beg] - u[beg];
    double uii;
    if (d <= 0.0) {  // a NaN pivot is not caught here and goes on into the factor
      io.put(unit, F_PIVOT, i + 1, d);
      if (i == 0) {
        // No previous diagonal to copy: take the scale of the row itself.
        double amax = 0.0;
        for (int k = beg; k < end; ++k) amax = std::max(amax, std::abs(a[k]));
        uii = amax > 0.0 ? std::sqrt(amax) : 1.0;
      } else {
        io.put(unit, F_PREVIOUS, uprev);
        uii = std::abs(uprev);
      }
    } else {
      uii = std::sqrt(d);
    }
    u[beg] = uii;
    for (int k = beg + 1; k < end; ++k) u[k] = (a[k] - u[k]) / uii;

    // Push row i's updates into the rows below, on their existing positions only.
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      const double uik = u[k];
      u[topol[j] - 1] += uik * uik;
      int l = k + 1;
      int m = topol[j];  // first off-diagonal position of row j (0-based)
      const int mend = topol[j + 1] - 1;
      while (l < end && m < mend) {
        const int cl = ja[l], cm = ja[m];
        if (cl == cm) {
          u[m] += uik * u[l];
          ++l;
          ++m;
        } else if (cl < cm) {
          ++l;  // fill-in outside the pattern: dropped
        } else {
          ++m;
        }
      }
    }
    uprev = uii;
  }
}

void proddp(std::span<double> y, std::span<const double> v, int N, std::span<const int> TOPOL,
            std::span<const int> JA, std::span<const double> COEF2, int NTERM) {
  (void)NTERM;
  std::fill(y.data(), y.data() + N, 0.0);
  forward(y.data(), v.data(), N, TOPOL.data(), JA.data(), COEF2.data());
  backward(y.data(), N, TOPOL.data(), JA.data(), COEF2.data());
}

void symmv(std::span<double> y, std::span<const double> v, int N, std::span<const int> TOPOL,
           std::span<const int> JA, std::span<const double> COEF1, const LowerRows& lower) {
  double* __restrict out = y.data();
  const double* __restrict in = v.data();
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  const double* a = COEF1.data();
  if (!lower.empty() && thread_count() > 1 && N >= THREAD_MIN_LOOP) {
    parallel_for(N, [&](int i) { out[i] = lower_part(0.0, i, lower, a, in) + upper_part(i, in, topol, ja, a); });
    return;
  }
  std::fill(out, out + N, 0.0);
  const int last = topol[N] - 2;
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    ahead_up(a, ja, beg, last);
    const double vi = in[i];
    double s = a[beg] * vi;
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      s += a[k] * in[j];
      out[j] += a[k] * vi;
    }
    out[i] += s;
  }
}

SymslvEnd symslv(Channels& io, int unit, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG, double TOLCG,
                 double RMIN, std::span<const int> NODDIR, std::span<const int> JA, std::span<const int> TOPOL,
                 std::span<double> PDIFF, std::span<const double> TNOTI, std::span<const double> COEF1,
                 std::span<double> COEF2, std::span<double> SCR, const LowerRows& lower) {
  static const Format F_SOLVER("(1X,I4,2(1PE15.6),'  <<SYMMETRIC SOLVER>>')");

  const std::size_t n = static_cast<std::size_t>(N > 0 ? N : 0);
  require(N >= 1, "no equations");
  require(PDIFF.size() >= n && TNOTI.size() >= n, "solution or right-hand side shorter than N");
  require(SCR.size() >= 5 * n, "scratch shorter than 5*N");
  require(NUMDIR >= 0 && NODDIR.size() >= static_cast<std::size_t>(NUMDIR), "NODDIR shorter than NUMDIR");
  require(lower.empty() || (lower.start.size() >= n + 1 && lower.pos.size() >= static_cast<std::size_t>(lower.start[n]) &&
                            lower.row.size() >= static_cast<std::size_t>(lower.start[n])),
          "lower rows shorter than their row starts");

  incldp(io, unit, JA, TOPOL, COEF1, COEF2, N, NTERM);

  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  const double* a = COEF1.data();
  const double* u = COEF2.data();
  const double* b = TNOTI.data();
  double* x = PDIFF.data();
  double* z = SCR.data();
  double* q = SCR.data() + 2 * n;
  double* r = SCR.data() + 3 * n;
  double* p = SCR.data() + 4 * n;

  // Block 2: reciprocal diagonal of the factor, negative on the prescribed rows.
  double* w = SCR.data() + n;
  for (std::size_t i = 0; i < n; ++i) w[i] = 1.0 / u[topol[i] - 1];
  for (int k = 0; k < NUMDIR; ++k) {
    const int row = NODDIR[static_cast<std::size_t>(k)];
    if (row < 1 || row > N)
      fatal_error("symmetric solver: prescribed row NODDIR(" + std::to_string(k + 1) + ") = " + std::to_string(row) +
                  " outside 1.." + std::to_string(N));
    w[row - 1] = -std::abs(w[row - 1]);
  }

  // Initial guess x0 = M^-1 b; the entry value of PDIFF is not used.
  std::fill(x, x + n, 0.0);
  forward_w(x, b, w, N, topol, ja, u);
  backward_w<false>(x, nullptr, w, N, topol, ja, u);
  ITLIN = 1;

  const double beta2 = masked_sum2(b, w, N);
  // The gathered products give the same numbers; on one thread the scatter is faster.
  const bool rows = !lower.empty() && thread_count() > 1 && N >= THREAD_MIN_LOOP;
  const auto residual = [&](double* y) {
    if (rows)
      sub_matvec_rows(y, x, N, topol, ja, a, lower);
    else
      sub_matvec(y, x, N, topol, ja, a);
  };
  std::copy(b, b + n, r);
  residual(r);
  std::fill(p, p + n, 0.0);
  forward_w(p, r, w, N, topol, ja, u);
  backward_w<false>(p, nullptr, w, N, topol, ja, u);
  std::fill(q, q + n, 0.0);
  std::fill(z, z + n, 0.0);
  double rp = ordered_sum(N, [=](int i) { return r[i] * p[i]; });

  const auto scaled = [&](double rho2) { return beta2 > 0.0 ? std::sqrt(rho2 / beta2) : std::sqrt(rho2 / N); };
  double res = 0.0;
  SymslvEnd how;
  for (;;) {
    const double pq = rows ? pass_matvec_rows(q, p, N, topol, ja, a, lower) : pass_matvec(q, p, N, topol, ja, a);
    if (pq == 0.0) {
      // No search direction left (zero residual, or an exact preconditioner):
      // the iterate is returned as it is.
      res = scaled(masked_sum2(r, w, N));
      how = SymslvEnd::exact;
      break;
    }
    const double alpha = rp / pq;
    res = scaled(pass_forward(z, r, x, p, q, w, alpha, N, topol, ja, u));
    if (cg_loop_ends(res, TOLCG, ITLIN, ITMXCG, how)) break;
    const double beta = -backward_w<true>(z, q, w, N, topol, ja, u) / pq;
    rp = pass_update(p, z, r, beta, N);
    ++ITLIN;
  }
  // A NaN residual ends the loop early; the caller must still see a failed solve.
  if (how == SymslvEnd::not_a_number) ITLIN = std::max(ITLIN, ITMXCG);

  // True residual of the returned x, in block 1, prescribed rows zeroed.
  std::copy(b, b + n, z);
  residual(z);
  for (std::size_t i = 0; i < n; ++i)
    if (!counted(w[i])) z[i] = 0.0;
  const double rho2t = ordered_sum(N, [=](int i) { return z[i] * z[i]; });
  const double real = beta2 > RMIN ? std::sqrt(rho2t / beta2) : std::sqrt(rho2t / N);

  io.put(unit, F_SOLVER, ITLIN, res, real);
  return how;
}

namespace symslv_pass {

double matvec(double* q, const double* p, int n, const int* topol, const int* ja, const double* a) {
  return pass_matvec(q, p, n, topol, ja, a);
}

double forward(double* z, double* r, double* x, const double* p, const double* q, const double* w, double alpha,
               int n, const int* topol, const int* ja, const double* u) {
  return pass_forward(z, r, x, p, q, w, alpha, n, topol, ja, u);
}

double backward(double* z, double* q, const double* w, int n, const int* topol, const int* ja, const double* u) {
  return backward_w<true>(z, q, w, n, topol, ja, u);
}

double update(double* p, double* z, const double* r, double beta, int n) { return pass_update(p, z, r, beta, n); }

}  // namespace symslv_pass

}  // namespace quelm
