// The capacity check, with a small set of capacities.
#include <gtest/gtest.h>

#include <string>

#include "common/check.hpp"
#include "common/fatal.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Capacities 11, 12, ... in the table's order, so each message shows which one it used.
Capacities small() {
  // Consecutive, distinct values tie each expected number to one capacity: 18 can only be MAXJA
  // and 31 only MAXCEL. Give a new capacity its own value too, because two equal ones would hide a
  // test made against the wrong limit.
  Capacities c;
  c.MAXPRT = 11;
  c.NTEMAX = 12;
  c.NODMAX = 13;
  c.NTRMAX = 14;
  c.MAXZON = 15;
  c.MAXSTR = 16;
  c.NRMAX = 17;
  c.MAXJA = 18;
  c.MAXTRM = 19;
  c.MAXDIR = 20;
  c.MAXNEU = 21;
  c.MAXDIR2D = 22;
  c.MAXIT = 23;
  c.NMAX = 24;
  c.MAXVP = 25;
  c.MAXQOUT = 26;
  c.MAXSF = 27;
  c.MAXNSF = 28;
  c.ROWMAX = 29;
  c.COLMAX = 30;
  c.MAXCEL = 31;
  c.MAXRES = 32;
  c.MAXNUDN = 33;
  c.MAXNUDT = 34;
  c.MAXNUDC = 35;
  c.MAXLKP = 36;
  return c;
}

// Every size equal to its capacity plus extra.
ProblemSizes sizes(const Capacities& c, int extra) {
  ProblemSizes s;
  s.NPRT = c.MAXPRT + extra;
  s.NT = c.NTEMAX + extra;
  s.NNOD = c.NODMAX + extra;
  s.NTRI = c.NTRMAX + extra;
  s.NZONE = c.MAXZON + extra;
  s.NSTR = c.MAXSTR + extra;
  s.NR = c.NRMAX + extra;
  s.NN1 = c.MAXJA + extra;
  s.NTERM = c.MAXTRM + extra;
  s.NDIR = c.MAXDIR + extra;
  s.NNEU = c.MAXNEU + extra;
  s.NDIR2D = c.MAXDIR2D + extra;
  s.ITUNS = c.MAXIT + extra;
  s.N = c.NMAX + extra;
  s.NUMVP = c.MAXVP + extra;
  s.NQOUT = c.MAXQOUT + extra;
  s.NSF = c.MAXSF + extra;
  // The vector is sized after NSF has received extra, so there is one count per face: with extra
  // 1, NSF is 28 and the last index is 27. The counts themselves stay at MAXNSF and ignore extra;
  // a test that wants an overfull face sets its entry itself.
  s.NSFNOD.assign(static_cast<std::size_t>(s.NSF), c.MAXNSF);
  s.NROW = c.ROWMAX + extra;
  s.NCOL = c.COLMAX + extra;
  s.NCELL = c.MAXCEL + extra;
  s.NUMRES = c.MAXRES + extra;
  s.NUDN = c.MAXNUDN + extra;
  s.NUDT = c.MAXNUDT + extra;
  s.NUDC = c.MAXNUDC + extra;
  s.NLKP = c.MAXLKP + extra;
  return s;
}

class CheckTest : public ::testing::Test {
 protected:
  // Must stay declared before io, whose initializer uses dir.path(). Members are built in this
  // order and destroyed in reverse, so the channels also go away before the directory does.
  test::TempDir dir;
  Channels io{dir.path()};
  void SetUp() override { io.open_output(ch::listing, "listing.txt"); }
  std::string listing() {
    // Records may still sit in a buffer, so they are flushed before the file is read. The file is
    // not emptied between calls: a test that runs the check twice finds the messages of both runs
    // here.
    io.flush_all();
    return dir.read("listing.txt");
  }
  // Runs check: "returned", or "stopped" (the messages are the whole report).
  std::string run(const ProblemSizes& s, const Capacities& c) {
    // Only RunStop is turned into a result. Any other exception leaves this function and fails the
    // test, so it cannot pass for a refusal.
    try {
      check(io, s, c);
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), RUN_FATAL);
      EXPECT_EQ(stop.reason(), "");
      return "stopped";
    }
    return "returned";
  }
};

TEST_F(CheckTest, SizesEqualToTheirCapacitiesPass) {
  const Capacities c = small();
  EXPECT_EQ(run(sizes(c, 0), c), "returned");
  // The limits are inclusive, and a check that passes writes nothing to the listing.
  EXPECT_EQ(listing(), "");
  // The standard table: a small problem fits.
  ProblemSizes s;
  s.N = 10;
  s.NT = 30;
  s.NLKP = 3;
  EXPECT_EQ(run(s, Capacities{}), "returned");
}

TEST_F(CheckTest, EveryExcessIsReportedInOrderBeforeOneStop) {
  const Capacities c = small();
  // With extra 1 every scalar size is one too large, which gives 25 messages. The two faces set
  // below add theirs between the NSF and NROW lines, 27 in all; the other 26 faces hold exactly 28
  // nodes and stay silent.
  ProblemSizes s = sizes(c, 1);
  s.NSFNOD.assign(static_cast<std::size_t>(s.NSF), c.MAXNSF);
  s.NSFNOD[1] = c.MAXNSF + 5;   // face 2
  s.NSFNOD[27] = c.MAXNSF + 1;  // face 28, the last
  EXPECT_EQ(run(s, c), "stopped");
  // Comparing the whole text fixes the order and the field widths as well as the numbers. Most
  // values take 7 columns, but NN1 takes 10 and NTERM 8.
  EXPECT_EQ(listing(),
            " N. OUTPUT TEMP. =     12  MAX. CONSENTITO=     11\n"
            " N. TETRAEDRI =     13  MAX. CONSENTITO=     12\n"
            " N.NODI  (MESH 2-D) =     14  MAX. CONSENTITO=     13\n"
            " N.TRIANGOLI =     15  MAX. CONSENTITO=     14\n"
            " N.ZONE =     16  MAX. CONSENTITO=     15\n"
            " N.STRATI =     17  MAX. CONSENTITO=     16\n"
            " N.NODI OUTPUT =     18  MAX. CONSENTITO=     17\n"
            " DIM. DI JA =        19  MAX. CONSENTITO=        18\n"
            " N. TERM. NON NULLI MAT. =      20  MAX. CONSENTITO=      19\n"
            " NODI  DIRICH. NONATM. =     21  MAX. CONSENTITO=     20\n"
            " NODI  NEUMANN NONATM. =     22  MAX. CONSENTITO=     21\n"
            " NODI DIR. 2-D NONATM. =     23  MAX. CONSENTITO=     22\n"
            " N. ITER. NONLINEARE =     24  MAX. CONSENTITO=     23\n"
            " N. NODI MESH 3D=     25  MAX. CONSENTITO=     24\n"
            " N. SURF. NODES FOR VP OUTPUT=     26  MAX. ALLOWED=     25\n"
            " N. SURF. CELLS FOR DETAILED OUTPUT=     27  MAX. ALLOWED=     26\n"
            " N. SEEPAGE FACES=     28  MAX. ALLOWED=     27\n"
            " N. NODES ON SEEPAGE FACE      2=     33  MAX. ALLOWED=     28\n"
            " N. NODES ON SEEPAGE FACE     28=     29  MAX. ALLOWED=     28\n"
            " NROW=     30  ROWMAX=     29\n"
            " NCOL=     31  COLMAX=     30\n"
            " NCELL=     32  MAXCEL=     31\n"
            " NUMRES=     33  MAXRES=     32\n"
            " NUDN=     34  MAXNUDN=     33\n"
            " NUDT=     35  MAXNUDT=     34\n"
            " NUDC=     36  MAXNUDC=     35\n"
            " N. LOOKUP TABLE POINTS (NLKP) =     37  MAX. CONSENTITO=     36\n");
}

TEST_F(CheckTest, TwoExcessesTwoMessagesOneStop) {
  const Capacities c = small();
  ProblemSizes s = sizes(c, 0);
  // The two excesses lie far apart in the table, so the second message shows that checking went on
  // after the first.
  s.NT = 5000;
  s.NCELL = 40;
  EXPECT_EQ(run(s, c), "stopped");
  EXPECT_EQ(listing(), " N. TETRAEDRI =   5000  MAX. CONSENTITO=     12\n NCELL=     40  MAXCEL=     31\n");
}

// The stop carries the excesses in words for standard error: each
// capacity's name, its numbers in full and how to raise it.
TEST_F(CheckTest, TheStopExplainsEachExcess) {
  const Capacities c = small();
  ProblemSizes s = sizes(c, 0);
  s.NT = 123456789;  // too wide for the listing's I7
  s.NCELL = 40;
  // The check is called directly because run() drops the exception, and the detail text is what
  // matters here.
  try {
    check(io, s, c);
    FAIL() << "no stop";
  } catch (const RunStop& e) {
    EXPECT_EQ(e.status(), RUN_FATAL);
    EXPECT_EQ(e.reason(), "");
    // One explanation per excess, in table order, joined by a newline with none after the last.
    // The wording comes from capacity_explanation itself, so this tests the joining; the next test
    // pins the wording.
    EXPECT_EQ(e.detail(),
              capacity_explanation(Capacity::NTEMAX, 123456789, 12) + "\n" +
                  capacity_explanation(Capacity::MAXCEL, 40, 31));
  }
}

TEST(CapacityExplanation, NamesTheCapacityAndHowToRaiseIt) {
  // Within the large preset: that preset is the mend.
  const std::string in_preset = capacity_explanation(Capacity::MAXDIR, 5, 1);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(in_preset.rfind("capacity MAXDIR (non-atmospheric, non-seepage prescribed-head (Dirichlet) nodes NDIR): "
                            "the problem has 5, this build holds at most 1.", 0),
            0u)
      << in_preset;
  EXPECT_NE(in_preset.find("cmake --preset large"), std::string::npos) << in_preset;
  // Beyond it: the cache variable, with the size needed in full.
  const std::string beyond = capacity_explanation(Capacity::NMAX, 123456789012LL, 2000000);
  // The size has twelve digits and does not fit in 32 bits, so it must stay a 64-bit value all the
  // way into the text.
  EXPECT_NE(beyond.find("the problem has 123456789012, this build holds at most 2000000."), std::string::npos);
  EXPECT_NE(beyond.find("cache variable QUELM_NMAX: cmake --preset large -DQUELM_NMAX=123456789012"),
            std::string::npos)
      << beyond;
  // The optional fourth argument is the face number, which is added after the capacity's
  // description.
  EXPECT_NE(capacity_explanation(Capacity::MAXNSF, 9, 1, 3).find("nodes on one seepage face) on seepage face 3"),
            std::string::npos);
}

TEST_F(CheckTest, PerFaceTestOnlyForTheFacesThereAre) {
  const Capacities c = small();
  ProblemSizes s = sizes(c, 0);
  s.NSF = 0;
  s.NSFNOD.assign(3, 1000);  // counts of faces that do not exist
  EXPECT_EQ(run(s, c), "returned");
  // The loop is bounded by NSF, not by the length of NSFNOD: the third entry is still 1000 but
  // gives no message. Faces count from 1, so index 0 is reported as face 1.
  s.NSF = 2;
  EXPECT_EQ(run(s, c), "stopped");
  EXPECT_EQ(listing(),
            " N. NODES ON SEEPAGE FACE      1=   1000  MAX. ALLOWED=     28\n"
            " N. NODES ON SEEPAGE FACE      2=   1000  MAX. ALLOWED=     28\n");
}

TEST_F(CheckTest, LookupPointsAndTheSmallestLookupCapacity) {
  Capacities c = small();
  ProblemSizes s = sizes(c, 0);
  s.NLKP = 37;
  EXPECT_EQ(run(s, c), "stopped");
  EXPECT_EQ(listing(), " N. LOOKUP TABLE POINTS (NLKP) =     37  MAX. CONSENTITO=     36\n");
  // One point fits in a table of two, so this stop comes from the minimum of 3 for MAXLKP itself
  // and not from an excess.
  c.MAXLKP = 2;
  s.NLKP = 1;
  EXPECT_EQ(run(s, c), "stopped");
  EXPECT_EQ(listing(),
            " N. LOOKUP TABLE POINTS (NLKP) =     37  MAX. CONSENTITO=     36\n"
            " VALUE OF MAXLKP MUST BE AT LEAST 3\n");
}

TEST_F(CheckTest, ContactTableSizeBeyondTheIntegerRange) {
  Capacities c = small();
  c.MAXJA = 4853550;
  ProblemSizes s = sizes(c, 0);
  // The LL suffix makes the product 64-bit. 3000000000 is above 2147483647, so the same product in
  // int would overflow. Its ten digits fill the field, which leaves no blank after the equals
  // sign.
  s.NN1 = 2000000LL * 1500;  // N * N1 = 3.0E9
  EXPECT_EQ(run(s, c), "stopped");
  EXPECT_EQ(listing(), " DIM. DI JA =3000000000  MAX. CONSENTITO=   4853550\n");
}

TEST_F(CheckTest, RefusalAsSoonAsASizeIsRead) {
  // Each call tests one size and throws at once instead of collecting excesses. Equality passes
  // without a message, so the listing holds three lines for four calls.
  EXPECT_NO_THROW(check_capacity(io, Capacity::NODMAX, 32357, 32357));
  EXPECT_THROW(check_capacity(io, Capacity::NODMAX, 32358, 32357), RunStop);
  EXPECT_THROW(check_capacity(io, Capacity::MAXNSF, 9, 1, 3), RunStop);
  EXPECT_THROW(check_capacity(io, Capacity::ROWMAX, 300, 246), RunStop);
  EXPECT_EQ(listing(),
            " N.NODI  (MESH 2-D) =  32358  MAX. CONSENTITO=  32357\n"
            " N. NODES ON SEEPAGE FACE      3=      9  MAX. ALLOWED=      1\n"
            " NROW=    300  ROWMAX=    246\n");
}

}  // namespace
}  // namespace quelm
