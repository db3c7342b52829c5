// The symmetric solver with its factor and triangular solves on the threads:
// the factor is the serial one to the last bit (with the serial reports when
// a pivot fails), and the solves reach the solver's tolerance with the same
// numbers, to the last bit, on any number of threads, agreeing with the
// serial solver to the tolerance in as many iterations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "common/threads.hpp"
#include "flow/iteration_phases.hpp"
#include "flow/lower_rows.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/solve_order.hpp"
#include "solvers/symslv.hpp"
#include "solvers/symslv_parts.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;

// A Picard matrix with prescribed rows, the lower rows and the tasks.
void set_up(FlowCase& c) {
  build_lower_index(c.N(), c.pat);
  for (int i = 1; i <= c.m.NNOD; ++i) c.m.Z(i) += 0.01 * c.m.X(i) * std::sin(0.1 * c.m.Y(i));
  c.set_heads([&](int i) { return -1.2 - c.m.Z(i) + 0.4 * std::sin(0.37 * i) * std::cos(0.011 * i); });
  for (int s = 1; s <= c.m.NNOD; s += 5) c.add_dirichlet(c.node(s, c.m.NSTR), -0.3);
  c.picard_once(10.0);
  build_solve_order(c.N(), c.m.NNOD, solve_strips(c.m.NNOD), c.pat.TOPOL, c.pat.JA, c.pat.order);
  ASSERT_EQ(c.pat.order.NSTRIP, 5);
}

bool same_bits(const RArray1& a, const RArray1& b, int n) {
  return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), sizeof(double) * n) == 0;
}

class ThreadedSolve : public ::testing::Test {
 protected:
  void TearDown() override { set_thread_count(saved_); }
  int saved_ = thread_count();
};

TEST_F(ThreadedSolve, FactorIsTheSerialFactorWithItsReports) {
  FlowCase c(test::threaded_layering());
  set_up(c);
  const int N = c.N(), NTERM = c.pat.NTERM;
  RArray1 a = c.sys.COEF1;
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a failing pivot" : "positive pivots");
    if (failing) a(c.pat.TOPOL(N / 2)) = -1.0;  // a row in the middle
    RArray1 serial(NTERM), threads(NTERM), lower(c.pat.LPOS.size());
    test::TempDir d1, d2;
    Channels io1{d1.path()}, io2{d2.path()};
    io1.open_output(ch::listing, "listing.txt");
    io2.open_output(ch::listing, "listing.txt");
    incldp(io1, ch::listing, c.pat.JA.span(), c.pat.TOPOL.span(), a.span(), serial.span(), N, NTERM);
    set_thread_count(3);
    incldp_parts(io2, ch::listing, c.pat.JA.span(), c.pat.TOPOL.span(), a.span(), threads.span(), lower.span(), N,
                 NTERM, lower_rows(c.pat), parts_order(c.pat));
    set_thread_count(1);
    io1.close_all();
    io2.close_all();
    EXPECT_TRUE(same_bits(serial, threads, NTERM));
    int copied = 0;  // the copy below the diagonal
    for (int q = 1; q <= lower.size(); ++q) copied += lower(q) == threads(c.pat.LPOS(q) + 1);
    EXPECT_EQ(copied, lower.size());
    EXPECT_EQ(d1.read("listing.txt"), d2.read("listing.txt"));
    EXPECT_EQ(d1.read("listing.txt").empty(), !failing);
  }
}

TEST_F(ThreadedSolve, SolvesToTheToleranceWithTheSameBitsOnAnyNumberOfThreads) {
  FlowCase c(test::threaded_layering());
  set_up(c);
  const int N = c.N(), NTERM = c.pat.NTERM;
  RArray1 b(N);
  for (int i = 1; i <= N; ++i) b(i) = std::cos(0.29 * i) + 0.1 * std::sin(0.0031 * i);
  const std::span<const int> noddir = c.sys.NODDIR.span(c.sys.NUMDIR);
  ASSERT_GT(c.sys.NUMDIR, 0);
  constexpr double TOLCG = 1e-10;
  struct Solve {
    RArray1 x, f, s;
    int it = 0;
    SymslvEnd end = SymslvEnd::iteration_limit;
  };
  const auto solve = [&](int threads) {
    set_thread_count(threads);
    Solve r{RArray1(N, 7.0), RArray1(NTERM), RArray1(5 * N, 3.0)};
    RArray1 lower(c.pat.LPOS.size());
    r.end = symslv_parts(c.io, ch::listing, N, NTERM, c.sys.NUMDIR, r.it, 500, TOLCG, iteration_phases::RMIN, noddir,
                         c.pat.JA.span(), c.pat.TOPOL.span(), r.x.span(), b.span(), c.sys.COEF1.span(), r.f.span(),
                         lower.span(), r.s.span(), lower_rows(c.pat), parts_order(c.pat));
    return r;
  };
  const Solve two = solve(2), three = solve(3), one = solve(1);
  for (const Solve* s : {&two, &three, &one}) EXPECT_EQ(s->end, SymslvEnd::converged);
  for (const Solve* s : {&three, &one}) {
    EXPECT_EQ(s->it, two.it);
    EXPECT_TRUE(same_bits(s->x, two.x, N));
    EXPECT_TRUE(same_bits(s->f, two.f, NTERM));
    EXPECT_TRUE(same_bits(s->s, two.s, 5 * N));
  }

  // The true residual over the counted rows, from the plain product.
  RArray1 ax(N);
  symmv(ax.span(), two.x.span(), N, c.pat.TOPOL.span(), c.pat.JA.span(), c.sys.COEF1.span());
  std::vector<char> held(static_cast<std::size_t>(N), 0);
  for (int row : noddir) held[static_cast<std::size_t>(row - 1)] = 1;
  double rr = 0.0, bb = 0.0;
  for (int i = 1; i <= N; ++i)
    if (!held[static_cast<std::size_t>(i - 1)]) {
      rr += (b(i) - ax(i)) * (b(i) - ax(i));
      bb += b(i) * b(i);
    }
  EXPECT_LE(std::sqrt(rr / bb), 2.0 * TOLCG);

  // The serial solver: the same factor, the same solution to the tolerance,
  // in as many iterations (give or take one: the sums run in another order).
  set_thread_count(1);
  RArray1 xs(N), fs(NTERM), ss(5 * N);
  int its = 0;
  ASSERT_EQ(symslv(c.io, ch::listing, N, NTERM, c.sys.NUMDIR, its, 500, TOLCG, iteration_phases::RMIN, noddir,
                   c.pat.JA.span(), c.pat.TOPOL.span(), xs.span(), b.span(), c.sys.COEF1.span(), fs.span(), ss.span()),
            SymslvEnd::converged);
  double dx = 0.0, xx = 0.0;
  for (int i = 1; i <= N; ++i) {
    dx = std::max(dx, std::abs(two.x(i) - xs(i)));
    xx = std::max(xx, std::abs(xs(i)));
  }
  EXPECT_LE(dx, 1e-7 * xx);
  EXPECT_TRUE(same_bits(fs, two.f, NTERM));
  EXPECT_LE(std::abs(two.it - its), 1);
}

}  // namespace
}  // namespace quelm
