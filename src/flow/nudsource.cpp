/*
 * Pulls the simulated heads or moisture contents towards observed ones through a source term on
 * the right-hand side. For each open observation set, nudpic weighs the misfits at the points by
 * time and distance, turns them into one value per element and shares that among the element's
 * nodes. With compact weights it relies on the REACH lists, so nudreach must have run once the
 * points were known. nudacc then integrates the nodal source left by the latest assembly, and so
 * belongs after the step is accepted and before the next assembly clears it.
 */
#include "flow/nudsource.hpp"

#include <cmath>

namespace quelm {

namespace {

// Space weight of node n for point k (compact or exponential shape).
inline double space_weight(const Mesh& m, const Nudging& nud, int n, int k) {
  const double dx = m.X(n) - nud.XOBS(k), dy = m.Y(n) - nud.YOBS(k);
  // A product, so with compact weights a node must be within both the horizontal and the vertical
  // reach to count.
  return nudwxy(nud.NUDWMODE, dx * dx + dy * dy, nud.NUDRXY) * nudwz(nud.NUDWMODE, m.Z(n) - nud.ZOBS(k), nud.NUDRZ);
}

inline void spread(const Mesh& m, const Geometry& g, int e, double value, RArray1& NUDNOD) {
  // Equal quarters keep the element total: a value of 2 on a volume of 6 gives 3 to each node, 12
  // in all.
  const double q = value * g.VOLU(e) * 0.25;
  for (int j = 1; j <= 4; ++j) NUDNOD(m.TETRA(j, e)) += q;
}

}  // namespace

double nudwxy(int mode, double d2, double R) {
  const double r2 = R * R;
  if (mode != 0) return std::exp(-d2 / r2);
  // Falls from 1 at the point to 0 at distance R: with R = 2 and d2 = 1 it is 3/5 = 0.6.
  return d2 <= r2 ? (r2 - d2) / (r2 + d2) : 0.0;
}

double nudwz(int mode, double a, double R) {
  if (mode != 0) {
    const double x = a / R;
    return std::exp(-x * x);
  }
  // The distance, above or below the point.
  const double d = std::fabs(a);
  return d <= R ? 1.0 - d / R : 0.0;
}

double nudwt(int mode, double a, double tau) {
  // One-sided: an observation has no effect before its own time, while the compact shape below
  // also acts ahead of it.
  if (mode != 0) return a < 0.0 ? 0.0 : std::exp(-a / tau);
  const double d = std::fabs(a);
  if (d < 0.5 * tau) return 1.0;
  // The ramp joins the plateau at half of tau without a jump: with tau = 4 the weight is 1 at d =
  // 2, 0.5 at d = 3 and 0 at d = 4.
  if (d <= tau) return (tau - d) / (0.5 * tau);
  return 0.0;
}

// The compact space weights: every element with a node in reach of a point.
void nudreach(const Mesh& m, Nudging& nud) {
  nud.REACH_E.clear();
  nud.REACH_FIRST.clear();
  nud.REACH_K.clear();
  nud.REACH_A.clear();
  nud.REACH_B.clear();
  if (nud.NUDN == 0 || nud.NUDWMODE != 0) return;
  for (int e = 1; e <= m.NT; ++e) {
    double A = 0.0;
    const std::size_t first = nud.REACH_K.size();
    for (int k = 1; k <= nud.NUDN; ++k) {
      double a = 0.0, b = 0.0;
      for (int j = 1; j <= 4; ++j) {
        const double w = space_weight(m, nud, m.TETRA(j, e), k);
        a += w;
        b += w * w;
      }
      // The weights are never negative, so zero sums mean that point k reaches no node of this
      // element.
      if (a == 0.0 && b == 0.0) continue;
      A += a;
      nud.REACH_K.push_back(k);
      nud.REACH_B.push_back(b);
    }
    if (nud.REACH_K.size() == first) continue;
    nud.REACH_E.push_back(e);
    nud.REACH_FIRST.push_back(static_cast<int>(first));
    nud.REACH_A.push_back(A);
  }
  // Closing entry, so that the last element has an end too: two elements with 2 and 3 points give
  // 0, 2, 5. These offsets count from 0, although the elements and points they lead to count from
  // 1.
  nud.REACH_FIRST.push_back(static_cast<int>(nud.REACH_K.size()));
}

void nudcpt(const Mesh& m, const RArray1& P, const RArray1& SW, const RArray1& porosity, Nudging& nud) {
  for (int k = 1; k <= nud.NUDN; ++k) {
    const int e = nud.NUDTET(k);
    double v = 0.0;
    for (int j = 1; j <= 4; ++j) {
      const int n = m.TETRA(j, e);
      v += nud.NUDPHI(j, k) * (nud.NUDIVAR != 0 ? P(n) : SW(n) * porosity(n));
    }
    nud.NUDSMC(k) = v;
  }
}

void nudpic(const Mesh& m, const Geometry& g, double TIME, const RArray1& PTNEW, const RArray1& SW,
            const RArray1& porosity, Nudging& nud, RArray1& TNOTI) {
  if (nud.NUDN == 0) return;
  // Cleared in every assembly, so that no source outlives its windows.
  nud.NUDNOD.fill(0.0);
  if (nud.NUDACT == 0) return;
  // Evaluated once, as the simulated values are the same for every open set.
  nudcpt(m, PTNEW, SW, porosity, nud);
  const int mode = nud.NUDWMODE;
  for (int s = 1; s <= nud.NUDACT; ++s) {
    // The open sets are the latest NUDACT times: with NUDLAST = 7 and NUDACT = 3, s = 1, 2, 3
    // stand for times 5, 6, 7.
    const int j = nud.NUDLAST - nud.NUDACT + s;
    // The time weight is common to every point of the set: S2/S1 = wt *
    // sum(b_k d_k) / sum(a_k) with a_k, b_k the sums of the space weights
    // and of their squares over the element's nodes.
    const double wt = nudwt(mode, TIME - nud.NUDTIM(j), nud.NUDTAU);
    if (wt == 0.0) continue;
    for (int k = 1; k <= nud.NUDN; ++k) nud.NUDINN(k) = nud.NUDEPS(k) * nud.NUDG * (nud.NUDOBS(s, k) - nud.NUDSMC(k));
    if (mode == 0) {
      const std::size_t ne = nud.REACH_E.size();
      for (std::size_t r = 0; r < ne; ++r) {
        double s2 = 0.0;
        for (int q = nud.REACH_FIRST[r]; q < nud.REACH_FIRST[r + 1]; ++q)
          s2 += nud.REACH_B[static_cast<std::size_t>(q)] * nud.NUDINN(nud.REACH_K[static_cast<std::size_t>(q)]);
        if (nud.REACH_A[r] != 0.0) spread(m, g, nud.REACH_E[r], wt * s2 / nud.REACH_A[r], nud.NUDNOD);
      }
    } else {
      for (int e = 1; e <= m.NT; ++e) {
        double s1 = 0.0, s2 = 0.0;
        for (int k = 1; k <= nud.NUDN; ++k)
          for (int jj = 1; jj <= 4; ++jj) {
            const double w = space_weight(m, nud, m.TETRA(jj, e), k);
            s1 += w;
            s2 += w * w * nud.NUDINN(k);
          }
        // Far from every point the exponentials can underflow to a zero sum; the test avoids
        // dividing by it.
        if (s1 != 0.0) spread(m, g, e, wt * s2 / s1, nud.NUDNOD);
      }
    }
  }
  for (int i = 1; i <= m.N; ++i) TNOTI(i) += nud.NUDNOD(i);
}

void nudacc(double DELTAT, Nudging& nud) {
  if (nud.NUDN == 0) return;
  for (int i = 1; i <= nud.NUDNOD.size(); ++i) nud.NUDCUM(i) += nud.NUDNOD(i) * DELTAT;
}

}  // namespace quelm
