// Soil characteristics: the Picard and Newton nodal coefficients of every
// curve family, the chord/central/tangent slope options and their windows,
// element means, the lookup-table path through eltnod, and the velocity and
// mass-balance entry points.  Expected values are built from the single-value
// curve routines, independently of the fused point evaluations used inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "flow/characteristics.hpp"
#include "flow/chparm.hpp"
#include "flow/curves.hpp"
#include "flow/tables.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// 0.25 is exact in binary, so heads such as -2.0 and -2.25 differ by exactly TOLKSL and the case
// tables can sit on the switching limit itself.
constexpr double T = 0.25;  // TOLKSL of every problem

// A problem of N nodes with varied per-node parameters; with a mesh of one
// prism (nodes 1-3 top, 4-6 bottom, three tetrahedra) when N >= 6.
struct Problem {
  // NT stays 0 without a mesh, so a problem of one to five nodes has nodal values but no elements
  // to average over.
  int N, NT = 0, NTRI = 1;
  SoilInput soil;
  vg VG;
  RArray1 SNODI, PNODI, PNEW, PTIMEP, PTNEW, PTOLD, PEL;
  IArray2 TETRA;
  IArray1 TP;
  SoilChar sc;

  // The order matters: the curve parameters are set before chparm receives them, and NT is settled
  // before PEL and sc are sized by it. With ivghu -1 the caller must still fill soil.tblkup_rec
  // before the first pass.
  Problem(int ivghu, int n, bool mesh = false) : N(n) {
    soil.IVGHU = ivghu;
    VG.VGN.resize(N);
    VG.VGRMC.resize(N);
    VG.VGPSAT.resize(N);
    SNODI.resize(N);
    PNODI.resize(N);
    // Neighbouring nodes get different parameters, so a value computed with the wrong node's data
    // shows up. Node 1 has VGN 1.9, VGPSAT -1.2, PNODI 0.42 and SNODI 2e-3; node 2 has 2.2, -0.8,
    // 0.44 and 1e-3.
    for (int i = 1; i <= N; ++i) {
      VG.VGN(i) = 1.6 + 0.3 * (i % 3);
      VG.VGPSAT(i) = -0.8 - 0.4 * (i % 2);
      VG.VGRMC(i) = 0.05 + 0.01 * (i % 2);
      PNODI(i) = 0.40 + 0.02 * (i % 3);
      SNODI(i) = 1.0e-3 * (1 + i % 2);
    }
    hu& H = soil.hu_rec;
    H.HUALFA = 1.2;
    H.HUBETA = 2.0;
    H.HUGAMA = 1.5;
    H.HUPSIA = -0.1;
    H.HUSWR = 0.08;
    H.HUN = 3.0;
    H.HUA = 1.5;
    H.HUB = 3.5;
    bc& B = soil.bc_rec;
    B.BCBETA = 0.6;
    B.BCRMC = 0.05;
    B.BCPSAT = -0.4;
    // Each window needs its left end below its right end, because the tangent slopes divide by the
    // width: 2 for Kr, 2 for SW, 1.5 and 0.75 for the two second-derivative windows. The heads in
    // the slope case tables are chosen against these numbers, so a change here moves cases in or
    // out of their windows.
    chord& C = soil.chord_rec;
    C.TOLKSL = T;
    C.PKRL = -4.0;
    C.PKRR = -2.0;
    C.PSEL = -3.0;
    C.PSER = -1.0;
    C.PDSE1L = -5.0;
    C.PDSE1R = -3.5;
    C.PDSE2L = -3.25;
    C.PDSE2R = -2.5;
    // dir is declared before io and so outlives it; the channels are destroyed while the directory
    // object still exists.
    test::TempDir dir;
    Channels io(dir.path());
    chparm(io, N, SNODI, PNODI, ivghu, VG, soil.hu_rec, soil.bc_rec);
    // A node that a test does not set keeps the head -1.5. In the slope tests this is node 1,
    // while node 2 is the one examined.
    for (RArray1* a : {&PNEW, &PTIMEP, &PTNEW, &PTOLD}) a->resize(N, -1.5);
    if (mesh) {
      NT = 3;
      // Each row is four node numbers and a fifth entry, 1 throughout, which is not a node.
      // Successive tetrahedra share three nodes, which makes the element counts of nodes 1 to 6
      // equal to 1, 2, 3, 3, 2, 1.
      const int tets[3][5] = {{1, 2, 3, 4, 1}, {2, 3, 4, 5, 1}, {3, 4, 5, 6, 1}};
      TETRA.resize(5, NT);
      TP.resize(N);
      for (int e = 1; e <= NT; ++e)
        for (int j = 1; j <= 5; ++j) {
          TETRA(j, e) = tets[e - 1][j - 1];
          // TP counts the elements around a node and is the divisor of the nodal means, so the
          // fifth entry must be kept out: counting it would add one to node 1 for each element.
          if (j <= 4) TP(TETRA(j, e)) += 1;
        }
    } else {
      TP.resize(N);
    }
    PEL.resize(NT);
    size_soil_char(sc, N, NT, ivghu);
  }

  // Prepares the tangents of both schemes. It has to run before pic or newt with a KSLOPE that
  // selects tangents, since those passes otherwise stop with RunStop.
  void tangents() {
    chtann(N, SNODI, PNODI, soil, VG, soil.chord_rec);
  }
  // Results land in sc and PEL and overwrite those of the pass before, so a test that compares two
  // passes must copy sc in between.
  void pic(int kslope) {
    picuns(N, NT, kslope, NTRI, TP, TETRA, PNEW, PTIMEP, PTNEW, PTOLD, SNODI, PNODI, soil, VG, sc, PEL);
  }
  void newt(int kslope) {
    newuns(N, NT, kslope, NTRI, TP, TETRA, PNEW, PTIMEP, PTNEW, PTOLD, SNODI, PNODI, soil, VG, sc);
  }
  // one node's heads: PTNEW = PNEW = psi, PTOLD = told, PTIMEP = psi - 0.3
  void set(int i, double psi, double told) {
    // The slope options see the step PTNEW - PTOLD = psi - told. PTIMEP lies 0.3 lower so that SWP
    // cannot pass by being a copy of SW or SWNEW.
    PNEW(i) = PTNEW(i) = psi;
    PTOLD(i) = told;
    PTIMEP(i) = psi - 0.3;
  }

  // Reference curves from the single-value routines.
  double SW(int i, double p) const {
    // Families 0 and 4 scale an effective saturation between residual and full: node 1 of family 0
    // has the residual 0.06 / 0.42 = 0.143, so Se = 0.5 gives 0.143 + 0.5 * 0.857 = 0.571. Family
    // 1 returns a moisture content and needs the porosity as divisor. HUSWR is already a
    // saturation, so it is not divided.
    switch (soil.IVGHU) {
      case 0: return VG.VGRMC(i) / PNODI(i) + fvgse(p, i, VG) * (PNODI(i) - VG.VGRMC(i)) / PNODI(i);
      case 1: return fxvmc(p, SNODI(i), PNODI(i), i, VG) / PNODI(i);
      case 2:
      case 3: return soil.hu_rec.HUSWR + (1.0 - soil.hu_rec.HUSWR) * fhuse(p, soil.hu_rec);
      default:
        return soil.bc_rec.BCRMC / PNODI(i) + fbcse(p, soil.bc_rec) * (PNODI(i) - soil.bc_rec.BCRMC) / PNODI(i);
    }
  }
  // factor turning a dSe/dpsi (or dtheta/dpsi) into dSW/dpsi
  double range(int i) const {
    // The constant residual term drops out on differentiation, which leaves the factor in front of
    // Se in SW. It must stay in step with SW: for node 1 of family 0 it is 0.36 / 0.42 = 0.857.
    switch (soil.IVGHU) {
      case 0: return (PNODI(i) - VG.VGRMC(i)) / PNODI(i);
      case 1: return 1.0 / PNODI(i);
      case 2:
      case 3: return 1.0 - soil.hu_rec.HUSWR;
      default: return (PNODI(i) - soil.bc_rec.BCRMC) / PNODI(i);
    }
  }
  // The result is not yet a saturation slope and differs in meaning between families, so multiply
  // by range, as dSW does, before comparing it with sc.
  double D(int i, double p) const {  // dSe/dpsi or dtheta/dpsi of node i
    switch (soil.IVGHU) {
      case 0: return fvgdse(p, i, VG);
      case 1: return fxvdmc(p, SNODI(i), PNODI(i), i, VG);
      case 2:
      case 3: return fhudse(p, soil.hu_rec);
      default: return fbcdse(p, soil.bc_rec);
    }
  }
  double dSW(int i, double p) const { return D(i, p) * range(i); }
  double d2SW(int i, double p) const {
    switch (soil.IVGHU) {
      case 0: return fvgdds(p, i, VG) * range(i);
      case 1: return fxvddm(p, PNODI(i), i, VG) / PNODI(i);
      case 2:
      case 3: return fhudds(p, soil.hu_rec) * range(i);
      default: return fbcdds(p, soil.bc_rec) * range(i);
    }
  }
  // The routines of families 0, 2 and 3 take the effective saturation as an argument, so it must
  // be evaluated at the same head p that is passed beside it.
  double Kr(int i, double p) const {
    const hu& H = soil.hu_rec;
    switch (soil.IVGHU) {
      case 0: return fvgkr(p, fvgse(p, i, VG), i, VG);
      case 1: return fxvkr(p, i, VG);
      case 2: return fhukr2(p, fhuse(p, H), H);
      case 3: return fhukr3(p, fhuse(p, H), H);
      default: return fbckr(p, soil.bc_rec);
    }
  }
  // Families 0 and 1 share one derivative routine. The two hu derivatives are built from Se and
  // its slope at p, and fhudk3 also takes the conductivity itself.
  double dKr(int i, double p) const {
    const hu& H = soil.hu_rec;
    switch (soil.IVGHU) {
      case 0:
      case 1: return fvgdkr(p, i, VG);
      case 2: return fhudk2(p, fhuse(p, H), fhudse(p, H), H);
      case 3: return fhudk3(p, fhuse(p, H), fhukr3(p, fhuse(p, H), H), fhudse(p, H), H);
      default: return fbcdkr(p, soil.bc_rec);
    }
  }
  // Family 1 has no case here and would fall into the default, so callers must branch off before:
  // its tangents are taken from each node's own moisture curve.
  double R1(double p) const {  // node 1's retention value for the tangents
    switch (soil.IVGHU) {
      case 0: return fvgse(p, 1, VG);
      case 2:
      case 3: return fhuse(p, soil.hu_rec);
      default: return fbcse(p, soil.bc_rec);
    }
  }
};

// The tolerance scales with the expected value: want 0.5 at rel 1e-9 allows 5e-10. With want 0
// just 1e-300 is left, so the result must in effect be zero.
void expect_rel(double got, double want, double rel, const std::string& what) {
  EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-300) << what;
}

// ---------------------------------------------------------------------------
// Picard slope options.

enum Kind { ANA, CHORD, CDIFF, TAN };

TEST(PicardSlopes, ChordCentralAndTangentSwitching) {
  struct Case {
    const char* what;
    int kslope;
    double psi, told;
    // s is the slope that enters ETAI and et2 the one stored in ET2. They part under option 3,
    // where a chord goes into ETAI while ET2 stays analytic.
    Kind s, et2;
  };
  // Doubles this close together subtract without rounding, so the computed step really stays below
  // TOLKSL and tests the strict side of the comparison.
  const double just_under = std::nextafter(-2.25, 0.0);  // Delta = T - 1 ulp
  // Options 1 to 3 compare the size of the step with TOLKSL, the limit itself counting as large,
  // and option 3 also asks for PSEL <= psi <= PSER. Option 4 looks at the window alone: psi -3.0
  // with told -2.0 is a step of -1.0 and still takes the tangent.
  const Case cases[] = {
      {"0: analytic whatever the step", 0, -2.0, -2.5, ANA, ANA},
      {"1: no step (first iterate)", 1, -2.0, -2.0, ANA, ANA},
      {"1: step just under TOLKSL", 1, -2.0, just_under, ANA, ANA},
      {"1: step exactly TOLKSL", 1, -2.0, -2.25, CHORD, CHORD},
      {"1: step exactly -TOLKSL", 1, -2.0, -1.75, CHORD, CHORD},
      {"1: large step", 1, -2.0, -2.5, CHORD, CHORD},
      {"2: step exactly TOLKSL", 2, -2.0, -2.25, CHORD, CHORD},
      {"2: small step: central difference", 2, -2.0, -2.125, CDIFF, CDIFF},
      {"2: no step: central difference", 2, -0.6, -0.6, CDIFF, CDIFF},
      {"3: inside, step TOLKSL: chord, ET2 analytic", 3, -2.0, -2.25, CHORD, ANA},
      {"3: at PSEL is inside", 3, -3.0, -3.25, CHORD, ANA},
      {"3: at PSER is inside", 3, -1.0, -1.25, CHORD, ANA},
      {"3: inside, small step", 3, -2.0, -2.125, ANA, ANA},
      {"3: below the window", 3, -3.5, -3.75, ANA, ANA},
      {"3: above the window", 3, -0.5, -0.75, ANA, ANA},
      {"4: inside", 4, -2.0, -2.125, TAN, TAN},
      {"4: at PSEL", 4, -3.0, -2.0, TAN, TAN},
      {"4: at PSER", 4, -1.0, -2.0, TAN, TAN},
      {"4: outside", 4, -3.5, -3.0, ANA, ANA},
      {"5 behaves as 4", 5, -2.0, -2.125, TAN, TAN},
      {"-1 behaves as 4", -1, -2.0, -2.125, TAN, TAN},
  };
  for (int ivghu : {0, 1, 2, 3, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("IVGHU " + std::to_string(ivghu) + ", KSLOPE " + c.what);
      // A new problem for each case keeps coefficients of an earlier option from satisfying the
      // checks of this one.
      Problem p(ivghu, 2);
      p.tangents();
      p.set(2, c.psi, c.told);
      p.pic(c.kslope);
      const int i = 2;
      // Expected slope dSW/dpsi of node 2. The chord divides by the step and is therefore asked
      // for only in cases with psi different from told; the central difference ignores told and
      // spans 2T = 0.5.
      auto slope = [&](Kind k) {
        switch (k) {
          case ANA: return p.dSW(i, c.psi);
          case CHORD: return (p.SW(i, c.psi) - p.SW(i, c.told)) / (c.psi - c.told);
          case CDIFF: return (p.SW(i, c.psi + T) - p.SW(i, c.psi - T)) / (2.0 * T);
          case TAN:
            // The heads -1 and -3 are PSER and PSEL of the fixture and 2.0 is their distance;
            // these literals must follow any change of that window.
            if (ivghu == 1)  // each node's own theta tangent
              return (fxvmc(-1.0, p.SNODI(i), p.PNODI(i), i, p.VG) - fxvmc(-3.0, p.SNODI(i), p.PNODI(i), i, p.VG)) /
                     2.0 / p.PNODI(i);
            return (p.R1(-1.0) - p.R1(-3.0)) / 2.0 * p.range(i);  // node 1's tangent, node 2's range
        }
        return 0.0;
      };
      const double sw = p.SW(i, c.psi), s = slope(c.s);
      expect_rel(p.sc.SW(i), sw, 1e-13, "SW");
      expect_rel(p.sc.CKRW(i), p.Kr(i, c.psi), 1e-9, "CKRW");
      expect_rel(p.sc.ET2(i), slope(c.et2), 1e-9, "ET2");
      expect_rel(p.sc.ET1(i), sw * p.SNODI(i), 1e-13, "ET1");
      // ETAI is the porosity times the chosen slope plus the elastic part SW * SNODI, which is
      // what ET1 holds. A wrong choice of slope thus shows here even when ET2 is analytic.
      expect_rel(p.sc.ETAI(i), p.PNODI(i) * s + sw * p.SNODI(i), 1e-9, "ETAI");
      expect_rel(p.sc.SWNEW(i), sw, 1e-13, "SWNEW");
      expect_rel(p.sc.SWP(i), p.SW(i, c.psi - 0.3), 1e-13, "SWP");
      // A substitute slope that happened to equal the derivative would let a wrong branch pass.
      // The required gap of 1e-6 is a thousand times the relative tolerance on ET2.
      EXPECT_TRUE(c.s == ANA || std::fabs(s - p.dSW(i, c.psi)) > 1e-6 * std::fabs(s))
          << "the fixture must tell the substitute slope from the analytic one";
    }
  }
}

TEST(PicardSlopes, ChordStorageEqualsTheSaturationChange) {
  // the point of the chord: PNODI s Delta is exactly the pore water gained
  Problem p(0, 3);
  // The steps are 0.9, -0.8 and -4.0, all beyond TOLKSL, so option 1 takes the chord at each node,
  // for wetting as well as drying.
  const double psi[] = {-0.4, -1.7, -6.0}, told[] = {-1.3, -0.9, -2.0};
  for (int i = 1; i <= 3; ++i) p.set(i, psi[i - 1], told[i - 1]);
  p.pic(1);
  for (int i = 1; i <= 3; ++i) {
    const double gained = p.PNODI(i) * (p.SW(i, psi[i - 1]) - p.SW(i, told[i - 1]));
    // Taking ET1 off ETAI leaves PNODI times the slope. Multiplied by the step, the chord's
    // divisor cancels and the saturation difference remains.
    const double storage = (p.sc.ETAI(i) - p.sc.ET1(i)) * (psi[i - 1] - told[i - 1]);
    expect_rel(storage, gained, 1e-12, "node " + std::to_string(i));
  }
}

// With TOLKSL 0 and no step, a bare test of |step| >= TOLKSL holds and the chord would be 0 / 0;
// the central difference of option 2 would have zero width. The analytic slope must be used
// instead. The head -2.0 lies in the SW and Kr windows, so option 3 is exposed to the same case.
TEST(PicardSlopes, ZeroToleranceWithoutStepIsAnalytic) {
  for (int kslope : {1, 2, 3}) {
    Problem p(0, 1);
    p.soil.chord_rec.TOLKSL = 0.0;
    p.set(1, -2.0, -2.0);
    p.pic(kslope);
    EXPECT_TRUE(std::isfinite(p.sc.ETAI(1))) << kslope;
    expect_rel(p.sc.ET2(1), p.dSW(1, -2.0), 1e-9, "ET2");
    p.newt(kslope);
    EXPECT_TRUE(std::isfinite(p.sc.DETAI(1)) && std::isfinite(p.sc.DCKRW(1))) << kslope;
  }
}

TEST(PicardSlopes, TangentOptionNeedsTheStartUpTangents) {
  // 7 stands for the values beyond 4, which take the tangent path too and must meet the same
  // check.
  for (int kslope : {4, 7}) {
    Problem p(0, 2);
    EXPECT_THROW(p.pic(kslope), RunStop);
    EXPECT_THROW(p.newt(kslope), RunStop);
    // chtanp is called directly because tangents() would also supply what Newton needs, and the
    // last expectation could not then hold.
    chtanp(p.N, p.SNODI, p.PNODI, p.soil, p.VG, p.soil.chord_rec);
    EXPECT_NO_THROW(p.pic(kslope));
    EXPECT_THROW(p.newt(kslope), RunStop);  // Newton also needs the Kr and second-derivative slopes
  }
}

// ---------------------------------------------------------------------------
// Newton slope options.

TEST(NewtonSlopes, ChordsCentralDifferencesAndTangentsByRange) {
  // Windows: Kr [-4, -2], SW [-3, -1], second derivative [-5, -3.5] and
  // [-3.25, -2.5].  psi -2.75 lies in the Kr, SW and second window,
  // -3.75 in Kr and first, -1.25 in SW only, -6 in none.
  struct Case {
    const char* what;
    int kslope;
    double psi, told;
    // The three choices belong to DCKRW, to the first derivative of SW and to its second
    // derivative. Each has its own window, so one head can mix analytic and substitute slopes.
    Kind kr, s, s2;
  };
  // At psi -2.0 the head is the right end of the Kr window and inside the SW window, but above
  // -2.5 where the last second-derivative window ends, hence TAN, TAN, ANA. Under option 3 a head
  // in a window still needs the step: -2.75 with told -2.625 moves by 0.125 and stays analytic.
  const Case cases[] = {
      {"0", 0, -2.75, -3.25, ANA, ANA, ANA},
      {"1: chords", 1, -2.75, -3.0, CHORD, CHORD, CHORD},
      {"1: small step", 1, -2.75, -2.625, ANA, ANA, ANA},
      {"2: chords", 2, -2.75, -2.5, CHORD, CHORD, CHORD},
      {"2: small step: differences", 2, -2.75, -2.625, CDIFF, CDIFF, CDIFF},
      {"3: all windows", 3, -2.75, -3.0, CHORD, CHORD, CHORD},
      {"3: Kr and first window", 3, -3.75, -4.0, CHORD, ANA, CHORD},
      {"3: SW window only", 3, -1.25, -1.5, ANA, CHORD, ANA},
      {"3: no window", 3, -6.0, -6.25, ANA, ANA, ANA},
      {"3: all windows, small step", 3, -2.75, -2.625, ANA, ANA, ANA},
      {"4: all windows", 4, -2.75, -2.75, TAN, TAN, TAN},
      {"4: Kr and first window", 4, -3.75, -3.75, TAN, ANA, TAN},
      {"4: SW window only", 4, -1.25, -1.25, ANA, TAN, ANA},
      {"4: window ends are inside", 4, -2.0, -2.0, TAN, TAN, ANA},
      {"4: no window", 4, -6.0, -6.0, ANA, ANA, ANA},
      {"9 behaves as 4", 9, -2.75, -2.75, TAN, TAN, TAN},
  };
  for (int ivghu : {0, 1, 2, 3, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("IVGHU " + std::to_string(ivghu) + ", KSLOPE " + c.what);
      Problem p(ivghu, 2);
      p.tangents();
      p.set(2, c.psi, c.told);
      p.newt(c.kslope);
      const int i = 2;
      // d is zero in several tangent cases; only the chord branches below divide by it.
      const double psi = c.psi, d = c.psi - c.told;
      const chord& C = p.soil.chord_rec;
      // tangent references: node 1's curve (each node's own for IVGHU 1)
      const int tn = ivghu == 1 ? i : 1;
      auto Rt = [&](double q) {
        return ivghu == 1 ? fxvmc(q, p.SNODI(tn), p.PNODI(tn), tn, p.VG) : p.R1(q);
      };
      const double se_tan = (Rt(C.PSER) - Rt(C.PSEL)) / (C.PSER - C.PSEL);
      // The first derivative as the tangent option sees it: constant inside the SW window,
      // analytic outside. The second-derivative tangents are differences of this modified curve,
      // so the windows interact. PDSE2L = -3.25 lies outside [-3, -1] and gives the analytic
      // slope, while PDSE2R = -2.5 lies inside and gives se_tan.
      auto Dmod = [&](double q) { return q >= C.PSEL && q <= C.PSER ? se_tan : p.D(tn, q); };
      // The tangent may come from node 1's curve, but it is scaled with the residual and porosity
      // of the node under test.
      const double fac = ivghu == 1 ? 1.0 / p.PNODI(i) : p.range(i);
      // Selects between the two second-derivative windows. For a head in neither, the second one
      // is computed as well, but those cases expect ANA and do not use it.
      const bool first = psi >= C.PDSE1L && psi <= C.PDSE1R;
      const double d2_tan =
          first ? (Dmod(C.PDSE1R) - Dmod(C.PDSE1L)) / (C.PDSE1R - C.PDSE1L) : (Dmod(C.PDSE2R) - Dmod(C.PDSE2L)) / (C.PDSE2R - C.PDSE2L);
      auto kr = [&](Kind k) {
        switch (k) {
          case ANA: return p.dKr(i, psi);
          case CHORD: return (p.Kr(i, psi) - p.Kr(i, c.told)) / d;
          case CDIFF: return (p.Kr(i, psi + T) - p.Kr(i, psi - T)) / (2.0 * T);
          // The conductivity tangent comes from node 1 in all families, family 1 included, unlike
          // the retention tangent above.
          case TAN: return (p.Kr(1, C.PKRR) - p.Kr(1, C.PKRL)) / (C.PKRR - C.PKRL);
        }
        return 0.0;
      };
      auto s = [&](Kind k) {
        switch (k) {
          case ANA: return p.dSW(i, psi);
          case CHORD: return (p.SW(i, psi) - p.SW(i, c.told)) / d;
          case CDIFF: return (p.SW(i, psi + T) - p.SW(i, psi - T)) / (2.0 * T);
          case TAN: return se_tan * fac;
        }
        return 0.0;
      };
      auto s2 = [&](Kind k) {
        switch (k) {
          case ANA: return p.d2SW(i, psi);
          // The second derivative's chord is the change of the analytic first derivative over the
          // step. The difference form below works on SW itself with three points and divides by T
          // * T = 0.0625.
          case CHORD: return (p.dSW(i, psi) - p.dSW(i, c.told)) / d;
          case CDIFF: return (p.SW(i, psi + T) - 2.0 * p.SW(i, psi) + p.SW(i, psi - T)) / (T * T);
          case TAN: return d2_tan * fac;
        }
        return 0.0;
      };
      const double sw = p.SW(i, psi);
      expect_rel(p.sc.SW(i), sw, 1e-13, "SW");
      expect_rel(p.sc.CKRW(i), p.Kr(i, psi), 1e-9, "CKRW");
      expect_rel(p.sc.DCKRW(i), kr(c.kr), 1e-8, "DCKRW");
      expect_rel(p.sc.ETAI(i), p.PNODI(i) * s(c.s) + sw * p.SNODI(i), 1e-9, "ETAI");
      // Differentiating PNODI * SW' + SNODI * SW gives PNODI * SW'' + SNODI * SW'. The
      // first-derivative choice therefore enters both ETAI and DETAI, the second-derivative choice
      // DETAI alone.
      expect_rel(p.sc.DETAI(i), p.SNODI(i) * s(c.s) + p.PNODI(i) * s2(c.s2), 1e-8, "DETAI");
      expect_rel(p.sc.SWNEW(i), sw, 1e-13, "SWNEW");
      expect_rel(p.sc.SWP(i), p.SW(i, psi - 0.3), 1e-13, "SWP");
    }
  }
}

TEST(NewtonSlopes, DerivativesAreThoseOfThePicardCoefficients) {
  // deta/dpsi and dKr/dpsi of newuns are the head derivatives of the eta and
  // Kr that picuns gives; checked by central differences for every family
  for (int ivghu : {0, 1, 2, 3, 4}) {
    Problem p(ivghu, 5);
    const double heads[] = {-0.3, -0.7, -1.6, -4.0, -11.0};
    for (int i = 1; i <= 5; ++i) p.set(i, heads[i - 1], heads[i - 1]);
    p.newt(0);
    // A copy is needed because the Picard passes below write into the same p.sc.
    const SoilChar n = p.sc;
    for (int i = 1; i <= 5; ++i) {
      SCOPED_TRACE("IVGHU " + std::to_string(ivghu) + " node " + std::to_string(i));
      // The increment follows the size of the head, from 3e-5 at -0.3 to 1.1e-3 at -11, to balance
      // truncation against rounding error. What remains is the reason for the loose 1e-5 on the
      // derivatives.
      const double h = 1e-4 * std::fabs(heads[i - 1]);
      double eta[2], kr[2];
      for (int sgn = 0; sgn < 2; ++sgn) {
        p.set(i, heads[i - 1] + (sgn ? h : -h), heads[i - 1]);
        p.pic(0);
        eta[sgn] = p.sc.ETAI(i);
        kr[sgn] = p.sc.CKRW(i);
      }
      // Puts the centre head back, since the loop left the node at its upper head and eta is
      // compared at the centre.
      p.set(i, heads[i - 1], heads[i - 1]);
      p.pic(0);
      expect_rel(n.ETAI(i), p.sc.ETAI(i), 1e-13, "eta the same in both schemes");
      expect_rel(n.DETAI(i), (eta[1] - eta[0]) / (2 * h), 1e-5, "DETAI");
      expect_rel(n.DCKRW(i), (kr[1] - kr[0]) / (2 * h), 1e-5, "DCKRW");
    }
  }
}

TEST(Characteristics, SaturatedNodes) {
  for (int ivghu : {0, 2, 3, 4}) {
    // The head -1.0e-15 is negative but must give exactly the saturated values, so rounding noise
    // around zero cannot disturb them. Family 1 is treated apart below because its saturation goes
    // on rising with pressure.
    for (double psi : {0.0, 0.7, -1.0e-15}) {
      SCOPED_TRACE("IVGHU " + std::to_string(ivghu) + " psi " + std::to_string(psi));
      Problem p(ivghu, 3);
      for (int i = 1; i <= 3; ++i) p.set(i, psi, psi);
      p.pic(0);
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(p.sc.SW(i), 1.0);
        EXPECT_EQ(p.sc.CKRW(i), 1.0);
        EXPECT_EQ(p.sc.ET2(i), 0.0);
        // With slope 0 and SW 1 the storage reduces to 0 * PNODI + 1 * SNODI, which is why exact
        // equality can be asked for.
        EXPECT_EQ(p.sc.ETAI(i), p.SNODI(i));
      }
      p.newt(0);
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(p.sc.SW(i), 1.0);
        EXPECT_EQ(p.sc.ETAI(i), p.SNODI(i));
        EXPECT_EQ(p.sc.DCKRW(i), 0.0);
        EXPECT_EQ(p.sc.DETAI(i), 0.0);
      }
    }
  }
  // extended van Genuchten above the junction head: elastic slope SNODI
  Problem x(1, 2);
  for (int i = 1; i <= 2; ++i) x.set(i, 0.5, 0.5);
  x.pic(0);
  for (int i = 1; i <= 2; ++i) {
    const double theta = fxvmc(0.5, x.SNODI(i), x.PNODI(i), i, x.VG);
    EXPECT_NEAR(x.sc.SW(i), theta / x.PNODI(i), 1e-15);
    EXPECT_GT(x.sc.SW(i), 1.0);
    // Above the junction theta rises by SNODI per unit head, so dSW/dpsi is SNODI / PNODI.
    // Multiplied by PNODI this gives the first SNODI; the second term is the usual SW * SNODI.
    EXPECT_NEAR(x.sc.ETAI(i), x.SNODI(i) + x.SNODI(i) * x.sc.SW(i), 1e-17);
    EXPECT_EQ(x.sc.CKRW(i), 1.0);
  }
}

// ---------------------------------------------------------------------------
// Element values and the table path.

TEST(Characteristics, ElementMeansAndTimeLevels) {
  Problem p(0, 6, true);
  const double pnew[] = {0.1, -0.4, -0.9, -1.5, -2.2, -3.0};
  for (int i = 1; i <= 6; ++i) {
    p.PNEW(i) = pnew[i - 1];
    // At node 1 the new, old and weighted heads are 0.1, -0.4 and -0.15, so mixing up time levels
    // shows there; at even nodes the three coincide.
    p.PTIMEP(i) = pnew[i - 1] - 0.5 * (i % 2);  // equal to PNEW at even nodes
    p.PTNEW(i) = 0.5 * p.PNEW(i) + 0.5 * p.PTIMEP(i);
    p.PTOLD(i) = p.PTNEW(i);
  }
  // A value no porosity mean can equal, so an element that the pass leaves unwritten is noticed.
  p.PEL.fill(99.0);
  p.pic(0);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(p.sc.SW(i), p.SW(i, p.PTNEW(i)), 1e-14);
    EXPECT_NEAR(p.sc.SWNEW(i), p.SW(i, p.PNEW(i)), 1e-14);
    EXPECT_NEAR(p.sc.SWP(i), p.SW(i, p.PTIMEP(i)), 1e-14);
  }
  for (int e = 1; e <= 3; ++e) {
    double ck = 0, eta = 0, et1 = 0, pel = 0;
    for (int j = 1; j <= 4; ++j) {
      const int n = p.TETRA(j, e);
      ck += p.sc.CKRW(n) / 4;
      eta += p.sc.ETAI(n) / 4;
      et1 += p.sc.ET1(n) / 4;
      pel += p.PNODI(n) / 4;
    }
    EXPECT_NEAR(p.sc.CKRWE(e), ck, 1e-15);
    EXPECT_NEAR(p.sc.ETAE(e), eta, 1e-15);
    EXPECT_NEAR(p.sc.ET1E(e), et1, 1e-15);
    EXPECT_NEAR(p.PEL(e), pel, 1e-15);
  }
  // Clears what the Picard pass left, otherwise the check after newt could pass on old values.
  p.sc.CKRWE.fill(0.0);
  p.newt(0);
  EXPECT_NEAR(p.sc.CKRWE(2), (p.sc.CKRW(2) + p.sc.CKRW(3) + p.sc.CKRW(4) + p.sc.CKRW(5)) / 4, 1e-15);
}

TEST(Characteristics, EltnodMeans) {
  Problem p(0, 7, true);  // node 7 belongs to no element
  // V starts at -5 to show that old contents are discarded and not added to.
  RArray1 E(3), V(7, -5.0);
  E(1) = 1.0;
  E(2) = 2.0;
  E(3) = 6.0;
  eltnod(7, 3, p.TP, p.TETRA, E, V);
  // Each node gets the plain mean of its elements: node 2 has (1 + 2) / 2 = 1.5, node 3 has (1 + 2
  // + 6) / 3 = 3 and node 5 has (2 + 6) / 2 = 4. Node 7 has count 0 and must come out as 0, not as
  // a division by zero.
  const double want[] = {1.0, 1.5, 3.0, 3.0, 4.0, 6.0, 0.0};
  for (int i = 1; i <= 7; ++i) EXPECT_DOUBLE_EQ(V(i), want[i - 1]) << i;
}

// One curve for the single (layer, zone) of the prism mesh.
void one_table(SoilInput& soil) {
  // The curve is indexed by layer, zone and point, with heads rising from -3 to -0.5; all three
  // arrays share the point index.
  tblkup& t = soil.tblkup_rec;
  t.NLKP = 3;
  t.PCAP.resize(1, 1, 3);
  t.SATC.resize(1, 1, 3);
  t.KRWC.resize(1, 1, 3);
  const double P[] = {-3, -1, -0.5}, S[] = {0.3, 0.6, 0.9}, K[] = {0.05, 0.2, 0.6};
  for (int k = 1; k <= 3; ++k) {
    t.PCAP(1, 1, k) = P[k - 1];
    t.SATC(1, 1, k) = S[k - 1];
    t.KRWC(1, 1, k) = K[k - 1];
  }
}

TEST(Characteristics, TablesGoThroughElementMeanHeads) {
  // a wetting front: saturated top, dry bottom
  Problem p(-1, 6, true);
  one_table(p.soil);
  const double psi[] = {0.2, 0.0, -0.6, -1.4, -2.0, -2.6};
  for (int i = 1; i <= 6; ++i) {
    p.PNEW(i) = psi[i - 1];
    p.PTIMEP(i) = psi[i - 1] - 0.4;
    p.PTNEW(i) = 0.5 * (p.PNEW(i) + p.PTIMEP(i));
    // The step is -0.3, beyond TOLKSL, so option 1 would choose a chord here if it were obeyed.
    p.PTOLD(i) = p.PTNEW(i) + 0.3;
  }
  p.pic(1);  // KSLOPE is ignored with tables
  // References per element, each call at the time level its result is compared with. moistabpt
  // stores SWE again, at the same PTNEW heads, and DK merely receives a conductivity that is not
  // compared.
  RArray1 SWE(3), KRE(3), ETAE(3), DSWE(3), SWNE(3), SWPE(3), DK(3), DE(3);
  moistabpic(p.soil.tblkup_rec, 3, 1, p.TETRA, p.PTNEW, p.PNODI, p.SNODI, SWE, KRE, ETAE);
  moistabpt(p.soil.tblkup_rec, 3, 1, p.TETRA, p.PTNEW, DSWE, SWE);
  moistabvel(p.soil.tblkup_rec, 3, 1, p.TETRA, p.PNEW, DK, SWNE);
  moistabvel(p.soil.tblkup_rec, 3, 1, p.TETRA, p.PTIMEP, DK, SWPE);
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(p.sc.SWE(e), SWE(e));
    EXPECT_EQ(p.sc.CKRWE(e), KRE(e));
    EXPECT_EQ(p.sc.ETAE(e), ETAE(e));
  }
  // node 3 lies in all three elements, node 2 in the first two
  EXPECT_NEAR(p.sc.SW(3), (SWE(1) + SWE(2) + SWE(3)) / 3, 1e-15);
  EXPECT_NEAR(p.sc.SW(2), (SWE(1) + SWE(2)) / 2, 1e-15);
  // The mean lies strictly between the extremes, which shows that the three elements differ and
  // that the nodal value is not just one of them.
  EXPECT_GT(p.sc.SW(3), std::min({SWE(1), SWE(2), SWE(3)}));
  EXPECT_LT(p.sc.SW(3), std::max({SWE(1), SWE(2), SWE(3)}));
  EXPECT_NEAR(p.sc.CKRW(4), (KRE(1) + KRE(2) + KRE(3)) / 3, 1e-15);
  EXPECT_NEAR(p.sc.ETAI(5), (ETAE(2) + ETAE(3)) / 2, 1e-15);
  // the arrays the Picard assembly and the balance read are filled from the tables too
  EXPECT_NEAR(p.sc.ET2(3), (DSWE(1) + DSWE(2) + DSWE(3)) / 3, 1e-15);
  EXPECT_NEAR(p.sc.SWNEW(2), (SWNE(1) + SWNE(2)) / 2, 1e-15);
  EXPECT_NEAR(p.sc.SWP(6), SWPE(3), 1e-15);
  // ET1 is formed from the averaged nodal saturation and the node's own SNODI, and ET1E is then
  // the mean of these nodal products. The storage ETAE, by contrast, comes straight from the
  // element tables.
  EXPECT_NEAR(p.sc.ET1(4), p.sc.SW(4) * p.SNODI(4), 1e-17);
  EXPECT_NEAR(p.sc.ET1E(1), (p.sc.ET1(1) + p.sc.ET1(2) + p.sc.ET1(3) + p.sc.ET1(4)) / 4, 1e-17);
  EXPECT_NEAR(p.PEL(3), (p.PNODI(3) + p.PNODI(4) + p.PNODI(5) + p.PNODI(6)) / 4, 1e-15);

  p.newt(0);
  RArray1 KN(3), EN(3), SN(3), DKN(3), DEN(3);
  moistabnew(p.soil.tblkup_rec, 3, 1, p.TETRA, p.PTNEW, p.PNODI, p.SNODI, KN, EN, SN, DKN, DEN);
  EXPECT_NEAR(p.sc.DETAI(3), (DEN(1) + DEN(2) + DEN(3)) / 3, 1e-15);
  EXPECT_NEAR(p.sc.DCKRW(1), DKN(1), 1e-15);
  EXPECT_EQ(p.sc.DETAIE(2), DEN(2));
  EXPECT_NEAR(p.sc.SWNEW(5), (SWNE(2) + SWNE(3)) / 2, 1e-15);
}

// Repeated passes, each search starting from the segments of the last one
// (heads moving within a segment, to a neighbour, far across the table, to
// saturation and back; the iterate off and on the time-weighted head, the
// balance's pass between them, the Newton pass after them), give the values
// of the single-curve routines and their nodal means bit for bit.
TEST(Characteristics, TablePassesFromTheLastSegmentsGiveTheSingleCurveValues) {
  // One problem serves all the moves on purpose: sc carries the segments from pass to pass, and a
  // new problem per move would leave that path untested.
  Problem p(-1, 6, true);
  tblkup& t = p.soil.tblkup_rec;
  const int n = 12;
  t.NLKP = n;
  t.PCAP.resize(1, 1, n);
  t.SATC.resize(1, 1, n);
  t.KRWC.resize(1, 1, n);
  for (int k = 1; k <= n; ++k) {
    // The heads rise from about -6.43 at k = 1 to -0.01 at k = 12, with spacing that shrinks by
    // 1.8 towards saturation, so equal head changes cross different numbers of segments.
    t.PCAP(1, 1, k) = -std::pow(1.8, n - k) * 0.01;
    t.SATC(1, 1, k) = 0.2 + 0.7 * std::pow(static_cast<double>(k) / n, 1.5);
    t.KRWC(1, 1, k) = std::pow(static_cast<double>(k) / n, 3.0);
  }
  const double base[] = {0.05, -0.02, -0.3, -0.9, -2.2, -4.0};
  // Each pair is a head shift and the weight TETAF. Weight 1 makes PTNEW equal to PNEW, 0 makes it
  // equal to PTIMEP, and 0.5 or 0.7 keeps all three apart.
  const double moves[][2] = {{0.0, 0.0}, {1.0e-4, 0.5}, {-0.03, 1.0}, {0.4, 0.7}, {-5.0, 1.0}, {0.06, 1.0},
                             {-0.011, 0.5}, {2.0, 1.0}, {-1.0e-3, 1.0}};
  for (const auto& mv : moves) {
    SCOPED_TRACE("move " + std::to_string(mv[0]) + " TETAF " + std::to_string(mv[1]));
    for (int i = 1; i <= 6; ++i) {
      // The nodes move by different amounts. For the shift -5, node 1 goes to 0.05 * 0.5 - 5 =
      // -4.975 while node 6 goes to -4 * (-2) - 5 = 3.
      p.PNEW(i) = base[i - 1] * (1.0 + 0.1 * i * mv[0]) + mv[0];
      p.PTIMEP(i) = p.PNEW(i) - 0.05 * i;
      p.PTNEW(i) = mv[1] * p.PNEW(i) + (1.0 - mv[1]) * p.PTIMEP(i);
    }
    p.pic(0);
    RArray1 sw(6), kr(6), eta(6), dsw(6), swn(6), swp(6);
    for (int e = 1; e <= 3; ++e) {
      auto mean = [&](const RArray1& a) {
        // The sum runs in node order and is multiplied by 0.25 last; the comparisons are exact, so
        // another order of additions could change the final bit.
        return (a(p.TETRA(1, e)) + a(p.TETRA(2, e)) + a(p.TETRA(3, e)) + a(p.TETRA(4, e))) * 0.25;
      };
      const TablePoint r = table_pic(t, 1, 1, mean(p.PTNEW));
      const double eta_e = mean(p.SNODI) * r.SW + mean(p.PNODI) * r.DSW;
      const double sn = table_sw_only(t, 1, 1, mean(p.PNEW)), sp = table_sw_only(t, 1, 1, mean(p.PTIMEP));
      EXPECT_EQ(p.sc.SWE(e), r.SW);
      EXPECT_EQ(p.sc.CKRWE(e), r.KR);
      EXPECT_EQ(p.sc.ETAE(e), eta_e);
      // The three work arrays hold element values before they are averaged to nodes: the
      // saturation slope at PTNEW, then the saturations at PNEW and at PTIMEP.
      EXPECT_EQ(p.sc.work_e1(e), r.DSW);
      EXPECT_EQ(p.sc.work_e2(e), sn);
      EXPECT_EQ(p.sc.work_e3(e), sp);
      for (int j = 1; j <= 4; ++j) {
        const int nd = p.TETRA(j, e);
        // Nodal sums are gathered in element order and divided once by the count afterwards, again
        // to keep the rounding the same as in the tested pass.
        sw(nd) += r.SW, kr(nd) += r.KR, eta(nd) += eta_e, dsw(nd) += r.DSW, swn(nd) += sn, swp(nd) += sp;
      }
    }
    for (int i = 1; i <= 6; ++i) {
      const double c = p.TP(i);
      EXPECT_EQ(p.sc.SW(i), sw(i) / c);
      EXPECT_EQ(p.sc.CKRW(i), kr(i) / c);
      EXPECT_EQ(p.sc.ETAI(i), eta(i) / c);
      EXPECT_EQ(p.sc.ET2(i), dsw(i) / c);
      EXPECT_EQ(p.sc.SWNEW(i), swn(i) / c);
      EXPECT_EQ(p.sc.SWP(i), swp(i) / c);
    }
    // the balance's saturations at the new heads, as the single-curve routine gives them
    RArray1 out(6);
    // This pass works at PNEW between two coefficient passes and shares sc with them, so the
    // Newton search below starts from whatever segments it leaves.
    chsw(6, 3, 1, p.TP, p.TETRA, p.PNEW, p.SNODI, p.PNODI, p.soil, p.VG, p.sc, out);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(out(i), swn(i) / p.TP(i));
    // and with the storage coefficients in the same pass, those of chmass
    RArray1 eta1(6), etae1(3), eta2(6), etae2(3), out2(6);
    chmass(6, 3, 1, p.TP, p.TETRA, p.PNEW, p.SNODI, p.PNODI, p.soil, p.VG, eta1, etae1);
    chmass_sw(6, 3, 1, p.TP, p.TETRA, p.PNEW, p.SNODI, p.PNODI, p.soil, p.VG, p.sc, eta2, etae2, out2);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(eta2(i), eta1(i));
      EXPECT_EQ(out2(i), out(i));
    }
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(etae2(e), etae1(e));
    // the Newton pass, from the segments the passes above left
    p.newt(0);
    RArray1 KN(3), EN(3), SN(3), DKN(3), DEN(3), SNN(3), SPN(3);
    moistabnew(t, 3, 1, p.TETRA, p.PTNEW, p.PNODI, p.SNODI, KN, EN, SN, DKN, DEN);
    moistabvel(t, 3, 1, p.TETRA, p.PNEW, KN, SNN);
    moistabvel(t, 3, 1, p.TETRA, p.PTIMEP, KN, SPN);
    // The two moistabvel calls used KN for an output of their own, at other heads. This repeat
    // restores the conductivities at PTNEW before they are compared.
    moistabnew(t, 3, 1, p.TETRA, p.PTNEW, p.PNODI, p.SNODI, KN, EN, SN, DKN, DEN);
    for (int e = 1; e <= 3; ++e) {
      EXPECT_EQ(p.sc.CKRWE(e), KN(e));
      EXPECT_EQ(p.sc.ETAE(e), EN(e));
      EXPECT_EQ(p.sc.SWE(e), SN(e));
      EXPECT_EQ(p.sc.DCKRWE(e), DKN(e));
      EXPECT_EQ(p.sc.DETAIE(e), DEN(e));
      EXPECT_EQ(p.sc.work_e2(e), SNN(e));
      EXPECT_EQ(p.sc.work_e3(e), SPN(e));
    }
  }
}

// ---------------------------------------------------------------------------
// Velocity, output and mass-balance entry points.

TEST(Characteristics, VelocityAndMassBalanceEntryPoints) {
  for (int ivghu : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE("IVGHU " + std::to_string(ivghu));
    Problem p(ivghu, 6, true);
    const double psi[] = {0.1, -0.2, -0.8, -1.7, -3.0, -9.0};
    // set makes PTNEW equal to PNEW. The entry points are given PNEW while sc.SW belongs to PTNEW,
    // so the exact comparisons below depend on this.
    for (int i = 1; i <= 6; ++i) p.set(i, psi[i - 1], psi[i - 1]);
    p.pic(0);
    RArray1 SW(6), KR(6), SWE(3), KRE(3), ETA(6), ETAE(3);
    chvelo(6, 3, 1, p.TP, p.TETRA, p.PNEW, p.SNODI, p.PNODI, p.soil, p.VG, SW, KR, SWE, KRE);
    chmass(6, 3, 1, p.TP, p.TETRA, p.PNEW, p.SNODI, p.PNODI, p.soil, p.VG, ETA, ETAE);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(SW(i), p.sc.SW(i));
      EXPECT_EQ(KR(i), p.sc.CKRW(i));
      EXPECT_EQ(ETA(i), p.sc.ETAI(i));  // the analytic eta of KSLOPE 0
    }
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(ETAE(e), p.sc.ETAE(e));

  }
}

}  // namespace
}  // namespace quelm
