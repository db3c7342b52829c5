// Element faces: the tables of one and two tetrahedra, the tables of a
// block (every face closed, lists sized from the mesh), face fluxes of a
// uniform flux in both modes, and the face types of a step.
#include <gtest/gtest.h>

#include <cmath>

#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

Mesh tets(const std::vector<std::array<double, 3>>& p, const std::vector<std::array<int, 4>>& t) {
  Mesh m;
  m.N = static_cast<int>(p.size());
  m.NT = static_cast<int>(t.size());
  m.X.resize(m.N);
  m.Y.resize(m.N);
  m.Z.resize(m.N);
  for (int i = 1; i <= m.N; ++i) {
    m.X(i) = p[static_cast<std::size_t>(i - 1)][0];
    m.Y(i) = p[static_cast<std::size_t>(i - 1)][1];
    m.Z(i) = p[static_cast<std::size_t>(i - 1)][2];
  }
  m.TETRA.resize(5, m.NT);
  for (int e = 1; e <= m.NT; ++e) {
    for (int k = 1; k <= 4; ++k) m.TETRA(k, e) = t[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(k - 1)];
    m.TETRA(5, e) = 1;
  }
  return m;
}

TEST(Faces, OneAndTwoTetrahedra) {
  const std::vector<std::array<double, 3>> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  {
    Mesh m = tets(p, {{4, 2, 1, 3}});
    Faces f;
    connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, f);
    ASSERT_EQ(f.NFACE, 4);
    double area = 0.0;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(f.NEIGH(k, 1), 0);
      EXPECT_EQ(f.PLIST(2, k), 0);
      EXPECT_EQ(f.SIDE_CNC(k, 1), k);
      EXPECT_LT(f.ISIDE(1, k), f.ISIDE(2, k));
      EXPECT_LT(f.ISIDE(2, k), f.ISIDE(3, k));
      area += f.AREFACE(k);
    }
    EXPECT_NEAR(area, 1.5 + 0.5 * std::sqrt(3.0), 1e-14);
  }
  Mesh m = tets(p, {{5, 2, 3, 4}, {1, 2, 3, 4}});
  Faces f;
  connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, f);
  ASSERT_EQ(f.NFACE, 7);
  int shared = 0;
  for (int k = 1; k <= 7; ++k)
    if (f.PLIST(2, k) != 0) {
      ++shared;
      EXPECT_EQ(f.PLIST(1, k), 1);
      EXPECT_EQ(f.PLIST(2, k), 2);
      EXPECT_EQ(f.ISIDE(1, k), 2);
      EXPECT_EQ(f.ISIDE(3, k), 4);
    }
  EXPECT_EQ(shared, 1);
  for (int e = 1; e <= 2; ++e)
    for (int k = 1; k <= 4; ++k) {
      const int face = f.SIDE_CNC(k, e);
      EXPECT_EQ(f.NEIGH(k, e), f.PLIST(2, face) == 0 ? 0 : 3 - e) << "element " << e << " slot " << k;
    }
}

// On a block whose surface nodes meet up to eight triangles: every face of
// every element is found once in its element's slots, the outward normals
// close each element, the node lists hold every incidence (sized from the
// mesh), and SURFAR and the boundary areas add up.
TEST(Faces, BlockTablesAreConsistent) {
  Block b(4, 3, 3, 0.5, 1.2, 0.1, -0.05);
  const Mesh& m = b.m;
  const Faces& f = b.t.fc;
  EXPECT_EQ(4 * m.NT, [&] {
    int n = 0;
    for (int k = 1; k <= f.NFACE; ++k) n += f.PLIST(2, k) != 0 ? 2 : 1;
    return n;
  }());
  for (int e = 1; e <= m.NT; ++e) {
    double closure[3] = {0, 0, 0}, sum = 0.0;
    for (int k = 1; k <= 4; ++k) {
      const int face = f.SIDE_CNC(k, e);
      EXPECT_TRUE(f.PLIST(1, face) == e || f.PLIST(2, face) == e);
      if (k > 1) {
        EXPECT_LT(f.SIDE_CNC(k - 1, e), face);
      }
      double n[3];
      evalelementfacenormal(e, k, n, f, m.XC, m.YC, m.ZC);
      const double g[3] = {f.FACECENTROID(1, face) - m.XC(e), f.FACECENTROID(2, face) - m.YC(e),
                           f.FACECENTROID(3, face) - m.ZC(e)};
      EXPECT_GT(n[0] * g[0] + n[1] * g[1] + n[2] * g[2], 0.0);
      for (int c = 0; c < 3; ++c) closure[c] += n[c] * f.AREFACE(face);
      sum += f.AREFACE(face);
    }
    for (double c : closure) EXPECT_NEAR(c, 0.0, 1e-13);
    EXPECT_NEAR(f.SURFAR(e), sum, 1e-13);
  }
  int incidences = 0;
  IArray1 count(m.N, 0);
  for (int e = 1; e <= m.NT; ++e)
    for (int i = 1; i <= 4; ++i) ++count(m.TETRA(i, e));
  for (int n = 1; n <= m.N; ++n) {
    incidences += f.NODE_ELEMENTCOUNT(n);
    EXPECT_EQ(f.NODE_ELEMENTCOUNT(n), count(n));
    EXPECT_LE(f.NODE_ELEMENTCOUNT(n), f.MAXNE);
    for (int k = 1; k <= f.NODE_ELEMENTCOUNT(n); ++k) {
      const int e = f.NODE_ELEMENTIDS(k, n);
      EXPECT_TRUE(m.TETRA(1, e) == n || m.TETRA(2, e) == n || m.TETRA(3, e) == n || m.TETRA(4, e) == n);
    }
    for (int k = 2; k <= f.NODE_FACECOUNT(n); ++k) EXPECT_LT(f.NODE_FACEIDS(k - 1, n), f.NODE_FACEIDS(k, n));
  }
  EXPECT_EQ(incidences, 4 * m.NT);
  double boundary = 0.0, bnd_nodes = 0.0, top = 0.0;
  for (int k = 1; k <= f.NFACE; ++k) {
    if (f.PLIST(2, k) == 0) boundary += f.AREFACE(k);
    if (f.SURFACE_FACE(k)) top += f.PLANAREA(k);
  }
  for (int n = 1; n <= m.N; ++n) bnd_nodes += f.BNDAREA(n);
  EXPECT_NEAR(bnd_nodes, boundary, 1e-12);
  EXPECT_NEAR(top, 2.0 * 1.5, 1e-12);  // the plan area of the surface
}

// A uniform flux: VN = q.n A on every face, the two modes agree on the
// interior faces, and every element's outflows sum to zero.
TEST(Faces, UniformFluxInBothModes) {
  Block b(3, 3, 2, 1.0, 1.0, 0.2, 0.1);
  const Mesh& m = b.m;
  Faces& f = b.t.fc;
  const double q[3] = {0.3, -0.2, -0.7};
  RArray1 U(m.NT, q[0]), V(m.NT, q[1]), W(m.NT, q[2]);
  b.uniform_flux(q[0], q[1], q[2]);
  const RArray1 vn2 = b.t.VN;
  velocityinital(m.NT, U, V, W, m.XC, m.YC, m.ZC, f);
  RArray1 vn1(f.NFACE);
  fluxtra(1, f, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, f.FACES_FACEFLUX, b.t.BKCFLOWINT_NODE, vn1);
  for (int k = 1; k <= f.NFACE; ++k) {
    const int e = f.PLIST(1, k);
    int s = 1;
    while (f.SIDE_CNC(s, e) != k) ++s;
    double n[3];
    evalelementfacenormal(e, s, n, f, m.XC, m.YC, m.ZC);
    const double exact = (q[0] * n[0] + q[1] * n[1] + q[2] * n[2]) * f.AREFACE(k);
    EXPECT_NEAR(vn2(k), exact, 1e-13);
    EXPECT_NEAR(vn1(k), exact, 1e-13);
  }
  for (int e = 1; e <= m.NT; ++e) {
    double out = 0.0;
    for (int s = 1; s <= 4; ++s) {
      const int k = f.SIDE_CNC(s, e);
      out += f.PLIST(1, k) == e ? vn2(k) : -vn2(k);
    }
    EXPECT_NEAR(out, 0.0, 1e-13);
  }
}

// Face types of a step on a tilted block: rain on the flux-controlled
// surface nodes enters through the surface faces only, as rain per unit
// plan area times the plan area (in all exactly the rain); the lateral faces
// touching those nodes carry nothing; faces all of whose nodes are held are
// held, and only their held nodes' fluxes go through them.
TEST(Faces, SurfaceFacesTakeExactlyTheRain) {
  Block b(3, 2, 2, 1.0, 1.0, 0.4, 0.2);
  const Mesh& m = b.m;
  Faces& f = b.t.fc;
  const int NNOD = m.NNOD;
  IArray1 held(m.N, 0), ifatm(NNOD, 0);
  RArray1 bk(m.N, 0.0), act(NNOD, 0.0);
  double rain = 0.0;
  for (int i = 1; i <= NNOD; ++i) {
    act(i) = 1.0e-3 * b.g.ARENOD(i) * (1.0 + 0.1 * i);
    bk(i) = act(i);
    rain += act(i);
  }
  // the base held (its outflow in BKCFLOW)
  const int base0 = m.NSTR * NNOD;
  double outflow = 0.0;
  for (int i = 1; i <= NNOD; ++i) {
    held(base0 + i) = 1;
    bk(base0 + i) = -0.5e-3 * i;
    outflow += bk(base0 + i);
  }
  FaceTypeInput in;
  in.NNOD = NNOD;
  in.PUNTDIRFLOW_NODE = &held;
  in.BKCFLOW_NODE = &bk;
  in.IFATM = &ifatm;
  in.ATMACT = &act;
  in.ARENOD = &b.g.ARENOD;
  in.atmospheric = true;
  upd_facetype(in, f);
  RArray1 U(m.NT, 0.0);
  fluxtra(2, f, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, U, U, b.t.FACEFLUX, bk, b.t.VN);
  double in_surface = 0.0, through_held = 0.0, other = 0.0;
  for (int k = 1; k <= f.NFACE; ++k) {
    if (f.PLIST(2, k) != 0) continue;
    if (f.SURFACE_FACE(k))
      in_surface -= b.t.VN(k);
    else if (f.FACES_FACETYPE(k) == 0)
      through_held -= b.t.VN(k);
    else
      other += std::fabs(b.t.VN(k));
  }
  EXPECT_NEAR(in_surface, rain, 1e-15 * rain + 1e-18);
  EXPECT_NEAR(through_held, outflow, 1e-15);
  EXPECT_EQ(other, 0.0);
}

}  // namespace
}  // namespace quelm
