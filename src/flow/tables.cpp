/*
 * Evaluates tabulated curves of saturation and relative conductivity against pressure head, at one
 * head or over a whole mesh. table_point does the full lookup and the interp routines turn its
 * values into storage coefficients or pass them on, while table_pic and table_sw_only do shorter
 * lookups through raw pointers. The moistab routines run one interp routine per element through
 * for_elements, which supplies layer, zone and mean head. table_curves copies the store into a
 * compact layout, and the caller's TableCurves is what persists between calls.
 */
#include "flow/tables.hpp"

#include <cstddef>

#include "common/threads.hpp"

namespace quelm {

// The heads of a curve must increase strictly, since their differences are divisors, and NLKP must
// be at least 3 because the second difference reads three points. A saturated head returns the
// default TablePoint before the table is read.
TablePoint table_point(const tblkup& TB, int layer, int zone, double psi) {
  TablePoint r;
  if (psi > TABLE_SATURATED) return r;
  const int n = TB.NLKP;
  auto P = [&](int k) { return TB.PCAP(layer, zone, k); };
  auto S = [&](int k) { return TB.SATC(layer, zone, k); };
  auto K = [&](int k) { return TB.KRWC(layer, zone, k); };
  int k;  // segment k = (k, k+1)
  if (psi <= P(1)) {
    k = 1;
    r.SW = S(1);
    r.KR = K(1);
  } else if (psi >= P(n)) {
    // The last segment starts at point n - 1; k = n would make the slopes below read past the
    // curve.
    k = n - 1;
    r.SW = S(n);
    r.KR = K(n);
  } else {
    // largest k with P(k) <= psi (psi > P(1)): the segment the upward search finds
    int lo = 1, hi = n;
    // Keeps P(lo) <= psi < P(hi), which the two end tests above establish. With heads -10, -5, -2,
    // -1 and psi = -5, mid = 2 moves lo to 2, mid = 3 moves hi to 3, and the search ends with k =
    // 2.
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (P(mid) <= psi) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    k = lo;
  }
  const double h = P(k + 1) - P(k);
  r.DSW = (S(k + 1) - S(k)) / h;
  r.DKR = (K(k + 1) - K(k)) / h;
  // Beyond the end points SW and KR stay at the end values set above, although DSW and DKR still
  // report the end segment's slope.
  if (psi > P(1) && psi < P(n)) {
    r.SW = S(k) + r.DSW * (psi - P(k));
    r.KR = K(k) + r.DKR * (psi - P(k));
  }
  // Point 1 has no left neighbour, so the first segment borrows point 2. With heads -4, -2, -1,
  // saturations 0.2, 0.4, 0.8 and psi = -3, k = 1 gives j = 2 and D2 = (0.2 - 0.8 + 0.8) / (2 * 1)
  // = 0.1.
  const int j = k < 2 ? 2 : k;
  r.D2 = (S(j - 1) - 2.0 * S(j) + S(j + 1)) / ((P(j) - P(j - 1)) * (P(j + 1) - P(j)));
  return r;
}

namespace {

// Segment k = (k, k+1) of the curve at psi (psi <= -1.0E-14): 1 at or below
// the first point, N - 1 at or above the last, else the largest k with
// P(k) <= psi.  Points of one curve lie NSTR*NZONE apart in the store.
inline int segment(const double* p, std::ptrdiff_t stride, int n, double psi) {
  if (psi <= p[0]) return 1;
  if (psi >= p[(n - 1) * stride]) return n - 1;
  int lo = 1, hi = n;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    // Points count from 1 but offsets from 0, hence mid - 1.
    if (p[(mid - 1) * stride] <= psi)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// Borrowed pointers to the first point of each column; they own nothing and hold only while the
// store keeps its memory.
struct Curve {
  const double *p, *s, *k;
  std::ptrdiff_t stride;
};
// One stride serves all three columns, so SATC and KRWC must have the shape of PCAP. With 3 layers
// and 2 zones the stride is 6, and point 4 lies 18 values after point 1.
inline Curve curve_of(const tblkup& TB, int layer, int zone) {
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(TB.PCAP.size1()) * TB.PCAP.size2();
  return {&TB.PCAP(layer, zone, 1), &TB.SATC(layer, zone, 1), &TB.KRWC(layer, zone, 1), stride};
}

}  // namespace

// The copy is recognised by the store's address and dimensions, not by its values: table values
// changed in place do not trigger a new copy. The returned reference is TC itself.
const TableCurves& table_curves(const tblkup& TB, TableCurves& TC) {
  const int n = TB.NLKP, nstr = TB.PCAP.size1(), nzone = TB.PCAP.size2();
  // An empty store has no first element to take the address of.
  const double* from = n > 0 && nstr > 0 && nzone > 0 ? &TB.PCAP(1, 1, 1) : nullptr;
  if (TC.from == from && TC.NLKP == n && TC.NSTR == nstr && TC.NZONE == nzone) return TC;
  TC.NLKP = n;
  TC.NSTR = nstr;
  TC.NZONE = nzone;
  TC.from = from;
  TC.PSK.assign(3 * static_cast<std::size_t>(n) * nstr * nzone, 0.0);
  for (int z = 1; z <= nzone; ++z)
    for (int l = 1; l <= nstr; ++l) {
      // curve() returns a const pointer, so its offset is applied to the writable data. It depends
      // on NLKP and NSTR, which must therefore be set before this loop.
      double* c = TC.PSK.data() + (TC.curve(l, z) - TC.PSK.data());
      for (int k = 1; k <= n; ++k) {
        c[3 * (k - 1)] = TB.PCAP(l, z, k);
        c[3 * (k - 1) + 1] = TB.SATC(l, z, k);
        c[3 * (k - 1) + 2] = TB.KRWC(l, z, k);
      }
    }
  return TC;
}

// Two points per curve are enough here, as no second difference is formed. The arithmetic follows
// table_point's order, slope first and then times the offset, so that rounding agrees too.
TablePoint table_pic(const tblkup& TB, int layer, int zone, double psi) {
  TablePoint r;
  if (psi > TABLE_SATURATED) return r;
  const int n = TB.NLKP;
  const Curve c = curve_of(TB, layer, zone);
  const int k = segment(c.p, c.stride, n, psi);
  const std::ptrdiff_t a = (k - 1) * c.stride, b = k * c.stride;
  const double h = c.p[b] - c.p[a];
  r.DSW = (c.s[b] - c.s[a]) / h;
  const double dkr = (c.k[b] - c.k[a]) / h;
  if (psi <= c.p[0]) {
    r.SW = c.s[0];
    r.KR = c.k[0];
  } else if (psi >= c.p[(n - 1) * c.stride]) {
    r.SW = c.s[(n - 1) * c.stride];
    r.KR = c.k[(n - 1) * c.stride];
  } else {
    const double d = psi - c.p[a];
    r.SW = c.s[a] + r.DSW * d;
    r.KR = c.k[a] + dkr * d;
  }
  return r;
}

double table_sw_only(const tblkup& TB, int layer, int zone, double psi) {
  if (psi > TABLE_SATURATED) return 1.0;
  const int n = TB.NLKP;
  const Curve c = curve_of(TB, layer, zone);
  // Both ends return before the search, so the interpolation below only sees heads strictly inside
  // the table.
  if (psi <= c.p[0]) return c.s[0];
  if (psi >= c.p[(n - 1) * c.stride]) return c.s[(n - 1) * c.stride];
  const int k = segment(c.p, c.stride, n, psi);
  const std::ptrdiff_t a = (k - 1) * c.stride, b = k * c.stride;
  return c.s[a] + (c.s[b] - c.s[a]) / (c.p[b] - c.p[a]) * (psi - c.p[a]);
}

void interp(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& ETA) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  // With SS = 0.001, phi = 0.4, SW = 0.5 and DSW = 0.04 this gives 0.0005 + 0.016 = 0.0165; at
  // saturation it reduces to SS.
  ETA = SS * t.SW + phi * t.DSW;
}

void interppic(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& SW, double& KR,
               double& ETA) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  SW = t.SW;
  KR = t.KR;
  ETA = SS * t.SW + phi * t.DSW;
}

void interpnew(const tblkup& TB, int layer, int zone, double psi, double SS, double phi, double& KR, double& ETA,
               double& SW, double& DKR, double& DETA) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  KR = t.KR;
  SW = t.SW;
  ETA = SS * t.SW + phi * t.DSW;
  DKR = t.DKR;
  // The derivative of ETA with SS and phi held constant, D2 standing in for the slope of DSW.
  DETA = psi > TABLE_SATURATED ? 0.0 : phi * t.D2 + SS * t.DSW;
}

void interppicpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& DSW, double& SW) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  KR = t.KR;
  DSW = t.DSW;
  SW = t.SW;
}

void interppt(const tblkup& TB, int layer, int zone, double psi, double& DSW, double& SW) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  DSW = t.DSW;
  SW = t.SW;
}

void interpvel(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW) {
  const TablePoint t = table_point(TB, layer, zone, psi);
  KR = t.KR;
  SW = t.SW;
}

void interpvelpt(const tblkup& TB, int layer, int zone, double psi, double& KR, double& SW) {
  interpvel(TB, layer, zone, psi, KR, SW);
}

namespace {

// Calls f(e, layer, zone, mean head) for every element.
template <class F>
void for_elements(int NT, int NTRI, const IArray2& TETRA, const RArray1& P, F&& f) {
  // Also keeps per_layer, the divisor of the layer number, from being zero.
  if (NT <= 0 || NTRI <= 0) return;
  const int per_layer = 3 * NTRI;
  // every f writes only element e's own entries: the elements run on the threads
  parallel_for(NT, [&](int e0) {
    const int e = e0 + 1;
    // With NTRI = 2 a layer has 6 elements: e = 6 (e0 = 5) falls in layer 1, e = 7 in layer 2.
    const int layer = e0 / per_layer + 1;
    const int n1 = TETRA(1, e), n2 = TETRA(2, e), n3 = TETRA(3, e), n4 = TETRA(4, e);
    const double psi = (P(n1) + P(n2) + P(n3) + P(n4)) * 0.25;
    f(e, layer, TETRA(5, e), psi, n1, n2, n3, n4);
  });
}

inline double mean4(const RArray1& a, int n1, int n2, int n3, int n4) {
  return (a(n1) + a(n2) + a(n3) + a(n4)) * 0.25;
}

}  // namespace

void moistab(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
             const RArray1& SNODI, RArray1& ETAE) {
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int n1, int n2, int n3, int n4) {
    // SNODI supplies SS and PNODI supplies phi, the reverse of their order in the parameter list.
    interp(TB, layer, zone, psi, mean4(SNODI, n1, n2, n3, n4), mean4(PNODI, n1, n2, n3, n4), ETAE(e));
  });
}

void moistabpic(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& SWE, RArray1& CKRWE, RArray1& ETAE) {
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int n1, int n2, int n3, int n4) {
    // The results are written through references straight into the arrays, so the three outputs
    // must be distinct arrays.
    interppic(TB, layer, zone, psi, mean4(SNODI, n1, n2, n3, n4), mean4(PNODI, n1, n2, n3, n4), SWE(e), CKRWE(e),
              ETAE(e));
  });
}

void moistabnew(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, const RArray1& PNODI,
                const RArray1& SNODI, RArray1& CKRWE, RArray1& ETAE, RArray1& SWE, RArray1& DCKRWE,
                RArray1& DETAIE) {
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int n1, int n2, int n3, int n4) {
    interpnew(TB, layer, zone, psi, mean4(SNODI, n1, n2, n3, n4), mean4(PNODI, n1, n2, n3, n4), CKRWE(e), ETAE(e),
              SWE(e), DCKRWE(e), DETAIE(e));
  });
}

void moistabpicpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& DSWE, RArray1& SWE) {
  // No nodal storage or porosity enters, so the node numbers are ignored and the plain slope is
  // stored instead of ETA.
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int, int, int, int) {
    interppicpt(TB, layer, zone, psi, CKRWE(e), DSWE(e), SWE(e));
  });
}

void moistabpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& DSWE,
               RArray1& SWE) {
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int, int, int, int) {
    interppt(TB, layer, zone, psi, DSWE(e), SWE(e));
  });
}

void moistabvel(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                RArray1& SWE) {
  for_elements(NT, NTRI, TETRA, P, [&](int e, int layer, int zone, double psi, int, int, int, int) {
    interpvel(TB, layer, zone, psi, CKRWE(e), SWE(e));
  });
}

void moistabvelpt(const tblkup& TB, int NT, int NTRI, const IArray2& TETRA, const RArray1& P, RArray1& CKRWE,
                  RArray1& SWE) {
  moistabvel(TB, NT, NTRI, TETRA, P, CKRWE, SWE);
}

}  // namespace quelm
