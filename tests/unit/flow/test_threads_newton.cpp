// The threaded loops of a Newton iteration (the assembly by element
// colours, the rows of the right-hand side, the matrix and the boundary
// fluxes; with lookup tables the element characteristics before their nodal
// means): a Newton iteration on 1 and 3 threads gives the same system and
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

bool same_bits(const RArray1& a, const RArray1& b, int n) {
  return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), sizeof(double) * n) == 0;
}

// Lookup tables per layer (five points from -10 to -0.05), for the
// characteristics at the element means.
void use_tables(FlowCase& c) {
  c.soil.IVGHU = -1;
  tblkup& t = c.soil.tblkup_rec;
  const int nstr = c.m.NSTR;
  t.NLKP = 5;
  t.PCAP.resize(nstr, 1, 5);
  t.SATC.resize(nstr, 1, 5);
  t.KRWC.resize(nstr, 1, 5);
  const double P[] = {-10.0, -3.0, -1.0, -0.3, -0.05}, S[] = {0.15, 0.25, 0.45, 0.7, 0.95};
  for (int l = 1; l <= nstr; ++l)
    for (int k = 1; k <= 5; ++k) {
      t.PCAP(l, 1, k) = P[k - 1];
      t.SATC(l, 1, k) = S[k - 1] * (1.0 - 0.02 * l);
      t.KRWC(l, 1, k) = S[k - 1] * S[k - 1] * S[k - 1];
    }
  size_soil_char(c.sc, c.m.N, c.m.NT, -1);
}

struct NewtonCase : FlowCase {
  explicit NewtonCase(int lump, bool tables = false) : FlowCase(test::threaded_layering(), lump, 2) {
    if (tables) {
      use_tables(*this);
      p.ITMXCG = 30;  // the iteration's system, not its solution, is what is compared
    }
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
    if (soil.IVGHU != -1) {
      EXPECT_EQ(lsfail, 0);
    }
  }
};

TEST(ThreadsNewton, IterationsAreTheSameOnOneAndThreeThreads) {
  const int saved = thread_count();
  for (int variant : {0, 1, 2}) {  // consistent, lumped, lumped with tables
    const int lump = variant == 0 ? 0 : 1;
    const bool tables = variant == 2;
    SCOPED_TRACE("LUMP = " + std::to_string(lump) + (tables ? ", tables" : ""));
    NewtonCase a(lump, tables), b(lump, tables);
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
      EXPECT_TRUE(same_bits(a.sc.CKRWE, b.sc.CKRWE, a.m.NT));
      EXPECT_TRUE(same_bits(a.sc.DETAI, b.sc.DETAI, a.N()));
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
