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

double volums(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z) {
  const int n1 = TETRA(1, e), n2 = TETRA(2, e), n3 = TETRA(3, e), n4 = TETRA(4, e);
  const double ax = X(n2) - X(n1), ay = Y(n2) - Y(n1), az = Z(n2) - Z(n1);
  const double bx = X(n3) - X(n1), by = Y(n3) - Y(n1), bz = Z(n3) - Z(n1);
  const double cx = X(n4) - X(n1), cy = Y(n4) - Y(n1), cz = Z(n4) - Z(n1);
  return (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
}

// BI, CI, DI are the cofactors of the x, y and z columns, which involve only
// coordinate differences.  AI, the cofactor of the column of ones, follows
// from phi_i = 1/4 at the centroid: AI(i) = V/4 - (BI xc + CI yc + DI zc),
// the same value without the cancellation of the triple products of
// absolute coordinates.
void basis6(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, Basis& b) {
  double x[4], y[4], z[4];
  for (int m = 0; m < 4; ++m) {
    const int n = TETRA(m + 1, e);
    x[m] = X(n);
    y[m] = Y(n);
    z[m] = Z(n);
  }
  const double xc = 0.25 * (x[0] + x[1] + x[2] + x[3]);
  const double yc = 0.25 * (y[0] + y[1] + y[2] + y[3]);
  const double zc = 0.25 * (z[0] + z[1] + z[2] + z[3]);
  const double v = volums(TETRA, e, X, Y, Z);
  for (int i = 0; i < 4; ++i) {
    // the other three rows in ascending order; (-1)^(i+j) with 1-based i, j
    int o[3], k = 0;
    for (int m = 0; m < 4; ++m)
      if (m != i) o[k++] = m;
    const double s = (i % 2 == 0) ? 1.0 : -1.0;  // sign of the x column (j = 2) for row i+1
    const int a = o[0], bb = o[1], c = o[2];
    b.BI[i] = -s * det1uv(y[a], z[a], y[bb], z[bb], y[c], z[c]) / 6.0;
    b.CI[i] = s * det1uv(x[a], z[a], x[bb], z[bb], x[c], z[c]) / 6.0;
    b.DI[i] = -s * det1uv(x[a], y[a], x[bb], y[bb], x[c], y[c]) / 6.0;
    b.AI[i] = 0.25 * v - (b.BI[i] * xc + b.CI[i] * yc + b.DI[i] * zc);
  }
}

void volbas(Channels& io, const Mesh& m, Geometry& g) {
  size_to(g.VOLNOD, m.N);
  size_to(g.VOLU, m.NT);
  size_to(g.VOLUR, m.NT);
  size_to(g.IVOL, m.NT);
  size_to(g.AI, 4, m.NT);
  size_to(g.BI, 4, m.NT);
  size_to(g.CI, 4, m.NT);
  size_to(g.DI, 4, m.NT);
  g.VOLNOD.fill(0.0);
  Basis b;
  for (int e = 1; e <= m.NT; ++e) {
    const double v = volums(m.TETRA, e, m.X, m.Y, m.Z);
    if (v == 0.0) {
      io.put(ch::listing, fmt_zero_volume, e, m.TETRA(1, e), m.TETRA(2, e), m.TETRA(3, e), m.TETRA(4, e));
      fatal_error("");
    }
    const double av = std::fabs(v);
    g.IVOL(e) = v > 0.0 ? 1 : -1;
    g.VOLU(e) = av;
    g.VOLUR(e) = 1.0 / av;
    basis6(m.TETRA, e, m.X, m.Y, m.Z, b);
    for (int i = 1; i <= 4; ++i) {
      g.AI(i, e) = b.AI[i - 1];
      g.BI(i, e) = b.BI[i - 1];
      g.CI(i, e) = b.CI[i - 1];
      g.DI(i, e) = b.DI[i - 1];
      g.VOLNOD(m.TETRA(i, e)) += 0.25 * av;
    }
  }
}

}  // namespace quelm
