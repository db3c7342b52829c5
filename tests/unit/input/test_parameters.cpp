// The parameter file: records, run-mode flags, list counts and the echo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "input/datin.hpp"
#include "input_deck.hpp"

namespace quelm {
namespace {

using test::InputDeck;

// Records 1 to 13 of a parameter file; the first two lines are replaced per test.
const std::string rec1 = "1 0 0        IPRT1 ... TRAFLAG\n";
// PONDH_MIN is 0.05 in the file, but ISIMGR 0 runs without routing, so the stored and echoed
// threshold becomes 1.0E+10. A test that wants to see 0.05 must use mode 2 or 3.
const std::string rec2 = "0 0.05 0     ISIMGR PONDH_MIN IVELREC\n";
const std::string rec3to13 =
    "3 1.0E-2     KSLOPE TOLKSL\n"
    "-1.0 -0.5 -2.0 -0.25\n"
    "-3.0 -2.0 -1.0 0.0\n"
    "0 1 0        ISFONE ISFCVG DUPUIT\n"
    "1.0 1 1      TETAF LUMP IOPT\n"
    "1 0.7        NLRELX OMEGA\n"
    "0 1.0E-3 1.0E-2 1.0E+9\n"
    "10 4 8\n"
    "3 500 1.0E-10\n"
    "0.1 1.0E-3 10.0 100.0\n"
    "0.01 1.2 0.0 0.5\n";
// Records 14 to 18.
const std::string rec14to18 =
    "2 0 2 10.0 50.0   IPRT VTKFLAG NPRT TIMPRT\n"
    "1 3               NUMVP NODVP\n"
    "1                 NR\n"
    "7                 CONTR\n"
    "0                 NQOUT\n";

// Replaces everything up to and including the first newline, so kslope_line must bring its own
// newline; without it the new record would run into record 4. The body is taken by value, which
// leaves the shared rec3to13 unchanged for the next case.
std::string with_kslope(std::string body, const std::string& kslope_line) {
  body.replace(0, body.find('\n') + 1, kslope_line);
  return body;
}

TEST(Parameters, EchoOfEveryBlockIsExact) {
  InputDeck d;
  d.input(ch::parameter, "parm", rec1 + rec2 + rec3to13 + rec14to18);
  RunParams p;
  read_parameters(d.io(), p);

  // Integers end 7 columns after the equals sign and reals 16 columns after it, so a minus sign
  // takes one of the blanks. The order is not that of the file: NPRT, NUMVP and NR come from
  // records 14 to 16 but stand in the first block, so the echo cannot be written while the records
  // are being read.
  const std::string expected =
      "\n"
      "     ISIMGR (0 ZURA3V only w/ grid input, \n"
      "             1 ZURA3V only w/ DEM input, \n"
      "             2 ZURA3V and DEDE_ZEVUZ w/ DEM) =      0\n"
      "     PONDH_MIN (MIN. PONDING HEAD)           =     1.00000E+10\n"
      "     IPRT1  (FOR OUTPUT OF INPUT DATA)       =      1\n"
      "     IPRT   (FOR ELEM VEL & DET NODAL OUTPUT)=      2\n"
      "     NPRT   (# OF TIME VALUES FOR DET OUTPUT)=      2\n"
      "     NUMVP  (# OF SURF NODES FOR VP OUTPUT)  =      1\n"
      "     NR     (# OF NODES FOR PARTIAL OUTPUT)  =      1\n"
      "\n"
      "     KSLOPE (0 ANA, 1 KSL/ANA, 2 KSL/C-DIFF,\n"
      "             3 LOC KSL/ANA, 4 LOC TAN-SLOPE) =      3\n"
      "     TOLKSL (TOLERANCE FOR CHORD SLOPE)      =     1.00000E-02\n"
      "     PKRL   (LEFT  PrHead ENDPT FOR d(Kr)/dP)=    -1.00000E+00\n"
      "     PKRR   (RIGHT PrHead ENDPT FOR d(Kr)/dP)=    -5.00000E-01\n"
      "     PSEL   (LEFT  PrHead ENDPT FOR d(Se)/dP)=    -2.00000E+00\n"
      "     PSER   (RIGHT PrHead ENDPT FOR d(Se)/dP)=    -2.50000E-01\n"
      "     PDSE1L (LEFT  P FOR dd(Se)/dPP, RANGE 1)=    -3.00000E+00\n"
      "     PDSE1R (RIGHT P FOR dd(Se)/dPP, RANGE 1)=    -2.00000E+00\n"
      "     PDSE2L (LEFT  P FOR dd(Se)/dPP, RANGE 2)=    -1.00000E+00\n"
      "     PDSE2R (RIGHT P FOR dd(Se)/dPP, RANGE 2)=     0.00000E+00\n"
      "\n"
      "     ISFONE (0 ALL-NODE SFEX UPD, 1 1-NODE)  =      0\n"
      "     ISFCVG (0 NL CONVG W/O SFEX, 1 W/ SFEX) =      1\n"
      "     TETAF  (EG: 1 BACKWARD EULER, 0.5 C-N)  =     1.00000E+00\n"
      "     LUMP   (MASS LUMPING IF NONZERO)        =      1\n"
      "     IOPT   (1 PICARD, 2 NEWTON)             =      1\n"
      "     NLRELX (0 NORELX,1 CONS RELX,2 VAR RELX)=      1\n"
      "     OMEGA  (RELAXATION PARAMETER, CONSTANT) =     7.00000E-01\n"
      "     L2NORM (0 INFINITY NORM, ELSE L2 NORM)  =      0\n"
      "     TOLUNS (TOLERANCE FOR NONLINEAR ITER)   =     1.00000E-03\n"
      "     TOLSWI (TOLERANCE FOR BC SWITCHING)     =     1.00000E-02\n"
      "     ERNLMX (MAX ALLOWABLE CVG OR RESID ERR) =     1.00000E+09\n"
      "     ITUNS  (MAX NONLINEAR ITER / TIME STEP) =     10\n"
      "     ITUNS1 (DELTAT INCREASE THRESHOLD)      =      4\n"
      "     ITUNS2 (DELTAT DECREASE THRESHOLD)      =      8\n"
      "\n"
      "     ISOLV  (-5 BiCGSTAB w/ diag precond, \n"
      "             -4 BiCGSTAB without precond, \n"
      "             -3 TFQMR   w/ diag precond, \n"
      "             -2 TFQMR   without precond, \n"
      "             -1 TFQMR   w/ K^-1  precond, \n"
      "              0 BiCGSTAB w/ K^-1  precond, \n"
      "              1 GRAMRB (min residual), \n"
      "              2 GCRK(5) (ORTHOMIN), \n"
      "              3 NONSYM (direct solver))      =      3\n"
      "     ITMXCG (MAX ITER FOR CG LINEAR SOLVERS) =    500\n"
      "     TOLCG  (TOLER. FOR CG LINEAR SOLVERS)   =     1.00000E-10\n"
      "\n"
      "     DELTAT (INITIAL TIME STEP SIZE)         =     1.00000E-01\n"
      "     DTMIN  (MINIMUM TIME STEP SIZE)         =     1.00000E-03\n"
      "     DTMAX  (MAXIMUM TIME STEP SIZE)         =     1.00000E+01\n"
      "     TMAX   (TIME AT END OF SIMULATION)      =     1.00000E+02\n"
      "     DTMAGA (MAG. FACTOR FOR DELTAT, ADD.)   =     1.00000E-02\n"
      "     DTMAGM (MAG. FACTOR FOR DELTAT, MULT.)  =     1.20000E+00\n"
      "     DTREDS (RED. FACTOR FOR DELTAT, SUB.)   =     0.00000E+00\n"
      "     DTREDM (RED. FACTOR FOR DELTAT, MULT.)  =     5.00000E-01\n";
  EXPECT_EQ(d.listing(), expected);

  // The values that are not echoed are stored all the same.
  EXPECT_EQ(p.IPRT1_SECOND, 0);
  // DUPUIT is the last value of record 6 and VTKFLAG the second of record 14. Neither has a line
  // in the echo, so a slip in storing them would not show in the listing comparison.
  EXPECT_EQ(p.DUPUIT, 0);
  EXPECT_EQ(p.VTKFLAG, 0);
  // The size is asserted before the elements are read: ASSERT leaves the test on a mismatch, so
  // TIMPRT(2) is not reached on a shorter list. The lists are indexed from 1.
  ASSERT_EQ(p.TIMPRT.size(), 2);
  EXPECT_EQ(p.TIMPRT(1), 10.0);
  EXPECT_EQ(p.TIMPRT(2), 50.0);
  ASSERT_EQ(p.NODVP.size(), 1);
  EXPECT_EQ(p.NODVP(1), 3);
  ASSERT_EQ(p.CONTR.size(), 1);
  EXPECT_EQ(p.CONTR(1), 7);
  EXPECT_EQ(p.NQOUT, 0);
  EXPECT_EQ(p.QOUTCEL.size(), 0);
}

// Block 4 appears only for the local slopes, OMEGA only for constant relaxation.
TEST(Parameters, ConditionalBlocks) {
  // Both lines are whole records with their newline, since they replace whole lines of the body.
  // block4 and omega say whether the matching labels must appear in the echo.
  struct Case {
    std::string kslope_line;
    std::string nlrelx_line;
    bool block4, omega;
  };
  // The five cases run through KSLOPE 0 to 4; only 3 and 4 print block 4. OMEGA is printed for
  // NLRELX 1 alone, although each record supplies 0.7, so its absence from the echo does not mean
  // that it was absent from the file.
  const std::vector<Case> cases = {
      {"0 1.0E-2\n", "1 0.7\n", false, true}, {"1 1.0E-2\n", "0 0.7\n", false, false},
      {"2 1.0E-2\n", "2 0.7\n", false, false}, {"3 1.0E-2\n", "1 0.7\n", true, true},
      {"4 1.0E-2\n", "0 0.7\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kslope_line + c.nlrelx_line);
    std::string body = with_kslope(rec3to13, c.kslope_line);
    // This must equal the line in rec3to13 character for character. If it did not, find would
    // return npos and replace would throw std::out_of_range before the reader ran.
    const std::string nlrelx = "1 0.7        NLRELX OMEGA\n";
    body.replace(body.find(nlrelx), nlrelx.size(), c.nlrelx_line);
    InputDeck d;
    d.input(ch::parameter, "parm", rec1 + rec2 + body + rec14to18);
    RunParams p;
    read_parameters(d.io(), p);
    const std::string l = d.listing();
    // PKRL and PDSE2R are the first and last labels of block 4, so together they show that the
    // block is printed whole or left out whole.
    EXPECT_EQ(l.find("PKRL") != std::string::npos, c.block4);
    EXPECT_EQ(l.find("PDSE2R") != std::string::npos, c.block4);
    EXPECT_EQ(l.find("OMEGA") != std::string::npos, c.omega);
    // Records 4 and 5 are read whichever KSLOPE: the later records land right.
    EXPECT_EQ(p.PDSE1L, -3.0);
    // ITMXCG is the second value of record 11 and DTREDM the last of record 13. Had the reader
    // skipped records 4 and 5 for a non-local slope, each later record would have been taken from
    // a line two places too early.
    EXPECT_EQ(p.ITMXCG, 500);
    EXPECT_EQ(p.DTREDM, 0.5);
  }
}

TEST(Parameters, RunModeFlagsAndPondingThreshold) {
  struct Case {
    int isimgr;
    bool subsurface, routing, dem, grid;
    const char* pondh_echo;
  };
  // Subsurface flow is on for modes 0 to 2 and routing for 2 and 3; mode 0 takes grid input and
  // the others DEM input. The file gives 0.05 in each case, but the echo keeps it only where
  // routing is active and shows 1.0E+10 otherwise.
  const std::vector<Case> cases = {
      {0, true, false, false, true, "1.00000E+10"},
      {1, true, false, true, false, "1.00000E+10"},
      {2, true, true, true, false, "5.00000E-02"},
      {3, false, true, true, false, "5.00000E-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isimgr);
    InputDeck d;
    d.input(ch::parameter, "parm",
            rec1 + std::to_string(c.isimgr) + " 0.05 0\n" + rec3to13 + rec14to18);
    RunParams p;
    read_parameters(d.io(), p);
    EXPECT_EQ(p.subsurface_active, c.subsurface);
    EXPECT_EQ(p.routing_active, c.routing);
    EXPECT_EQ(p.dem_input, c.dem);
    EXPECT_EQ(p.grid_input, c.grid);
    // The searched text runs from the label through the five blanks to the newline, so it fixes
    // the column and the whole value, not just the digits.
    EXPECT_NE(d.listing().find(std::string("PONDH_MIN (MIN. PONDING HEAD)           =     ") + c.pondh_echo + "\n"),
              std::string::npos);
  }
}

// An invalid mode stops before record 3 is read: the file holds nothing more.
TEST(Parameters, InvalidIsimgrStopsAtOnce) {
  // The accepted modes are 0 to 3, so 4 and -1 are the nearest values outside on either side.
  for (const int isimgr : {4, -1}) {
    InputDeck d;
    d.input(ch::parameter, "parm", rec1 + std::to_string(isimgr) + " 0.05 0\n");
    RunParams p;
    try {
      read_parameters(d.io(), p);
      FAIL() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      // The reason is empty because this stop writes its message to the listing, which is checked
      // below. Errors in reading a record carry their text in the reason instead.
      EXPECT_EQ(s.reason(), "");
    }
    // The value is right-justified in six columns after the blank that follows the colon: five
    // blanks and 4, or four blanks and -1.
    const std::string v = isimgr == 4 ? "     4" : "    -1";
    EXPECT_EQ(d.listing(), "\n     INCORRECT INPUT VALUE FOR ISIMGR: " + v + "\n");
  }
}

// Records 14 to 18 as a user may write them; each case is followed by a
// marker record whose value shows that the next read began on the right line.
TEST(Parameters, ListRecordsTakeTheirCountFromTheSameRecord) {
  // timprt holds the times expected in TIMPRT, and its length is also the expected NPRT. nqout is
  // the count on the marker record: 1 when that record is "1 9", 0 when it is "0".
  struct Case {
    std::string name, records;
    std::vector<double> timprt;
    int nqout;
  };
  // A list may continue over lines and pass blank ones; text after its last value is dropped, so
  // "50.0  and a note" ends the record. "2*25.0" counts as two values. A slash ends the record
  // early and leaves the second time at 0.0. With NR 0 the CONTR line must be left out, and the
  // line after the 0 is read as NQOUT.
  const std::vector<Case> cases = {
      {"no output times", "2 1 0\n1 3\n1\n7\n1 9\n", {}, 1},
      {"times on later lines", "2 1 2\n 10.0\n\n 50.0  and a note\n1 3\n1\n7\n1 9\n", {10.0, 50.0}, 1},
      {"repeat count", "2 1 2 2*25.0\n1 3\n1\n7\n1 9\n", {25.0, 25.0}, 1},
      {"slash keeps the rest", "2 1 2 10.0 /\n1 3\n1\n7\n1 9\n", {10.0, 0.0}, 1},
      {"no partial-output nodes: record 17 absent", "2 1 0\n1 3\n0\n1 9\n", {}, 1},
      {"no cells", "2 1 0\n1 3\n1\n7\n0\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDeck d;
    d.input(ch::parameter, "parm", rec1 + rec2 + rec3to13 + c.records);
    RunParams p;
    read_parameters(d.io(), p);
    EXPECT_EQ(p.IPRT, 2);
    EXPECT_EQ(p.VTKFLAG, 1);
    // Asserted first because the loop below uses NPRT to index both the TIMPRT array and the
    // expected vector.
    ASSERT_EQ(p.NPRT, static_cast<int>(c.timprt.size()));
    ASSERT_EQ(p.TIMPRT.size(), p.NPRT);
    for (int i = 1; i <= p.NPRT; ++i) EXPECT_EQ(p.TIMPRT(i), c.timprt[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(p.NUMVP, 1);
    EXPECT_EQ(p.NODVP(1), 3);
    // CONTR is sized by NR even when NR is 0, which gives an empty list; its first element may be
    // read only when NR is 1.
    EXPECT_EQ(p.CONTR.size(), p.NR);
    if (p.NR == 1) {
      EXPECT_EQ(p.CONTR(1), 7);
    }
    EXPECT_EQ(p.NQOUT, c.nqout);
    if (c.nqout == 1) {
      EXPECT_EQ(p.QOUTCEL(1), 9);
    }
  }
}

// A bad value on a continuation line of a list record names that line.
TEST(Parameters, ErrorInAListRecordNamesItsLine) {
  InputDeck d;
  d.input(ch::parameter, "parm", rec1 + rec2 + rec3to13 + "2 1 2\n\n 10.0 late\n1 3\n1\n7\n0\n");
  RunParams p;
  try {
    read_parameters(d.io(), p);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    const std::string r = s.reason();
    EXPECT_NE(r.find("parameter file"), std::string::npos) << r;
    EXPECT_NE(r.find("line 16"), std::string::npos) << r;
    EXPECT_NE(r.find("record 14"), std::string::npos) << r;
    EXPECT_NE(r.find("\"late\""), std::string::npos) << r;
  }
}

// Right-justifies v in seven columns: 31 becomes five blanks and "31". A longer number is returned
// in full; the test on the size keeps the unsigned subtraction from wrapping round to a huge blank
// count.
std::string i7(long long v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 7 ? 7 - s.size() : 0, ' ') + s;
}

// A count beyond its capacity stops as soon as it is read: the file holds
// none of the list values, so reading them would end in an end-of-file error.
TEST(Parameters, CountBeyondCapacityStopsBeforeTheList) {
  struct Case {
    std::string name, records, message;
  };
  const std::string head = rec1 + rec2 + rec3to13;
  // Earlier counts are 0 where a later one is tested, so no list lines come between them. For
  // NQOUT the lines are NPRT 0, NUMVP 0, NR 0 with no CONTR record, then the count. Each count is
  // its capacity plus one, the smallest that must be refused.
  const std::vector<Case> cases = {
      {"NPRT", "2 1 " + std::to_string(cap::MAXPRT + 1) + "\n",
       " N. OUTPUT TEMP. =" + i7(cap::MAXPRT + 1) + "  MAX. CONSENTITO=" + i7(cap::MAXPRT) + "\n"},
      {"NUMVP", "2 1 0\n" + std::to_string(cap::MAXVP + 1) + "\n",
       " N. SURF. NODES FOR VP OUTPUT=" + i7(cap::MAXVP + 1) + "  MAX. ALLOWED=" + i7(cap::MAXVP) + "\n"},
      {"NR", "2 1 0\n0\n" + std::to_string(cap::NRMAX + 1) + "\n",
       " N.NODI OUTPUT =" + i7(cap::NRMAX + 1) + "  MAX. CONSENTITO=" + i7(cap::NRMAX) + "\n"},
      {"NQOUT", "2 1 0\n0\n0\n" + std::to_string(cap::MAXQOUT + 1) + "\n",
       " N. SURF. CELLS FOR DETAILED OUTPUT=" + i7(cap::MAXQOUT + 1) + "  MAX. ALLOWED=" + i7(cap::MAXQOUT) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDeck d;
    d.input(ch::parameter, "parm", head + c.records);
    RunParams p;
    // Reading errors are thrown as RunStop too, so the type alone does not tell a capacity stop
    // from an end of file. The exact listing does, and it also shows that nothing was echoed
    // before the stop.
    EXPECT_THROW(read_parameters(d.io(), p), RunStop);
    EXPECT_EQ(d.listing(), c.message);
  }
}

// A negative count would shift every later record (or size a list below
// zero); it is refused like an invalid mode.
TEST(Parameters, NegativeCountIsRefused) {
  struct Case {
    std::string records, message;
  };
  const std::string head = rec1 + rec2 + rec3to13;
  // The NR case is followed by otherwise valid records, so the stop comes from the sign of the
  // count and not from a lack of data.
  const std::vector<Case> cases = {
      {"2 1 -1\n", "\n     INCORRECT INPUT VALUE FOR NPRT:     -1\n"},
      {"2 1 0\n-2\n", "\n     INCORRECT INPUT VALUE FOR NUMVP:     -2\n"},
      {"2 1 0\n0\n-1\n7\n0\n", "\n     INCORRECT INPUT VALUE FOR NR:     -1\n"},
      {"2 1 0\n0\n0\n-3\n", "\n     INCORRECT INPUT VALUE FOR NQOUT:     -3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    InputDeck d;
    d.input(ch::parameter, "parm", head + c.records);
    RunParams p;
    EXPECT_THROW(read_parameters(d.io(), p), RunStop);
    EXPECT_EQ(d.listing(), c.message);
  }
}

// A count equal to its capacity is accepted with all its values.
TEST(Parameters, CountAtCapacityIsAccepted) {
  std::string times;
  // Writes 1.5, 2.5, 3.5 and so on, five to a line, so that the list has to be gathered over
  // several lines whenever the capacity exceeds five.
  for (int i = 1; i <= cap::MAXPRT; ++i) {
    times += ' ';
    times += std::to_string(i);
    times += i % 5 == 0 ? ".5\n" : ".5";
  }
  InputDeck d;
  // The newline after times closes a last line of fewer than five values. When the capacity is a
  // multiple of five it leaves a blank line instead, which the read of the NUMVP record must pass
  // over.
  d.input(ch::parameter, "parm",
          rec1 + rec2 + rec3to13 + "2 1 " + std::to_string(cap::MAXPRT) + "\n" + times + "\n1 3\n0\n0\n");
  RunParams p;
  read_parameters(d.io(), p);
  ASSERT_EQ(p.NPRT, cap::MAXPRT);
  EXPECT_EQ(p.TIMPRT(1), 1.5);
  // Halves are exact in binary, so the last value can be compared without a tolerance; it shows
  // that no time was lost or shifted on the way.
  EXPECT_EQ(p.TIMPRT(cap::MAXPRT), cap::MAXPRT + 0.5);
  EXPECT_EQ(p.NODVP(1), 3);
}

}  // namespace
}  // namespace quelm
