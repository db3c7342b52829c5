// The symmetric solver: the IC(0) factor, the preconditioner solves and the
// conjugate-gradient iteration on systems whose solutions are known.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "common/fatal.hpp"
#include "sym_fixtures.hpp"

namespace quelm::test {
namespace {

// Runs incldp alone; returns the factor and the listing lines.
struct Factored {
  Storage st;
  std::vector<double> coef2;
  std::vector<std::string> lines;
};
Factored factor(const SymSystem& s) {
  Factored f{storage(s), {}, {}};
  f.coef2.assign(static_cast<std::size_t>(f.st.NTERM), -99.0);  // stale values must not leak in
  TempDir dir;
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    incldp(io, ch::listing, f.st.JA, f.st.TOPOL, f.st.COEF1, f.coef2, s.N, f.st.NTERM);
    io.close(ch::listing);
  }
  f.lines = split_lines(dir.read("listing.txt"));
  return f;
}

double max_entry(const SymSystem& s) {
  double m = 0.0;
  for (const auto& [ij, v] : s.upper) m = std::max(m, std::abs(v));
  return m;
}

// ---------------------------------------------------------------- factor

// IC(0) is characterised by U^T U = A on every position of the pattern; with
// no fill possible (a tridiagonal matrix) it is the complete Cholesky factor.
TEST(IncompleteCholesky, ProductEqualsMatrixOnThePattern) {
  struct Case {
    const char* name;
    SymSystem s;
    bool complete;  // no fill: U^T U = A everywhere
  };
  SymSystem tri = laplace_1d(9);
  tri.set(1, 1, 20.0);  // no penalty: keep the entries of one scale so the check is sharp
  tri.set(9, 9, 20.0);
  const Case cases[] = {
      {"tridiagonal", tri, true},
      {"laplace 3-D", laplace_3d(5, 4, 3, 1.0, false), false},
      {"random SPD", random_spd(60, 4, 7u), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Factored f = factor(c.s);
    EXPECT_TRUE(f.lines.empty()) << "no pivot message for an SPD matrix";
    const int n = c.s.N;
    const std::vector<double> u = dense_factor(f.st, f.coef2, n);
    const double tol = 1e-13 * max_entry(c.s);
    int offpattern_fill = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) {
        const bool stored = c.s.upper.count({i, j}) > 0;
        const double prod = utu(u, n, i, j);
        if (stored || c.complete) {
          EXPECT_NEAR(prod, c.s.at(i, j), tol) << "(" << i << "," << j << ")";
        } else if (std::abs(prod) > tol) {
          ++offpattern_fill;
        }
      }
    if (!c.complete) {
      EXPECT_GT(offpattern_fill, 0) << "an incomplete factor differs from A off the pattern";
    }
  }
}

// Row 1 couples to 2 and 3, but row 2 has no position for column 3: the
// update u12*u13 has nowhere to go and is dropped.
TEST(IncompleteCholesky, FillOutsideThePatternIsDropped) {
  SymSystem s;
  s.N = 3;
  s.set(1, 1, 4.0);
  s.set(1, 2, 2.0);
  s.set(1, 3, 2.0);
  s.set(2, 2, 5.0);
  s.set(3, 3, 6.0);
  const Factored f = factor(s);
  ASSERT_EQ(f.st.NTERM, 5);
  const std::vector<double> expect = {2.0, 1.0, 1.0, 2.0, std::sqrt(5.0)};
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(f.coef2[k], expect[k]) << "position " << k + 1;
}

// An SPD matrix on which IC(0) breaks down: the pivot of row 4 is 3 - 4/3 -
// 20/3 = -5.  The factor takes |u33| instead, reports it, and conjugate
// gradients with the (still SPD) preconditioner solve the system.
TEST(IncompleteCholesky, NonPositivePivotIsReplacedByThePreviousDiagonal) {
  SymSystem s;
  s.N = 4;
  for (int i = 1; i <= 4; ++i) s.set(i, i, 3.0);
  s.set(1, 2, -2.0);
  s.set(2, 3, -2.0);
  s.set(3, 4, -2.0);
  s.set(1, 4, 2.0);
  const Factored f = factor(s);
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0], " ELEMENTO DIAGONALE DI L NULLO,I,J =    4      -0.50000E+01");
  EXPECT_EQ(f.lines[1], " ELEMENTO DIAGONALE PRECEDENTE =    0.77459667E+00");
  EXPECT_EQ(f.coef2[f.st.TOPOL[3] - 1], f.coef2[f.st.TOPOL[2] - 1]);
  EXPECT_NEAR(f.coef2[f.st.TOPOL[2] - 1], std::sqrt(0.6), 1e-15);

  const std::vector<double> xs = {1.0, -2.0, 0.5, 3.0};
  const Solved r = solve(s, reference_product(s, xs), 50, 1e-13);
  EXPECT_EQ(r.how, SymslvEnd::converged);
  EXPECT_LE(r.ITLIN, 8);
  EXPECT_LT(max_abs_diff(r.x, xs), 1e-10);
  ASSERT_EQ(r.lines.size(), 3u) << "the two pivot records, then the solver record";
  EXPECT_NE(r.lines[2].find("<<SYMMETRIC SOLVER>>"), std::string::npos);
}

// Row 1 has no previous diagonal: the replacement is the square root of the
// largest magnitude in the row (1 for an empty row), and only the pivot
// record is written.
TEST(IncompleteCholesky, NonPositivePivotInTheFirstRow) {
  struct Case {
    double a11, a12;
    double u11;
    const char* record;
  };
  const Case cases[] = {
      {0.0, 1.0, 1.0, " ELEMENTO DIAGONALE DI L NULLO,I,J =    1       0.00000E+00"},
      {-4.0, 1.0, 2.0, " ELEMENTO DIAGONALE DI L NULLO,I,J =    1      -0.40000E+01"},
      {0.0, 0.0, 1.0, " ELEMENTO DIAGONALE DI L NULLO,I,J =    1       0.00000E+00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a11);
    SymSystem s;
    s.N = 2;
    s.set(1, 1, c.a11);
    if (c.a12 != 0.0) s.set(1, 2, c.a12);
    s.set(2, 2, 3.0);
    const Factored f = factor(s);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0], c.record);
    EXPECT_DOUBLE_EQ(f.coef2[0], c.u11);
    for (double v : f.coef2) EXPECT_TRUE(std::isfinite(v));

    const Solved r = solve(s, {1.0, 1.0}, 20, 1e-12);
    for (double v : r.x) EXPECT_TRUE(std::isfinite(v));
  }
}

// ---------------------------------------------------------------- preconditioner

TEST(Preconditioner, InvertsTheFactorProduct) {
  const SymSystem s = random_spd(80, 3, 11u);
  const Factored f = factor(s);
  const int n = s.N;
  std::vector<double> v(static_cast<std::size_t>(n));
  std::mt19937 gen(3u);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (double& e : v) e = d(gen);
  std::vector<double> y(static_cast<std::size_t>(n), 123.0);  // entry contents are overwritten
  proddp(y, v, n, f.st.TOPOL, f.st.JA, f.coef2, f.st.NTERM);
  const std::vector<double> u = dense_factor(f.st, f.coef2, n);
  // U^T U y, from the dense factor.
  std::vector<double> uy(static_cast<std::size_t>(n), 0.0), utuy(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) uy[i] += u[i * n + j] * y[j];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) utuy[i] += u[j * n + i] * uy[j];
  EXPECT_LT(max_abs_diff(utuy, v), 1e-12);
}

TEST(SymmetricProduct, UsesEachOffDiagonalForBothRows) {
  const SymSystem s = random_spd(50, 4, 5u);
  const Storage st = storage(s);
  std::vector<double> v(50), y(50, 7.0);
  for (int i = 0; i < 50; ++i) v[i] = std::sin(1.0 + i);
  symmv(y, v, s.N, st.TOPOL, st.JA, st.COEF1);
  EXPECT_LT(max_abs_diff(y, reference_product(s, v)), 1e-13);
}

// ---------------------------------------------------------------- solver

// -u'' = 1 on (0, 1), u = 0 at both ends: linear elements give the exact
// nodal values x(1-x)/2.  The matrix is tridiagonal, so IC(0) is exact and
// one iteration suffices.
TEST(SymmetricSolver, OneDimensionalPoissonIsExactInOneIteration) {
  const int n = 41;
  const SymSystem s = laplace_1d(n);
  const double h = 1.0 / (n - 1);
  std::vector<double> b(n, h), xs(n);
  b[0] = b[n - 1] = 0.0;
  for (int i = 0; i < n; ++i) xs[i] = 0.5 * (i * h) * (1.0 - i * h);
  const Solved r = solve(s, b, 100, 1e-12, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(r.ITLIN, 1);
  EXPECT_TRUE(r.how == SymslvEnd::converged || r.how == SymslvEnd::exact);
  EXPECT_LT(max_abs_diff(r.x, xs), 1e-13);
  ASSERT_EQ(r.lines.size(), 1u);
  const SolverRecord rec = parse_record(r.lines[0]);
  EXPECT_EQ(rec.itlin, 1);
  EXPECT_LE(rec.res, 1e-12);
  EXPECT_LE(rec.real, 1e-12);
}

// A discrete eigenmode of the seven-point Laplacian with zero head on the
// boundary: A u = lambda u with u = sin(pi x) sin(pi y) sin(pi z) and
// lambda = 3 (2 - 2 cos(pi h)) / h^2, so b = lambda u has the solution u.
TEST(SymmetricSolver, ThreeDimensionalLaplacianEigenmode) {
  const int m = 12;
  const double h = 1.0 / (m - 1);
  const SymSystem s = laplace_3d(m, m, m, h);
  const double pi = std::numbers::pi;
  const double lambda = 3.0 * (2.0 - 2.0 * std::cos(pi * h)) / (h * h);
  std::vector<double> xs(s.N), b(s.N);
  for (int c = 1; c <= m; ++c)
    for (int bb = 1; bb <= m; ++bb)
      for (int a = 1; a <= m; ++a) {
        const int i = a + m * (bb - 1 + m * (c - 1)) - 1;
        xs[i] = std::sin(pi * (a - 1) * h) * std::sin(pi * (bb - 1) * h) * std::sin(pi * (c - 1) * h);
      }
  for (int i : s.NODDIR) xs[i - 1] = 0.0;
  for (int i = 0; i < s.N; ++i) b[i] = lambda * xs[i];
  for (int i : s.NODDIR) b[i - 1] = 0.0;

  const Solved r = solve(s, b, 200, 1e-10);
  EXPECT_EQ(r.how, SymslvEnd::converged);
  // IC(0)-PCG on 10^3 free nodes: far fewer iterations than unknowns.
  EXPECT_GE(r.ITLIN, 3);
  EXPECT_LE(r.ITLIN, 30);
  EXPECT_LT(max_abs_diff(r.x, xs), 1e-8);
  ASSERT_EQ(r.lines.size(), 1u);
  const SolverRecord rec = parse_record(r.lines[0]);
  EXPECT_EQ(rec.itlin, r.ITLIN);
  EXPECT_LE(rec.res, 1e-10);
  EXPECT_LE(rec.real, 1e-9);
}

TEST(SymmetricSolver, RandomSparseSpdSystem) {
  const SymSystem s = random_spd(300, 3, 2024u);
  std::vector<double> xs(300);
  for (int i = 0; i < 300; ++i) xs[i] = std::cos(0.1 * i) + 0.01 * i;
  const std::vector<double> b = reference_product(s, xs);
  const Solved r = solve(s, b, 300, 1e-12);
  EXPECT_EQ(r.how, SymslvEnd::converged);
  EXPECT_LE(r.ITLIN, 40);
  EXPECT_LT(max_abs_diff(r.x, xs), 1e-9);
  // The listing's true residual is the residual of the returned solution.
  const std::vector<double> ax = reference_product(s, r.x);
  double rr = 0.0, bb = 0.0;
  for (int i = 0; i < 300; ++i) {
    rr += (b[i] - ax[i]) * (b[i] - ax[i]);
    bb += b[i] * b[i];
  }
  const SolverRecord rec = parse_record(r.lines.at(0));
  EXPECT_NEAR(rec.real, std::sqrt(rr / bb), 0.05 * std::sqrt(rr / bb) + 1e-20);
}

// Prescribed rows are iterated but left out of both norms, whatever their
// diagonal.  Their right-hand side is made large here: counting it in |b|
// would make the scaled residuals tiny, and counting their residual in |r|
// would part the recursive residual from the true one.
TEST(SymmetricSolver, PrescribedRowsAreLeftOutOfBothNorms) {
  struct Case {
    const char* name;
    SymSystem s;
    double b_held;
  };
  const int m = 8;
  SymSystem plain = laplace_3d(m, m, m, 1.0, false);
  for (int i = 37; i <= plain.N; i += 41) plain.NODDIR.push_back(i);  // ordinary rows, ordinary diagonal
  const Case cases[] = {
      {"penalty rows", laplace_3d(m, m, m, 1.0), 1.0e30},
      {"rows without penalty", plain, 1.0e4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SymSystem& s = c.s;
    std::vector<double> b(s.N);
    for (int i = 0; i < s.N; ++i) b[i] = std::sin(0.37 * i);
    for (int i : s.NODDIR) b[i - 1] = c.b_held;
    const Solved r = solve(s, b, 300, 1e-8);
    EXPECT_EQ(r.how, SymslvEnd::converged);

    std::vector<bool> held(s.N, false);
    for (int i : s.NODDIR) held[i - 1] = true;
    const std::vector<double> ax = reference_product(s, r.x);
    double rr = 0.0, bb = 0.0;
    for (int i = 0; i < s.N; ++i)
      if (!held[i]) {
        rr += (b[i] - ax[i]) * (b[i] - ax[i]);
        bb += b[i] * b[i];
      }
    const double expect_real = std::sqrt(rr / bb);
    const SolverRecord rec = parse_record(r.lines.at(0));
    EXPECT_LE(rec.res, 1e-8);
    EXPECT_GT(rec.res, 1e-16) << "the prescribed right-hand side entered |b|";
    EXPECT_NEAR(rec.real, expect_real, 0.05 * expect_real);
    EXPECT_NEAR(rec.res, rec.real, 0.2 * rec.real) << "the prescribed residual entered |r|";
    EXPECT_LE(expect_real, 1e-7);
  }
}

// The fused kernels against the plain recurrences written out on dense
// matrices: x0 = M^-1 b, alpha = (r.p)/(p.q), beta = -(z.q)/(p.q), with
// M = U^T U from the factor.  After k iterations both give the same iterate.
TEST(SymmetricSolver, IteratesFollowThePlainRecurrences) {
  struct Case {
    const char* name;
    SymSystem s;
  };
  const Case cases[] = {
      {"laplace 3-D with prescribed rows", laplace_3d(6, 5, 4, 1.0)},
      {"random SPD", random_spd(70, 3, 99u)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SymSystem& s = c.s;
    const int n = s.N;
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = std::cos(0.7 * i) + 0.2;
    for (int i : s.NODDIR) b[i - 1] = 0.0;
    const Factored f = factor(s);
    const std::vector<double> u = dense_factor(f.st, f.coef2, n);
    auto minv = [&](const std::vector<double>& v) {
      std::vector<double> w(n), y(n);
      for (int i = 0; i < n; ++i) {  // U^T w = v
        double t = v[i];
        for (int k = 0; k < i; ++k) t -= u[k * n + i] * w[k];
        w[i] = t / u[i * n + i];
      }
      for (int i = n - 1; i >= 0; --i) {  // U y = w
        double t = w[i];
        for (int k = i + 1; k < n; ++k) t -= u[i * n + k] * y[k];
        y[i] = t / u[i * n + i];
      }
      return y;
    };
    auto dot = [&](const std::vector<double>& a, const std::vector<double>& bv) {
      double t = 0.0;
      for (int i = 0; i < n; ++i) t += a[i] * bv[i];
      return t;
    };
    std::vector<double> x = minv(b), r(n);
    const std::vector<double> ax0 = reference_product(s, x);
    for (int i = 0; i < n; ++i) r[i] = b[i] - ax0[i];
    std::vector<double> p = minv(r);
    for (int k = 1; k <= 6; ++k) {
      const std::vector<double> q = reference_product(s, p);
      const double pq = dot(p, q), alpha = dot(r, p) / pq;
      for (int i = 0; i < n; ++i) {
        r[i] -= alpha * q[i];
        x[i] += alpha * p[i];
      }
      const std::vector<double> z = minv(r);
      const double beta = -dot(z, q) / pq;
      for (int i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];

      const Solved got = solve(s, b, k, 1e-30);
      ASSERT_EQ(got.ITLIN, k);
      double xmax = 0.0;
      for (double v : x) xmax = std::max(xmax, std::abs(v));
      EXPECT_LT(max_abs_diff(got.x, x), 1e-10 * xmax) << "after " << k << " iterations";
    }
  }
}

// The true residual is scaled by |b| only when |b|^2 exceeds RMIN, the
// recursive one whenever |b|^2 > 0: for a right-hand side of order 1e-55 the
// listing shows a relative RES and an absolute, far smaller, REAL.
TEST(SymmetricSolver, TrueResidualFallsBackToAbsoluteBelowRmin) {
  const SymSystem s = laplace_3d(6, 6, 6, 1.0);
  for (double scale : {1e-45, 1e-55}) {
    SCOPED_TRACE(scale);
    std::vector<double> b(s.N);
    for (int i = 0; i < s.N; ++i) b[i] = scale * std::sin(0.9 * i);
    for (int i : s.NODDIR) b[i - 1] = 0.0;
    const Solved r = solve(s, b, 100, 1e-9);
    EXPECT_EQ(r.how, SymslvEnd::converged);
    const SolverRecord rec = parse_record(r.lines.at(0));
    EXPECT_LE(rec.res, 1e-9);
    EXPECT_GT(rec.res, 1e-14);
    if (scale > 1e-50) {
      EXPECT_NEAR(rec.real, rec.res, 0.2 * rec.res);
    } else {
      EXPECT_LT(rec.real, 1e-60);
    }
  }
}

// With nothing to correct (zero right-hand side, or a preconditioner that is
// exact) p.q vanishes on the first iteration: the iterate comes back as it
// is, without a division by zero.
TEST(SymmetricSolver, VanishingSearchDirectionReturnsTheIterate) {
  struct Case {
    const char* name;
    SymSystem s;
    std::vector<double> b, x;
    std::string record;
  };
  SymSystem lap = laplace_3d(4, 4, 4, 1.0);
  SymSystem diag;
  diag.N = 4;
  const double d[] = {4.0, 9.0, 16.0, 0.25};
  for (int i = 1; i <= 4; ++i) diag.set(i, i, d[i - 1]);
  diag.NODDIR = {2};
  const Case cases[] = {
      {"zero right-hand side", lap, std::vector<double>(64, 0.0), std::vector<double>(64, 0.0),
       "    1   0.000000E+00   0.000000E+00  <<SYMMETRIC SOLVER>>"},
      {"diagonal matrix", diag, {8.0, 0.0, -48.0, 1.0}, {2.0, 0.0, -3.0, 4.0},
       "    1   0.000000E+00   0.000000E+00  <<SYMMETRIC SOLVER>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved r = solve(c.s, c.b, 50, 1e-10, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r.how, SymslvEnd::exact);
    EXPECT_EQ(r.ITLIN, 1);
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(r.x[i], c.x[i]) << i;
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], c.record);
  }
}

// The limit stops the iteration after exactly ITMXCG iterations, with the
// same single record as a converged call.  Each further iteration may only
// lower the energy norm of the error (the optimality of conjugate gradients).
TEST(SymmetricSolver, IterationLimitStopsAfterItmxcgIterations) {
  const SymSystem s = laplace_3d(9, 9, 9, 1.0);
  std::vector<double> xs(s.N);
  for (int i = 0; i < s.N; ++i) xs[i] = std::cos(0.21 * i) + 0.3;
  for (int i : s.NODDIR) xs[i - 1] = 0.0;
  std::vector<double> b = reference_product(s, xs);
  for (int i : s.NODDIR) b[i - 1] = 0.0;

  // Energy norm of the error.  The prescribed rows' error, of order 1e-91
  // against a penalty of 1.7e91, adds nothing and is left out.
  auto energy = [&](const std::vector<double>& x) {
    std::vector<double> e(s.N);
    for (int i = 0; i < s.N; ++i) e[i] = x[i] - xs[i];
    for (int i : s.NODDIR) e[i - 1] = 0.0;
    const std::vector<double> ae = reference_product(s, e);
    double v = 0.0;
    for (int i = 0; i < s.N; ++i) v += e[i] * ae[i];
    return v;
  };

  double previous = std::numeric_limits<double>::infinity();
  for (int limit : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(limit);
    const Solved r = solve(s, b, limit, 1e-14);
    EXPECT_EQ(r.how, SymslvEnd::iteration_limit);
    EXPECT_EQ(r.ITLIN, limit);
    ASSERT_EQ(r.lines.size(), 1u);
    const SolverRecord rec = parse_record(r.lines[0]);
    EXPECT_EQ(rec.itlin, limit);
    EXPECT_GT(rec.res, 1e-14);
    const double en = energy(r.x);
    EXPECT_LT(en, previous);
    previous = en;
  }
  const Solved full = solve(s, b, 200, 1e-12);
  EXPECT_EQ(full.how, SymslvEnd::converged);
  EXPECT_GT(full.ITLIN, 8);
  EXPECT_LT(energy(full.x), 1e-6 * previous);
}

// A NaN in the system makes the residual NaN: the loop stops, and the call
// reports ITLIN = ITMXCG so that the caller counts a failed solve.
TEST(SymmetricSolver, NanResidualIsReportedAsAFailedSolve) {
  SymSystem s = laplace_3d(4, 4, 4, 1.0);
  s.set(22, 23, std::numeric_limits<double>::quiet_NaN());
  const Solved r = solve(s, std::vector<double>(64, 1.0), 40, 1e-10);
  EXPECT_EQ(r.how, SymslvEnd::not_a_number);
  EXPECT_EQ(r.ITLIN, 40);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(parse_record(r.lines[0]).itlin, 40);
}

// Arguments that would make the solver read or write outside its arrays stop
// the run with a reason instead.
TEST(SymmetricSolver, RejectsArgumentsOutsideItsArrays) {
  const SymSystem s = laplace_3d(3, 3, 3, 1.0);
  struct Case {
    const char* name;
    void (*spoil)(Storage&, std::vector<int>&, std::size_t&);
  };
  const Case cases[] = {
      {"prescribed row 0", [](Storage&, std::vector<int>& nd, std::size_t&) { nd[0] = 0; }},
      {"prescribed row N+1", [](Storage&, std::vector<int>& nd, std::size_t&) { nd[1] = 28; }},
      {"diagonal not first", [](Storage& st, std::vector<int>&, std::size_t&) { std::swap(st.JA[0], st.JA[1]); }},
      {"column beyond N", [](Storage& st, std::vector<int>&, std::size_t&) { st.JA[st.TOPOL[25] - 1 + 1] = 99; }},
      {"columns not ascending",
       [](Storage& st, std::vector<int>&, std::size_t&) { std::swap(st.JA[1], st.JA[2]); }},
      {"TOPOL(N+1) not NTERM+1", [](Storage& st, std::vector<int>&, std::size_t&) { st.TOPOL.back() += 1; }},
      {"scratch too short", [](Storage&, std::vector<int>&, std::size_t& scr) { scr = 4 * 27; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Storage st = storage(s);
    std::vector<int> noddir = s.NODDIR;
    std::size_t nscr = 5 * 27;
    c.spoil(st, noddir, nscr);
    TempDir dir;
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    std::vector<double> x(27), b(27, 1.0), coef2(st.JA.size()), scr(nscr);
    int itlin = 0;
    try {
      // The pattern is checked once where it is built; the solver checks the rest.
      check_symmetric_pattern(st.JA, st.TOPOL, 27, static_cast<int>(st.JA.size()));
      symslv(io, ch::listing, 27, static_cast<int>(st.JA.size()), static_cast<int>(noddir.size()), itlin, 50, 1e-10,
             RMIN, noddir, st.JA, st.TOPOL, x, b, st.COEF1, coef2, scr);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), RUN_FATAL);
      EXPECT_NE(stop.reason().find("symmetric solver"), std::string::npos) << stop.reason();
    }
  }
}

}  // namespace
}  // namespace quelm::test
