// The checks of a Picard update made with substitute storage slopes: a step
// is accepted only when the storage its last update left out is within the
// head tolerance (so its water balances), and a node whose update reverses
// the last one is relaxed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flow/update_checks.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

// A column just below saturation (van Genuchten n 2: the curve is flat near
// a head of 0), with next to no conduction, losing water through its base
// nodes for one short step.  Central differences half a metre wide (KSLOPE
// 2, TOLKSL 0.5) put a storage slope 2.5 times the curve's into the matrix:
// the first update's head change is then below the tolerance, and a step
// accepted on that alone gives up only two fifths of the water its outflow
// takes (its balance error is 60 % of the outflow, as measured with the
// check left out).  The accepted step must balance as the analytic slopes
// do.
TEST(SubstituteSlopes, AnAcceptedStepBalancesItsWater) {
  struct Case {
    const char* name;
    int kslope;
  };
  for (const Case k : {Case{"analytic slopes", 0}, Case{"central differences", 2}}) {
    SCOPED_TRACE(k.name);
    Layering L;
    L.depth = 1.0;
    L.zratio = {0.25, 0.25, 0.25, 0.25};
    L.kx = L.ky = L.kz = {1e-9};
    L.vgpsat = -1.0;
    FlowCase c(L, 1);
    c.p.KSLOPE = k.kslope;
    c.soil.chord_rec.TOLKSL = 0.5;
    c.p.TOLUNS = 1e-6;
    c.set_heads([](int) { return -0.05; });
    for (int s = 1; s <= c.m.NNOD; ++s) c.add_neumann(c.node(s, c.m.NSTR), -2e-5 * c.g.ARENOD(s));
    c.step(1e-4);
    ASSERT_EQ(c.st.converged, 1);
    EXPECT_LT(std::fabs(c.mb.MBE), 1e-4 * std::fabs(c.mb.VOUT)) << c.mb.MBE << " of " << c.mb.VOUT << " in "
                                                                 << c.st.ITER << " iterations";
  }
}

// A reversing change is relaxed with the factor of the variable relaxation
// (x the ratio to the last change), PNEW and PDIFF together; a change that
// does not reverse by at least nine tenths of the last one, one within the
// head tolerance, and a held row are not.
TEST(SubstituteSlopes, ReversingChangesAreDamped) {
  struct Node {
    double last, change, applied;
  };
  const std::vector<Node> nodes = {
      {0.02, -0.02, -0.01},          // a swing back and forth: halved
      {0.01, -0.03, -0.005},         // x = -3: 0.5/3, half the last change
      {0.02, -0.01, -0.01},          // x = -0.5: a converging alternation, kept
      {0.02, 0.01, 0.01},            // the same direction, kept
      {1e-6, -1e-6, -1e-6},          // within the tolerance
      {0.0, -0.02, -0.02},           // nothing before it
      {0.02, -0.02, -0.02},          // held at a head
  };
  const int N = static_cast<int>(nodes.size());
  RArray1 pold(N), pnew(N), pdiff(N), prev(N);
  for (int i = 1; i <= N; ++i) {
    pold(i) = -1.0 + 0.1 * i;
    pnew(i) = pold(i) + nodes[i - 1].change;
    pdiff(i) = nodes[i - 1].change;
    prev(i) = nodes[i - 1].last;
  }
  IArray1 held(1);
  held(1) = N;
  EXPECT_EQ(damp_reversals(N, 1, held, 1e-5, pold, pnew, pdiff, prev), 2);
  for (int i = 1; i <= N; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(pnew(i) - pold(i), nodes[i - 1].applied, 1e-15);
    EXPECT_NEAR(pdiff(i), nodes[i - 1].applied, 1e-15);
    EXPECT_NEAR(prev(i), i == N ? 0.0 : nodes[i - 1].applied, 1e-15);  // the next iteration compares with it
  }
}

}  // namespace
}  // namespace quelm
