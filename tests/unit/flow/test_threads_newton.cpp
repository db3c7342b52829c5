// The threaded loops of a Newton iteration (the assembly by element
// colours, the rows of the right-hand side, the matrix and the boundary
// fluxes): a Newton iteration on 1 and 3 threads gives the same system and
// heads to the last bit, on a mesh with more elements than the loops run
// serially and several colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/threads.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

Layering newton_layering() {
  Layering L;
  L.nx = 41;
  L.ny = 37;
  L.dx = 2.0;
  L.dy = 3.0;
  L.depth = 3.0;
  L.zratio = {0.2, 0.3, 0.5};
  L.kx = {1.0, 0.2, 5.0};
  L.ky = {0.7, 0.3, 4.0};
  L.kz = {0.5, 0.05, 2.0};
  L.storage = 1e-4;
  return L;
}

bool same_bits(const RArray1& a, const RArray1& b, int n) {
  return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), sizeof(double) * n) == 0;
}

struct NewtonCase : FlowCase {
  explicit NewtonCase(int lump) : FlowCase(newton_layering(), lump, 2) {
    // an iterative solver (the direct one is slow at this size)
    p.ISOLV = 0;
    p.TOLCG = 1e-12;
    size_newton_system(io, pat, m.N, p.ISOLV, sys);
    for (int i = 1; i <= m.NNOD; ++i) m.Z(i) += 0.01 * m.X(i) * std::sin(0.1 * m.Y(i));
    set_heads([&](int i) { return -1.2 - m.Z(i) + 0.4 * std::sin(0.37 * i) * std::cos(0.011 * i); });
    for (int s = 1; s <= m.NNOD; s += 5) add_dirichlet(node(s, m.NSTR), -0.3);
  }
  void iterate(double DELTAT) {
    int itlin = 0, lsfail = 0;
    newton(io, p, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, bc, atm, sf, stats, itlin, lsfail);
    EXPECT_EQ(lsfail, 0);
  }
};

TEST(ThreadsNewton, IterationsAreTheSameOnOneAndThreeThreads) {
  const int saved = thread_count();
  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP = " + std::to_string(lump));
    NewtonCase a(lump), b(lump);
    ASSERT_GE(a.m.NT, 4 * THREAD_MIN_LOOP);
    ASSERT_GT(a.m.colours.NCOLOUR, 1);
    for (int it = 0; it < 2; ++it) {
      set_thread_count(1);
      a.iterate(10.0);
      set_thread_count(3);
      b.iterate(10.0);
      EXPECT_TRUE(same_bits(a.sys.COEF1, b.sys.COEF1, a.pat.NTERM));
      EXPECT_TRUE(same_bits(a.sys.COEF3, b.sys.COEF3, a.pat.NTERM));
      EXPECT_TRUE(same_bits(a.sys.TNOTI, b.sys.TNOTI, a.N()));
      EXPECT_TRUE(same_bits(a.h.PNEW, b.h.PNEW, a.N()));
    }
    // the boundary fluxes of the last iteration
    set_thread_count(1);
    bknew(a.N(), a.m.NNOD, a.p.TETAF, a.pat, a.sys.COEF1, a.sys.PDIFF, a.sys.XT5, a.bc, a.sf, a.atm, a.q, a.sys.SCR);
    set_thread_count(3);
    bknew(b.N(), b.m.NNOD, b.p.TETAF, b.pat, b.sys.COEF1, b.sys.PDIFF, b.sys.XT5, b.bc, b.sf, b.atm, b.q, b.sys.SCR);
    EXPECT_TRUE(same_bits(a.q.BKCFLOW_NODE, b.q.BKCFLOW_NODE, a.N()));
    EXPECT_TRUE(same_bits(a.q.QPNEW, b.q.QPNEW, a.bc.NDIR));
  }
  set_thread_count(saved);
}

}  // namespace
}  // namespace quelm
