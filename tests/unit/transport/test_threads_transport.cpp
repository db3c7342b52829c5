// The threaded loops of a transport step: the advection sub-steps (face
// states of every reconstruction, upwind fluxes, updates), the dispersion
// step (assembly by element colours, the right-hand side gathered by rows,
// the symmetric solver's products) and the face balance (its products and
// sums, with either preconditioner) give the same numbers to the last bit
// on 1 and 3 threads.  The block has more elements than the loops run
// serially and several element colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/threads.hpp"
#include "flow/picard.hpp"
#include "mesh/lower_index.hpp"
#include "transport/dispersion.hpp"
#include "transport/face_balance.hpp"
#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

bool same_bits(const RArray1& a, const RArray1& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// A block on which every threaded loop has work for several threads.
struct BigBlock : Block {
  RArray1 U, V, W;
  BigBlock() : Block(24, 24, 10, 1.0, 2.0, 0.1, 0.05) {
    build_lower_index(m.N, pat);  // as a run on several threads builds the pattern
    U.resize(m.NT);
    V.resize(m.NT);
    W.resize(m.NT);
    test::random_field(U, 1, -0.05, 0.05);
    test::random_field(V, 2, -0.05, 0.05);
    test::random_field(W, 3, -0.1, 0.02);
    RArray1 q(t.fc.NFACE);
    test::random_field(q, 4, -0.05, 0.05);
    for (int f = 1; f <= t.fc.NFACE; ++f) {
      t.fc.FACES_FACETYPE(f) = t.fc.PLIST(2, f) != 0 ? -1 : 2;
      t.fc.FACES_NEUMANNFLUX(f) = q(f);
    }
    fluxtra(2, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, t.FACEFLUX, t.BKCFLOWINT_NODE, t.VN);
    // inflow faces held at 2
    for (int k = 1; k <= t.fc.NFACE; ++k)
      if (t.fc.PLIST(2, k) == 0 && t.VN(k) < 0.0) {
        ++t.faces.NFACEDIR;
        t.faces.CONTPFA_TRA(t.faces.NFACEDIR) = k;
        t.faces.PRESCFA_TRA(t.faces.NFACEDIR) = 2.0;
        t.PUNTDIR(k) = t.faces.NFACEDIR;
      }
    test::random_field(t.COLD, 5);
    test::random_field(t.CDIFF, 6, -0.01, 0.01);
    test::random_field(t.SWPINT_EL, 7, 0.5, 0.9);
    test::random_field(t.SWINT_EL, 8, 0.5, 0.9);
    test::random_field(t.SWNEW, 9, 0.4, 1.0);
    test::random_field(t.CNOLD, 10);
  }
};

class ThreadsTransport : public ::testing::Test {
 protected:
  void TearDown() override { set_thread_count(saved_); }
  int saved_ = thread_count();
};

struct Scheme {
  int IADV, IREC, ISTENC;
};

TEST_F(ThreadsTransport, AdvectionSubStepsAreTheSameOnOneAndThreeThreads) {
  BigBlock a;
  ASSERT_GE(a.m.NT, 4 * THREAD_MIN_LOOP);
  ASSERT_GT(a.m.colours.NCOLOUR, 1);
  {  // the face fluxes of the element fluxes
    TransportState one = a.t, three = a.t;
    set_thread_count(1);
    fluxtra(2, one.fc, a.m.X, a.m.Y, a.m.Z, a.m.XC, a.m.YC, a.m.ZC, a.U, a.V, a.W, one.FACEFLUX, one.BKCFLOWINT_NODE,
            one.VN);
    set_thread_count(3);
    fluxtra(2, three.fc, a.m.X, a.m.Y, a.m.Z, a.m.XC, a.m.YC, a.m.ZC, a.U, a.V, a.W, three.FACEFLUX,
            three.BKCFLOWINT_NODE, three.VN);
    EXPECT_TRUE(same_bits(one.VN, three.VN));
  }
  const Scheme schemes[] = {{0, 1, 0}, {1, 1, 0}, {1, 1, 2}, {1, 2, 2}, {1, 4, 4}, {1, 2, 1},
                            {2, 3, 0}, {3, 2, 4}, {4, 3, 0}, {4, 4, 1}};
  for (const Scheme& s : schemes) {
    SCOPED_TRACE("IADV " + std::to_string(s.IADV) + " IREC " + std::to_string(s.IREC) + " ISTENC " +
                 std::to_string(s.ISTENC));
    TransportState one = a.t, three = a.t;
    for (TransportState* t : {&one, &three}) {
      t->tp.IADV = s.IADV;
      t->tp.IREC = s.IREC;
      t->tp.ISTENC = s.ISTENC;
    }
    set_thread_count(1);
    volfin(a.m, a.g.VOLUR, 0.7, one);
    set_thread_count(3);
    volfin(a.m, a.g.VOLUR, 0.7, three);
    EXPECT_TRUE(same_bits(one.PRECL, three.PRECL));
    EXPECT_TRUE(same_bits(one.PRECR, three.PRECR));
    EXPECT_TRUE(same_bits(one.FLUX, three.FLUX));
    EXPECT_TRUE(same_bits(one.CNEW, three.CNEW));
    EXPECT_TRUE(same_bits(one.CDIFF, three.CDIFF));
    EXPECT_EQ(one.mb.MASSOUTADV_STEP, three.mb.MASSOUTADV_STEP);
    EXPECT_EQ(one.mb.MASSINADV_STEP, three.mb.MASSINADV_STEP);
    // and the face states were formed (not left at zero)
    double s2 = 0.0;
    for (int f = 1; f <= one.fc.NFACE; ++f) s2 += one.PRECL(f) * one.PRECL(f);
    EXPECT_GT(s2, 0.0);
  }
}

TEST_F(ThreadsTransport, DispersionStepsAreTheSameOnOneAndThreeThreads) {
  BigBlock a;
  ASSERT_GE(a.m.N, THREAD_MIN_LOOP);
  TransportState& t = a.t;
  t.tp.DIFFUS = 0.05;
  t.tp.ALPHAL.fill(0.3);
  t.tp.ALPHAT.fill(0.03);
  t.tp.TETAT = 0.5;
  t.tp.cg.ITMAX = 500;
  t.tp.cg.IPREC = 3;
  t.tp.cg.IRELRES = 1;
  t.tp.cg.LOGUNIT = ch::listing;
  // the top nodes held at 2
  test::hold_top_nodes(t, a.m, 2.0);
  for (int lumpt : {0, 1}) {
    SCOPED_TRACE("LUMPT " + std::to_string(lumpt));
    locmas(lumpt, t.LMASST);
    TransportState one = t, three = t;
    for (int step = 0; step < 2; ++step) {
      set_thread_count(1);
      ut3d(a.d.io, a.m, a.g, a.pat, a.U, a.V, a.W, 0.3, 1e-12, one);
      set_thread_count(3);
      ut3d(a.d.io, a.m, a.g, a.pat, a.U, a.V, a.W, 0.3, 1e-12, three);
      EXPECT_EQ(one.tp.cg.IFAIL, 0);
      EXPECT_GT(one.tp.cg.ITER, 1);
      EXPECT_EQ(one.tp.cg.ITER, three.tp.cg.ITER);
      EXPECT_TRUE(same_bits(one.COEF1C, three.COEF1C));
      EXPECT_TRUE(same_bits(one.TNOTIC, three.TNOTIC));
      EXPECT_TRUE(same_bits(one.CNNEW, three.CNNEW));
      EXPECT_EQ(one.SUPDIFFUS, three.SUPDIFFUS);
      EXPECT_EQ(one.mb.MASS_DIR, three.mb.MASS_DIR);
      one.CNOLD = one.CNNEW;
      three.CNOLD = three.CNNEW;
    }
  }
}

TEST_F(ThreadsTransport, FaceBalanceIsTheSameOnOneAndThreeThreads) {
  for (int prec : {BALANCE_DIAGONAL, BALANCE_MULTIGRID}) {
    SCOPED_TRACE("preconditioner " + std::to_string(prec));
    BigBlock a;
    TransportState& t = a.t;
    set_thread_count(1);
    t.fb.PREC = prec;
    size_flux_balance(a.m, t.fc, t.fb);
    t.fb.MAXIT = 12;  // a dozen iterations show the order of every sum
    if (prec == BALANCE_MULTIGRID) {
      ASSERT_GE(t.fb.mg.NLEVEL, 2);
      ASSERT_GE(t.fb.mg.LEVEL[0].n, THREAD_MIN_LOOP);
    }
    RArray1 S0(a.m.NT), S1(a.m.NT);
    test::random_field(S0, 11, 0.5, 0.9);
    test::random_field(S1, 12, 0.5, 0.9);
    TransportState one = t, three = t;
    for (int step = 0; step < 2; ++step) {  // the second from the first's potentials
      set_thread_count(1);
      balance_face_fluxes(a.m, one.fc, a.g.VOLU, one.PHIEL, S0, S1, 0.5, one.VN, one.fb);
      set_thread_count(3);
      balance_face_fluxes(a.m, three.fc, a.g.VOLU, three.PHIEL, S0, S1, 0.5, three.VN, three.fb);
      EXPECT_GT(one.fb.ITER, 1);
      EXPECT_EQ(one.fb.ITER, three.fb.ITER);
      EXPECT_EQ(one.fb.RESID, three.fb.RESID);
      EXPECT_TRUE(same_bits(one.fb.LAMBDA, three.fb.LAMBDA));
      EXPECT_TRUE(same_bits(one.VN, three.VN));
      EXPECT_TRUE(same_bits(one.fb.DIVW, three.fb.DIVW));
      test::random_field(S1, 13 + step, 0.5, 0.9);
    }
  }
}

}  // namespace
}  // namespace quelm
