// Linear reconstruction inside each tetrahedron and its limiting: the face
// states of the second-order advection.
//
// Deliberate choices where the plain tests go wrong:
// - a candidate gradient that is not finite (a degenerate stencil: a zero
//   determinant, a singular least-squares matrix) is discarded before any
//   test, so it can never pass a clipping, a ratio limiter or the unlimited
//   options; with no finite candidate the face states are first order;
// - the tolerances of the tests are relative to the largest magnitude of
//   the stencil's values, so a field scaled by any factor gives the result
//   scaled by that factor, whatever the unit of concentration;
// - under IADV 2 the time correction CDIFF added to a face state never
//   carries it beyond the element's value and the slot's stencil value
//   (nor beyond where the reconstruction put it): unclipped, the correction
//   of a sharp front overshoots by a tenth of the jump.
//
// - candidates are ranked (by |g| in tvd_durlo, by the limited |g| in
//   mlg_limiter) with a relative tolerance TIE: magnitudes that agree to
//   it count as equal and keep their stencil order (the element's faces in
//   ascending face number).  On regular meshes whole families of candidates
//   tie exactly in exact arithmetic; an exact comparison then broke the tie
//   on the last bits of the centroids and basis coefficients, which depend on
//   the order in which a tetrahedron lists its nodes, and the concentrations
//   followed (face states 0.03 apart on a front between two node orders
//   of a block's tetrahedra).
//
// The least-squares plane is solved with coordinates taken relative to the
// element centroid, which leaves the plane unchanged and keeps the normal
// equations well conditioned far from the origin.
#include <algorithm>
#include <cmath>

#include "common/threads.hpp"
#include "mesh/geometry.hpp"
#include "transport/transport.hpp"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info);
}

namespace quelm {

namespace {

constexpr double EPS_EXTR = 0.0010000000474974513;
constexpr double EPS_TEST = 1.000000013351432e-10;
constexpr double TIE = 1.0e-9;

// a ranks below b: its magnitude is smaller beyond the tie tolerance (a
// non-finite candidate, magnitude -1, below every finite one).
inline bool ranks_below(double a, double b) { return b >= 0.0 && a < b * (1.0 - TIE); }

bool finite3(const double g[3]) { return std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]); }

// The element's stencil: centroid, value, the four stencil points and
// values, and the four face centroids.
struct Stencil {
  double PC[3];
  double UC;
  double PS[4][3];
  double VS[4];
  double F[4][3];
  double scale;  // largest magnitude of the element and stencil values
};

void stencil(const ReconInput& in, const RArray1& U, int i, Stencil& s) {
  const Mesh& m = *in.m;
  const Faces& f = *in.f;
  s.PC[0] = m.XC(i);
  s.PC[1] = m.YC(i);
  s.PC[2] = m.ZC(i);
  s.UC = U(i);
  s.scale = std::fabs(s.UC);
  for (int k = 1; k <= 4; ++k) {
    const int face = f.SIDE_CNC(k, i);
    for (int c = 0; c < 3; ++c) s.F[k - 1][c] = f.FACECENTROID(c + 1, face);
    const int nb = f.NEIGH(k, i);
    if (nb != 0) {
      s.PS[k - 1][0] = m.XC(nb);
      s.PS[k - 1][1] = m.YC(nb);
      s.PS[k - 1][2] = m.ZC(nb);
      s.VS[k - 1] = U(nb);
    } else {
      for (int c = 0; c < 3; ++c) s.PS[k - 1][c] = s.F[k - 1][c];
      const int p = (*in.PUNTDIR)(face);
      s.VS[k - 1] = p != 0 ? (*in.PRESCFA_TRA)(p) : s.UC;
    }
    s.scale = std::max(s.scale, std::fabs(s.VS[k - 1]));
  }
}

// Stores the face values y of element i, under IADV 2 with the time
// correction of the element, kept within the slot's interval.
void assign(const ReconInput& in, const Stencil& s, int i, const double y[4], RArray1& PRECL, RArray1& PRECR) {
  const Faces& f = *in.f;
  const double add = in.IADV == 2 ? (*in.CDIFF)(i) : 0.0;
  for (int k = 1; k <= 4; ++k) {
    const int face = f.SIDE_CNC(k, i);
    double v = y[k - 1];
    if (add != 0.0) {
      const double lo = std::min({s.UC, s.VS[k - 1], v}), hi = std::max({s.UC, s.VS[k - 1], v});
      v = std::clamp(v + add, lo, hi);
    }
    if (i == f.PLIST(1, face)) {
      PRECL(face) = v;
      if (f.PLIST(2, face) == 0) {
        const int p = (*in.PUNTDIR)(face);
        PRECR(face) = p != 0 ? (*in.PRESCFA_TRA)(p) : 0.0;
      }
    } else {
      PRECR(face) = v;
    }
  }
}

// The exact plane of candidate j (0-based): stencil points j, j+1, j+2 cyclically.
void exact_plane(const Stencil& s, int j, double g[3]) {
  const int s1 = IP4[j][0] - 1, s2 = IP4[j][1] - 1, s3 = IP4[j][2] - 1;
  const double a[3] = {s.PS[s1][0] - s.PS[s2][0], s.PS[s1][1] - s.PS[s2][1], s.PS[s1][2] - s.PS[s2][2]};
  const double b[3] = {s.PS[s2][0] - s.PS[s3][0], s.PS[s2][1] - s.PS[s3][1], s.PS[s2][2] - s.PS[s3][2]};
  const double c[3] = {s.PS[s3][0] - s.PC[0], s.PS[s3][1] - s.PC[1], s.PS[s3][2] - s.PC[2]};
  const double r[3] = {s.VS[s1] - s.VS[s2], s.VS[s2] - s.VS[s3], s.VS[s3] - s.UC};
  const double d = det(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
  g[0] = det(r[0], a[1], a[2], r[1], b[1], b[2], r[2], c[1], c[2]) / d;
  g[1] = det(a[0], r[0], a[2], b[0], r[1], b[2], c[0], r[2], c[2]) / d;
  g[2] = det(a[0], a[1], r[0], b[0], b[1], r[1], c[0], c[1], r[2]) / d;
}

inline double increment(const Stencil& s, const double g[3], int k) {
  return g[0] * (s.F[k][0] - s.PC[0]) + g[1] * (s.F[k][1] - s.PC[1]) + g[2] * (s.F[k][2] - s.PC[2]);
}

// The ratio limiter max(0, min(1, delta/Delta)), 1 for Delta = 0.
inline double ratio(double Delta, double delta) {
  if (Delta == 0.0) return 1.0;
  if (delta == 0.0 || (Delta > 0.0) != (delta > 0.0)) return 0.0;
  if (std::fabs(Delta) <= std::fabs(delta)) return 1.0;
  return delta / Delta;
}

}  // namespace

double det(double A11, double A12, double A13, double A21, double A22, double A23, double A31, double A32,
           double A33) {
  return A11 * (A22 * A33 - A23 * A32) - A12 * (A21 * A33 - A23 * A31) + A13 * (A21 * A32 - A22 * A31);
}

int idmax(int N, const double* V, int INC) {
  if (N <= 0 || INC <= 0) return 0;
  int best = 1;
  for (int i = 2; i <= N; ++i)
    if (V[(i - 1) * INC] > V[(best - 1) * INC]) best = i;
  return best;
}

bool iperplane(int MODE, const double PC[3], const double PS[4][3], double UC, const double VS[4], double G[3],
               double& D) {
  if (MODE == 2) {
    double a[3][3], r[3];
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) a[k][c] = PS[k][c] - PS[k + 1][c];
      r[k] = VS[k] - VS[k + 1];
    }
    const double d = det(a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]);
    G[0] = det(r[0], a[0][1], a[0][2], r[1], a[1][1], a[1][2], r[2], a[2][1], a[2][2]) / d;
    G[1] = det(a[0][0], r[0], a[0][2], a[1][0], r[1], a[1][2], a[2][0], r[2], a[2][2]) / d;
    G[2] = det(a[0][0], a[0][1], r[0], a[1][0], a[1][1], r[1], a[2][0], a[2][1], r[2]) / d;
  } else if (MODE == 4) {
    // Normal equations of the five points, relative to the element centroid.
    double A[16] = {0.0};  // column-major 4x4
    double b[4] = {0.0};
    auto add_point = [&](double x, double y, double z, double v) {
      const double p[4] = {x, y, z, 1.0};
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) A[c * 4 + r] += p[r] * p[c];
        b[r] += p[r] * v;
      }
    };
    add_point(0.0, 0.0, 0.0, UC);
    for (int k = 0; k < 4; ++k) add_point(PS[k][0] - PC[0], PS[k][1] - PC[1], PS[k][2] - PC[2], VS[k]);
    const int n = 4, nrhs = 1;
    int ipiv[4], info = 0;
    dgetrf_(&n, &n, A, &n, ipiv, &info);
    if (info != 0) {
      G[0] = G[1] = G[2] = NAN;
    } else {
      const char trans = 'N';
      dgetrs_(&trans, &n, &nrhs, A, &n, ipiv, b, &n, &info);
      G[0] = b[0];
      G[1] = b[1];
      G[2] = b[2];
    }
  } else {
    return false;
  }
  D = UC - (G[0] * PC[0] + G[1] * PC[1] + G[2] * PC[2]);
  return true;
}

void tvd_durlo(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR) {
  const int NT = in.m->NT;
  // Every element writes only its own face slots: the elements run on the threads.
  parallel_for(NT, [&](int i0) {
    const int i = i0 + 1;
    Stencil s;
    stencil(in, U, i, s);
    double g[4][3], mag[4];
    int order[4] = {0, 1, 2, 3};
    for (int j = 0; j < 4; ++j) {
      exact_plane(s, j, g[j]);
      mag[j] = finite3(g[j]) ? std::sqrt(g[j][0] * g[j][0] + g[j][1] * g[j][1] + g[j][2] * g[j][2]) : -1.0;
    }
    // Largest magnitude first; equal magnitudes (to TIE) keep their stencil order.
    static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& p : pairs)
      if (ranks_below(mag[order[p[0]]], mag[order[p[1]]])) std::swap(order[p[0]], order[p[1]]);
    double y[4] = {s.UC, s.UC, s.UC, s.UC};
    int nfinite = 0;
    for (int j = 0; j < 4; ++j) nfinite += mag[j] >= 0.0 ? 1 : 0;
    auto take = [&](const double gg[3]) {
      for (int k = 0; k < 4; ++k) y[k] = s.UC + increment(s, gg, k);
    };
    if (nfinite > 0) {
      switch (in.ISTENC) {
        case 1: {
          double vmax = 0.0;
          for (double v : s.VS) vmax = std::max(vmax, std::fabs(v));
          if (!(vmax < std::fabs(s.UC))) take(g[order[nfinite - 1]]);
          break;
        }
        case 2:
          take(g[order[0]]);
          break;
        case 3: {
          double gm[3] = {0.0, 0.0, 0.0};
          for (int j = 0; j < 4; ++j)
            if (mag[j] >= 0.0)
              for (int c = 0; c < 3; ++c) gm[c] += g[j][c] / nfinite;
          take(gm);
          break;
        }
        default: {  // 0, and any other option: the extremum test, else first order
          const double tol = EPS_TEST * s.scale * s.scale;
          for (int jj = 0; jj < nfinite; ++jj) {
            const double* gg = g[order[jj]];
            bool ok = true;
            double yt[4];
            for (int k = 0; k < 4 && ok; ++k) {
              yt[k] = s.UC + increment(s, gg, k);
              ok = (yt[k] - s.UC) * (yt[k] - s.VS[k]) <= tol;
            }
            if (ok) {
              std::copy(yt, yt + 4, y);
              break;
            }
          }
        }
      }
    }
    assign(in, s, i, y, PRECL, PRECR);
  });
}

void extr_tvd(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR) {
  const int NT = in.m->NT;
  const int mode = in.IREC == 4 ? 4 : 2;
  // Every element writes only its own face slots: the elements run on the threads.
  parallel_for(NT, [&](int i0) {
    const int i = i0 + 1;
    Stencil s;
    stencil(in, U, i, s);
    double g[3], d = 0.0;
    iperplane(mode, s.PC, s.PS, s.UC, s.VS, g, d);
    double y[4] = {s.UC, s.UC, s.UC, s.UC};
    if (finite3(g)) {
      const double eps = EPS_EXTR * s.scale;
      double Delta[4], delta[4];
      for (int k = 0; k < 4; ++k) {
        Delta[k] = increment(s, g, k);
        delta[k] = s.VS[k] - s.UC;
      }
      switch (in.ISTENC) {
        case 1:
          for (int k = 0; k < 4; ++k) {
            const double lo = std::min(s.UC, s.VS[k]), hi = std::max(s.UC, s.VS[k]);
            y[k] = std::clamp(s.UC + Delta[k], lo, hi);
          }
          break;
        case 2: {
          double R = 1.0;
          for (int k = 0; k < 4; ++k) {
            const double D = std::fabs(Delta[k]) <= eps ? 0.0 : Delta[k];
            const double dd = std::fabs(delta[k]) <= eps ? 0.0 : delta[k];
            R = std::min(R, ratio(D, dd));
          }
          for (int k = 0; k < 4; ++k) y[k] = s.UC + R * Delta[k];
          break;
        }
        case 4: {
          double M = s.UC, mn = s.UC;
          for (double v : s.VS) {
            M = std::max(M, v);
            mn = std::min(mn, v);
          }
          double R = 1.0;
          for (int k = 0; k < 4; ++k) {
            const double D = std::fabs(Delta[k]) <= eps ? 0.0 : Delta[k];
            double phi = 1.0;
            if (D > 0.0)
              phi = std::min(1.0, (M - s.UC) / D);
            else if (D < 0.0)
              phi = std::min(1.0, (mn - s.UC) / D);
            R = std::min(R, phi);
          }
          for (int k = 0; k < 4; ++k) y[k] = s.UC + R * Delta[k];
          break;
        }
        default:  // 3 and any other option: the plane unlimited
          for (int k = 0; k < 4; ++k) y[k] = s.UC + Delta[k];
      }
    }
    assign(in, s, i, y, PRECL, PRECR);
  });
}

void mlg_limiter(const ReconInput& in, const RArray1& U, RArray1& PRECL, RArray1& PRECR) {
  const int NT = in.m->NT;
  // Every element writes only its own face slots: the elements run on the threads.
  parallel_for(NT, [&](int i0) {
    const int i = i0 + 1;
    Stencil s;
    stencil(in, U, i, s);
    double g[5][3], alpha[5], score[5];
    for (int j = 0; j < 4; ++j) exact_plane(s, j, g[j]);
    double d = 0.0;
    iperplane(2, s.PC, s.PS, s.UC, s.VS, g[4], d);
    const double tol = EPS_TEST * s.scale;
    double delta[4];
    for (int k = 0; k < 4; ++k) {
      delta[k] = s.VS[k] - s.UC;
      if (std::fabs(delta[k]) <= tol) delta[k] = 0.0;
    }
    for (int j = 0; j < 5; ++j) {
      if (!finite3(g[j])) {
        alpha[j] = 0.0;
        score[j] = -1.0;  // never chosen over a finite candidate
        continue;
      }
      double a = 1.0;
      for (int k = 0; k < 4; ++k) {
        double D = increment(s, g[j], k);
        if (std::fabs(D) <= tol) D = 0.0;
        a = std::min(a, ratio(D, delta[k]));
      }
      alpha[j] = a;
      score[j] = a * std::sqrt(g[j][0] * g[j][0] + g[j][1] * g[j][1] + g[j][2] * g[j][2]);
    }
    // The largest limited gradient; among those equal to it (to TIE) the first.
    const double top = score[idmax(5, score, 1) - 1];
    int best = 0;
    while (best < 4 && ranks_below(score[best], top)) ++best;
    double y[4] = {s.UC, s.UC, s.UC, s.UC};
    if (score[best] >= 0.0)
      for (int k = 0; k < 4; ++k) y[k] = s.UC + alpha[best] * increment(s, g[best], k);
    assign(in, s, i, y, PRECL, PRECR);
  });
}

}  // namespace quelm
