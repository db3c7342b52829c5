// Conjugate gradients with a multigrid preconditioner on the symmetric
// Picard system: the recurrences, stopping rule and listing record of
// symslv, with one V-cycle in place of the IC(0) solves.
//
// The multigrid library wants full rows.  The full-row copy lives in the
// library's own matrix (no second copy here): row i holds its diagonal, then
// the columns below it (the transposes of the upper entries of earlier rows,
// ascending), then its own upper entries (ascending).  Filling it is one pass
// over the upper storage: row i's upper entries go to the end of row i, and
// each of them also to the next free place of the lower part of its column's
// row, which earlier rows fill in ascending order.
//
// Scratch SCR (5 N values): block 1 z, block 2 the reciprocal diagonal of the
// prescribed rows (0 on the others), block 3 q, block 4 r, block 5 p.
#include "solvers/amg.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "solvers/amg_backend/backend.hpp"

namespace quelm {

struct AmgSolver::Impl {
  // The pattern of the hierarchy: the arrays it was built from.
  const int* topol = nullptr;
  const int* ja = nullptr;
  int N = 0, NTERM = 0;
  amg_backend::HierarchyPtr h;
  std::vector<int> cursor;          // per row: next free place of its lower part (filling)
  std::vector<unsigned char> held;  // per row: 1 on the prescribed rows of the current call
  bool built = false;               // the hierarchy is that of the values in the copy
  int setups = 0, solves = 0;
};

AmgSolver::AmgSolver() = default;
AmgSolver::~AmgSolver() = default;
AmgSolver::AmgSolver(const AmgSolver&) {}
AmgSolver& AmgSolver::operator=(const AmgSolver& o) {
  if (this != &o) impl_.reset();
  return *this;
}
AmgSolver::AmgSolver(AmgSolver&&) noexcept = default;
AmgSolver& AmgSolver::operator=(AmgSolver&&) noexcept = default;
int AmgSolver::setups() const { return impl_ ? impl_->setups : 0; }
int AmgSolver::solves() const { return impl_ ? impl_->solves : 0; }

bool amg_available() { return amg_backend::available(); }

namespace {

void require(bool ok, const char* what) {
  if (!ok) fatal_error(std::string("multigrid solver: ") + what);
}

// The full-row pattern of the upper storage, written into the library's
// matrix.  The upper pattern is the one symslv checks; it is checked here
// as far as the copy relies on it.
void build_pattern(AmgSolver::Impl& s, const int* topol, const int* ja, int N, int NTERM) {
  require(topol[0] == 1 && topol[N] == NTERM + 1, "TOPOL does not span the NTERM positions");
  std::vector<int> count(static_cast<std::size_t>(N), 1);
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    require(end > beg && ja[beg] == i + 1, "a row does not start with its diagonal");
    for (int k = beg + 1; k < end; ++k) {
      require(ja[k] > ja[k - 1] && ja[k] <= N, "columns not ascending above the diagonal");
      ++count[static_cast<std::size_t>(i)];
      ++count[static_cast<std::size_t>(ja[k] - 1)];
    }
  }
  const int nnz = 2 * NTERM - N;
  s.h = amg_backend::create(N, nnz);
  const std::span<int> I = amg_backend::row_starts(*s.h);
  const std::span<int> J = amg_backend::columns(*s.h);
  s.cursor.assign(static_cast<std::size_t>(N), 0);
  s.held.assign(static_cast<std::size_t>(N), 0);
  I[0] = 0;
  for (int i = 0; i < N; ++i) {
    I[static_cast<std::size_t>(i) + 1] = I[static_cast<std::size_t>(i)] + count[static_cast<std::size_t>(i)];
    s.cursor[static_cast<std::size_t>(i)] = I[static_cast<std::size_t>(i)] + 1;
  }
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    J[static_cast<std::size_t>(I[static_cast<std::size_t>(i)])] = i;
    int pos = s.cursor[static_cast<std::size_t>(i)];  // all lower entries of row i are in by now
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      J[static_cast<std::size_t>(pos++)] = j;
      J[static_cast<std::size_t>(s.cursor[static_cast<std::size_t>(j)]++)] = i;
    }
  }
  s.topol = topol;
  s.ja = ja;
  s.N = N;
  s.NTERM = NTERM;
  s.built = false;
}

// Writes the matrix into the library's copy, the prescribed rows and columns
// cut off (identity rows); returns whether any value changed.
bool fill_values(AmgSolver::Impl& s, const double* a) {
  const int* topol = s.topol;
  const int* ja = s.ja;
  const int N = s.N;
  int* cursor = s.cursor.data();
  const unsigned char* held = s.held.data();
  const int* I = amg_backend::row_starts(*s.h).data();
  double* v = amg_backend::values(*s.h).data();
  for (int i = 0; i < N; ++i) cursor[i] = I[i] + 1;
  bool changed = false;
  const auto put = [&](int p, double x) {
    changed |= v[p] != x;
    v[p] = x;
  };
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    const bool hi = held[i] != 0;
    put(I[i], hi ? 1.0 : a[beg]);
    int pos = cursor[i];
    for (int k = beg + 1; k < end; ++k) {
      const int j = ja[k] - 1;
      const double x = hi || held[j] != 0 ? 0.0 : a[k];
      put(pos++, x);
      put(cursor[j]++, x);
    }
  }
  return changed;
}

// y = M^-1 v: one V-cycle on the free rows, the prescribed rows divided by
// their diagonal (dinv is 0 on the free rows).
void precondition(amg_backend::Hierarchy& h, double* __restrict y, const double* __restrict v,
                  const double* __restrict dinv, int n) {
  double* b = amg_backend::rhs(h).data();
  for (int i = 0; i < n; ++i) b[i] = dinv[i] != 0.0 ? 0.0 : v[i];
  amg_backend::cycle(h);
  const double* x = amg_backend::solution(h).data();
  for (int i = 0; i < n; ++i) y[i] = dinv[i] != 0.0 ? v[i] * dinv[i] : x[i];
}

double dot(const double* __restrict a, const double* __restrict b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

double masked_sum2(const double* __restrict v, const unsigned char* __restrict held, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += held[i] != 0 ? 0.0 : v[i] * v[i];
  return s;
}

}  // namespace

SymslvEnd amgslv(Channels& io, int unit, AmgSolver& amg, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG,
                 double TOLCG, double RMIN, std::span<const int> NODDIR, std::span<const int> JA,
                 std::span<const int> TOPOL, std::span<double> PDIFF, std::span<const double> TNOTI,
                 std::span<const double> COEF1, std::span<double> SCR) {
  static const Format F_SOLVER("(1X,I4,2(1PE15.6),'  <<SYMMETRIC SOLVER>>')");

  if (!amg_available())
    fatal_error("the multigrid preconditioner is not in this build (it was configured without hypre, QUELM_HYPRE=OFF)");
  const std::size_t n = static_cast<std::size_t>(N > 0 ? N : 0);
  require(N >= 1, "no equations");
  require(TOPOL.size() > n && JA.size() >= static_cast<std::size_t>(NTERM) && NTERM >= N,
          "arrays shorter than N+1 row starts and NTERM columns");
  require(COEF1.size() >= static_cast<std::size_t>(NTERM), "matrix shorter than NTERM");
  require(PDIFF.size() >= n && TNOTI.size() >= n, "solution or right-hand side shorter than N");
  require(SCR.size() >= 5 * n, "scratch shorter than 5*N");
  require(NUMDIR >= 0 && NODDIR.size() >= static_cast<std::size_t>(NUMDIR), "NODDIR shorter than NUMDIR");

  if (!amg.impl_) amg.impl_ = std::make_unique<AmgSolver::Impl>();
  AmgSolver::Impl& s = *amg.impl_;
  if (!s.h || s.topol != TOPOL.data() || s.ja != JA.data() || s.N != N || s.NTERM != NTERM)
    build_pattern(s, TOPOL.data(), JA.data(), N, NTERM);

  const double* a = COEF1.data();
  const double* b = TNOTI.data();
  double* x = PDIFF.data();
  double* z = SCR.data();
  double* dinv = SCR.data() + n;
  double* q = SCR.data() + 2 * n;
  double* r = SCR.data() + 3 * n;
  double* p = SCR.data() + 4 * n;
  const int* topol = TOPOL.data();

  std::fill(s.held.begin(), s.held.end(), 0);
  std::fill(dinv, dinv + n, 0.0);
  for (int k = 0; k < NUMDIR; ++k) {
    const int row = NODDIR[static_cast<std::size_t>(k)];
    if (row < 1 || row > N)
      fatal_error("multigrid solver: prescribed row NODDIR(" + std::to_string(k + 1) + ") = " + std::to_string(row) +
                  " outside 1.." + std::to_string(N));
    s.held[static_cast<std::size_t>(row - 1)] = 1;
    const double d = a[topol[row - 1] - 1];
    dinv[row - 1] = d != 0.0 ? 1.0 / d : 1.0;
  }

  if (fill_values(s, a) || !s.built) {
    amg_backend::setup(*s.h);
    s.built = true;
    ++s.setups;
  }
  amg_backend::Hierarchy& h = *s.h;
  const unsigned char* held = s.held.data();

  // Initial guess x0 = M^-1 b; the entry value of PDIFF is not used.
  precondition(h, x, b, dinv, N);
  ITLIN = 1;
  const double beta2 = masked_sum2(b, held, N);
  symmv(SCR.subspan(3 * n, n), PDIFF.first(n), N, TOPOL, JA, COEF1);
  for (std::size_t i = 0; i < n; ++i) r[i] = b[i] - r[i];
  precondition(h, p, r, dinv, N);
  double rp = dot(r, p, N);

  const auto scaled = [&](double rho2) { return beta2 > 0.0 ? std::sqrt(rho2 / beta2) : std::sqrt(rho2 / N); };
  double res = 0.0;
  SymslvEnd how;
  for (;;) {
    symmv(SCR.subspan(2 * n, n), SCR.subspan(4 * n, n), N, TOPOL, JA, COEF1);
    const double pq = dot(p, q, N);
    if (pq == 0.0) {
      // No search direction left: the iterate is returned as it is.
      res = scaled(masked_sum2(r, held, N));
      how = SymslvEnd::exact;
      break;
    }
    const double alpha = rp / pq;
    for (std::size_t i = 0; i < n; ++i) {
      r[i] -= alpha * q[i];
      x[i] += alpha * p[i];
    }
    res = scaled(masked_sum2(r, held, N));
    if (cg_loop_ends(res, TOLCG, ITLIN, ITMXCG, how)) break;
    precondition(h, z, r, dinv, N);
    const double beta = -dot(z, q, N) / pq;
    for (std::size_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    rp = dot(r, p, N);
    ++ITLIN;
  }
  if (how == SymslvEnd::not_a_number) ITLIN = std::max(ITLIN, ITMXCG);
  ++s.solves;

  // True residual of the returned x, in block 1, prescribed rows zeroed.
  symmv(SCR.first(n), PDIFF.first(n), N, TOPOL, JA, COEF1);
  double rho2t = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = held[i] != 0 ? 0.0 : b[i] - z[i];
    z[i] = t;
    rho2t += t * t;
  }
  const double real = beta2 > RMIN ? std::sqrt(rho2t / beta2) : std::sqrt(rho2t / N);

  io.put(unit, F_SOLVER, ITLIN, res, real);
  return how;
}

}  // namespace quelm
