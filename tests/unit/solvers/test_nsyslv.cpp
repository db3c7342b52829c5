// The solvers of the nonsymmetric system: every method against a dense
// elimination on convection-diffusion systems with prescribed rows, the
// stopping rule and its edge cases, the ILU(0) kernels, and the direct
// solver's phases.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "solvers/nsyslv.hpp"
#include "support/workdir.hpp"

namespace quelm::test {
namespace {

constexpr double PENALTY = 1.0e-9 * 1.7e+100;
constexpr double RMIN = 1.7e-100;

// A nonsymmetric matrix in full-row storage (1-based positions and columns,
// columns ascending), built from its entries.
struct NsySystem {
  int N = 0;
  std::map<std::pair<int, int>, double> a;  // (row, column)
  std::vector<int> NODDIR;
  std::vector<int> TOPOL, JA, IA;
  std::vector<double> COEF1;

  void finish() {
    TOPOL.assign(1, 1);
    JA.clear();
    IA.clear();
    COEF1.clear();
    for (int i = 1; i <= N; ++i) {
      for (auto it = a.lower_bound({i, 0}); it != a.end() && it->first.first == i; ++it) {
        JA.push_back(it->first.second);
        IA.push_back(i);
        COEF1.push_back(it->second);
      }
      TOPOL.push_back(static_cast<int>(JA.size()) + 1);
    }
  }
  int NTERM() const { return static_cast<int>(JA.size()); }
  void prescribe(int i) {
    a[{i, i}] = PENALTY;
    NODDIR.push_back(i);
  }
  std::vector<double> times(const std::vector<double>& x) const {
    std::vector<double> y(static_cast<std::size_t>(N), 0.0);
    for (const auto& [ij, v] : a) y[ij.first - 1] += v * x[ij.second - 1];
    return y;
  }
};

// Upwinded convection-diffusion on an nx x ny grid (unit spacing), velocity
// (vx, vy): a nonsymmetric M-matrix; the left column is held at zero head.
NsySystem convection_diffusion(int nx, int ny, double vx, double vy, bool held = true) {
  NsySystem s;
  s.N = nx * ny;
  auto id = [&](int i, int j) { return i + nx * (j - 1); };
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int r = id(i, j);
      double diag = 0.1;  // a little storage keeps every row dominant
      auto link = [&](int c, double w) {
        s.a[{r, c}] = -w;
        diag += w;
      };
      if (i > 1) link(id(i - 1, j), 1.0 + std::max(vx, 0.0));
      if (i < nx) link(id(i + 1, j), 1.0 + std::max(-vx, 0.0));
      if (j > 1) link(id(i, j - 1), 1.0 + std::max(vy, 0.0));
      if (j < ny) link(id(i, j + 1), 1.0 + std::max(-vy, 0.0));
      s.a[{r, r}] = diag;
    }
  if (held)
    for (int j = 1; j <= ny; ++j) s.prescribe(id(1, j));
  s.finish();
  return s;
}

// Dense Gaussian elimination with partial pivoting, the independent reference.
std::vector<double> dense_solve(const NsySystem& s, std::vector<double> b) {
  const int n = s.N;
  std::vector<double> m(static_cast<std::size_t>(n) * n, 0.0);
  for (const auto& [ij, v] : s.a) m[(ij.first - 1) * n + (ij.second - 1)] = v;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(m[i * n + k]) > std::abs(m[p * n + k])) p = i;
    for (int j = 0; j < n; ++j) std::swap(m[k * n + j], m[p * n + j]);
    std::swap(b[k], b[p]);
    for (int i = k + 1; i < n; ++i) {
      const double f = m[i * n + k] / m[k * n + k];
      for (int j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  for (int i = n - 1; i >= 0; --i) {
    double t = b[i];
    for (int j = i + 1; j < n; ++j) t -= m[i * n + j] * x[j];
    x[i] = t / m[i * n + i];
  }
  return x;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

struct Result {
  std::vector<double> x, coef1;
  int ITLIN = -1, IERR = -1;
  NsyEnd end = NsyEnd::converged;
  std::vector<std::string> listing, log99;
  int nsymbolic = 0;
};

// Runs nsyslv once (or `calls` times with the values scaled by `rescale`
// from the second call on) with its own run listing and log.
Result run(const NsySystem& s, const std::vector<double>& b, int isolv, int itmxcg, double tolcg, int calls = 1,
           double rescale = 1.0) {
  TempDir dir;
  Result out;
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    const std::size_t n = static_cast<std::size_t>(s.N);
    NsyWork w;
    size_nsy_work(io, ch::listing, isolv, s.N, s.TOPOL, s.JA, w);
    std::vector<double> coef1 = s.COEF1, coef2(coef1.size()), coef3(coef1.size()), scr(11 * n), x(n, 7.0);
    std::vector<double> rhs = b;
    for (int c = 1; c <= calls; ++c) {
      if (c > 1)
        for (double& v : coef1) v *= rescale;
      out.end = nsyslv(io, isolv, ch::listing, s.N, s.NTERM(), static_cast<int>(s.NODDIR.size()), s.NODDIR, itmxcg,
                       out.IERR, out.ITLIN, s.IA, s.JA, s.TOPOL, tolcg, RMIN, coef1, coef2, coef3, scr, w, x, rhs);
    }
    out.x = x;
    out.coef1 = coef1;
    out.nsymbolic = w.direct.nsymbolic;
    io.close_all();
  }
  out.listing = lines_of(dir.read("listing.txt"));
  if (dir.exists("fort.99")) out.log99 = lines_of(dir.read("fort.99"));
  return out;
}

std::vector<double> source(const NsySystem& s, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(static_cast<std::size_t>(s.N));
  for (double& v : b) v = u(gen);
  for (int i : s.NODDIR) b[i - 1] = 0.0;
  return b;
}

double rel_diff(const std::vector<double>& x, const std::vector<double>& y) {
  double d = 0.0, m = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    d = std::max(d, std::abs(x[i] - y[i]));
    m = std::max(m, std::abs(y[i]));
  }
  return d / m;
}

const std::vector<int> ALL_METHODS = {-5, -4, -3, -2, -1, 0, 1, 2, 3};

TEST(NonsymmetricSolver, EveryMethodSolvesAConvectionDominatedSystem) {
  // Peclet number 4 across the grid: far from symmetric.
  const NsySystem s = convection_diffusion(9, 7, 4.0, -1.5);
  const std::vector<double> b = source(s, 11);
  const std::vector<double> ref = dense_solve(s, b);
  for (int isolv : ALL_METHODS) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    const Result r = run(s, b, isolv, 200, 1e-12);
    EXPECT_LT(rel_diff(r.x, ref), 1e-8);
    EXPECT_EQ(r.IERR, 0);
    EXPECT_EQ(r.coef1, s.COEF1);  // the balance reads the matrix afterwards
    for (int i : s.NODDIR) EXPECT_LT(std::abs(r.x[i - 1]), 1e-60);
    ASSERT_FALSE(r.listing.empty());
    const std::string& rec = r.listing.back();
    EXPECT_NE(rec.find("<<NONSYMMETRIC SOLVER>>"), std::string::npos);
    if (isolv == 3) {
      EXPECT_EQ(r.ITLIN, 0);
      EXPECT_EQ(r.end, NsyEnd::direct_done);
      EXPECT_EQ(rec.substr(0, 5), "     ");
      EXPECT_LT(std::stod(rec.substr(35, 15)), 1e-13);  // final scaled residual
      EXPECT_TRUE(r.log99.empty());
    } else {
      EXPECT_EQ(r.end, NsyEnd::converged);
      EXPECT_GE(r.ITLIN, 1);
      EXPECT_LE(r.ITLIN, 200);
      EXPECT_EQ(std::stoi(rec.substr(1, 4)), r.ITLIN);
      EXPECT_LE(std::stod(rec.substr(20, 15)), 1e-12);  // the method's own residual
      EXPECT_LT(std::stod(rec.substr(35, 15)), 1e-9);   // the true residual of x
      ASSERT_GE(r.log99.size(), 1u);
      EXPECT_EQ(r.log99[0].substr(0, 3), " 0 ");
      const bool header = isolv != 2;
      ASSERT_GE(r.log99.size(), header ? 2u : 1u);
      if (header) {
        EXPECT_EQ(r.log99[1], " iter, residual");
      }
      // Per-iteration records: the BiCGSTAB routines, ILU TFQMR and GRAMRB,
      // one for every iteration that did not stop.
      const bool per_iteration = isolv == -5 || isolv == -4 || isolv == 0 || isolv == -1 || isolv == 1;
      const std::size_t expected = (header ? 2u : 1u) + (per_iteration ? static_cast<std::size_t>(r.ITLIN - 1) : 0u);
      EXPECT_EQ(r.log99.size(), expected);
    }
  }
}

TEST(NonsymmetricSolver, ZeroRightHandSideReturnsZeroAtOnce) {
  const NsySystem s = convection_diffusion(5, 4, 1.0, 0.0);
  const std::vector<double> b(static_cast<std::size_t>(s.N), 0.0);
  for (int isolv : ALL_METHODS) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    const Result r = run(s, b, isolv, 50, 1e-12);
    EXPECT_EQ(r.end, NsyEnd::zero_rhs);
    EXPECT_EQ(r.ITLIN, 0);
    for (double v : r.x) EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(r.listing.empty());
    EXPECT_TRUE(r.log99.empty());
  }
}

TEST(NonsymmetricSolver, IterationLimitAndConvergenceAtTheLastAllowedIteration) {
  const NsySystem s = convection_diffusion(12, 10, 2.0, 1.0);
  const std::vector<double> b = source(s, 5);
  for (int isolv : {-5, -4, -3, -2, -1, 0, 1, 2}) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    const Result free = run(s, b, isolv, 500, 1e-10);
    ASSERT_EQ(free.end, NsyEnd::converged);
    const int k = free.ITLIN;
    ASSERT_GE(k, 3);
    // The same solve allowed exactly k iterations converges, is no failure.
    const Result exact = run(s, b, isolv, k, 1e-10);
    EXPECT_EQ(exact.end, NsyEnd::converged);
    EXPECT_EQ(exact.ITLIN, k);
    EXPECT_EQ(exact.x, free.x);
    // Allowed two fewer: ITMXCG + 1 iterations run, and the count says so.
    const Result limited = run(s, b, isolv, k - 2, 1e-10);
    EXPECT_EQ(limited.end, NsyEnd::iteration_limit);
    EXPECT_EQ(limited.ITLIN, k - 1);
  }
}

TEST(NonsymmetricSolver, BreakdownIsAFailedSolveNotAStop) {
  // A rotation: A s is orthogonal to every s, so BiCGSTAB's r~.v and
  // TFQMR's r~.v vanish at once; no preconditioner changes that here.
  NsySystem s;
  s.N = 2;
  s.a[{1, 2}] = -1.0;
  s.a[{2, 1}] = 1.0;
  s.a[{1, 1}] = 0.0;
  s.a[{2, 2}] = 0.0;
  s.finish();
  for (int isolv : {-4, -2}) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    const Result r = run(s, {1.0, 0.0}, isolv, 20, 1e-12);
    EXPECT_EQ(r.end, NsyEnd::breakdown);
    EXPECT_EQ(r.ITLIN, 21);
  }
}

// Breakdowns after some progress (found by a search over small integer
// systems): TFQMR meets r~.r = 0 after its first iteration on a regular
// system and writes its message; BiCGSTAB breaks down in its 16th iteration
// on an inconsistent singular one.  Both are failed solves; the run goes on.
TEST(NonsymmetricSolver, LaterBreakdownIsAFailedSolveNotAStop) {
  struct Case {
    int isolv;
    std::vector<double> a, b;
    std::size_t log_records;  // 0 RESINI, the header, the iterations before the breakdown
  };
  const Case cases[] = {{-2, {1, 2, 2, 2, -2, 1, -2, 1, -2}, {-2, 0, 2}, 2},
                        {-4, {1, 1, 1, -2, 2, 1, 1, 1, 1}, {-1, -1, 1}, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ISOLV " + std::to_string(c.isolv));
    NsySystem s;
    s.N = 3;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s.a[{i, j}] = c.a[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
    s.finish();
    const Result r = run(s, c.b, c.isolv, 20, 1e-12);
    EXPECT_EQ(r.end, NsyEnd::breakdown);
    EXPECT_EQ(r.ITLIN, 21);
    EXPECT_EQ(r.log99.size(), c.log_records);
    ASSERT_FALSE(r.listing.empty());
    EXPECT_NE(r.listing.back().find("<<NONSYMMETRIC SOLVER>>"), std::string::npos);
    if (c.isolv == -2) {
      ASSERT_EQ(r.listing.size(), 2u);
      EXPECT_EQ(r.listing[0], "  R0= 0.0  CAMBIARE R TILDE");
    }
  }
}

TEST(NonsymmetricSolver, NanResidualIsAFailedSolve) {
  NsySystem s = convection_diffusion(4, 4, 1.0, 1.0, false);
  std::vector<double> b = source(s, 3);
  b[5] = std::nan("");
  for (int isolv : {-5, 0, 1, 2}) {
    SCOPED_TRACE("ISOLV " + std::to_string(isolv));
    const Result r = run(s, b, isolv, 30, 1e-12);
    EXPECT_EQ(r.end, NsyEnd::not_a_number);
    EXPECT_EQ(r.ITLIN, 31);
  }
}

TEST(NonsymmetricSolver, IsolvOutsideItsRangeStopsTheRun) {
  const NsySystem s = convection_diffusion(3, 3, 1.0, 0.0);
  for (int isolv : {-6, 4}) {
    try {
      run(s, source(s, 1), isolv, 10, 1e-10);
      ADD_FAILURE() << "ISOLV " << isolv << " accepted";
    } catch (const RunStop& e) {
      EXPECT_EQ(e.status(), RUN_FATAL);
      EXPECT_NE(e.reason().find("ISOLV = " + std::to_string(isolv)), std::string::npos);
    }
  }
}

// ILU(0) of a tridiagonal matrix has no fill: L U = A, so prod1 solves the
// system and prodbh is the identity.
TEST(IncompleteLu, ExactOnATridiagonalMatrix) {
  NsySystem s = convection_diffusion(9, 1, 3.0, 0.0, false);
  const std::size_t n = static_cast<std::size_t>(s.N), nt = s.COEF1.size();
  TempDir dir;
  Channels io(dir.path());
  std::vector<double> lu(nt), dinv(n), y(n), t(n), w(n);
  std::vector<int> idiag(n);
  inclu(io, ch::listing, s.N, s.TOPOL, s.JA, s.COEF1, lu, idiag, dinv);
  const std::vector<double> b = source(s, 2);
  prod1(s.N, s.TOPOL, s.JA, lu, idiag, dinv, b, y);
  EXPECT_LT(rel_diff(y, dense_solve(s, b)), 1e-13);
  prodbh(s.N, s.TOPOL, s.JA, s.COEF1, lu, idiag, dinv, b, t, w);
  EXPECT_LT(rel_diff(w, b), 1e-13);
}

// On a 2-D stencil ILU(0) drops fill: (L U)(i, j) = a_ij on every stored
// position all the same, which is what makes it ILU(0).
TEST(IncompleteLu, ProductEqualsTheMatrixOnThePattern) {
  const NsySystem s = convection_diffusion(5, 4, 2.0, -1.0);
  const int n = s.N;
  TempDir dir;
  Channels io(dir.path());
  std::vector<double> lu(s.COEF1.size()), dinv(static_cast<std::size_t>(n));
  std::vector<int> idiag(static_cast<std::size_t>(n));
  inclu(io, ch::listing, n, s.TOPOL, s.JA, s.COEF1, lu, idiag, dinv);
  std::vector<double> L(static_cast<std::size_t>(n) * n, 0.0), U(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 1; i <= n; ++i) {
    U[(i - 1) * n + (i - 1)] = 1.0;
    for (int p = s.TOPOL[i - 1]; p < s.TOPOL[i]; ++p) {
      const int j = s.JA[p - 1];
      (j <= i ? L : U)[(i - 1) * n + (j - 1)] = lu[p - 1];
    }
  }
  for (const auto& [ij, v] : s.a) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += L[(ij.first - 1) * n + k] * U[k * n + (ij.second - 1)];
    EXPECT_NEAR(sum, v, 1e-12 * std::abs(v) + 1e-12) << ij.first << "," << ij.second;
  }
  for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(dinv[i] * L[i * n + i], 1.0);
}

TEST(IncompleteLu, ZeroPivotIsReportedAndReplaced) {
  // Row 1 has a zero diagonal: its largest magnitude (4) takes its place.
  // Row 3's pivot cancels to zero (2 - 1*2): it takes row 2's pivot.
  NsySystem s;
  s.N = 3;
  s.a[{1, 1}] = 0.0;
  s.a[{1, 2}] = -4.0;
  s.a[{2, 1}] = 1.0;
  s.a[{2, 2}] = 3.0;
  s.a[{3, 2}] = 1.0;
  s.a[{3, 3}] = 2.0;
  s.a[{2, 3}] = 6.0;
  s.finish();
  TempDir dir;
  std::vector<double> lu(s.COEF1.size()), dinv(3);
  std::vector<int> idiag(3);
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    inclu(io, ch::listing, 3, s.TOPOL, s.JA, s.COEF1, lu, idiag, dinv);
    io.close_all();
  }
  // l11 = 4, u12 = -1; l22 = 3 - 1*(-1) = 4, u23 = 6/4; l33 = 2 - 1*1.5 = 0.5.
  EXPECT_DOUBLE_EQ(1.0 / dinv[0], 4.0);
  EXPECT_DOUBLE_EQ(1.0 / dinv[1], 4.0);
  EXPECT_DOUBLE_EQ(1.0 / dinv[2], 0.5);
  const std::vector<std::string> lines = lines_of(dir.read("listing.txt"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " ELEMENTO DIAGONALE DI L NULLO,I,J =    1");

  // A later zero pivot: row 2 cancels exactly (1 - (1)(1)).
  NsySystem t;
  t.N = 2;
  t.a[{1, 1}] = 2.0;
  t.a[{1, 2}] = 2.0;
  t.a[{2, 1}] = 1.0;
  t.a[{2, 2}] = 1.0;
  t.finish();
  TempDir dir2;
  {
    Channels io(dir2.path());
    io.open_output(ch::listing, "listing.txt");
    inclu(io, ch::listing, 2, t.TOPOL, t.JA, t.COEF1, lu, idiag, dinv);
    io.close_all();
  }
  EXPECT_DOUBLE_EQ(1.0 / dinv[1], 2.0);
  EXPECT_EQ(lines_of(dir2.read("listing.txt"))[0], " ELEMENTO DIAGONALE DI L NULLO,I,J =    2");
}

// A random sparse nonsymmetric matrix with a full diagonal.
NsySystem random_system(int n, int per_row, unsigned seed) {
  NsySystem s;
  s.N = n;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int> col(1, n);
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < per_row; ++k) {
      const int j = col(gen);
      if (j == i) continue;
      const double v = val(gen);
      s.a[{i, j}] = v;
      sum += std::abs(v);
    }
    s.a[{i, i}] = (i % 2 == 0 ? -1.0 : 1.0) * (0.3 + 0.5 * sum);  // not dominant: ILU would struggle
  }
  s.finish();
  return s;
}

TEST(DirectSolver, ReproducesAManufacturedSolutionAndKeepsItsSymbolicPhase) {
  const NsySystem s = random_system(60, 5, 17);
  std::vector<double> xstar(60);
  for (int i = 0; i < 60; ++i) xstar[i] = std::sin(0.3 * i) + 0.01 * i;
  const std::vector<double> b = s.times(xstar);
  const Result one = run(s, b, 3, 10, 1e-12);
  ASSERT_EQ(one.end, NsyEnd::direct_done);
  EXPECT_LT(rel_diff(one.x, xstar), 1e-10);
  EXPECT_EQ(one.nsymbolic, 1);
  // Second call, values halved: the symbolic phase is not run again and the
  // solution is exactly twice as large.
  const Result two = run(s, b, 3, 10, 1e-12, 2, 0.5);
  EXPECT_EQ(two.nsymbolic, 1);
  std::vector<double> twice(60);
  for (int i = 0; i < 60; ++i) twice[i] = 2.0 * xstar[i];
  EXPECT_LT(rel_diff(two.x, twice), 1e-10);
  EXPECT_EQ(two.listing.size(), 2u);  // one record per call
}

TEST(DirectSolver, FillIsTheSymbolicEliminationOfTheRowOrder) {
  // An arrow matrix pointing up-left fills completely; pointing down-right
  // it does not fill at all.
  const int n = 6;
  for (const bool up : {true, false}) {
    NsySystem s;
    s.N = n;
    for (int i = 1; i <= n; ++i) {
      s.a[{i, i}] = 4.0;
      const int hub = up ? 1 : n;
      if (i != hub) {
        s.a[{hub, i}] = 1.0;
        s.a[{i, hub}] = 1.0;
      }
    }
    s.finish();
    TempDir dir;
    Channels io(dir.path());
    NsyWork w;
    size_nsy_work(io, ch::listing, 3, n, s.TOPOL, s.JA, w);
    EXPECT_EQ(w.direct.NFILL, up ? n * (n - 1) : 2 * (n - 1)) << (up ? "hub first" : "hub last");
  }
}

// A structurally symmetric pattern takes the elimination-tree symbolic
// phase: the same factor pattern as the general elimination, row by row.
TEST(DirectSolver, EliminationTreeGivesTheGeneralFactorPattern) {
  NsySystem s = random_system(80, 3, 9);
  for (const auto& [ij, v] : std::map<std::pair<int, int>, double>(s.a)) s.a[{ij.second, ij.first}] += 0.5 * v;
  s.finish();
  NsyDirect fast, general;
  general.symmetric = -1;
  int rows = 0;
  ASSERT_EQ(fasins(s.N, s.TOPOL, s.JA, fast, true, rows), 0);
  ASSERT_EQ(fasins(s.N, s.TOPOL, s.JA, general, true, rows), 0);
  EXPECT_EQ(fast.symmetric, 1);
  EXPECT_EQ(general.symmetric, -1);
  EXPECT_GT(fast.NFILL, s.NTERM() - s.N);  // there is fill
  EXPECT_EQ(fast.NFILL, general.NFILL);
  EXPECT_EQ(fast.IU, general.IU);
  EXPECT_EQ(fast.JU, general.JU);
  EXPECT_EQ(fast.IL, general.IL);
  EXPECT_EQ(fast.JL, general.JL);
  // And its factors solve the system.
  std::vector<double> xstar(80);
  for (int i = 0; i < 80; ++i) xstar[i] = std::cos(0.2 * i);
  const Result r = run(s, s.times(xstar), 3, 10, 1e-12);
  EXPECT_LT(rel_diff(r.x, xstar), 1e-10);
}

TEST(DirectSolver, ZeroPivotFailsWithoutASolution) {
  // Row 2's pivot cancels (1 - 1*1) although the symbolic phase is sound:
  // a zero diagonal with a non-zero below it.
  NsySystem s;
  s.N = 3;
  s.a[{1, 1}] = 1.0;
  s.a[{1, 2}] = 1.0;
  s.a[{2, 1}] = 1.0;
  s.a[{2, 2}] = 1.0;
  s.a[{3, 2}] = 2.0;
  s.a[{3, 3}] = 1.0;
  s.finish();
  const Result r = run(s, {1.0, 2.0, 3.0}, 3, 10, 1e-12);
  EXPECT_EQ(r.end, NsyEnd::direct_failed);
  EXPECT_EQ(r.IERR, 5000);
  EXPECT_EQ(r.ITLIN, 0);
  for (double v : r.x) EXPECT_EQ(v, 0.0);
  ASSERT_EQ(r.listing.size(), 3u);
  EXPECT_EQ(r.listing[2], "  ERROR FROM NONSYM ROUTINE FANUNS, CODE 5000");
}

TEST(DirectSolver, BrokenPatternStopsTheRunWithTheSymbolicMessage) {
  struct Case {
    const char* what;
    int row_empty_or_upper;  // 0: row 2 empty, 1: row 2 only right of its diagonal
    int code;
  };
  for (const Case c : {Case{"empty row", 0, 1000}, Case{"no diagonal or lower entry", 1, 2000}}) {
    SCOPED_TRACE(c.what);
    NsySystem s;
    s.N = 3;
    s.a[{1, 1}] = 1.0;
    s.a[{3, 3}] = 1.0;
    if (c.row_empty_or_upper == 1) s.a[{2, 3}] = 1.0;
    s.finish();
    TempDir dir;
    try {
      Channels io(dir.path());
      io.open_output(ch::listing, "listing.txt");
      NsyWork w;
      std::vector<double> coef1 = s.COEF1, c2(coef1.size()), c3(coef1.size()), scr(33), x(3), b{1.0, 1.0, 1.0};
      w.IDIAG.assign(3, 0);
      w.DINV.assign(3, 0.0);
      w.MASK.assign(3, 1.0);
      int ierr = 0, itlin = 0;
      nsyslv(io, 3, ch::listing, 3, s.NTERM(), 0, {}, 10, ierr, itlin, s.IA, s.JA, s.TOPOL, 1e-12, RMIN, coef1, c2,
             c3, scr, w, x, b);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& e) {
      EXPECT_EQ(e.status(), RUN_FATAL);
    }
    const std::vector<std::string> lines = lines_of(dir.read("listing.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "  ERROR FROM NONSYM ROUTINE FASINS, CODE " + std::to_string(c.code));
    EXPECT_EQ(lines[3], "            1 NODES PROCESSED SO FAR OUT OF       3");
  }
}

TEST(DirectSolver, SortnsSortsKeysWithTheirCompanions) {
  std::mt19937 gen(4);
  for (int len : {2, 7, 11, 40, 1000}) {
    std::vector<int> key(static_cast<std::size_t>(len)), comp(static_cast<std::size_t>(len));
    std::uniform_int_distribution<int> u(1, len / 2 + 1);  // with repeats
    for (int i = 0; i < len; ++i) {
      key[i] = u(gen);
      comp[i] = 1000 * key[i] + i;
    }
    int ierr = -1;
    sortns(key, comp, 1, len, ierr);
    EXPECT_EQ(ierr, 0);
    for (int i = 0; i < len; ++i) {
      EXPECT_EQ(comp[i] / 1000, key[i]);
      if (i > 0) {
        EXPECT_LE(key[i - 1], key[i]);
      }
    }
  }
  std::vector<int> key{3, 1, 2}, comp{0, 0, 0};
  for (auto [first, last] : {std::pair{0, 3}, std::pair{2, 2}, std::pair{3, 1}}) {
    int ierr = 0;
    sortns(key, comp, first, last, ierr);
    EXPECT_EQ(ierr, 1000);
  }
  EXPECT_EQ(key, (std::vector<int>{3, 1, 2}));
}

}  // namespace
}  // namespace quelm::test
