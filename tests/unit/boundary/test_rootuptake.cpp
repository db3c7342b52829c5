// Root water uptake: the Feddes stress factor, the root-zone profile, water
// stress with and without compensation, columns without roots, the root
// depth stop and the uptake record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/rootuptake.hpp"
#include "common/fatal.hpp"
#include "common/freeread.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Two surface nodes over NSTR = 5 layers; the levels lie at the depths
// below, which are exact in binary so that a root depth can sit on a level.
constexpr int NNOD = 2, NSTR = 5, N = NNOD * (NSTR + 1);
constexpr double DEPTHS[NSTR + 1] = {0.0, 0.125, 0.25, 0.5, 1.0, 1.5};
constexpr double ZSURF[NNOD] = {10.0, 4.0};

struct Column {
  test::TempDir dir;
  Channels io{dir.path()};
  RArray1 Z{N}, PNEW{N}, PNODI{N, 0.4}, ATMPOT{NNOD}, QTRANIE{N, -99.0};
  IArray1 VEG{NNOD};
  feddes fd;
  Column() {
    for (int i = 1; i <= NNOD; ++i)
      for (int k = 0; k <= NSTR; ++k) Z(i + k * NNOD) = ZSURF[i - 1] - DEPTHS[k];
    PNEW.fill(-1.0);  // unstressed for both types below
    fd.FEDTRA = 0.6;
    // type 1: roots to 0.5 (on level 4), type 2: roots to 1.0 (on level 5)
    fd.FEDWET = RArray1(2, -0.1);
    fd.FEDOPT = RArray1(2, -2.0);
    fd.FEDWLT = RArray1(2, -150.0);
    fd.ZROOT.resize(2);
    fd.ZROOT(1) = 0.5;
    fd.ZROOT(2) = 1.0;
    fd.FEDDIS = RArray1(2, 2.0);
    fd.FEDCMP = RArray1(2, 0.5);
    VEG(1) = 1;
    VEG(2) = 2;
    ATMPOT(1) = -3.0e-3;
    ATMPOT(2) = -1.0e-3;
  }
  void run() { etran(io, N, NNOD, NSTR, ATMPOT, Z, PNEW, PNODI, VEG, fd, QTRANIE); }
  double column_total(int i) const {
    double s = 0.0;
    for (int k = 0; k <= NSTR; ++k) s += QTRANIE(i + k * NNOD);
    return s;
  }
  double q(int i, int level) const { return QTRANIE(i + (level - 1) * NNOD); }
};

// The root-density weight of a level times its thickness.
double root_weight(double zroot, double feddis, int level) {
  const double d = DEPTHS[level - 1];
  const double above = level == 1 ? 0.0 : DEPTHS[level - 2];
  const double dz = (DEPTHS[level] - above) / 2.0;
  return std::exp(-feddis * d / zroot) * (1.0 - d / zroot) * dz;
}

TEST(RootUptake, StressFactorOfTheFeddesCurve) {
  struct Case {
    double psi, alpha;
  };
  // FEDWET -0.1, FEDOPT -2, FEDWLT -150
  const Case cases[] = {{-200.0, 0.0}, {-150.0, 0.0}, {-76.0, 0.5}, {-2.0, 1.0}, {-1.0, 1.0},
                        {-0.1, 1.0},   {-0.0995, 0.5}, {-0.099, 0.0}, {0.0, 0.0}, {5.0, 0.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(feddes_stress(c.psi, -0.1, -2.0, -150.0), c.alpha, 1e-9) << "psi " << c.psi;
  // without a dry-side ramp only the wet side reduces uptake
  EXPECT_DOUBLE_EQ(feddes_stress(-500.0, -0.1, -2.0, -2.0), 1.0);
  EXPECT_NEAR(feddes_stress(-0.0995, -0.1, -2.0, -2.0), 0.5, 1e-9);
}

// Unstressed roots take exactly the potential transpiration FEDTRA |ATMPOT|,
// spread as the root-density profile; nothing below the root depth, and a
// rain node takes nothing.
TEST(RootUptake, UnstressedRootZoneTakesThePotentialTranspiration) {
  for (const bool rain_on_2 : {false, true}) {
    SCOPED_TRACE(rain_on_2 ? "rain on node 2" : "evaporation everywhere");
    Column c;
    if (rain_on_2) c.ATMPOT(2) = 2.0e-3;
    c.run();
    EXPECT_NEAR(c.column_total(1), 0.6 * 3.0e-3, 1e-18);
    EXPECT_NEAR(c.column_total(2), rain_on_2 ? 0.0 : 0.6 * 1.0e-3, 1e-18);
    for (int i = 1; i <= NNOD; ++i) {
      const double zroot = c.fd.ZROOT(i), tp = rain_on_2 && i == 2 ? 0.0 : -0.6 * c.ATMPOT(i);
      double sum = 0.0;
      for (int lev = 1; lev <= NSTR; ++lev)
        if (DEPTHS[lev - 1] <= zroot) sum += root_weight(zroot, 2.0, lev);
      for (int lev = 1; lev <= NSTR + 1; ++lev) {
        const double expect = DEPTHS[lev - 1] <= zroot ? tp * root_weight(zroot, 2.0, lev) / sum : 0.0;
        EXPECT_NEAR(c.q(i, lev), expect, 1e-15 * tp + 1e-300) << "node " << i << " level " << lev;
      }
    }
    // the level on the root depth is in the zone with zero root density
    EXPECT_EQ(c.q(1, 4), 0.0);
    EXPECT_GT(c.q(1, 3), 0.0);
  }
}

// A stressed level takes less and the others make up for it as long as the
// mean stress stays above FEDCMP; below it the column total falls to
// TP abar / FEDCMP.  Every level takes in proportion to alpha D dz, never a
// negative amount, and the column never more than TP.
TEST(RootUptake, StressReducesUptakeAndCompensationRedistributesIt) {
  struct Case {
    const char* what;
    double psi[3];  // heads of levels 1..3 of column 2
    double fedcmp;
    bool compensated;  // the mean stress is at least FEDCMP
  };
  const Case cases[] = {
      {"level 2 wilted, full compensation", {-1.0, -150.0, -1.0}, 0.5, true},
      {"level 1 too wet, level 3 half stressed", {-0.05, -1.0, -76.0}, 0.3, true},
      {"two levels wilted, mean stress below FEDCMP", {-150.0, -1.0, -200.0}, 0.9, false},
      {"no compensation (FEDCMP = 1)", {-76.0, -1.0, -1.0}, 1.0, false},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Column c;
    c.fd.FEDCMP(2) = cs.fedcmp;
    for (int lev = 1; lev <= 3; ++lev) c.PNEW(2 + (lev - 1) * NNOD) = cs.psi[lev - 1];
    c.run();
    const double zroot = 1.0, tp = 0.6e-3;
    double s1 = 0.0, s2 = 0.0;
    for (int lev = 1; lev <= 5; ++lev) {
      const double a = feddes_stress(c.PNEW(2 + (lev - 1) * NNOD), -0.1, -2.0, -150.0);
      s1 += a * root_weight(zroot, 2.0, lev);
      s2 += root_weight(zroot, 2.0, lev);
    }
    const double abar = s1 / s2;
    ASSERT_EQ(abar >= cs.fedcmp, cs.compensated) << "mean stress " << abar;
    const double total = abar >= cs.fedcmp ? tp : tp * abar / cs.fedcmp;
    EXPECT_NEAR(c.column_total(2), total, 1e-15);
    EXPECT_LE(c.column_total(2), tp * (1 + 1e-14));
    for (int lev = 1; lev <= 5; ++lev) {
      const double alpha = feddes_stress(c.PNEW(2 + (lev - 1) * NNOD), -0.1, -2.0, -150.0);
      EXPECT_GE(c.q(2, lev), 0.0);
      EXPECT_NEAR(c.q(2, lev), total * alpha * root_weight(zroot, 2.0, lev) / s1, 1e-17) << "level " << lev;
    }
    // column 1 is not affected
    EXPECT_NEAR(c.column_total(1), 1.8e-3, 1e-18);
  }
}

// Columns that take nothing: no vegetation parameters at all (NVEG = 0), a
// negative or zero root depth, every root wilted with no compensation floor.
// None of them may leave a not-a-number or the values of an earlier call.
TEST(RootUptake, ColumnsWithoutWorkingRootsTakeNothing) {
  struct Case {
    const char* what;
    void (*setup)(Column&);
  };
  const Case cases[] = {
      {"NVEG = 0", [](Column& c) { c.fd = feddes{}; c.fd.FEDTRA = 0.6; }},
      {"ZROOT < 0", [](Column& c) { c.fd.ZROOT.fill(-1.0); }},
      {"ZROOT = 0", [](Column& c) { c.fd.ZROOT.fill(0.0); }},
      {"all wilted, FEDCMP = 0",
       [](Column& c) {
         c.PNEW.fill(-300.0);
         c.fd.FEDCMP.fill(0.0);
       }},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Column c;
    cs.setup(c);
    c.run();
    for (int n = 1; n <= N; ++n) EXPECT_EQ(c.QTRANIE(n), 0.0) << "node " << n;
  }
}

// A root zone that reaches the deepest level stops the run with its
// message on standard output; one just above it does not.
TEST(RootUptake, RootZoneDownToTheBaseStopsTheRun) {
  for (const double zroot : {1.5, 3.0}) {
    SCOPED_TRACE("ZROOT " + std::to_string(zroot));
    Column c;
    c.io.open_output(ch::console, "stdout.txt");
    c.fd.ZROOT(2) = zroot;
    EXPECT_THROW(c.run(), RunStop);
    c.io.flush_all();
    EXPECT_EQ(c.dir.read("stdout.txt"), " DECREASE ZROOT, TOO CLOSE TO THE BOTTOM\n");
  }
  Column c;
  c.fd.ZROOT(2) = 1.4999;
  EXPECT_NO_THROW(c.run());
  EXPECT_NEAR(c.column_total(2), 0.6e-3, 1e-18);
}

// fort.666: TIME, the total uptake, then the column sums of the partial
// output nodes from each node downwards (a buried node sums only the
// levels below it).
TEST(RootUptake, UptakeRecordOfTheStep) {
  Column c;
  c.run();
  IArray1 contr(3);
  contr(1) = 2;             // surface node 2: its whole column
  contr(2) = 1 + 2 * NNOD;  // node 1 at level 3 and below
  contr(3) = N;             // the deepest node
  etran_record(c.io, 86400.5, N, NNOD, NSTR, c.QTRANIE, 3, contr);
  c.io.close_all();
  FreeReader rd = FreeReader::from_text(c.dir.read("fort.666"), "fort.666");
  double time = 0.0, total = 0.0, col[3] = {};
  rd.read("the uptake record", time, total, col[0], col[1], col[2]);
  EXPECT_EQ(time, 86400.5);
  EXPECT_NEAR(total, 2.4e-3, 1e-18);
  EXPECT_NEAR(col[0], 0.6e-3, 1e-18);
  EXPECT_NEAR(col[1], c.q(1, 3) + c.q(1, 4) + c.q(1, 5) + c.q(1, 6), 1e-20);
  EXPECT_GT(col[1], 0.0);
  EXPECT_EQ(col[2], 0.0);
}

}  // namespace
}  // namespace quelm
