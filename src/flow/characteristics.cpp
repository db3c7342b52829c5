/*
 * Turns pressure heads into water saturation, relative conductivity, the storage coefficient ETAI
 * and their derivatives, at nodes and elements, for the Picard (picuns) and Newton (newuns)
 * schemes. Closed-form curves are evaluated at the nodes, through a family object chosen by IVGHU
 * and a loop compiled per KSLOPE, then averaged to elements. Tables (IVGHU -1) go the other way,
 * from element mean heads to nodes, unless NODAL is set. SoilChar carries results, scratch arrays
 * and table search positions between calls, so size_soil_char comes first; KSLOPE 4 also needs
 * chtanp or chtann beforehand.
 */
#include "flow/characteristics.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/threads.hpp"
#include "flow/curves.hpp"
#include "flow/tables.hpp"

namespace quelm {

namespace {

// ---------------------------------------------------------------------------
// Curve families as seen by the nodal passes: water saturation SW of node i
// (not Se) with its derivatives and Kr.  Indexes are 1-based node numbers;
// the raw pointers are the arrays' data (index i - 1).

struct Point {
  // The defaults are the saturated state (SW = 1, no slope, Kr = 1). The curve methods return an
  // untouched Point at or above their saturation head, so changing a default changes the saturated
  // answer.
  double sw = 1.0, dsw = 0.0, kr = 1.0;
};
// As Point, with the second derivative of SW and the slope of Kr that the Newton pass needs; its
// defaults serve as the saturated answer in the same way.
struct PointN {
  double sw = 1.0, dsw = 0.0, d2sw = 0.0, kr = 1.0, dkr = 0.0;
};

// SW from Se and a saturation range r; exactly 1 at Se = 1.
inline double sw_of(double r, double se) { return 1.0 - r * (1.0 - se); }

// Van Genuchten (IVGHU 0).  With Peat the range is (PORE - VGRMC)/PORE.
template <bool Peat>
struct VgFam {
  // Borrowed pointers into the parameter arrays: a resize of those arrays while the object lives
  // leaves them dangling. With Peat only rmc and pore give the range; without it only range is
  // read, and pore may be null.
  const double *n, *m, *psis, *range, *rmc, *pore;
  const double* se_tan;  // chord tangents, entry of node 1
  const double *d2_tan1, *d2_tan2;

  // The range scales Se to SW. With Peat, pore 0.4 and rmc 0.1 give (0.4 - 0.1)/0.4 = 0.75, so Se
  // = 0.5 becomes SW = 1 - 0.75 * 0.5 = 0.625. The porosity is a divisor and must not be zero.
  double r(int i) const {
    if constexpr (Peat) {
      return (pore[i - 1] - rmc[i - 1]) / pore[i - 1];
    } else {
      return range[i - 1];
    }
  }
  double sw(int i, double psi) const {
    // Written as a negation so that a NaN head also takes the saturated branch and never reaches
    // the power functions.
    if (!(psi < VG_SATURATED)) return 1.0;
    return sw_of(r(i), vg_se_unsat(psi, n[i - 1], m[i - 1], psis[i - 1]));
  }
  Point pic(int i, double psi) const {
    Point p;
    if (!(psi < VG_SATURATED)) return p;
    double se, dse;
    // Kr goes straight into the result, while Se and its slope are still to be scaled by the
    // node's range. SW = 1 - r(1 - Se) makes every derivative of SW just r times that of Se.
    vg_pic_unsat(psi, n[i - 1], m[i - 1], psis[i - 1], se, dse, p.kr);
    const double ri = r(i);
    p.sw = sw_of(ri, se);
    p.dsw = ri * dse;
    return p;
  }
  PointN all(int i, double psi) const {
    PointN p;
    if (!(psi < VG_SATURATED)) return p;
    double se, dse, d2se;
    vg_all_unsat(psi, n[i - 1], m[i - 1], psis[i - 1], se, dse, d2se, p.kr, p.dkr);
    const double ri = r(i);
    p.sw = sw_of(ri, se);
    p.dsw = ri * dse;
    p.d2sw = ri * d2se;
    return p;
  }
  // One Se chord, stored in entry 0, serves all nodes; only the range differs from node to node.
  // The pointer is null until the tangents have been sized, so require_tangents has to pass before
  // a KSLOPE 4 loop calls this.
  double tan_se(int i) const { return se_tan[0] * r(i); }
  double tan_d2(int i, int k) const { return (k == 1 ? d2_tan1[0] : d2_tan2[0]) * r(i); }
};

// Extended van Genuchten (IVGHU 1): SW = theta/PNODI.
struct XvgFam {
  // ss is SNODI and phi is PNODI, as make_xvg passes them. phi acts as the saturated water content
  // and divides theta in every method, so it must be nonzero at each node evaluated.
  const double *n, *m, *psis, *rmc, *psi0, *se0, *ss, *phi;
  const double *se_tan, *d2_tan1, *d2_tan2;  // per node, theta slopes

  // theta and its derivatives below the junction head (van Genuchten)
  double sw(int i, double psi) const {
    const double thr = rmc[i - 1], ths = phi[i - 1];
    double th;
    // Below psi0 theta follows van Genuchten; from psi0 upwards it grows linearly with slope ss.
    // With thr 0.1, ths 0.4, se0 0.98, ss 0.001 and psi0 -0.1, a head of 1.9 gives theta = 0.394 +
    // 0.002 = 0.396 and SW = 0.99. Nothing caps the linear part, so SW exceeds 1 at a large enough
    // positive head.
    if (psi < psi0[i - 1]) {
      const double se = psi < VG_SATURATED ? vg_se_unsat(psi, n[i - 1], m[i - 1], psis[i - 1]) : 1.0;
      th = thr + (ths - thr) * se;
    } else {
      th = thr + (ths - thr) * se0[i - 1] + ss[i - 1] * (psi - psi0[i - 1]);
    }
    return th / ths;
  }
  Point pic(int i, double psi) const {
    Point p;
    const double thr = rmc[i - 1], ths = phi[i - 1];
    double se = 1.0, dse = 0.0;
    // Kr switches at VG_SATURATED while the retention switches at psi0. Above the junction the
    // linear storage branch can therefore go with a Kr that still varies.
    if (psi < VG_SATURATED) vg_pic_unsat(psi, n[i - 1], m[i - 1], psis[i - 1], se, dse, p.kr);
    if (psi < psi0[i - 1]) {
      p.sw = (thr + (ths - thr) * se) / ths;
      p.dsw = (ths - thr) * dse / ths;
    } else {
      p.sw = (thr + (ths - thr) * se0[i - 1] + ss[i - 1] * (psi - psi0[i - 1])) / ths;
      p.dsw = ss[i - 1] / ths;
    }
    return p;
  }
  PointN all(int i, double psi) const {
    PointN p;
    const double thr = rmc[i - 1], ths = phi[i - 1];
    double se = 1.0, dse = 0.0, d2se = 0.0;
    if (psi < VG_SATURATED) vg_all_unsat(psi, n[i - 1], m[i - 1], psis[i - 1], se, dse, d2se, p.kr, p.dkr);
    if (psi < psi0[i - 1]) {
      p.sw = (thr + (ths - thr) * se) / ths;
      p.dsw = (ths - thr) * dse / ths;
      p.d2sw = (ths - thr) * d2se / ths;
    } else {
      p.sw = (thr + (ths - thr) * se0[i - 1] + ss[i - 1] * (psi - psi0[i - 1])) / ths;
      p.dsw = ss[i - 1] / ths;
      p.d2sw = 0.0;
    }
    return p;
  }
  // The stored slopes are those of theta, hence the division by phi to get slopes of SW. They are
  // indexed per node, so this family needs N tangents where the others need one.
  double tan_se(int i) const { return se_tan[i - 1] / phi[i - 1]; }
  double tan_d2(int i, int k) const { return (k == 1 ? d2_tan1[i - 1] : d2_tan2[i - 1]) / phi[i - 1]; }
};

// Huyakorn (IVGHU 2: Kr = Se**HUN; 3: log10 form).
template <int Form>
struct HuFam {
  // Points at the caller's parameter record, which must outlive the family object. One record
  // serves all nodes, which is why the methods ignore the node number.
  const hu* H;
  const double *se_tan, *d2_tan1, *d2_tan2;

  double sw(int, double psi) const { return sw_of(H->one_m_swr, fhuse(psi, *H)); }
  PointN all(int, double psi) const {
    PointN p;
    if (!(psi < H->HUPSIA)) return p;
    double se, dse, d2se;
    hu_se_unsat(psi, *H, se, dse, d2se);
    // Both forms get dKr by the chain rule through Se. Form 3 differentiates ten to a quadratic in
    // Se, which gives back Kr times the slope of the exponent, so p.kr has to be set before p.dkr.
    if constexpr (Form == 2) {
      p.kr = std::pow(se, H->HUN);
      p.dkr = H->HUN * std::pow(se, H->n_m1) * dse;
    } else {
      p.kr = std::pow(10.0, H->HUA * se * se + H->b_m_two_a * se + H->a_m_b);
      p.dkr = H->ln10 * (H->two_a * se + H->b_m_two_a) * p.kr * dse;
    }
    p.sw = sw_of(H->one_m_swr, se);
    p.dsw = H->one_m_swr * dse;
    p.d2sw = H->one_m_swr * d2se;
    return p;
  }
  // Goes through all() and drops the second derivative and dKr, so the Picard and Newton passes
  // share one formula for SW, its slope and Kr.
  Point pic(int i, double psi) const {
    const PointN a = all(i, psi);
    return {a.sw, a.dsw, a.kr};
  }
  double tan_se(int) const { return se_tan[0] * H->one_m_swr; }
  double tan_d2(int, int k) const { return (k == 1 ? d2_tan1[0] : d2_tan2[0]) * H->one_m_swr; }
};

// Brooks-Corey (IVGHU 4).  With Peat the range is (PORE - BCRMC)/PORE.
template <bool Peat>
struct BcFam {
  // B is borrowed from the soil record. The residual content and the saturation head are common to
  // all nodes; only the range, or pore with Peat, varies by node.
  const bc* B;
  const double *range, *pore;
  const double *se_tan, *d2_tan1, *d2_tan2;

  double r(int i) const {
    if constexpr (Peat) {
      return (pore[i - 1] - B->BCRMC) / pore[i - 1];
    } else {
      return range[i - 1];
    }
  }
  double sw(int i, double psi) const { return sw_of(r(i), fbcse(psi, *B)); }
  PointN all(int i, double psi) const {
    PointN p;
    // At and above BCPSAT the saturated defaults are returned, so bc_all_unsat is only called for
    // heads below it.
    if (!(psi < B->BCPSAT)) return p;
    double se, dse, d2se;
    bc_all_unsat(psi, *B, se, dse, d2se, p.kr, p.dkr);
    const double ri = r(i);
    p.sw = sw_of(ri, se);
    p.dsw = ri * dse;
    p.d2sw = ri * d2se;
    return p;
  }
  Point pic(int i, double psi) const {
    const PointN a = all(i, psi);
    return {a.sw, a.dsw, a.kr};
  }
  double tan_se(int i) const { return se_tan[0] * r(i); }
  double tan_d2(int i, int k) const { return (k == 1 ? d2_tan1[0] : d2_tan2[0]) * r(i); }
};

// An empty array becomes a null pointer, so a family object can be built before the tangents
// exist. That is harmless only as long as the loop does not read them, which is the case for
// KSLOPE 0 to 3.
const double* ptr(const RArray1& a) { return a.size() > 0 ? a.data() : nullptr; }

// The braces fill the fields in declaration order, and all of them are const double*. Reordering
// the struct without this list would still compile and read the wrong arrays.
template <bool Peat>
VgFam<Peat> make_vg(const vg& VG, const chord& C, const RArray1* PORE) {
  return {ptr(VG.VGN),       ptr(VG.m),          ptr(VG.VGPSAT),     ptr(VG.sat_range),   ptr(VG.VGRMC),
          PORE ? ptr(*PORE) : nullptr, ptr(C.se_tangent), ptr(C.d2_tangent1), ptr(C.d2_tangent2)};
}
// The same positional rule holds here, with SNODI landing in ss and PNODI in phi.
XvgFam make_xvg(const vg& VG, const chord& C, const RArray1& SNODI, const RArray1& PNODI) {
  return {ptr(VG.VGN),  ptr(VG.m),     ptr(VG.VGPSAT),     ptr(VG.VGRMC),       ptr(VG.psi0),       ptr(VG.se0),
          ptr(SNODI),   ptr(PNODI),    ptr(C.se_tangent),  ptr(C.d2_tangent1), ptr(C.d2_tangent2)};
}
template <int Form>
HuFam<Form> make_hu(const hu& H, const chord& C) {
  return {&H, ptr(C.se_tangent), ptr(C.d2_tangent1), ptr(C.d2_tangent2)};
}
template <bool Peat>
BcFam<Peat> make_bc(const bc& B, const chord& C, const RArray1* PORE) {
  return {&B, ptr(B.sat_range), PORE ? ptr(*PORE) : nullptr, ptr(C.se_tangent), ptr(C.d2_tangent1),
          ptr(C.d2_tangent2)};
}

// Calls f with the family object of IVGHU (anything outside 0..3 is Brooks-Corey).
template <class F>
void with_family(int IVGHU, const SoilInput& soil, const vg& VG, const RArray1& SNODI, const RArray1& PNODI,
                 F&& f) {
  // The switch runs once per pass, outside the node loop, and the generic callable is compiled for
  // each family. Tables (IVGHU -1) must be dealt with by the caller first, because here they would
  // fall into the Brooks-Corey default.
  const chord& C = soil.chord_rec;
  switch (IVGHU) {
    case 0: f(make_vg<false>(VG, C, nullptr)); break;
    case 1: f(make_xvg(VG, C, SNODI, PNODI)); break;
    case 2: f(make_hu<2>(soil.hu_rec, C)); break;
    case 3: f(make_hu<3>(soil.hu_rec, C)); break;
    default: f(make_bc<false>(soil.bc_rec, C, nullptr)); break;
  }
}

// A chord slope needs a step of at least TOLKSL, and a step at all.
inline bool chord_ok(double delta, double tol) { return std::fabs(delta) >= tol && delta != 0.0; }
// Both ends belong to the range, so l == r still matches that single head and l > r matches
// nothing.
inline bool inside(double psi, double l, double r) { return psi >= l && psi <= r; }

// SW at PNEW and PTIMEP, reusing the value at PTNEW when the heads coincide.
template <class Fam>
inline void sw_new_prev(const Fam& f, int i, double psi, double sw, double pnew, double pprev, double& swnew,
                        double& swp) {
  // Each head that repeats saves a curve evaluation. The comparisons are exact, so the reused
  // value is the one a new evaluation at that head would give. swnew has to be set first because
  // the next line may copy it.
  swnew = pnew == psi ? sw : f.sw(i, pnew);
  swp = pprev == psi ? sw : (pprev == pnew ? swnew : f.sw(i, pprev));
}

// ---------------------------------------------------------------------------
// Nodal Picard pass.

template <int KS, class Fam>
void pic_nodes(const Fam& f, int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const chord& C,
               SoilChar& sc) {
  // Two index bases meet in this loop: the raw arrays use k = i - 1, while the family methods take
  // the 1-based node i and subtract 1 themselves.
  const double* ptnew = h.PTNEW.data();
  const double* ptold = h.PTOLD.data();
  const double* pnew = h.PNEW.data();
  const double* ptimep = h.PTIMEP.data();
  const double* snodi = SNODI.data();
  const double* pnodi = PNODI.data();
  double* SW = sc.SW.data();
  double* CKRW = sc.CKRW.data();
  double* ETAI = sc.ETAI.data();
  double* ET1 = sc.ET1.data();
  double* ET2 = sc.ET2.data();
  double* SWNEW = sc.SWNEW.data();
  double* SWP = sc.SWP.data();
  const double T = C.TOLKSL;
  // An iteration writes only entry k of the output arrays and reads shared input, so the result
  // does not depend on the number of threads. Small meshes stay serial.
  QUELM_OMP(parallel for schedule(static) if (N >= THREAD_MIN_LOOP))
  for (int i = 1; i <= N; ++i) {
    const int k = i - 1;
    const double psi = ptnew[k];
    const Point p = f.pic(i, psi);
    // KS 0 keeps this analytic slope. The other schemes overwrite it only where their own
    // condition holds, so it is also their fallback.
    double s = p.dsw;
    double et2 = p.dsw;
    if constexpr (KS == 1 || KS == 2) {
      const double d = psi - ptold[k];
      // The chord slope is the change of SW over the change of head since PTOLD: from -1.2 to -1.0
      // with SW from 0.76 to 0.80 it is 0.04/0.2 = 0.2. When the head has moved less than TOLKSL,
      // KS 1 falls back to the analytic slope and KS 2 takes a centred difference over psi - T to
      // psi + T.
      if (chord_ok(d, T)) {
        s = (p.sw - f.sw(i, ptold[k])) / d;
      } else if (KS == 2 && T > 0.0) {
        s = (f.sw(i, psi + T) - f.sw(i, psi - T)) / (2.0 * T);
      }
      et2 = s;
    } else if constexpr (KS == 3) {
      const double d = psi - ptold[k];
      // KS 3 uses the chord only for heads within PSEL..PSER. ET2 keeps the analytic slope here,
      // whereas under KS 1, 2 and 4 it takes the same slope as ETAI.
      if (inside(psi, C.PSEL, C.PSER) && chord_ok(d, T)) s = (p.sw - f.sw(i, ptold[k])) / d;
    } else if constexpr (KS == 4) {
      if (inside(psi, C.PSEL, C.PSER)) s = f.tan_se(i);
      et2 = s;
    }
    SW[k] = p.sw;
    CKRW[k] = p.kr;
    ET2[k] = et2;
    const double et1 = p.sw * snodi[k];
    ET1[k] = et1;
    // Storage coefficient: porosity times the slope of SW plus SW times SNODI. With PNODI 0.4,
    // slope 0.2, SW 0.8 and SNODI 0.001 it is 0.08 + 0.0008 = 0.0808. The second term is also kept
    // alone in ET1.
    ETAI[k] = pnodi[k] * s + et1;
    sw_new_prev(f, i, psi, p.sw, pnew[k], ptimep[k], SWNEW[k], SWP[k]);
  }
}

// ---------------------------------------------------------------------------
// Nodal Newton pass.

template <int KS, class Fam>
void new_nodes(const Fam& f, int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const chord& C,
               SoilChar& sc) {
  const double* ptnew = h.PTNEW.data();
  const double* ptold = h.PTOLD.data();
  const double* pnew = h.PNEW.data();
  const double* ptimep = h.PTIMEP.data();
  const double* snodi = SNODI.data();
  const double* pnodi = PNODI.data();
  double* SW = sc.SW.data();
  double* CKRW = sc.CKRW.data();
  double* ETAI = sc.ETAI.data();
  double* DCKRW = sc.DCKRW.data();
  double* DETAI = sc.DETAI.data();
  double* SWNEW = sc.SWNEW.data();
  double* SWP = sc.SWP.data();
  const double T = C.TOLKSL;
  QUELM_OMP(parallel for schedule(static) if (N >= THREAD_MIN_LOOP))
  for (int i = 1; i <= N; ++i) {
    const int k = i - 1;
    const double psi = ptnew[k];
    const PointN p = f.all(i, psi);
    // The analytic values stand unless a scheme below replaces them. dkr, s and s2 can be replaced
    // independently under KS 3 and 4, each having its own head range.
    double dkr = p.dkr, s = p.dsw, s2 = p.d2sw;
    if constexpr (KS == 1 || KS == 2) {
      const double d = psi - ptold[k];
      if (chord_ok(d, T)) {
        // The second derivative is the chord of the first derivative, so the old head needs only
        // pic() and not the costlier all().
        const Point o = f.pic(i, ptold[k]);
        dkr = (p.kr - o.kr) / d;
        s = (p.sw - o.sw) / d;
        s2 = (p.dsw - o.dsw) / d;
      } else if (KS == 2 && T > 0.0) {
        const Point hi = f.pic(i, psi + T);
        const Point lo = f.pic(i, psi - T);
        dkr = (hi.kr - lo.kr) / (2.0 * T);
        s = (hi.sw - lo.sw) / (2.0 * T);
        // Three-point second difference around psi. With T = 0.01 and SW of 0.7985, 0.8 and 0.802
        // it gives 0.0005/0.0001 = 5, while the slope above is 0.0035/0.02 = 0.175. T is a
        // divisor, hence the T > 0 condition on this branch.
        s2 = (hi.sw - 2.0 * p.sw + lo.sw) / (T * T);
      }
    } else if constexpr (KS == 3) {
      const double d = psi - ptold[k];
      const bool in_kr = inside(psi, C.PKRL, C.PKRR);
      const bool in_se = inside(psi, C.PSEL, C.PSER);
      const bool in_d2 = inside(psi, C.PDSE1L, C.PDSE1R) || inside(psi, C.PDSE2L, C.PDSE2R);
      // The old head is evaluated once, and only if at least one of the ranges wants a chord; the
      // three quantities then share that point.
      if ((in_kr || in_se || in_d2) && chord_ok(d, T)) {
        const Point o = f.pic(i, ptold[k]);
        if (in_kr) dkr = (p.kr - o.kr) / d;
        if (in_se) s = (p.sw - o.sw) / d;
        if (in_d2) s2 = (p.dsw - o.dsw) / d;
      }
    } else if constexpr (KS == 4) {
      if (inside(psi, C.PKRL, C.PKRR)) dkr = C.kr_tangent;
      if (inside(psi, C.PSEL, C.PSER)) s = f.tan_se(i);
      // The first range wins where the two overlap. Outside both, the analytic second derivative
      // stays.
      if (inside(psi, C.PDSE1L, C.PDSE1R)) {
        s2 = f.tan_d2(i, 1);
      } else if (inside(psi, C.PDSE2L, C.PDSE2R)) {
        s2 = f.tan_d2(i, 2);
      }
    }
    SW[k] = p.sw;
    CKRW[k] = p.kr;
    ETAI[k] = pnodi[k] * s + p.sw * snodi[k];
    DCKRW[k] = dkr;
    // The derivative of ETAI with respect to head, term by term from the line that sets ETAI:
    // PNODI * s gives PNODI * s2 and SW * SNODI gives SNODI * s. A change to one formula needs the
    // matching change in the other.
    DETAI[k] = snodi[k] * s + pnodi[k] * s2;
    sw_new_prev(f, i, psi, p.sw, pnew[k], ptimep[k], SWNEW[k], SWP[k]);
  }
}

// Joins the compile-time slope scheme with the run-time curve family, so pic_nodes is compiled for
// each pair and its loop tests neither per node.
template <int KS>
void pic_dispatch(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
                  const vg& VG, SoilChar& sc) {
  with_family(soil.IVGHU, soil, VG, SNODI, PNODI,
              [&](const auto& f) { pic_nodes<KS>(f, N, h, SNODI, PNODI, soil.chord_rec, sc); });
}

template <int KS>
void new_dispatch(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
                  const vg& VG, SoilChar& sc) {
  with_family(soil.IVGHU, soil, VG, SNODI, PNODI,
              [&](const auto& f) { new_nodes<KS>(f, N, h, SNODI, PNODI, soil.chord_rec, sc); });
}

// ---------------------------------------------------------------------------
// Element and nodal conversions.

// Element means of up to four nodal arrays in one pass over the elements.
template <std::size_t K>
void element_means(int NT, const IArray2& TETRA, const std::array<const RArray1*, K>& nodal,
                   const std::array<RArray1*, K>& elem) {
  // Walks the connectivity as raw memory, five integers per element: four 1-based nodes, then the
  // zone. Element e = 2 (0-based) starts at offset 10. The index is widened before the
  // multiplication so that a large mesh cannot overflow an int.
  const int* t = TETRA.data();
  std::array<const double*, K> src;
  std::array<double*, K> dst;
  for (std::size_t a = 0; a < K; ++a) {
    src[a] = nodal[a]->data();
    dst[a] = elem[a]->data();
  }
  QUELM_OMP(parallel for schedule(static) if (NT >= THREAD_MIN_LOOP))
  for (int e = 0; e < NT; ++e) {
    const int* te = t + 5 * static_cast<std::size_t>(e);
    const int n1 = te[0] - 1, n2 = te[1] - 1, n3 = te[2] - 1, n4 = te[3] - 1;
    for (std::size_t a = 0; a < K; ++a) {
      const double* s = src[a];
      dst[a][e] = (s[n1] + s[n2] + s[n3] + s[n4]) * 0.25;
    }
  }
}

// Nodal means of K element arrays over the TP elements of each node.
template <std::size_t K>
void nodal_means(int N, int NT, const IArray1& TP, const IArray2& TETRA, const std::array<const RArray1*, K>& elem,
                 const std::array<RArray1*, K>& nodal) {
  // The targets are zeroed and then summed into, so an array must not appear in both lists. The
  // mean weights elements by count and not by volume.
  std::array<const double*, K> src;
  std::array<double*, K> dst;
  for (std::size_t a = 0; a < K; ++a) {
    src[a] = elem[a]->data();
    dst[a] = nodal[a]->data();
    for (int i = 0; i < N; ++i) dst[a][i] = 0.0;
  }
  const int* t = TETRA.data();
  // Kept serial on purpose: neighbouring elements add into the same nodes, and threads would race
  // on those sums.
  for (int e = 0; e < NT; ++e) {
    const int* te = t + 5 * static_cast<std::size_t>(e);
    for (std::size_t a = 0; a < K; ++a) {
      const double v = src[a][e];
      dst[a][te[0] - 1] += v;
      dst[a][te[1] - 1] += v;
      dst[a][te[2] - 1] += v;
      dst[a][te[3] - 1] += v;
    }
  }
  const int* tp = TP.data();
  for (int i = 0; i < N; ++i) {
    // A node that belongs to no element keeps its zero instead of being divided by zero.
    if (tp[i] > 0) {
      const double c = static_cast<double>(tp[i]);
      for (std::size_t a = 0; a < K; ++a) dst[a][i] /= c;
    }
  }
}

// The table passes compare two such means exactly to skip a curve evaluation. That works because
// equal nodal heads pass through the same operations in the same order and give the same bits.
inline double mean4(const RArray1& a, int n1, int n2, int n3, int n4) {
  return (a(n1) + a(n2) + a(n3) + a(n4)) * 0.25;
}

// Element loop of the tables with the layer, zone and nodes of each element.
template <class F>
void table_elements(int NT, int NTRI, const IArray2& TETRA, F&& f) {
  if (NT <= 0 || NTRI <= 0) return;
  // A layer holds three tetrahedra per surface triangle, and the elements must be numbered layer
  // by layer. With NTRI = 100, elements 1 to 300 fall in layer 1 and element 301 in layer 2. The
  // guard above keeps a zero NTRI out of the division.
  const int per_layer = 3 * NTRI;
  for (int e = 1; e <= NT; ++e) {
    f(e, (e - 1) / per_layer + 1, TETRA(5, e), TETRA(1, e), TETRA(2, e), TETRA(3, e), TETRA(4, e));
  }
}

// The same loop on the threads, for an f that writes only element e's own
// entries.
template <class F>
void table_elements_own(int NT, int NTRI, const IArray2& TETRA, F&& f) {
  if (NT <= 0 || NTRI <= 0) return;
  const int per_layer = 3 * NTRI;
  // The index is 0-based here and f still receives the 1-based element, so f can be moved between
  // the two loops unchanged. An f that sums into nodes belongs in the serial one.
  parallel_for(NT, [&](int e0) {
    const int e = e0 + 1;
    f(e, e0 / per_layer + 1, TETRA(5, e), TETRA(1, e), TETRA(2, e), TETRA(3, e), TETRA(4, e));
  });
}

// The tangent slopes must exist before a KSLOPE 4 evaluation reads them.
void require_tangents(int N, const SoilInput& soil, bool newton) {
  const chord& C = soil.chord_rec;
  // IVGHU 1 reads a tangent per node, the other families only the first entry. Stopping here keeps
  // the node loops from reading through a null or short array.
  const int need = soil.IVGHU == 1 ? N : 1;
  const bool ok = C.se_tangent.size() >= need &&
                  (!newton || (C.d2_tangent1.size() >= need && C.d2_tangent2.size() >= need));
  if (!ok) fatal_error("the tangent slopes of the moisture curves (KSLOPE 4) were not computed at start-up");
}

// A table at a node's own head: above the last point the curve runs on
// linearly to saturation at 0 (SW = Kr = 1), where held at the last point it
// would jump there; a node has no head between the two sides of a jump.
inline TablePoint table_point_closed(const tblkup& TB, int layer, int zone, double psi) {
  const int n = TB.NLKP;
  const double pn = TB.PCAP(layer, zone, n);
  // The ordinary table lookup still handles heads below the last point and heads past saturation.
  // A last point at or above 0 goes there too, as the slopes below divide by -pn.
  if (psi > TABLE_SATURATED || psi < pn || pn >= 0.0) return table_pic(TB, layer, zone, psi);
  TablePoint t;
  const double sn = TB.SATC(layer, zone, n), kn = TB.KRWC(layer, zone, n);
  // With a last point at -0.02 holding SW 0.98 and Kr 0.9, the slopes are 1 and 5. A head of -0.01
  // then gives SW 0.99 and Kr 0.95, and both reach 1 at head 0.
  t.DSW = (1.0 - sn) / -pn;
  t.DKR = (1.0 - kn) / -pn;
  t.SW = sn + t.DSW * (psi - pn);
  t.KR = kn + t.DKR * (psi - pn);
  return t;
}

// Tables at the nodes' own heads: every node the mean, over its elements, of
// the element's curve at the node's head, of SW (and, when asked, of
// dSW/dpsi and Kr).  One curve evaluation per element and node.
void table_nodal(const tblkup& TB, int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
                 RArray1& SW, RArray1* DSW, RArray1* KR) {
  double* sw = SW.data();
  double* dsw = DSW ? DSW->data() : nullptr;
  double* kr = KR ? KR->data() : nullptr;
  for (int i = 0; i < N; ++i) {
    sw[i] = 0.0;
    if (dsw) dsw[i] = 0.0;
    if (kr) kr[i] = 0.0;
  }
  // Uses the serial loop because elements sharing a node add into the same entry. A node on a
  // boundary between layers or zones gets the average of the different curves, all taken at its
  // own head.
  table_elements(NT, NTRI, TETRA, [&](int, int layer, int zone, int n1, int n2, int n3, int n4) {
    for (const int n : {n1, n2, n3, n4}) {
      const TablePoint t = table_point_closed(TB, layer, zone, P(n));
      sw[n - 1] += t.SW;
      if (dsw) dsw[n - 1] += t.DSW;
      if (kr) kr[n - 1] += t.KR;
    }
  });
  const int* tp = TP.data();
  for (int i = 0; i < N; ++i) {
    if (tp[i] <= 0) continue;
    const double c = 1.0 / static_cast<double>(tp[i]);
    sw[i] *= c;
    if (dsw) dsw[i] *= c;
    if (kr) kr[i] *= c;
  }
}

// The segment caches of the element evaluations, sized on first use where
// the state was sized for another curve family.
inline void table_segments(int NT, SoilChar& sc) {
  // Arrays of the right size are left alone, so the segments found in the last pass survive as
  // starting points for the next search.
  for (IArray1* a : {&sc.SEG, &sc.SEGP})
    if (a->size() != NT) a->resize(NT);
}


}  // namespace

// ---------------------------------------------------------------------------

void size_soil_char(SoilChar& sc, int N, int NT, int IVGHU, bool newton, bool peat) {
  for (RArray1* a : {&sc.SW, &sc.SWNEW, &sc.SWP, &sc.CKRW, &sc.CKRWP, &sc.ETAI, &sc.ET1, &sc.ET2, &sc.DCKRW,
                     &sc.DETAI, &sc.SENODI, &sc.SWUPD, &sc.PDPREV})
    a->resize(N);
  for (RArray1* a : {&sc.SWE, &sc.CKRWE, &sc.ETAE, &sc.ET1E}) a->resize(NT);
  // The element derivatives exist only for Newton. The table branch of newuns writes them, so the
  // state must have been sized with newton = true before that call.
  for (RArray1* a : {&sc.DCKRWE, &sc.DETAIE}) a->resize(newton ? NT : 0);
  sc.SEELT.resize(peat ? NT : 0);
  const bool tables = IVGHU == -1;
  for (RArray1* a : {&sc.work_e1, &sc.work_e2, &sc.work_e3, &sc.SWUPDE}) a->resize(tables ? NT : 0);
  sc.work_n1.resize(tables ? N : 0);
  // Six sums per node, laid out side by side for the element-to-node pass of picuns.
  sc.work_n6.resize(tables ? 6 * N : 0);
  for (IArray1* a : {&sc.SEG, &sc.SEGP}) a->resize(tables ? NT : 0);
}

// The chpic functions fix the slope scheme of pic_nodes by name: 0 analytic, 1 chord, 2 chord with
// a centred difference for small changes, 3 chord within PSEL..PSER, 4 precomputed tangent within
// PSEL..PSER.
void chpic0(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  pic_dispatch<0>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chpic1(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  pic_dispatch<1>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chpic2(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  pic_dispatch<2>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chpic3(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  pic_dispatch<3>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chpic4(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  pic_dispatch<4>(N, h, SNODI, PNODI, soil, VG, sc);
}
// The chnew functions mirror the chpic ones for new_nodes, where schemes 1 to 4 also replace the
// slope of Kr and the second derivative of SW.
void chnew0(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  new_dispatch<0>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chnew1(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  new_dispatch<1>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chnew2(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  new_dispatch<2>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chnew3(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  new_dispatch<3>(N, h, SNODI, PNODI, soil, VG, sc);
}
void chnew4(int N, const NodalHeads& h, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil,
            const vg& VG, SoilChar& sc) {
  new_dispatch<4>(N, h, SNODI, PNODI, soil, VG, sc);
}

// Coefficients are evaluated at PTNEW; SWNEW and SWP hold the saturations at PNEW and PTIMEP.
// KSLOPE and PTOLD matter only for the closed forms, as tables use their own segment slope. SWE is
// written on the two table routes only, and element_values = false is ignored by the route that
// works at element mean heads.
void picuns(int N, int NT, int KSLOPE, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& PNEW,
            const RArray1& PTIMEP, const RArray1& PTNEW, const RArray1& PTOLD, const RArray1& SNODI,
            const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc, RArray1& PEL,
            bool element_values) {
  if (soil.IVGHU == -1 && soil.tblkup_rec.NODAL) {
    // Tables at the nodes' own heads: nodal values as the closed forms give
    // them (the analytic slope is the table's segment slope), then the
    // element means.
    const tblkup& TB = soil.tblkup_rec;
    // ET2 receives the slope of SW directly and is read back in the next loop to build ETAI, so
    // this call has to come first.
    table_nodal(TB, N, NT, NTRI, TP, TETRA, PTNEW, sc.SW, &sc.ET2, &sc.CKRW);
    for (int i = 1; i <= N; ++i) {
      sc.ET1(i) = sc.SW(i) * SNODI(i);
      sc.ETAI(i) = PNODI(i) * sc.ET2(i) + sc.ET1(i);
    }
    // with TETAF = 1 the iterate is the time-weighted head: its saturations are known
    if (std::equal(PNEW.data(), PNEW.data() + N, PTNEW.data()))
      vcopyr(N, sc.SWNEW, sc.SW);
    else
      table_nodal(TB, N, NT, NTRI, TP, TETRA, PNEW, sc.SWNEW, nullptr, nullptr);
    table_nodal(TB, N, NT, NTRI, TP, TETRA, PTIMEP, sc.SWP, nullptr, nullptr);
    if (element_values)
      element_means<4>(NT, TETRA, {&sc.CKRW, &sc.ETAI, &sc.ET1, &PNODI}, {&sc.CKRWE, &sc.ETAE, &sc.ET1E, &PEL});
    element_means<1>(NT, TETRA, {&sc.SW}, {&sc.SWE});
    return;
  }
  if (soil.IVGHU == -1) {
    // Tables: the curves at the element mean heads, carried to the nodes
    // (summed element by element, then divided by the element count, in the
    // same pass).
    const TableCurves& tc = table_curves(soil.tblkup_rec, sc.curves);
    const int n = tc.NLKP;
    table_segments(NT, sc);
    // the six nodal sums side by side, one cache line per node
    if (sc.work_n6.size() != 6 * N) sc.work_n6.resize(6 * N);
    double* acc = sc.work_n6.data();
    std::fill(acc, acc + 6 * static_cast<std::size_t>(N), 0.0);
    int *seg = sc.SEG.data(), *segp = sc.SEGP.data();
    table_elements(NT, NTRI, TETRA, [&](int e, int layer, int zone, int n1, int n2, int n3, int n4) {
      const double psi = mean4(PTNEW, n1, n2, n3, n4);
      const double ss = mean4(SNODI, n1, n2, n3, n4), phi = mean4(PNODI, n1, n2, n3, n4);
      const double* c = tc.curve(layer, zone);
      // the values interppic gives, with the slope kept for ET2
      const TablePoint t = curve_pic(c, n, psi, seg[e - 1]);
      const double pn = mean4(PNEW, n1, n2, n3, n4);
      // A copy of the segment, so that the search at the PNEW mean does not move the position
      // remembered for PTNEW. The PTIMEP search has its own cache in SEGP.
      int hint = seg[e - 1];
      const double sn = pn == psi ? t.SW : curve_sw(c, n, pn, hint);
      const double pp = mean4(PTIMEP, n1, n2, n3, n4);
      const double sp = pp == pn ? sn : curve_sw(c, n, pp, segp[e - 1]);
      const double eta = ss * t.SW + phi * t.DSW;
      sc.SWE(e) = t.SW;
      sc.CKRWE(e) = t.KR;
      sc.ETAE(e) = eta;
      sc.work_e1(e) = t.DSW;
      sc.work_e2(e) = sn;
      sc.work_e3(e) = sp;
      // The slot order 0 to 5 must match the order in which the node loop below reads the sums
      // back. The scatter is also why this route cannot use the threaded element loop.
      for (const int nd : {n1 - 1, n2 - 1, n3 - 1, n4 - 1}) {
        double* a = acc + 6 * static_cast<std::size_t>(nd);
        a[0] += eta;
        a[1] += t.KR;
        a[2] += t.SW;
        a[3] += t.DSW;
        a[4] += sn;
        a[5] += sp;
      }
    });
    double *etai = sc.ETAI.data(), *ckrw = sc.CKRW.data(), *sw = sc.SW.data(), *et2 = sc.ET2.data(),
           *swnew = sc.SWNEW.data(), *swp = sc.SWP.data();
    const int* tp = TP.data();
    for (int i = 0; i < N; ++i) {
      const double* a = acc + 6 * static_cast<std::size_t>(i);
      // A node without elements gets zeros in all six results rather than a division by zero.
      if (tp[i] <= 0) {
        etai[i] = ckrw[i] = sw[i] = et2[i] = swnew[i] = swp[i] = 0.0;
        continue;
      }
      const double d = static_cast<double>(tp[i]);
      etai[i] = a[0] / d;
      ckrw[i] = a[1] / d;
      sw[i] = a[2] / d;
      et2[i] = a[3] / d;
      swnew[i] = a[4] / d;
      swp[i] = a[5] / d;
    }
    // ET1 is rebuilt from the nodal SW, while ETAI is the mean of the element values. Where SNODI
    // or PNODI vary between nodes, ETAI need not equal PNODI * ET2 + ET1 on this route. The
    // element means below read ET1, so this loop must precede them.
    for (int i = 1; i <= N; ++i) sc.ET1(i) = sc.SW(i) * SNODI(i);
    element_means<2>(NT, TETRA, {&sc.ET1, &PNODI}, {&sc.ET1E, &PEL});
    return;
  }
  if (uses_tangents(KSLOPE)) require_tangents(N, soil, false);
  // Four arrays of the same type matched by position: a swapped pair would compile and mix up the
  // time levels.
  const NodalHeads h{PNEW, PTIMEP, PTNEW, PTOLD};
  switch (KSLOPE) {
    case 0: chpic0(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 1: chpic1(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 2: chpic2(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 3: chpic3(N, h, SNODI, PNODI, soil, VG, sc); break;
    default: chpic4(N, h, SNODI, PNODI, soil, VG, sc); break;
  }
  if (element_values)
    element_means<4>(NT, TETRA, {&sc.CKRW, &sc.ETAI, &sc.ET1, &PNODI}, {&sc.CKRWE, &sc.ETAE, &sc.ET1E, &PEL});
}

// Newton counterpart of picuns. Besides SW, Kr and ETAI it delivers DCKRW and DETAI. On the
// closed-form route only CKRWE and ETAE are averaged to elements; the table route fills SWE and
// the element derivatives as well.
void newuns(int N, int NT, int KSLOPE, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& PNEW,
            const RArray1& PTIMEP, const RArray1& PTNEW, const RArray1& PTOLD, const RArray1& SNODI,
            const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc) {
  if (soil.IVGHU == -1) {
    // the values interpnew gives, searched from the segments of the last pass
    const TableCurves& tc = table_curves(soil.tblkup_rec, sc.curves);
    const int n = tc.NLKP;
    table_segments(NT, sc);
    int *seg = sc.SEG.data(), *segp = sc.SEGP.data();
    // The body writes only entries of element e, including its two cached segments, so it can run
    // on threads. The sums into shared nodes are left to nodal_means afterwards.
    table_elements_own(NT, NTRI, TETRA, [&](int e, int layer, int zone, int n1, int n2, int n3, int n4) {
      const double psi = mean4(PTNEW, n1, n2, n3, n4);
      const double ss = mean4(SNODI, n1, n2, n3, n4), phi = mean4(PNODI, n1, n2, n3, n4);
      const double* c = tc.curve(layer, zone);
      const TablePoint t = curve_point(c, n, psi, seg[e - 1]);
      sc.CKRWE(e) = t.KR;
      sc.SWE(e) = t.SW;
      sc.ETAE(e) = ss * t.SW + phi * t.DSW;
      sc.DCKRWE(e) = t.DKR;
      // The head derivative of the element's ETAE, with mean porosity and storage. Above
      // saturation it is set to zero outright, whatever the table slopes are.
      sc.DETAIE(e) = psi > TABLE_SATURATED ? 0.0 : phi * t.D2 + ss * t.DSW;
      const double pn = mean4(PNEW, n1, n2, n3, n4);
      int hint = seg[e - 1];
      const double sn = pn == psi ? t.SW : curve_sw(c, n, pn, hint);
      const double pp = mean4(PTIMEP, n1, n2, n3, n4);
      sc.work_e2(e) = sn;
      sc.work_e3(e) = pp == pn ? sn : curve_sw(c, n, pp, segp[e - 1]);
    });
    // Sources and targets pair up by position, so a new quantity has to go in at the same place in
    // both lists and the count must follow.
    nodal_means<7>(N, NT, TP, TETRA,
                   {&sc.SWE, &sc.CKRWE, &sc.ETAE, &sc.DCKRWE, &sc.DETAIE, &sc.work_e2, &sc.work_e3},
                   {&sc.SW, &sc.CKRW, &sc.ETAI, &sc.DCKRW, &sc.DETAI, &sc.SWNEW, &sc.SWP});
    return;
  }
  if (uses_tangents(KSLOPE)) require_tangents(N, soil, true);
  const NodalHeads h{PNEW, PTIMEP, PTNEW, PTOLD};
  switch (KSLOPE) {
    case 0: chnew0(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 1: chnew1(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 2: chnew2(N, h, SNODI, PNODI, soil, VG, sc); break;
    case 3: chnew3(N, h, SNODI, PNODI, soil, VG, sc); break;
    default: chnew4(N, h, SNODI, PNODI, soil, VG, sc); break;
  }
  element_means<2>(NT, TETRA, {&sc.CKRW, &sc.ETAI}, {&sc.CKRWE, &sc.ETAE});
}

// ---------------------------------------------------------------------------
// Tangent slopes.

namespace {

// Retention value R (Se, or theta of node i for IVGHU 1), its derivative D,
// second derivative and Kr, for the tangent slopes.
struct Retention {
  // Holds references only, so it must not outlive the soil records or nodal arrays it was built
  // from. It serves the tangent set-up, not the node loops.
  int IVGHU;
  const SoilInput& soil;
  const vg& VG;
  const RArray1& SNODI;
  const RArray1& PNODI;

  double R(int i, double psi) const {
    switch (IVGHU) {
      // Node 1 stands for the whole mesh here, since this family stores a single tangent; IVGHU 1
      // passes the real node number instead.
      case 0: return fvgse(psi, 1, VG);
      case 1: return fxvmc(psi, SNODI(i), PNODI(i), i, VG);
      case 2:
      case 3: return fhuse(psi, soil.hu_rec);
      default: return fbcse(psi, soil.bc_rec);
    }
  }
  double D(int i, double psi) const {
    switch (IVGHU) {
      case 0: return fvgdse(psi, 1, VG);
      case 1: return fxvdmc(psi, SNODI(i), PNODI(i), i, VG);
      case 2:
      case 3: return fhudse(psi, soil.hu_rec);
      default: return fbcdse(psi, soil.bc_rec);
    }
  }
  double D2(int i, double psi) const {
    switch (IVGHU) {
      case 0: return fvgdds(psi, 1, VG);
      case 1: return fxvddm(psi, PNODI(i), i, VG);
      case 2:
      case 3: return fhudds(psi, soil.hu_rec);
      default: return fbcdds(psi, soil.bc_rec);
    }
  }
  double Kr(double psi) const {
    switch (IVGHU) {
      case 0: return fvgkr(psi, fvgse(psi, 1, VG), 1, VG);
      // Read at node 1 even for this per-node family, because kr_tangent is one number shared by
      // all nodes.
      case 1: return fxvkr(psi, 1, VG);
      case 2: return fhukr2(psi, fhuse(psi, soil.hu_rec), soil.hu_rec);
      case 3: return fhukr3(psi, fhuse(psi, soil.hu_rec), soil.hu_rec);
      default: return fbckr(psi, soil.bc_rec);
    }
  }
  double dKr(double psi) const {
    const hu& H = soil.hu_rec;
    switch (IVGHU) {
      case 0: return fvgdkr(psi, 1, VG);
      case 1: return fxvdkr(psi, 1, VG);
      case 2: return fhudk2(psi, fhuse(psi, H), fhudse(psi, H), H);
      case 3: {
        const double se = fhuse(psi, H);
        return fhudk3(psi, se, fhukr3(psi, se, H), fhudse(psi, H), H);
      }
      default: return fbcdkr(psi, soil.bc_rec);
    }
  }
};

// Nodes that carry their own tangent: all for IVGHU 1, node 1 otherwise.
int tangent_nodes(int N, int IVGHU) { return IVGHU == 1 ? N : (N > 0 ? 1 : 0); }

// Arrays grow to N but never shrink. Families with a single tangent fill only entry 1 of them.
void size_tangents(chord& C, int N, bool newton) {
  if (C.se_tangent.size() < N) C.se_tangent.resize(N);
  if (newton) {
    if (C.d2_tangent1.size() < N) C.d2_tangent1.resize(N);
    if (C.d2_tangent2.size() < N) C.d2_tangent2.resize(N);
  }
}

void retention_tangents(int N, const Retention& rt, chord& C) {
  const int nt = tangent_nodes(N, rt.IVGHU);
  for (int i = 1; i <= nt; ++i) {
    // Slope of the straight line across PSEL..PSER: retention 0.6 at -2 and 0.8 at -1 gives 0.2. A
    // range of zero width takes the analytic derivative there, which avoids 0/0.
    C.se_tangent(i) = C.PSER == C.PSEL ? rt.D(i, C.PSEL)
                                       : (rt.R(i, C.PSER) - rt.R(i, C.PSEL)) / (C.PSER - C.PSEL);
  }
}

}  // namespace

// Tangents for the Picard scheme. They depend on the soil parameters and on the PSEL..PSER bounds,
// so a change in either calls for a new run. The node passes read them from soil.chord_rec, so C
// has to be that record or be copied into it.
void chtanp(int N, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, chord& C) {
  size_tangents(C, N, false);
  retention_tangents(N, Retention{soil.IVGHU, soil, VG, SNODI, PNODI}, C);
}

void chtann(int N, const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, chord& C) {
  size_tangents(C, N, true);
  const Retention rt{soil.IVGHU, soil, VG, SNODI, PNODI};
  // Must come before the second-derivative tangents, since Dmod below reads C.se_tangent.
  retention_tangents(N, rt, C);
  C.kr_tangent = C.PKRR == C.PKRL ? rt.dKr(C.PKRL) : (rt.Kr(C.PKRR) - rt.Kr(C.PKRL)) / (C.PKRR - C.PKRL);
  const int nt = tangent_nodes(N, soil.IVGHU);
  auto in_se = [&](double psi) { return psi >= C.PSEL && psi <= C.PSER; };
  for (int i = 1; i <= nt; ++i) {
    // the derivative of the modified curve: the retention tangent inside [PSEL, PSER]
    auto Dmod = [&](double psi) { return in_se(psi) ? C.se_tangent(i) : rt.D(i, psi); };
    auto slope = [&](double l, double r) {
      // For a zero-width range the slope is taken at the point itself. Inside the retention range
      // the modified derivative is constant, hence 0; elsewhere the analytic second derivative
      // applies.
      if (r == l) return in_se(l) ? 0.0 : rt.D2(i, l);
      // Chord of the modified first derivative: 0.05 at -3 and 0.2 at -2 gives 0.15. Using Dmod
      // and not the raw curve keeps it consistent with the tangent that replaces the slope inside
      // PSEL..PSER.
      return (Dmod(r) - Dmod(l)) / (r - l);
    };
    C.d2_tangent1(i) = slope(C.PDSE1L, C.PDSE1R);
    C.d2_tangent2(i) = slope(C.PDSE2L, C.PDSE2R);
  }
}

// ---------------------------------------------------------------------------
// Velocities, output and mass balance.

namespace {

}  // namespace

// Saturation and Kr at the heads P, without slopes. The element arrays SWE and CKRWE are filled on
// the table routes only; with closed forms they are left as they were.
void chvelo(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
            const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, RArray1& SW,
            RArray1& CKRW, RArray1& SWE, RArray1& CKRWE) {
  if (soil.IVGHU == -1 && soil.tblkup_rec.NODAL) {
    table_nodal(soil.tblkup_rec, N, NT, NTRI, TP, TETRA, P, SW, nullptr, &CKRW);
    element_means<2>(NT, TETRA, {&SW, &CKRW}, {&SWE, &CKRWE});
    return;
  }
  if (soil.IVGHU == -1) {
    moistabvel(soil.tblkup_rec, NT, NTRI, TETRA, P, CKRWE, SWE);
    nodal_means<2>(N, NT, TP, TETRA, {&SWE, &CKRWE}, {&SW, &CKRW});
    return;
  }
  with_family(soil.IVGHU, soil, VG, SNODI, PNODI, [&](const auto& f) {
    for (int i = 1; i <= N; ++i) {
      const Point p = f.pic(i, P(i));
      SW(i) = p.sw;
      CKRW(i) = p.kr;
    }
  });
}

// Storage coefficient at the heads P, using the analytic or table slope whatever KSLOPE is. ETAE
// is the mean of the nodal values, except for tables at element mean heads, where ETAE comes first
// and ETAI is averaged from it.
void chmass(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
            const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, RArray1& ETAI,
            RArray1& ETAE) {
  if (soil.IVGHU == -1 && soil.tblkup_rec.NODAL) {
    // eta of every node from its elements' curves at its head
    init0r(N, ETAI);
    table_elements(NT, NTRI, TETRA, [&](int, int layer, int zone, int n1, int n2, int n3, int n4) {
      for (const int n : {n1, n2, n3, n4}) {
        const TablePoint t = table_point_closed(soil.tblkup_rec, layer, zone, P(n));
        ETAI(n) += PNODI(n) * t.DSW + SNODI(n) * t.SW;
      }
    });
    for (int i = 1; i <= N; ++i)
      if (TP(i) > 0) ETAI(i) /= TP(i);
    element_means<1>(NT, TETRA, {&ETAI}, {&ETAE});
    return;
  }
  if (soil.IVGHU == -1) {
    moistab(soil.tblkup_rec, NT, NTRI, TETRA, P, PNODI, SNODI, ETAE);
    nodal_means<1>(N, NT, TP, TETRA, {&ETAE}, {&ETAI});
    return;
  }
  with_family(soil.IVGHU, soil, VG, SNODI, PNODI, [&](const auto& f) {
    parallel_for(N, [&](int k) {
      const int i = k + 1;
      const Point p = f.pic(i, P(i));
      ETAI(i) = PNODI(i) * p.dsw + p.sw * SNODI(i);
    });
  });
  element_means<1>(NT, TETRA, {&ETAI}, {&ETAE});
}

// Saturation alone, written to SWOUT. Of sc only the table route at element mean heads makes use,
// for the curves, the segments and a scratch array.
void chsw(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
          const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc,
          RArray1& SWOUT) {
  if (soil.IVGHU == -1 && soil.tblkup_rec.NODAL) {
    table_nodal(soil.tblkup_rec, N, NT, NTRI, TP, TETRA, P, SWOUT, nullptr, nullptr);
    return;
  }
  if (soil.IVGHU == -1) {
    // the segments found here are where the next characteristics pass, at
    // these heads for TETAF = 1, starts its search
    const TableCurves& tc = table_curves(soil.tblkup_rec, sc.curves);
    table_segments(NT, sc);
    int* seg = sc.SEG.data();
    table_elements_own(NT, NTRI, TETRA, [&](int e, int layer, int zone, int n1, int n2, int n3, int n4) {
      // work_e1 is scratch shared with picuns and chmass_sw, so its contents do not last beyond
      // the next call of one of them.
      sc.work_e1(e) = curve_sw(tc.curve(layer, zone), tc.NLKP, mean4(P, n1, n2, n3, n4), seg[e - 1]);
    });
    nodal_means<1>(N, NT, TP, TETRA, {&sc.work_e1}, {&SWOUT});
    return;
  }
  with_family(soil.IVGHU, soil, VG, SNODI, PNODI, [&](const auto& f) {
    const double* p = P.data();
    double* out = SWOUT.data();
    parallel_for(N, [&](int k) { out[k] = f.sw(k + 1, p[k]); });
  });
}

// Gives the results of chmass and chsw together. For tables at element mean heads one curve
// evaluation per element serves both; the other cases simply make the two calls.
void chmass_sw(int N, int NT, int NTRI, const IArray1& TP, const IArray2& TETRA, const RArray1& P,
               const RArray1& SNODI, const RArray1& PNODI, const SoilInput& soil, const vg& VG, SoilChar& sc,
               RArray1& ETAI, RArray1& ETAE, RArray1& SWOUT) {
  if (soil.IVGHU != -1 || soil.tblkup_rec.NODAL) {
    chmass(N, NT, NTRI, TP, TETRA, P, SNODI, PNODI, soil, VG, ETAI, ETAE);
    chsw(N, NT, NTRI, TP, TETRA, P, SNODI, PNODI, soil, VG, sc, SWOUT);
    return;
  }
  const TableCurves& tc = table_curves(soil.tblkup_rec, sc.curves);
  table_segments(NT, sc);
  int* seg = sc.SEG.data();
  table_elements_own(NT, NTRI, TETRA, [&](int e, int layer, int zone, int n1, int n2, int n3, int n4) {
    const TablePoint t = curve_pic(tc.curve(layer, zone), tc.NLKP, mean4(P, n1, n2, n3, n4), seg[e - 1]);
    ETAE(e) = mean4(SNODI, n1, n2, n3, n4) * t.SW + mean4(PNODI, n1, n2, n3, n4) * t.DSW;
    sc.work_e1(e) = t.SW;
  });
  nodal_means<2>(N, NT, TP, TETRA, {&ETAE, &sc.work_e1}, {&ETAI, &SWOUT});
}

// Plain average over the TP elements around a node, without volume weights; a node without
// elements gets 0.
void eltnod(int N, int NT, const IArray1& TP, const IArray2& TETRA, const RArray1& element_values,
            RArray1& nodal_values) {
  nodal_means<1>(N, NT, TP, TETRA, {&element_values}, {&nodal_values});
}

}  // namespace quelm
