// Advection sub-steps: the Courant number and the number of sub-steps,
// conservation by the face tallies for every scheme, the still and the
// rescaled cases, and the limited reconstructions on a square pulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

struct Scheme {
  int IADV, IREC, ISTENC;
};
std::string name(const Scheme& s) {
  return "IADV " + std::to_string(s.IADV) + " IREC " + std::to_string(s.IREC) + " ISTENC " + std::to_string(s.ISTENC);
}

const Scheme ALL[] = {{0, 1, 0},  {1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2},
                      {1, 2, 3},  {1, 2, 4}, {1, 4, 2}, {1, 4, 4}, {1, 3, 0}, {2, 3, 0}, {3, 2, 4},
                      {4, 3, 0},  {4, 1, 0}, {4, 4, 1}, {10, 2, 2}};

TEST(Advection, SubStepsFromTheCourantNumber) {
  Block b(2, 2, 2);
  const Mesh& m = b.m;
  double dt = 0, cfl = 0, pec = 0;
  int iemax = 0, nadv = 0;
  RArray1 U(m.NT, 0.0), V(m.NT, 0.0), W(m.NT, 0.0), water(m.NT, 0.5);
  // no flow at all: two sub-steps, Courant number 0
  cflpecnumber(m.NT, b.g.VOLUR, b.t.fc.SURFAR, U, V, W, water, 0.0, 1.0, 0, 0, 1.0, dt, cfl, pec, iemax, nadv);
  EXPECT_EQ(nadv, 2);
  EXPECT_EQ(cfl, 0.0);
  EXPECT_EQ(pec, 1.0000000200408773e+20);
  // a flux in one element sets the count; NADVFL 1 takes the file's value, 1 included
  W(5) = -0.3;
  double f = b.t.fc.SURFAR(5) * b.g.VOLUR(5) * 0.3 / 0.5;  // over the water content
  cflpecnumber(m.NT, b.g.VOLUR, b.t.fc.SURFAR, U, V, W, water, 2.0, 0.5, 0, 0, 1.0, dt, cfl, pec, iemax, nadv);
  EXPECT_EQ(iemax, 5);
  EXPECT_EQ(nadv, static_cast<int>(1.0 / (0.5 / f)) + 1);
  EXPECT_NEAR(cfl, f / nadv, 1e-15);
  EXPECT_NEAR(pec, f / 2.0, 1e-12);
  cflpecnumber(m.NT, b.g.VOLUR, b.t.fc.SURFAR, U, V, W, water, 0.0, 0.5, 1, 1, 1.0, dt, cfl, pec, iemax, nadv);
  EXPECT_EQ(nadv, 1);
  EXPECT_EQ(dt, 1.0);
}

// A random field under a uniform flux through the whole block with a
// changing water content: the stored mass moves by exactly the face
// tallies in every sub-step, for every scheme.
TEST(Advection, MassMovesByTheFaceTallies) {
  for (const Scheme& sc : ALL) {
    SCOPED_TRACE(name(sc));
    Block b(3, 3, 3, 1.0, 1.0, 0.1, 0.05);
    TransportState& t = b.t;
    t.tp.IADV = sc.IADV;
    t.tp.IREC = sc.IREC;
    t.tp.ISTENC = sc.ISTENC;
    b.uniform_flux(0.02, -0.01, -0.05);
    test::random_field(t.COLD, 7);
    test::random_field(t.CDIFF, 8, -0.05, 0.05);
    test::random_field(t.SWPINT_EL, 9, 0.5, 0.9);
    test::random_field(t.SWINT_EL, 10, 0.5, 0.9);
    // inflow at a prescribed concentration through two faces
    t.faces.NFACEDIR = 0;
    for (int k = 1; k <= t.fc.NFACE && t.faces.NFACEDIR < 2; ++k)
      if (t.fc.PLIST(2, k) == 0 && t.VN(k) < 0.0) {
        ++t.faces.NFACEDIR;
        t.faces.CONTPFA_TRA(t.faces.NFACEDIR) = k;
        t.faces.PRESCFA_TRA(t.faces.NFACEDIR) = 2.5;
        t.PUNTDIR(k) = t.faces.NFACEDIR;
      }
    for (int step = 0; step < 3; ++step) {
      const double m0 = b.mass(t.COLD, t.SWPINT_EL);
      t.mb = SoluteBalance{};
      volfin(b.m, b.g.VOLUR, 0.7, t);
      const double m1 = b.mass(t.CNEW, t.SWINT_EL);
      const double net_in = -(t.mb.MASSINADV_STEP + t.mb.MASSOUTADV_STEP);
      EXPECT_NEAR(m1 - m0, net_in, 1e-12 * m0);
      EXPECT_LT(t.mb.MASSINADV_STEP, 0.0);  // the held inflow (unlimited states may make the outflow any sign)
      t.COLD = t.CNEW;
      t.SWPINT_EL = t.SWINT_EL;
    }
  }
}

// No flux: with constant saturation the field is unchanged (to round-off); with a
// saturation change it is rescaled by S0/S1.
TEST(Advection, StillAndRescaledFields) {
  for (const Scheme& sc : ALL) {
    SCOPED_TRACE(name(sc));
    Block b(2, 2, 2);
    TransportState& t = b.t;
    t.tp.IADV = sc.IADV;
    t.tp.IREC = sc.IREC;
    t.tp.ISTENC = sc.ISTENC;
    t.VN.fill(0.0);
    t.CDIFF.fill(0.0);
    test::random_field(t.COLD, 3);
    volfin(b.m, b.g.VOLUR, 1.0, t);
    for (int e = 1; e <= b.m.NT; ++e) EXPECT_DOUBLE_EQ(t.CNEW(e), t.COLD(e));
    test::random_field(t.SWPINT_EL, 4, 0.3, 1.0);
    test::random_field(t.SWINT_EL, 5, 0.3, 1.0);
    volfin(b.m, b.g.VOLUR, 1.0, t);
    for (int e = 1; e <= b.m.NT; ++e)
      EXPECT_NEAR(t.CNEW(e), t.COLD(e) * t.SWPINT_EL(e) / t.SWINT_EL(e), 1e-15);
  }
}

// IADV 2 with a zero CDIFF is IADV 1.
TEST(Advection, CorrectionOfZeroChangesNothing) {
  Block b(3, 2, 2);
  TransportState& t = b.t;
  b.uniform_flux(0.1, 0.05, -0.1);
  test::random_field(t.COLD, 11);
  t.CDIFF.fill(0.0);
  t.tp.IREC = 3;
  t.tp.IADV = 1;
  volfin(b.m, b.g.VOLUR, 0.5, t);
  const RArray1 one = t.CNEW;
  t.tp.IADV = 2;
  volfin(b.m, b.g.VOLUR, 0.5, t);
  for (int e = 1; e <= b.m.NT; ++e) EXPECT_EQ(t.CNEW(e), one(e));
}

// A square pulse carried along x by Heun sub-steps: the limited options
// (the extremum test of the four planes, the ratio and extreme-value
// limiters of one plane, the multidimensional limiter) stay within [0, 1]
// (the ratio and extreme-value limiters to 1e-3, their tolerance), the
// unlimited ones overshoot; clipping each face state between the element
// and its neighbour bounds no extremum and is only held to the scaling
// check, and so are the single-stage and predictor-corrector steps, which
// are not strong-stability preserving; every option but the unstable
// unlimited ones gives, for the pulse
// times 1e-6, the result times 1e-6.
// The time-centred single stage (IADV 2, its correction carried from
// sub-step to sub-step) stays within [0, 1] with the extremum test, the
// ratio limiter and the multidimensional limiter (to their tolerances;
// 1.03e-3 and 3.6e-4 measured): a correction that could carry a face
// state past its neighbour's value overshoots by 0.1.
TEST(Advection, LimitersKeepASquarePulseInBounds) {
  enum Bound { bounded, overshoots, no_claim };
  struct Case {
    Scheme s;
    Bound bound;
    double tol;
  };
  const Case cases[] = {{{4, 1, 0}, bounded, 1e-12},    {{4, 2, 2}, bounded, 1e-3},     {{4, 2, 4}, bounded, 1e-3},
                        {{4, 4, 2}, bounded, 1e-3},     {{4, 4, 4}, bounded, 1e-3},     {{4, 3, 0}, bounded, 1e-12},
                        {{1, 3, 0}, no_claim, 0.0},    {{3, 2, 4}, no_claim, 0.0},     {{4, 1, 1}, no_claim, 0.0},
                        {{4, 2, 1}, no_claim, 0.0},     {{4, 4, 1}, no_claim, 0.0},     {{4, 2, 3}, overshoots, 0.0},
                        {{4, 1, 2}, overshoots, 0.0},   {{4, 4, 3}, overshoots, 0.0},   {{2, 1, 0}, bounded, 1e-12},
                        {{2, 2, 2}, bounded, 2e-3},     {{2, 4, 2}, bounded, 1e-3},     {{2, 3, 0}, bounded, 1e-3},
                        {{2, 2, 4}, no_claim, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.s));
    double lo = 1e300, hi = -1e300;
    RArray1 big, small;
    for (double scale : {1.0, 1.0e-6}) {
      Block b(12, 2, 1, 0.25, 0.25);
      TransportState& t = b.t;
      t.tp.IADV = c.s.IADV;
      t.tp.IREC = c.s.IREC;
      t.tp.ISTENC = c.s.ISTENC;
      b.uniform_flux(1.0, 0.0, 0.0);
      for (int e = 1; e <= b.m.NT; ++e) t.COLD(e) = (b.m.XC(e) > 0.5 && b.m.XC(e) < 1.25) ? scale : 0.0;
      for (int k = 0; k < 8; ++k) {
        volfin(b.m, b.g.VOLUR, 0.02, t);
        t.COLD = t.CNEW;
      }
      for (int e = 1; e <= b.m.NT; ++e) {
        ASSERT_TRUE(std::isfinite(t.CNEW(e)));
        if (scale == 1.0) {
          lo = std::min(lo, t.CNEW(e));
          hi = std::max(hi, t.CNEW(e));
        }
      }
      (scale == 1.0 ? big : small) = t.CNEW;
    }
    if (c.bound == overshoots) {
      EXPECT_TRUE(lo < -1e-3 || hi > 1.0 + 1e-3) << "range " << lo << " .. " << hi;
      continue;
    }
    for (int e = 1; e <= big.size(); ++e) EXPECT_NEAR(small(e), 1e-6 * big(e), 1e-12 * 1e-6) << "element " << e;
    if (c.bound == bounded) {
      EXPECT_GE(lo, -c.tol);
      EXPECT_LE(hi, 1.0 + c.tol);
    }
  }
}

// The unlimited planes reproduce a linear field: the face states of every
// interior face equal the field at the face centroid.  (The limited options
// need not: on skewed tetrahedra a face centroid can lie beyond the
// neighbour's centroid along the gradient, and they then flatten the plane.)
TEST(Reconstruction, LinearFieldIsReproducedExactly) {
  const Scheme cases[] = {{1, 1, 2}, {1, 1, 3}, {1, 2, 3}, {1, 4, 3}};
  for (const Scheme& sc : cases) {
    SCOPED_TRACE(name(sc));
    Block b(4, 4, 3, 0.5, 1.0, 0.1, 0.1);
    TransportState& t = b.t;
    auto lin = [](double x, double y, double z) { return 1.0 + 0.3 * x - 0.2 * y + 0.5 * z; };
    for (int e = 1; e <= b.m.NT; ++e) t.COLD(e) = lin(b.m.XC(e), b.m.YC(e), b.m.ZC(e));
    ReconInput in;
    in.m = &b.m;
    in.f = &t.fc;
    in.PUNTDIR = &t.PUNTDIR;
    in.PRESCFA_TRA = &t.faces.PRESCFA_TRA;
    in.CDIFF = &t.CDIFF;
    in.IADV = 1;
    in.ISTENC = sc.ISTENC;
    in.IREC = sc.IREC;
    t.PRECL.fill(0.0);
    t.PRECR.fill(0.0);
    if (sc.IREC == 1) tvd_durlo(in, t.COLD, t.PRECL, t.PRECR);
    if (sc.IREC == 2 || sc.IREC == 4) extr_tvd(in, t.COLD, t.PRECL, t.PRECR);
    if (sc.IREC == 3) mlg_limiter(in, t.COLD, t.PRECL, t.PRECR);
    for (int k = 1; k <= t.fc.NFACE; ++k) {
      if (t.fc.PLIST(2, k) == 0) continue;
      // only faces of elements whose four neighbours exist: the boundary
      // slots stand in with the element's own value
      bool inner = true;
      for (int side = 1; side <= 2; ++side)
        for (int s = 1; s <= 4; ++s) inner = inner && t.fc.NEIGH(s, t.fc.PLIST(side, k)) != 0;
      if (!inner) continue;
      const double want = lin(t.fc.FACECENTROID(1, k), t.fc.FACECENTROID(2, k), t.fc.FACECENTROID(3, k));
      EXPECT_NEAR(t.PRECL(k), want, 1e-12) << "face " << k;
      EXPECT_NEAR(t.PRECR(k), want, 1e-12) << "face " << k;
    }
  }
}

// The face states do not depend on the order in which each tetrahedron
// lists its nodes: the same block with every element's nodes reversed or
// rotated (centroids, basis coefficients and faces rebuilt) gives the same
// states for every option, on a front between two plateaus along x, where
// whole families of candidates tie.
TEST(Reconstruction, FaceStatesDoNotDependOnTheNodeOrder) {
  Block a(16, 2, 2, 0.1, 0.3), b(16, 2, 2, 0.1, 0.3);
  Mesh& m = b.m;
  for (int e = 1; e <= m.NT; ++e) {
    int n[4] = {m.TETRA(1, e), m.TETRA(2, e), m.TETRA(3, e), m.TETRA(4, e)};
    for (int k = 0; k < 4; ++k) m.TETRA(k + 1, e) = e % 2 == 0 ? n[3 - k] : n[(k + 1 + e % 3) % 4];
  }
  nodelt(m.NT, m.TETRA, m.X, m.XC);
  nodelt(m.NT, m.TETRA, m.Y, m.YC);
  nodelt(m.NT, m.TETRA, m.Z, m.ZC);
  volbas(b.d.io, m, b.g);
  connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, b.t.fc);
  face_geometry(m, m.NNOD, b.t.fc);
  ASSERT_EQ(a.t.fc.NFACE, b.t.fc.NFACE);
  int changed = 0;
  for (int e = 1; e <= m.NT; ++e) changed += a.m.XC(e) != m.XC(e) || a.g.BI(1, e) != b.g.BI(1, e);
  ASSERT_GT(changed, 0);  // the rebuilt geometry differs in its last bits or its slots
  auto front = [](double x) { return x < 0.5 ? 1.0 : x > 1.1 ? 0.0 : 0.5 * std::erfc((x - 0.8) / 0.2); };
  for (Block* k : {&a, &b})
    for (int e = 1; e <= k->m.NT; ++e) k->t.COLD(e) = front(k->m.XC(e));
  const Scheme cases[] = {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2},
                          {1, 2, 4}, {1, 4, 2}, {1, 4, 4}, {1, 3, 0}};
  for (const Scheme& sc : cases) {
    SCOPED_TRACE(name(sc));
    for (Block* k : {&a, &b}) {
      TransportState& t = k->t;
      ReconInput in;
      in.m = &k->m;
      in.f = &t.fc;
      in.PUNTDIR = &t.PUNTDIR;
      in.PRESCFA_TRA = &t.faces.PRESCFA_TRA;
      in.CDIFF = &t.CDIFF;
      in.IADV = 1;
      in.ISTENC = sc.ISTENC;
      in.IREC = sc.IREC;
      t.PRECL.fill(0.0);
      t.PRECR.fill(0.0);
      if (sc.IREC == 1) tvd_durlo(in, t.COLD, t.PRECL, t.PRECR);
      if (sc.IREC == 2 || sc.IREC == 4) extr_tvd(in, t.COLD, t.PRECL, t.PRECR);
      if (sc.IREC == 3) mlg_limiter(in, t.COLD, t.PRECL, t.PRECR);
    }
    double dmax = 0.0;
    for (int f = 1; f <= a.t.fc.NFACE; ++f)
      dmax = std::max({dmax, std::fabs(a.t.PRECL(f) - b.t.PRECL(f)), std::fabs(a.t.PRECR(f) - b.t.PRECR(f))});
    EXPECT_LE(dmax, 1e-12);
  }
}

// A degenerate stencil (four stencil points in one plane: a flat element
// whose neighbours' centroids are coplanar with it) gives finite values.
TEST(Reconstruction, DegenerateStencilGivesFiniteValues) {
  double g[3], d;
  const double pc[3] = {0, 0, 0};
  const double ps[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  const double vs[4] = {1, 2, 3, 4};
  iperplane(2, pc, ps, 0.0, vs, g, d);
  EXPECT_FALSE(std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]));
  // the whole pipeline on a block whose elements are squashed to zero height
  Block b(3, 1, 1, 1.0, 1.0e-30);
  TransportState& t = b.t;
  test::random_field(t.COLD, 21);
  ReconInput in;
  in.m = &b.m;
  in.f = &t.fc;
  in.PUNTDIR = &t.PUNTDIR;
  in.PRESCFA_TRA = &t.faces.PRESCFA_TRA;
  in.CDIFF = &t.CDIFF;
  in.IADV = 1;
  for (int irec : {1, 2, 3, 4})
    for (int istenc : {0, 1, 2, 3, 4}) {
      in.IREC = irec;
      in.ISTENC = istenc;
      if (irec == 1) tvd_durlo(in, t.COLD, t.PRECL, t.PRECR);
      if (irec == 2 || irec == 4) extr_tvd(in, t.COLD, t.PRECL, t.PRECR);
      if (irec == 3) mlg_limiter(in, t.COLD, t.PRECL, t.PRECR);
      for (int k = 1; k <= t.fc.NFACE; ++k) {
        EXPECT_TRUE(std::isfinite(t.PRECL(k))) << irec << " " << istenc;
        EXPECT_TRUE(std::isfinite(t.PRECR(k))) << irec << " " << istenc;
      }
    }
}

TEST(Reconstruction, HelperRoutines) {
  const double v[] = {1.0, -5.0, 3.0, 3.0, 2.0};
  EXPECT_EQ(idmax(5, v, 1), 3);
  EXPECT_EQ(idmax(3, v, 2), 2);  // 1, 3, 2: the largest signed value
  EXPECT_EQ(idmax(0, v, 1), 0);
  EXPECT_EQ(idmax(2, v, 0), 0);
  EXPECT_DOUBLE_EQ(det(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0);
  EXPECT_DOUBLE_EQ(det(1, 2, 3, 4, 5, 6, 7, 8, 10), -3.0);
}

}  // namespace
}  // namespace quelm
