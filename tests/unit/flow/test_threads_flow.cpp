// The threaded loops of the flow step: the node- and row-gathered sums are
// those of the serial loops to the last bit, the element loops by colours
// those of the plain element loop to rounding, and whole Picard iterations
// and steps on 1 and 3 threads the same to the last bit.  The mesh has more
// nodes and elements than the loops run serially.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "common/arrays.hpp"
#include "common/threads.hpp"
#include "flow/iteration_phases.hpp"
#include "flow/lower_rows.hpp"
#include "flow/velocity.hpp"
#include "mesh/geometry.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/mesh3d.hpp"
#include "solvers/symslv.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;

void set_up(FlowCase& c) {
  ASSERT_GE(c.N(), THREAD_MIN_LOOP);
  // the gather lists a run on several threads builds with the mesh
  build_node_elements(c.m.N, c.m.NT, c.m.TETRA, c.m.node_elements);
  build_lower_index(c.N(), c.pat);
  // a warped surface, so no two elements are alike, and an uneven head
  for (int i = 1; i <= c.m.NNOD; ++i) c.m.Z(i) += 0.01 * c.m.X(i) * std::sin(0.1 * c.m.Y(i));
  c.set_heads([&](int i) { return -1.2 - c.m.Z(i) + 0.4 * std::sin(0.37 * i) * std::cos(0.011 * i); });
  for (int s = 1; s <= c.m.NNOD; s += 5) c.add_dirichlet(c.node(s, c.m.NSTR), -0.3);
}

bool same_bits(const RArray1& a, const RArray1& b, int n) {
  return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), sizeof(double) * n) == 0;
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override { set_thread_count(1); }  // the program's default, whatever the runtime's
  void TearDown() override { set_thread_count(saved_); }
  int saved_ = thread_count();
};

TEST_F(Threads, GatheredSumsAreTheElementLoopsSumsAndColouredSumsDifferInTheLastBitsOnly) {
  FlowCase c(test::threaded_layering());
  set_up(c);
  c.picard_once(10.0);  // characteristics of the heads
  c.element_values();
  Mesh serial = c.m;
  serial.node_elements = NodeElements{};
  serial.colours = ElementColours{};
  ASSERT_GT(c.m.colours.NCOLOUR, 1);
  set_thread_count(3);

  // The gravity term by colours against the plain element loop: the same
  // terms summed in another order.
  RArray1 t1(c.N()), t2(c.N());
  for (int i = 1; i <= c.N(); ++i) t1(i) = t2(i) = std::cos(0.3 * i);  // gravity adds to what is there
  rhsgrv(c.m, c.g, c.soil, c.sc.CKRWE, t1);
  rhsgrv(serial, c.g, c.soil, c.sc.CKRWE, t2);
  double scale = 0.0, diff = 0.0;
  for (int i = 1; i <= c.N(); ++i) {
    scale = std::max(scale, std::abs(t2(i)));
    diff = std::max(diff, std::abs(t1(i) - t2(i)));
  }
  EXPECT_LE(diff, 1e-14 * scale);
  // and the assembly
  FlowSystem s1 = c.sys, s2 = c.sys;
  init0r(c.pat.NTERM, s1.COEF1);
  init0r(c.pat.NTERM, s2.COEF1);
  init0r(c.N(), s1.MED);
  init0r(c.N(), s2.MED);
  init0r(c.N(), s1.MPD);
  init0r(c.N(), s2.MPD);
  init0r(c.N(), s1.XT5);
  init0r(c.N(), s2.XT5);
  asspic(c.m, c.g, c.pat, c.sys.STIFE, c.sc, c.mat.PEL, c.sys.LMASS, s1.COEF1, s1.COEF2, s1.COEF4, s1.MED, s1.MPD,
         s1.XT5);
  asspic(serial, c.g, c.pat, c.sys.STIFE, c.sc, c.mat.PEL, c.sys.LMASS, s2.COEF1, s2.COEF2, s2.COEF4, s2.MED, s2.MPD,
         s2.XT5);
  scale = diff = 0.0;
  for (int p = 1; p <= c.pat.NTERM; ++p) {
    scale = std::max(scale, std::abs(s2.COEF1(p)));
    diff = std::max(diff, std::abs(s1.COEF1(p) - s2.COEF1(p)));
  }
  EXPECT_GT(scale, 0.0);
  EXPECT_LE(diff, 1e-14 * scale);
  for (int i = 1; i <= c.N(); ++i) EXPECT_NEAR(s1.MPD(i), s2.MPD(i), 1e-15 * std::abs(s2.MPD(i))) << i;
  scale = diff = 0.0;
  for (int i = 1; i <= c.N(); ++i) {
    scale = std::max(scale, std::abs(s2.XT5(i)));
    diff = std::max(diff, std::abs(s1.XT5(i) - s2.XT5(i)));
  }
  EXPECT_GT(scale, 0.0);
  EXPECT_LE(diff, 1e-14 * scale);

  VelocityField v1, v2;
  size_velocity(v1, c.N(), c.m.NT);
  size_velocity(v2, c.N(), c.m.NT);
  vel3d(c.m, c.g, c.h.PNEW, c.soil.PERMX, c.soil.PERMY, c.soil.PERMZ, v1.UU, v1.VV, v1.WW, c.sc.CKRWE);
  set_thread_count(1);
  vel3d(c.m, c.g, c.h.PNEW, c.soil.PERMX, c.soil.PERMY, c.soil.PERMZ, v2.UU, v2.VV, v2.WW, c.sc.CKRWE);
  EXPECT_TRUE(same_bits(v1.WW, v2.WW, c.m.NT));
  {
    // Without the kept basis coefficients each element forms its own: the
    // same bits (the geometry of the warped surface, as the run keeps it).
    Geometry kept;
    volbas(c.io, c.m, kept);
    Geometry formed = kept;
    formed.BI = formed.CI = formed.DI = RArray2();
    VelocityField v3, v4;
    size_velocity(v3, c.N(), c.m.NT);
    size_velocity(v4, c.N(), c.m.NT);
    vel3d(c.m, kept, c.h.PNEW, c.soil.PERMX, c.soil.PERMY, c.soil.PERMZ, v4.UU, v4.VV, v4.WW, c.sc.CKRWE);
    vel3d(c.m, formed, c.h.PNEW, c.soil.PERMX, c.soil.PERMY, c.soil.PERMZ, v3.UU, v3.VV, v3.WW, c.sc.CKRWE);
    EXPECT_TRUE(same_bits(v3.UU, v4.UU, c.m.NT));
    EXPECT_TRUE(same_bits(v3.VV, v4.VV, c.m.NT));
    EXPECT_TRUE(same_bits(v3.WW, v4.WW, c.m.NT));
  }
  set_thread_count(3);
  vnod3d(c.N(), c.m.NT, c.m.TP, c.m.TETRA, v1.UU, v1.VV, v1.WW, v1.UNOD, v1.VNOD, v1.WNOD, &c.m.node_elements);
  vnod3d(c.N(), c.m.NT, c.m.TP, c.m.TETRA, v1.UU, v1.VV, v1.WW, v2.UNOD, v2.VNOD, v2.WNOD);
  EXPECT_TRUE(same_bits(v1.UNOD, v2.UNOD, c.N()));
  EXPECT_TRUE(same_bits(v1.VNOD, v2.VNOD, c.N()));
  EXPECT_TRUE(same_bits(v1.WNOD, v2.WNOD, c.N()));
}

// A run that keeps no element velocities forms the nodal vertical flux for
// the recharge alone (at every node, or at the nodes wanted only): on one
// thread (element loop) and on three (each node gathering its elements),
// with the kept basis coefficients or each
// element's formed from its nodes, it is the WNOD of the element velocities
// of the program's other runs (element conductivities the means of the nodal
// ones), to the last bit.
TEST_F(Threads, NodalVerticalFluxAloneIsThatOfTheElementVelocitiesToTheBit) {
  FlowCase c(test::threaded_layering());
  set_up(c);
  c.picard_once(10.0);
  Geometry kept;  // of the warped surface
  volbas(c.io, c.m, kept);
  Geometry formed = kept;
  formed.BI = formed.CI = formed.DI = RArray2();
  RArray1 kre(c.m.NT);
  nodelt(c.m.NT, c.m.TETRA, c.sc.CKRW, kre);
  VelocityField v;
  size_velocity(v, c.N(), c.m.NT);
  vel3d(c.m, kept, c.h.PNEW, c.soil.PERMX, c.soil.PERMY, c.soil.PERMZ, v.UU, v.VV, v.WW, kre);
  vnod3d(c.N(), c.m.NT, c.m.TP, c.m.TETRA, v.UU, v.VV, v.WW, v.UNOD, v.VNOD, v.WNOD);
  double largest = 0.0;
  for (int i = 1; i <= c.N(); ++i) largest = std::max(largest, std::abs(v.WNOD(i)));
  ASSERT_GT(largest, 0.0);
  // Wanted at every seventh node only: the same value there, 0 elsewhere.
  IArray1 wanted(c.N());
  for (int i = 1; i <= c.N(); i += 7) wanted(i) = 1;
  for (const Geometry* g : {&kept, &formed})
    for (int threads : {1, 3}) {
      set_thread_count(threads);
      RArray1 w(c.N());
      w.fill(7.0);  // every value is written
      wnod3d(c.m, *g, c.h.PNEW, c.sc.CKRW, c.soil.PERMZ, w, &c.m.node_elements);
      EXPECT_TRUE(same_bits(w, v.WNOD, c.N())) << threads << " threads, " << (g == &kept ? "kept" : "formed");
      w.fill(7.0);
      wnod3d(c.m, *g, c.h.PNEW, c.sc.CKRW, c.soil.PERMZ, w, &c.m.node_elements, &wanted);
      int wrong = 0;
      for (int i = 1; i <= c.N(); ++i) {
        const double expected = wanted(i) != 0 ? v.WNOD(i) : 0.0;
        if (std::memcmp(&w(i), &expected, sizeof(double)) != 0) ++wrong;
      }
      EXPECT_EQ(wrong, 0) << threads << " threads, " << (g == &kept ? "kept" : "formed") << ", wanted nodes";
    }
}

TEST_F(Threads, RowGatheredProductsAndSolvesAreTheSerialOnesToTheBit) {
  FlowCase c(test::threaded_layering());
  set_up(c);
  c.picard_once(10.0);  // COEF1: a Picard matrix with its prescribed rows
  const int N = c.N(), NTERM = c.pat.NTERM;
  ASSERT_EQ(c.pat.LSTART.size(), N + 1);
  RArray1 v(N), y1(N), y2(N), x1(N), x2(N), b(N), f1(NTERM), f2(NTERM), s1(5 * N), s2(5 * N);
  for (int i = 1; i <= N; ++i) {
    v(i) = std::sin(0.7 * i) * std::exp(std::cos(0.013 * i));
    b(i) = std::cos(0.29 * i);
  }
  set_thread_count(3);
  symmv(y1.span(), v.span(), N, c.pat.TOPOL.span(), c.pat.JA.span(), c.sys.COEF1.span(), lower_rows(c.pat));
  symmv(y2.span(), v.span(), N, c.pat.TOPOL.span(), c.pat.JA.span(), c.sys.COEF1.span());
  EXPECT_TRUE(same_bits(y1, y2, N));

  const std::span<const int> noddir = c.sys.NODDIR.span(c.sys.NUMDIR);
  ASSERT_GT(c.sys.NUMDIR, 0);
  int it1 = 0, it2 = 0;
  const SymslvEnd e1 = symslv(c.io, ch::listing, N, NTERM, c.sys.NUMDIR, it1, 500, 1e-12, iteration_phases::RMIN, noddir,
                              c.pat.JA.span(), c.pat.TOPOL.span(), x1.span(), b.span(), c.sys.COEF1.span(),
                              f1.span(), s1.span(), lower_rows(c.pat));
  set_thread_count(1);
  const SymslvEnd e2 = symslv(c.io, ch::listing, N, NTERM, c.sys.NUMDIR, it2, 500, 1e-12, iteration_phases::RMIN, noddir,
                              c.pat.JA.span(), c.pat.TOPOL.span(), x2.span(), b.span(), c.sys.COEF1.span(),
                              f2.span(), s2.span());
  EXPECT_EQ(e1, SymslvEnd::converged);
  EXPECT_EQ(e1, e2);
  EXPECT_GT(it1, 5);
  EXPECT_EQ(it1, it2);
  EXPECT_TRUE(same_bits(x1, x2, N));
  EXPECT_TRUE(same_bits(s1, s2, 5 * N));  // the true residual and the iteration vectors too
}

TEST_F(Threads, PicardIterationsAndStepsAreTheSameOnOneAndThreeThreads) {
  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP = " + std::to_string(lump));
    FlowCase a(test::threaded_layering(), lump), b(test::threaded_layering(), lump);
    set_up(a);
    set_up(b);
    set_thread_count(1);
    a.picard_once(10.0);
    set_thread_count(3);
    b.picard_once(10.0);
    EXPECT_TRUE(same_bits(a.sys.COEF1, b.sys.COEF1, a.pat.NTERM));
    EXPECT_TRUE(same_bits(a.sys.TNOTI, b.sys.TNOTI, a.N()));
    EXPECT_TRUE(same_bits(a.h.PNEW, b.h.PNEW, a.N()));

    set_thread_count(1);
    a.start_step();
    a.step(20.0);
    set_thread_count(3);
    b.start_step();
    b.step(20.0);
    EXPECT_TRUE(same_bits(a.h.PNEW, b.h.PNEW, a.N()));
    EXPECT_TRUE(same_bits(a.sc.SW, b.sc.SW, a.N()));
    // the balance's characteristics at the new heads and its storage change
    EXPECT_TRUE(same_bits(a.sc.ETAI, b.sc.ETAI, a.N()));
    EXPECT_TRUE(same_bits(a.sc.SWUPD, b.sc.SWUPD, a.N()));
    EXPECT_EQ(std::memcmp(&a.mb.DSTORE, &b.mb.DSTORE, sizeof(double)), 0);
    EXPECT_EQ(a.stats.ITLIN_TOTAL, b.stats.ITLIN_TOTAL);
  }
}

}  // namespace
}  // namespace quelm
