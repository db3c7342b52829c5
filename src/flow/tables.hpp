// Tabulated moisture curves (IVGHU = -1): piecewise-linear water saturation
// and relative conductivity against pressure head, one curve per (layer,
// material type), always evaluated per element at the mean head of its four
// nodes.  The interp* routines evaluate one curve; the moistab* routines loop
// over the elements (layer of element e = ceil(e / (3 NTRI)), material type
// TETRA(5, e)) and store per-element values.
//
// Interpolation at head psi (P = PCAP, S = SATC, K = KRWC, N = NLKP):
//   psi > -1.0E-14            saturated: SW = Kr = 1, slopes 0, table unused;
//   psi <= P(1)               SW = S(1), Kr = K(1), slopes of the first segment;
//   psi >= P(N)               SW = S(N), Kr = K(N), slopes of the last segment;
//   P(k) <= psi < P(k+1)      linear on segment k (an interior point starts the
//                             segment above it), the segment's slopes.
// ETA = SS SW + phi dSW/dpsi; the Newton derivative dETA/dpsi = phi D2 + SS dSW/dpsi
// with D2 = (S(j-1) - 2 S(j) + S(j+1)) / ((P(j) - P(j-1)) (P(j+1) - P(j))),
// j = 2 below the table and on the first segment, k on segment k >= 2,
// N - 1 above the table; 0 at saturation.
#pragma once

#include <cstddef>
#include <vector>

#include "common/farray.hpp"
#include "common/soil_records.hpp"

namespace quelm {

// Heads above this are saturated for the tables.
inline constexpr double TABLE_SATURATED = -1.0e-14;

// One curve at one head: everything the element routines need.
struct TablePoint {
  double SW = 1.0, DSW = 0.0, KR = 1.0, DKR = 0.0, D2 = 0.0;
};
TablePoint table_point(const tblkup& TB, int layer, int zone, double psi);
// The same SW, dSW/dpsi and Kr, bit for bit, without the second difference
// (D2 and dKr/dpsi left 0), for the Picard characteristics; and SW alone.
TablePoint table_pic(const tblkup& TB, int layer, int zone, double psi);
double table_sw_only(const tblkup& TB, int layer, int zone, double psi);

// The curves of a table store with the points of each curve side by side,
// every point its head, saturation and Kr together: in the store the points
// of one curve lie NSTR*NZONE apart (layer-fastest), so a search there
// touches a cache line per probe.  The evaluations below give the values of
// table_pic and table_sw_only bit for bit, and start the search from the
// segment found at the last evaluation (heads move little between
// iterations).
struct TableCurves {
  int NLKP = 0, NSTR = 0, NZONE = 0;
  const double* from = nullptr;  // the store's PCAP the copy was made of
  std::vector<double> PSK;       // curve c = (layer - 1) + (zone - 1) NSTR at 3 NLKP c
  const double* curve(int layer, int zone) const {
    return PSK.data() + 3 * static_cast<std::ptrdiff_t>(NLKP) * ((layer - 1) + (zone - 1) * NSTR);
  }
};

// TC as the copy of TB's curves: made when TC is not that copy yet (the
// first evaluation of a run), kept afterwards.
const TableCurves& table_curves(const tblkup& TB, TableCurves& TC);

// Segment k = (k, k+1) of curve c (n points) at psi <= TABLE_SATURATED, as
// the search of table_pic finds it: 1 at or below the first point, n - 1 at
// or above the last, else the largest k with P(k) <= psi.  hint is the
// segment of the last search (0: none) and becomes this one.
inline int curve_segment(const double* c, int n, double psi, int& hint) {
  if (psi <= c[0]) return 1;
  if (psi >= c[3 * (n - 1)]) return n - 1;
  const int k = hint;
  if (k >= 1 && k <= n - 1) {
    if (c[3 * (k - 1)] <= psi) {
      if (psi < c[3 * k]) return k;
      if (k + 1 <= n - 1 && psi < c[3 * (k + 1)]) return hint = k + 1;
    } else if (k >= 2 && c[3 * (k - 2)] <= psi) {
      return hint = k - 1;
    }
  }
  int lo = 1, hi = n;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (c[3 * (mid - 1)] <= psi)
      lo = mid;
    else
      hi = mid;
  }
  return hint = lo;
}

// SW, dSW/dpsi and Kr of curve c at psi: table_pic's values.
inline TablePoint curve_pic(const double* c, int n, double psi, int& hint) {
  TablePoint r;
  if (psi > TABLE_SATURATED) return r;
  const int k = curve_segment(c, n, psi, hint);
  const double* a = c + 3 * (k - 1);
  const double* b = a + 3;
  const double h = b[0] - a[0];
  r.DSW = (b[1] - a[1]) / h;
  const double dkr = (b[2] - a[2]) / h;
  if (psi <= c[0]) {
    r.SW = c[1];
    r.KR = c[2];
  } else if (psi >= c[3 * (n - 1)]) {
    r.SW = c[3 * (n - 1) + 1];
    r.KR = c[3 * (n - 1) + 2];
  } else {
    const double d = psi - a[0];
    r.SW = a[1] + r.DSW * d;
    r.KR = a[2] + dkr * d;
  }
  return r;
}

// Everything table_point gives (with dKr/dpsi and the second difference).
inline TablePoint curve_point(const double* c, int n, double psi, int& hint) {
  TablePoint r;
  if (psi > TABLE_SATURATED) return r;
  const int k = curve_segment(c, n, psi, hint);
  const double* a = c + 3 * (k - 1);
  const double* b = a + 3;
  const double h = b[0] - a[0];
  r.DSW = (b[1] - a[1]) / h;
  r.DKR = (b[2] - a[2]) / h;
  if (psi <= c[0]) {
    r.SW = c[1];
    r.KR = c[2];
  } else if (psi >= c[3 * (n - 1)]) {
    r.SW = c[3 * (n - 1) + 1];
    r.KR = c[3 * (n - 1) + 2];
  } else {
    r.SW = a[1] + r.DSW * (psi - a[0]);
    r.KR = a[2] + r.DKR * (psi - a[0]);
  }
  const int j = k < 2 ? 2 : k;
  const double* m = c + 3 * (j - 1);  // point j, between j - 1 and j + 1
  r.D2 = (m[-2] - 2.0 * m[1] + m[4]) / ((m[0] - m[-3]) * (m[3] - m[0]));
  return r;
}

// SW of curve c at psi: table_sw_only's value.
inline double curve_sw(const double* c, int n, double psi, int& hint) {
  if (psi > TABLE_SATURATED) return 1.0;
  if (psi <= c[0]) return c[1];
  if (psi >= c[3 * (n - 1)]) return c[3 * (n - 1) + 1];
  const int k = curve_segment(c, n, psi, hint);
  const double* a = c + 3 * (k - 1);
  const double* b = a + 3;
  return a[1] + (b[1] - a[1]) / (b[0] - a[0]) * (psi - a[0]);
}

// One-curve evaluations (layer, material type, head, [SS, porosity], outputs).
void interp(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& ETA);
void interppic(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& SW, double& KR,
               double& ETA);
void interpnew(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& KR, double& ETA,
               double& SW, double& DKR, double& DETA);
void interppicpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& DSW, double& SW);
void interppt(const tblkup& TB, int layer, int zone, double psi, double& DSW, double& SW);
void interpvel(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW);
void interpvelpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW);

// Element loops over 1..NT at the element means of the nodal inputs.
// Storage coefficient ETA (mass balance).
void moistab(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
             const RArray1& SNODI, RArray1& ETAE);
// SW, Kr, ETA (Picard characteristics).
void moistabpic(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& SWE, RArray1& CKRWE, RArray1& ETAE);
// Kr, ETA, SW, dKr/dpsi, dETA/dpsi (Newton characteristics).
void moistabnew(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& CKRWE, RArray1& ETAE, RArray1& SWE, RArray1& DCKRWE,
                RArray1& DETAIE);
// Kr, dSW/dpsi, SW (peat deformation).
void moistabpicpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& DSWE, RArray1& SWE);
// dSW/dpsi, SW (mass balance with peat deformation).
void moistabpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& DSWE,
               RArray1& SWE);
// Kr, SW (velocities and output; moistabvelpt serves the peat variant).
void moistabvel(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                RArray1& SWE);
void moistabvelpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& SWE);

}  // namespace quelm
