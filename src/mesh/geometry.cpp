#include "mesh/geometry.hpp"

#include <cmath>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format fmt_zero_area(
    "(/,' ERROR IN SUBROUTINE AREA2D: ZERO AREA CALCULATED',/,'    AT ELEMENT ',I6,'  NODE NUMBERS:',3I6)");
const Format fmt_zero_volume(
    "(/,' ERROR IN SUBROUTINE VOLBAS: ZERO AREA CALCULATED',/,'    AT ELEMENT ',I6,'  NODE NUMBERS:',4I6)");

void size_to(RArray1& a, int n) {
  if (a.size() != n) a.resize(n);
}
void size_to(IArray1& a, int n) {
  if (a.size() != n) a.resize(n);
}
void size_to(RArray2& a, int n1, int n2) {
  if (a.size1() != n1 || a.size2() != n2) a.resize(n1, n2);
}

// det of the 3x3 matrix with rows (1, u, v) of the points a, b, c.
inline double det1uv(double ua, double va, double ub, double vb, double uc, double vc) {
  return (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
}

}  // namespace

// The differences of coordinates give the same value as the expanded
// formula and keep its precision far from the origin (map coordinates); a
// triangle of collinear points gives an exact zero.
double areas(const IArray2& TRIANG, int t, const RArray1& X, const RArray1& Y) {
  const int n1 = TRIANG(1, t), n2 = TRIANG(2, t), n3 = TRIANG(3, t);
  return 0.5 * ((X(n2) - X(n1)) * (Y(n3) - Y(n1)) - (X(n3) - X(n1)) * (Y(n2) - Y(n1)));
}

void area2d(Channels& io, const Mesh& m, Geometry& g) {
  size_to(g.ARENOD, m.NNOD);
  size_to(g.AREA, m.NTRI);
  g.ARENOD.fill(0.0);
  for (int t = 1; t <= m.NTRI; ++t) {
    const double a = areas(m.TRIANG, t, m.X, m.Y);
    if (a == 0.0) {
      io.put(ch::listing, fmt_zero_area, t, m.TRIANG(1, t), m.TRIANG(2, t), m.TRIANG(3, t));
      fatal_error("");
    }
    const double third = std::fabs(a) / 3.0;
    g.AREA(t) = std::fabs(a);
    for (int i = 1; i <= 3; ++i) g.ARENOD(m.TRIANG(i, t)) += third;
  }
}

namespace {

// BI, CI, DI are the cofactors of the x, y and z columns, which involve only
// coordinate differences.  AI, the cofactor of the column of ones, follows
// from phi_i = 1/4 at the centroid: AI(i) = V/4 - (BI xc + CI yc + DI zc),
// the same value without the cancellation of the triple products of
// absolute coordinates.
// DI(i + 1): the cofactor of the z column.
inline double cofactor_z(const double (&x)[4], const double (&y)[4], int i) {
  constexpr int other[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  const int a = other[i][0], o = other[i][1], c = other[i][2];
  const double s = (i % 2 == 0) ? 1.0 : -1.0;
  return -s * det1uv(x[a], y[a], x[o], y[o], x[c], y[c]) / 6.0;
}

inline void cofactors(const double (&x)[4], const double (&y)[4], const double (&z)[4], double v, Basis& b) {
  const double xc = 0.25 * (x[0] + x[1] + x[2] + x[3]);
  const double yc = 0.25 * (y[0] + y[1] + y[2] + y[3]);
  const double zc = 0.25 * (z[0] + z[1] + z[2] + z[3]);
  // the other three rows of row i, ascending
  constexpr int other[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  for (int i = 0; i < 4; ++i) {
    const int a = other[i][0], o = other[i][1], c = other[i][2];
    // (-1)^(i+j) for 1-based row i+1 and column j = 2, 3, 4
    const double s = (i % 2 == 0) ? 1.0 : -1.0;
    b.BI[i] = -s * det1uv(y[a], z[a], y[o], z[o], y[c], z[c]) / 6.0;
    b.CI[i] = s * det1uv(x[a], z[a], x[o], z[o], x[c], z[c]) / 6.0;
    b.DI[i] = cofactor_z(x, y, i);
    b.AI[i] = 0.25 * v - (b.BI[i] * xc + b.CI[i] * yc + b.DI[i] * zc);
  }
}

inline double signed_volume(const double (&x)[4], const double (&y)[4], const double (&z)[4]) {
  const double ax = x[1] - x[0], ay = y[1] - y[0], az = z[1] - z[0];
  const double bx = x[2] - x[0], by = y[2] - y[0], bz = z[2] - z[0];
  const double cx = x[3] - x[0], cy = y[3] - y[0], cz = z[3] - z[0];
  return (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
}

inline void gather(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, double (&x)[4],
                   double (&y)[4], double (&z)[4]) {
  for (int m = 0; m < 4; ++m) {
    const int n = TETRA(m + 1, e);
    x[m] = X(n);
    y[m] = Y(n);
    z[m] = Z(n);
  }
}

}  // namespace

double volums(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z) {
  double x[4], y[4], z[4];
  gather(TETRA, e, X, Y, Z, x, y, z);
  return signed_volume(x, y, z);
}

void basis6(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, Basis& b) {
  double x[4], y[4], z[4];
  gather(TETRA, e, X, Y, Z, x, y, z);
  cofactors(x, y, z, signed_volume(x, y, z), b);
}

void basis_di(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, double (&di)[4]) {
  double x[4], y[4], z[4];
  gather(TETRA, e, X, Y, Z, x, y, z);
  for (int i = 0; i < 4; ++i) di[i] = cofactor_z(x, y, i);
}

void volbas(Channels& io, const Mesh& m, Geometry& g) {
  size_to(g.VOLNOD, m.N);
  size_to(g.VOLU, m.NT);
  size_to(g.VOLUR, m.NT);
  size_to(g.IVOL, m.NT);
  g.AI.resize(0, 0);
  size_to(g.BI, 4, m.NT);
  size_to(g.CI, 4, m.NT);
  size_to(g.DI, 4, m.NT);
  g.VOLNOD.fill(0.0);
  Basis b;
  double x[4], y[4], z[4];
  for (int e = 1; e <= m.NT; ++e) {
    gather(m.TETRA, e, m.X, m.Y, m.Z, x, y, z);
    const double v = signed_volume(x, y, z);
    if (v == 0.0) {
      io.put(ch::listing, fmt_zero_volume, e, m.TETRA(1, e), m.TETRA(2, e), m.TETRA(3, e), m.TETRA(4, e));
      fatal_error("");
    }
    const double av = std::fabs(v);
    g.IVOL(e) = v > 0.0 ? 1 : -1;
    g.VOLU(e) = av;
    g.VOLUR(e) = 1.0 / av;
    cofactors(x, y, z, v, b);
    for (int i = 1; i <= 4; ++i) {
      g.BI(i, e) = b.BI[i - 1];
      g.CI(i, e) = b.CI[i - 1];
      g.DI(i, e) = b.DI[i - 1];
      g.VOLNOD(m.TETRA(i, e)) += 0.25 * av;
    }
  }
}

}  // namespace quelm
