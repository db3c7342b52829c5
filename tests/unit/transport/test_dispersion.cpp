// Dispersion and reaction: a closed still box under diffusion keeps its
// mass, the held rows' mass is what the solve adds, a uniform field decays
// as exp(-lambda t) with and without dispersion, the two conversions keep a
// random field's mass, and the dispersion matrix of a flow along an axis.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/picard.hpp"
#include "transport/dispersion.hpp"
#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

double nodal_mass(const RArray1& W, const RArray1& c) {
  double s = 0.0;
  for (int n = 1; n <= c.size(); ++n) s += W(n) * c(n);
  return s;
}

void setup(Block& b, double diffus, double alphal, int lumpt, double tetat) {
  TransportState& t = b.t;
  t.tp.DIFFUS = diffus;
  t.tp.ALPHAL.fill(alphal);
  t.tp.ALPHAT.fill(0.1 * alphal);
  t.tp.TETAT = tetat;
  t.tp.cg.ITMAX = 500;
  t.tp.cg.IPREC = 3;
  t.tp.cg.IRELRES = 1;
  t.tp.cg.LOGUNIT = ch::listing;
  locmas(lumpt, t.LMASST);
  test::random_field(t.SWNEW, 31, 0.4, 1.0);
  water_per_node(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, t.WNODE);
}

// A closed box (no held node) under diffusion and dispersion in a flow
// field, for consistent and lumped capacity and both time weights: the
// nodal mass sum W c is kept to 1e-10 over several steps; with held nodes
// the change is exactly the mass the held rows add.
TEST(Dispersion, ClosedBoxKeepsItsMassAndHeldRowsAddTheirs) {
  for (int lumpt : {0, 1})
    for (double tetat : {1.0, 0.5}) {
      SCOPED_TRACE("LUMPT " + std::to_string(lumpt) + " TETAT " + std::to_string(tetat));
      Block b(3, 3, 3, 1.0, 1.0, 0.1, 0.0);
      setup(b, 0.05, 0.2, lumpt, tetat);
      TransportState& t = b.t;
      RArray1 U(b.m.NT, 0.01), V(b.m.NT, -0.02), W(b.m.NT, -0.03);
      test::random_field(t.CNOLD, 32);
      const double m0 = nodal_mass(t.WNODE, t.CNOLD);
      for (int step = 0; step < 4; ++step) {
        ut3d(b.d.io, b.m, b.g, b.pat, U, V, W, 0.3, 1e-14, t);
        EXPECT_EQ(t.tp.cg.IFAIL, 0);
        EXPECT_EQ(t.mb.MASS_DIR, 0.0);
        t.CNOLD = t.CNNEW;
      }
      EXPECT_NEAR(nodal_mass(t.WNODE, t.CNNEW), m0, 1e-10 * m0);
      // spreads: the range shrinks
      double lo = 1e9, hi = -1e9;
      for (int n = 1; n <= b.m.N; ++n) {
        lo = std::min(lo, t.CNNEW(n));
        hi = std::max(hi, t.CNNEW(n));
      }
      EXPECT_LT(hi - lo, 0.9);
      // the top nodes held at 2: the nodal mass changes by MASS_DIR
      test::hold_top_nodes(t, b.m, 2.0);
      const double before = nodal_mass(t.WNODE, t.CNOLD);
      ut3d(b.d.io, b.m, b.g, b.pat, U, V, W, 0.3, 1e-14, t);
      EXPECT_GT(t.mb.MASS_DIR, 0.0);
      EXPECT_NEAR(nodal_mass(t.WNODE, t.CNNEW) - before, t.mb.MASS_DIR, 1e-10 * before);
      for (int i = 1; i <= b.m.NNOD; ++i) EXPECT_NEAR(t.CNNEW(i), 2.0, 1e-12);
    }
}

// A uniform field stays uniform under dispersion and decays as
// exp(-lambda t) in the reaction stage, with and without dispersion; the
// decayed mass is what the field lost.
TEST(Dispersion, UniformFieldDecaysExponentially) {
  for (bool dispersion : {false, true}) {
    SCOPED_TRACE(dispersion ? "with dispersion" : "reaction alone");
    Block b(2, 2, 2);
    setup(b, dispersion ? 0.1 : 0.0, dispersion ? 0.3 : 0.0, 0, 1.0);
    TransportState& t = b.t;
    Materials mat;
    mat.KEL.resize(b.m.NT, 0.0);
    mat.LEL.resize(b.m.NT, 0.2);
    RArray1 U(b.m.NT, 0.0), V(b.m.NT, 0.0), W(b.m.NT, -0.05);
    t.CNEW.fill(3.0);
    t.COLDOLD.fill(3.0);
    const double dt = 0.25;
    double decayed = 0.0;
    const double m0 = solute_mass(b.m.NT, t.CNEW, t.SWNEW, t.PHIEL, b.g.VOLU, mat.KEL, 0.0);
    for (int step = 1; step <= 8; ++step) {
      if (dispersion) {
        eltnod_tra(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, t.WNODE, t.CNEW, t.CNOLD);
        ut3d(b.d.io, b.m, b.g, b.pat, U, V, W, dt, 1e-14, t);
        nodetotetra_change(b.m, t.CNOLD, t.CNNEW, t.CNEW);
      }
      decayed += reaction(b.m, b.g, mat, 2.65, dt, t);
      for (int e = 1; e <= b.m.NT; ++e) ASSERT_NEAR(t.CNEW(e), 3.0 * std::exp(-0.2 * dt * step), 1e-12 * 3.0);
    }
    const double m1 = solute_mass(b.m.NT, t.CNEW, t.SWNEW, t.PHIEL, b.g.VOLU, mat.KEL, 0.0);
    EXPECT_NEAR(m0 - m1, decayed, 1e-13 * m0);
  }
}

// Element values to the nodes and the nodal change back: a random field's
// mass is kept through both to 1e-13, a uniform field stays uniform, and a
// nodal field unchanged by the dispersion leaves the elements exactly as
// they were.
TEST(Dispersion, ConversionsKeepTheMass) {
  Block b(3, 2, 3, 0.7, 1.3, 0.2, -0.1);
  TransportState& t = b.t;
  test::random_field(t.SWNEW, 41, 0.2, 1.0);
  test::random_field(t.PHIEL, 42, 0.1, 0.5);
  water_per_node(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, t.WNODE);
  test::random_field(t.CNEW, 43);
  const double me = b.mass(t.CNEW, t.SWNEW);
  eltnod_tra(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, t.WNODE, t.CNEW, t.CNOLD);
  EXPECT_NEAR(nodal_mass(t.WNODE, t.CNOLD), me, 1e-13 * me);
  test::random_field(t.CNNEW, 44);
  const RArray1 before = t.CNEW;
  nodetotetra_change(b.m, t.CNOLD, t.CNNEW, t.CNEW);
  EXPECT_NEAR(b.mass(t.CNEW, t.SWNEW), nodal_mass(t.WNODE, t.CNNEW), 1e-13 * me);
  RArray1 same = before;
  nodetotetra_change(b.m, t.CNOLD, t.CNOLD, same);
  for (int e = 1; e <= b.m.NT; ++e) EXPECT_EQ(same(e), before(e));
  RArray1 uni(b.m.NT, 0.7), nod(b.m.N, 0.0);
  eltnod_tra(b.m, t.PHIEL, t.SWNEW, b.g.VOLU, t.WNODE, uni, nod);
  for (int n = 1; n <= b.m.N; ++n) EXPECT_NEAR(nod(n), 0.7, 1e-15);
  nodetotetra_conc(b.m, nod, uni);
  for (int e = 1; e <= b.m.NT; ++e) EXPECT_NEAR(uni(e), 0.7, 1e-15);
}

// Flow along z only: the matrix is that of the tensor diag(DT, DT, DL)
// applied to the basis gradients; without flow, isotropic diffusion
// phi S DIFFUS; the capacity with KD = 0 is the water content.
TEST(Dispersion, ElementMatricesOfTheTensor) {
  Block b(1, 1, 1);
  TransportState& t = b.t;
  const Mesh& m = b.m;
  t.tp.ALPHAL.fill(0.5);
  t.tp.ALPHAT.fill(0.1);
  t.tp.DIFFUS = 0.02;
  t.SWNEW.fill(0.8);
  locmas(0, t.LMASST);
  RArray1 U(m.NT, 0.0), V(m.NT, 0.0), W(m.NT, -2.0);
  for (double wz : {-2.0, 0.0}) {
    W.fill(wz);
    t.COEF1C.fill(0.0);
    t.COEF2C.fill(0.0);
    double sup = 0.0;
    assut3(m, b.g, b.pat, t.tp, t.PHIEL, t.SWNEW, U, V, W, t.LMASST, t.COEF1C, t.COEF2C, sup);
    RArray1 K(b.pat.NTERM, 0.0), M(b.pat.NTERM, 0.0);
    const double dm = 0.4 * 0.8 * 0.02, vm = std::fabs(wz);
    for (int e = 1; e <= m.NT; ++e) {
      const double dl = 0.5 * vm + dm, dt = 0.1 * vm + dm;
      for (int j = 1; j <= 4; ++j)
        for (int k = j; k <= 4; ++k) {
          const int p = b.pat.TETJA(j, k, e);
          K(p) += (dt * (b.g.BI(j, e) * b.g.BI(k, e) + b.g.CI(j, e) * b.g.CI(k, e)) + dl * b.g.DI(j, e) * b.g.DI(k, e)) *
                  b.g.VOLUR(e);
          M(p) += 0.4 * 0.8 * b.g.VOLU(e) * t.LMASST(j, k);
        }
    }
    for (int p = 1; p <= b.pat.NTERM; ++p) {
      EXPECT_NEAR(t.COEF1C(p), K(p), 1e-13);
      EXPECT_NEAR(t.COEF2C(p), M(p), 1e-15);
    }
    EXPECT_GT(sup, 0.0);
  }
}

}  // namespace
}  // namespace quelm
