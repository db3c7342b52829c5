// The transport's conjugate-gradient solver: solutions of a known system
// with every preconditioner, the zero right-hand sides, reuse of the
// factor, the logs, the p.q = 0 case and the refused preconditioners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "solvers/cgsolv.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// A 1-D operator -u'' + s u on n nodes in the upper storage (diagonal
// first): rows (2 + s, -1).
struct System {
  int n;
  std::vector<int> topol, ja;
  std::vector<double> a;
  explicit System(int n_, double s = 0.1) : n(n_) {
    for (int i = 1; i <= n; ++i) {
      topol.push_back(static_cast<int>(ja.size()) + 1);
      ja.push_back(i);
      a.push_back(2.0 + s);
      if (i < n) {
        ja.push_back(i + 1);
        a.push_back(-1.0);
      }
    }
    topol.push_back(static_cast<int>(ja.size()) + 1);
  }
  std::vector<double> times(const std::vector<double>& x) const {
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    axbsym(n, topol, ja, a, x, y);
    return y;
  }
};

struct Env {
  test::TempDir dir;
  Channels io{dir.path()};
  Env() { io.open_output(98, "log98.txt"); }
};

TEST(Cgsolv, SolvesWithEveryPreconditioner) {
  const System s(40);
  std::vector<double> xs(40);
  for (int i = 0; i < 40; ++i) xs[static_cast<std::size_t>(i)] = std::sin(0.3 * i) + 0.01 * i;
  const std::vector<double> b = s.times(xs);
  for (int iprec : {0, 1, 2, 3, 4, 30, 39}) {
    for (int guess : {0, 1}) {
      SCOPED_TRACE("IPREC " + std::to_string(iprec) + " guess " + std::to_string(guess));
      Env env;
      CgOptions o;
      o.IPREC = iprec;
      o.ITMAX = 200;
      o.IGUESS = guess;
      o.IRELRES = 1;
      CgWork w;
      size_cg_work(w, 40, static_cast<int>(s.a.size()));
      std::vector<double> x(40, 0.0);
      cgsolv(env.io, 40, 0, {}, o, s.topol, s.ja, s.a, 1e-13, b, x, w);
      EXPECT_EQ(o.IFAIL, 0);
      for (int i = 0; i < 40; ++i) EXPECT_NEAR(x[static_cast<std::size_t>(i)], xs[static_cast<std::size_t>(i)], 1e-10);
      // the factor of IC(0) of a tridiagonal matrix is exact: one iteration
      if (iprec == 3 || iprec == 30) {
        EXPECT_LE(o.ITER, 2);
      }
    }
  }
}

// b = 0 everywhere: x = 0 at once, for both relative flags.  b = 0 on the
// free rows only (a held row with a value): the solution is not zero.
TEST(Cgsolv, ZeroRightHandSides) {
  const System s(10);
  for (int rel : {0, 1}) {
    Env env;
    CgOptions o;
    o.IRELRES = rel;
    CgWork w;
    size_cg_work(w, 10, static_cast<int>(s.a.size()));
    std::vector<double> x(10, 5.0), b(10, 0.0);
    cgsolv(env.io, 10, 0, {}, o, s.topol, s.ja, s.a, 1e-12, b, x, w);
    for (double v : x) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(o.ITER, 0);
    // a held first row: the penalty diagonal and its value
    System h(10);
    h.a[0] = 1.7e91;
    b[0] = 1.7e91 * 1.0;
    std::fill(x.begin(), x.end(), 0.0);
    const int held[] = {1};
    o.ITMAX = 100;
    cgsolv(env.io, 10, 1, held, o, h.topol, h.ja, h.a, 1e-12, b, x, w);
    EXPECT_EQ(o.IFAIL, 0) << "rel " << rel;
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_GT(x[1], 0.1);
    const std::vector<double> r = h.times(x);
    for (int i = 1; i < 10; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)], 0.0, 1e-10);
  }
}

// A negative IPREC reuses the factor of the previous call (the same
// iterations as building it), and on a first call builds it; an initial
// guess that already solves the system returns it without dividing 0 by 0.
TEST(Cgsolv, ReuseAndExactGuess) {
  const System s(30);
  std::vector<double> b(30, 1.0), x(30, 0.0);
  Env env;
  CgWork w;
  size_cg_work(w, 30, static_cast<int>(s.a.size()));
  CgOptions o;
  o.IPREC = -3;  // first call: nothing to reuse
  o.ITMAX = 100;
  cgsolv(env.io, 30, 0, {}, o, s.topol, s.ja, s.a, 1e-12, b, x, w);
  EXPECT_EQ(o.IFAIL, 0);
  const int first = o.ITER;
  std::vector<double> x2(30, 0.0);
  cgsolv(env.io, 30, 0, {}, o, s.topol, s.ja, s.a, 1e-12, b, x2, w);
  EXPECT_EQ(o.ITER, first);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(x2[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)]);
  // the exact solution as the guess, zero tolerance
  o.IPREC = 1;
  std::vector<double> exact(30, 2.0);
  const std::vector<double> be = s.times(exact);
  cgsolv(env.io, 30, 0, {}, o, s.topol, s.ja, s.a, 0.0, be, exact, w);
  for (double v : exact) EXPECT_TRUE(std::isfinite(v));
  for (double v : exact) EXPECT_NEAR(v, 2.0, 1e-13);
}

// The iteration log only with a positive unit; the summary line always; a
// solve that does not converge is flagged and counted.
TEST(Cgsolv, LogsAndNonConvergence) {
  const System s(50, 0.0);
  std::vector<double> b(50, 1.0);
  for (int itlog : {0, 97}) {
    Env env;
    env.io.open_output(97, "iter.txt");
    CgOptions o;
    o.IPREC = 1;
    o.ITLOG = itlog;
    o.ITMAX = 3;
    CgWork w;
    size_cg_work(w, 50, static_cast<int>(s.a.size()));
    std::vector<double> x(50, 0.0);
    cgsolv(env.io, 50, 0, {}, o, s.topol, s.ja, s.a, 1e-14, b, x, w);
    EXPECT_EQ(o.IFAIL, 1);
    EXPECT_EQ(o.ITER, 3);
    EXPECT_EQ(o.NFAIL_TOTAL, 1);
    env.io.close_all();
    const std::string iter = env.dir.read("iter.txt");
    const std::string log = env.dir.read("log98.txt");
    EXPECT_NE(log.find(" <<symmetric solver>>"), std::string::npos);
    EXPECT_EQ(log.substr(0, 10), "    1    3");
    if (itlog == 0) {
      EXPECT_EQ(iter, "");
    } else {
      EXPECT_EQ(iter.substr(0, 25), "      iter        resnorm");
      EXPECT_NE(iter.find("\n         3"), std::string::npos);
    }
  }
}

TEST(Cgsolv, PreconditionerValues) {
  for (int ok : {0, 1, 2, 3, 4, -1, -3, 30, 35, 39, 40})
    EXPECT_TRUE(valid_iprec(ok)) << ok;
  for (int bad : {5, 10, 29, 50, -5, 99}) EXPECT_FALSE(valid_iprec(bad)) << bad;
}

}  // namespace
}  // namespace quelm
