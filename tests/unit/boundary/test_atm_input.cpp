// The atmospheric series: reading the blocks (one rate for all nodes or one
// per node, interpolated or step-wise), the potential and actual fluxes, the
// nodes left to other boundary conditions, the initial states, and the rates
// after back-steps and after the end of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/atm_input.hpp"
#include "boundary/atmospheric.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

constexpr double PMIN = -50.0;
constexpr double PONDH = 1.0E+10;

// A working directory with the run listing and one atmospheric file over
// NNOD surface nodes of areas 1, 2, 3, ...
struct Series {
  test::TempDir dir;
  Channels io{dir.path()};
  RArray1 ARENOD;
  Prescribed pr;
  Seepage sf;
  AtmContext c;
  AtmosphericState atm;
  RArray1 PNEW, PTIMEP;

  Series(int nnod, const std::string& text, double fedtra = 0.0, double head = -1.0) {
    dir.write("atm.txt", text);
    io.open_input(ch::atmospheric, "atm.txt");
    io.open_output(ch::listing, "listing.txt");
    ARENOD.resize(nnod);
    for (int i = 1; i <= nnod; ++i) ARENOD(i) = i;
    PNEW.resize(nnod, head);
    PTIMEP.resize(nnod, head);
    c.NNOD = nnod;
    c.PONDH_MIN = PONDH;
    c.PMIN = PMIN;
    c.FEDTRA = fedtra;
    c.ARENOD = &ARENOD;
    c.pr = &pr;
    c.sf = &sf;
  }
  void one(double TIME, double DELTAT = 1.0) { atmone(io, c, TIME, DELTAT, PNEW, PTIMEP, atm); }
  void next(double TIME) { atmnxt(io, c, TIME, atm); }
  void back(double TIME) { atm_after_backstep(io, c, TIME, atm); }
  // The rate in effect at node i (ATMPOT per unit area).
  double rate(int i = 1) const { return atm.ATMPOT(i) / ARENOD(i); }
  std::string listing() {
    io.flush_all();
    return dir.read("listing.txt");
  }
};

// Blocks at 0, 10, 20 with rates 1, 3, 7 for all nodes.
const std::string three_blocks = "0.0\n1.0\n10.0\n3.0\n20.0\n7.0\n";

TEST(AtmInput, RatesInTimeInterpolatedOrStepWise) {
  struct Case {
    double TIME, interpolated, stepwise;
  };
  // A step ending exactly at a block time takes that block's rate when
  // interpolating and still the earlier block's when step-wise; past the
  // last block its rate holds.
  const Case walk[] = {{1.0, 1.2, 1.0},   {5.0, 2.0, 1.0},  {10.0, 3.0, 1.0},  {12.5, 4.0, 3.0},
                       {20.0, 7.0, 3.0},  {20.5, 7.0, 7.0}, {35.0, 7.0, 7.0}};
  for (const int iatmin : {0, 1}) {
    SCOPED_TRACE(iatmin);
    Series s(2, "1 " + std::to_string(iatmin) + "\n" + three_blocks);
    s.one(walk[0].TIME);
    for (const Case& w : walk) {
      SCOPED_TRACE(w.TIME);
      if (w.TIME != walk[0].TIME) s.next(w.TIME);
      const double want = iatmin == 0 ? w.interpolated : w.stepwise;
      EXPECT_DOUBLE_EQ(s.rate(1), want);
      EXPECT_DOUBLE_EQ(s.atm.ATMPOT(2), 2.0 * want);  // rate times the node's area
      EXPECT_DOUBLE_EQ(s.atm.ATMACT(2), 2.0 * want);  // rain: all of it
    }
    EXPECT_TRUE(s.atm.end_of_file);
  }
}

TEST(AtmInput, SpatiallyVaryingRatesOnePerNode) {
  // HSPATM = 0: NNOD rates per block, over as many lines as they need.
  Series s(3, "0 0\n0.0\n1.0 2.0\n3.0\n10.0\n-1.0 0.0 1.0\n");
  s.one(5.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(1), 1.0 * 0.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(2), 2.0 * 1.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(3), 3.0 * 2.0);
  s.next(10.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(1), -1.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(2), 0.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(3), 3.0);
  EXPECT_NE(s.listing().find("\n     HSPATM(0 SPAT. VAR. ATM BC, ELSE HOMO.) =      0\n"), std::string::npos);
}

TEST(AtmInput, NoAtmosphericInput) {
  Series s(2, "9999 0\n");
  s.one(1.0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(s.atm.IFATM(i), ATM_NONE);
    EXPECT_EQ(s.atm.IFATMP(i), ATM_NONE);
  }
  s.next(5.0);  // nothing more is read from the (empty) rest of the file
  s.back(3.0);
  EXPECT_EQ(s.atm.IFATM(1), ATM_NONE);
  EXPECT_EQ(s.atm.ATMPOT(1), 0.0);
  EXPECT_NE(s.listing().find("HSPATM(0 SPAT. VAR. ATM BC, ELSE HOMO.) =   9999\n"), std::string::npos);
}

TEST(AtmInput, AFirstBlockCutShortIsAnInputError) {
  Series s(2, "0 0\n0.0\n1.0\n");  // one of the two rates
  EXPECT_THROW(s.one(1.0), RunStop);
}

// Evaporation of -1 with FEDTRA = 0.4: the plants take 0.4 of the demand,
// the surface of a flux-controlled node the remaining 0.6.
TEST(AtmInput, FluxControlledNodesLeaveThePlantsTheirShare) {
  Series s(2, "1 1\n0.0\n-1.0\n10.0\n2.0\n", 0.4);
  s.one(1.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMPOT(2), -2.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMACT(1), -0.6);
  EXPECT_DOUBLE_EQ(s.atm.ATMACT(2), -1.2);
  s.next(12.0);  // rain is not shared
  EXPECT_DOUBLE_EQ(s.atm.ATMACT(2), 4.0);
}

TEST(AtmInput, NodesOfOtherConditionsAreNotAtmospheric) {
  Series s(4, "1 0\n0.0\n1.0\n");
  s.pr.NDIR = 1;
  s.pr.DIRNOD.resize(1, 2);
  s.pr.NQ = 2;
  s.pr.NEUNOD.resize(2);
  s.pr.NEUNOD(1) = 9;  // a node below the surface: no surface node to drop
  s.pr.NEUNOD(2) = 3;
  s.sf.IFSF.resize(8, 0);
  s.sf.IFSF(4) = 1;
  s.one(1.0);
  EXPECT_EQ(s.atm.IFATM.vec(), (std::vector<int>{ATM_FLUX, ATM_NONE, ATM_NONE, ATM_NONE}));
  EXPECT_EQ(s.atm.IFATMP.vec(), (std::vector<int>{ATM_FLUX, ATM_NONE, ATM_NONE, ATM_NONE}));
  // A node that becomes prescribed later is dropped at the next level only.
  s.pr.NDIR = 0;
  s.pr.NQ = 0;
  s.sf.IFSF(4) = 0;
  s.pr.DIRNOD(1) = 1;
  s.pr.NDIR = 1;
  s.next(2.0);
  EXPECT_EQ(s.atm.IFATM(1), ATM_NONE);
  EXPECT_EQ(s.atm.IFATMP(1), ATM_FLUX);
}

TEST(AtmInput, InitialStatesFromTheInitialHeads) {
  struct Case {
    const char* what;
    double rate, psi;
    int ifatm, ifatmp;
    double psi_after, act, old;
  };
  // The first block at time 0 is also the previous level's flux (ATMOLD).
  const Case cases[] = {
      {"ponded", 1.0, 2.0E+10, ATM_PONDED, ATM_PONDED, 2.0E+10, 0.0, 0.0},
      {"saturated under rain", 1.0, 0.0, ATM_HEAD, ATM_HEAD, 0.0, 0.0, 0.0},
      {"unsaturated under rain", 1.0, -1.0, ATM_FLUX, ATM_FLUX, -1.0, 1.0, 1.0},
      {"air-dry under evaporation", -1.0, -70.0, ATM_HEAD, ATM_HEAD, PMIN, 0.0, 0.0},
      {"exactly air-dry under evaporation", -1.0, PMIN, ATM_HEAD, ATM_HEAD, PMIN, 0.0, 0.0},
      {"saturated under evaporation", -1.0, 0.5, ATM_FLUX, ATM_FLUX, 0.5, -1.0, -1.0},
      {"air-dry under rain", 1.0, -70.0, ATM_FLUX, ATM_FLUX, -70.0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Series s(1, "1 1\n0.0\n" + std::to_string(c.rate) + "\n100.0\n" + std::to_string(c.rate) + "\n", 0.0, c.psi);
    s.one(1.0);
    EXPECT_EQ(s.atm.IFATM(1), c.ifatm);
    EXPECT_EQ(s.atm.IFATMP(1), c.ifatmp);
    EXPECT_EQ(s.PNEW(1), c.psi_after);
    EXPECT_EQ(s.PTIMEP(1), c.psi_after);
    EXPECT_DOUBLE_EQ(s.atm.ATMACT(1), c.act);
    EXPECT_DOUBLE_EQ(s.atm.ATMOLD(1), c.old);
  }
  // A first block after time 0 gives no previous-level flux, and the
  // previous state keeps flux control (the rate ramps up from 0 at time 0).
  Series late(1, "1 0\n5.0\n-1.0\n", 0.0, -70.0);
  late.one(1.0);
  EXPECT_EQ(late.atm.IFATM(1), ATM_HEAD);
  EXPECT_EQ(late.atm.IFATMP(1), ATM_FLUX);
  EXPECT_EQ(late.atm.ATMOLD(1), 0.0);
}

TEST(AtmInput, SteadyStateTakesTheFirstBlockOnly) {
  Series s(1, "1 0\n50.0\n2.0\n100.0\n9.0\n");
  s.one(0.0, 1.7E+100);
  EXPECT_DOUBLE_EQ(s.rate(), 2.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMOLD(1), 2.0);  // the block's time counts as 0
  EXPECT_FALSE(s.atm.end_of_file);
}

// A back-step to a TIME at or before T2 takes the previous and current
// blocks; so does the step after it when it still ends before T2, rather
// than extrapolating the current and next blocks backwards.
TEST(AtmInput, RatesAfterABackStepBeforeABlockTime) {
  for (const int iatmin : {0, 1}) {
    SCOPED_TRACE(iatmin);
    Series s(1, "1 " + std::to_string(iatmin) + "\n" + three_blocks);
    s.one(8.0);
    s.next(12.0);  // the step from 8 to 12 fails ...
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 3.8 : 3.0);
    s.back(9.0);  // ... and is repeated from 8 to 9
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 2.8 : 1.0);
    s.next(9.5);  // the next step ends before the block at 10 too
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 2.9 : 1.0);
    s.next(10.0);
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 3.0 : 1.0);
    s.back(10.0);
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 3.0 : 1.0);
    s.next(11.0);
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 3.4 : 3.0);
    s.back(10.5);  // still after the block at 10: its interval
    EXPECT_DOUBLE_EQ(s.rate(), iatmin == 0 ? 3.2 : 3.0);
  }
}

// After the end of the file the last block holds, also when a back-step had
// gone back into the interval before it.
TEST(AtmInput, LastBlockHoldsAfterTheEndOfTheFile) {
  Series s(1, "1 0\n0.0\n1.0\n10.0\n3.0\n", 0.5);
  s.one(5.0);
  EXPECT_DOUBLE_EQ(s.rate(), 2.0);
  s.next(12.0);  // reads past the last block: end of file
  EXPECT_TRUE(s.atm.end_of_file);
  EXPECT_DOUBLE_EQ(s.rate(), 3.0);
  s.back(8.0);  // repeated from 5 to 8: between the two blocks
  EXPECT_DOUBLE_EQ(s.rate(), 2.6);
  s.next(11.0);
  EXPECT_DOUBLE_EQ(s.rate(), 3.0);
  EXPECT_DOUBLE_EQ(s.atm.ATMACT(1), 3.0);
  s.next(40.0);
  EXPECT_DOUBLE_EQ(s.rate(), 3.0);
}

// A node switched back to flux control under evaporation, and a node
// released from air dryness, take the surface's share of the demand only:
// with root uptake on, the plants already take FEDTRA of it.
TEST(AtmInput, SwitchingBackToFluxControlKeepsThePlantsShare) {
  AtmosphericState atm;
  size_atmospheric(atm, 3);
  atm.FEDTRA = 0.4;
  RArray1 p(3);
  // 1: saturated head-controlled node under evaporation.
  p(1) = 0.0;
  atm.IFATM(1) = ATM_HEAD;
  atm.ATMPOT(1) = -1.0;
  atm.ATMACT(1) = 0.5;
  // 2: air-dry node whose soil gives more than the surface is asked for
  // (0.6 of 1.0 < 0.7), though less than the whole demand.
  p(2) = PMIN;
  atm.IFATM(2) = ATM_HEAD;
  atm.ATMPOT(2) = -1.0;
  atm.ATMACT(2) = -0.7;
  // 3: air-dry node whose soil gives less than the surface's share.
  p(3) = PMIN;
  atm.IFATM(3) = ATM_HEAD;
  atm.ATMPOT(3) = -1.0;
  atm.ATMACT(3) = -0.5;
  AtmosphericState routed = atm;
  RArray1 q = p;
  switch_old(3, PMIN, p, atm);
  EXPECT_EQ(atm.IFATM.vec(), (std::vector<int>{ATM_FLUX, ATM_FLUX, ATM_HEAD}));
  EXPECT_DOUBLE_EQ(atm.ATMACT(1), -0.6);
  EXPECT_DOUBLE_EQ(atm.ATMACT(2), -0.6);
  EXPECT_DOUBLE_EQ(atm.ATMACT(3), -0.5);
  adrstn(3, PMIN, q, routed);
  EXPECT_EQ(routed.IFATM.vec(), (std::vector<int>{ATM_HEAD, ATM_FLUX, ATM_HEAD}));
  EXPECT_DOUBLE_EQ(routed.ATMACT(2), -0.6);
}

}  // namespace
}  // namespace quelm
