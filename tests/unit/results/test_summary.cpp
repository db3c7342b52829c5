// The end-of-run summary of the run listing: every line in its order, the
// blocks that only some runs write, and the CPU table whose total sits under
// the columns it sums.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "results/summary.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The counters of a run that met a bit of everything.
void fill(mb_hgraph& mb, RunStats& st) {
  mb.CUM_SEEP = -1.5;
  mb.CUM_DIR = 0.375;
  mb.CUM_NEU = -0.25;
  mb.CUM_NUD = 0.0;
  mb.VTOT = 2.0;
  mb.CAERAS = 0.02;
  mb.CERRAS = -0.01;
  for (int i = 0; i < 9; ++i) st.HGFLAG[static_cast<std::size_t>(i)] = i + 1;
  st.SFFLAG = {5, 4, 3, 2, 1};
  st.NBACK_TOTAL = 3;
  st.NLSFAIL = 1;
  st.NSFEX_OCCUR = 2;
  st.NSFEX_FAIL = 7;
  st.IBOT_MIN = 42;
  st.DTSMIN = 0.1;
  st.TIMESMIN = 0.1;
  st.DTSMAX = 0.5;
  st.TIMESMAX = 1.6;
  st.DTSUM = 1.2;
  st.NITERT = 10;
  st.ITLIN_TOTAL = 25;
}

const char* const kVolumes =
    "\n\n\n\n\n"
    "  CUMULATIVE SEEPAGE FACE FLOW VOLUME            : -1.50000E+00\n"
    "  CUMULATIVE NON-ATM, NON-SF DIRICH FLOW VOLUME  :  3.75000E-01\n"
    "  CUMULATIVE NON-ATM, NON-SF NEUMANN FLOW VOLUME : -2.50000E-01\n"
    "  CUMULATIVE NUDGING TERM \"FLOW\" VOLUME          :  0.00000E+00\n";
const char* const kMbe =
    "\n\n"
    "  CUMULATIVE (TOTAL) MBE BASED ON CAERAS   :  2.00000E-02       1.0000 %\n"
    "\n"
    "  CUMULATIVE (TOTAL) MBE BASED ON CERRAS   : -1.00000E-02      -0.5000 %\n";
const char* const kHgflag =
    "\n"
    " HGFLAG:    (1)    (2)    (3)    (4)    (5)    (6)    (7)    (8)    (9)\n"
    "             1      2      3      4      5      6      7      8      9\n";
const char* const kSfflag =
    "\n"
    " SFFLAG:    (1)    (2)    (3)    (4)    (5)\n"
    "             5      4      3      2      1\n";
const char* const kBack =
    "\n"
    "  TOTAL NUMBER OF BACK-STEPPING OCCURRENCES =        3\n"
    "  TOTAL NUMBER OF LINEAR SOLVER FAILURES    =        1\n";
const char* const kExitPoints =
    "\n"
    "  TOTAL NUMBER OF S-F EX-PT CONV FAIL OCCUR =        2\n"
    "  TOTAL NUMBER OF S-F EX-PT CONV FAILURES   =        7\n";
const char* const kIbot =
    "\n\n"
    "  MINIMUM IBOT VALUE FOR NONSYM SOLVER =         42\n";
const char* const kSteps =
    "\n"
    "  TOTAL NUMBER OF TIME STEPS           =        4\n"
    "  MINIMUM TIME STEP SIZE USED          =     1.00000E-01  AT TIME:     1.00000E-01\n"
    "  MAXIMUM TIME STEP SIZE USED          =     5.00000E-01  AT TIME:     1.60000E+00\n"
    "  AVERAGE TIME STEP SIZE               =     3.00000E-01\n"
    "  TOTAL NUMBER OF NONLINEAR ITERATIONS =       10\n"
    "  TOTAL NUMBER OF LINEAR ITERATIONS    =       25  (= 0 FOR NONSYM)\n"
    "  AVG NUMBER OF NONLINEAR ITER / STEP  =       2.50\n"
    "  AVG NUMBER OF LINEAR ITER / STEP     =       6.25\n"
    "  AVG NUMBER OF LINEAR ITER / NL ITER  =       2.50\n";

const char* const kCpuLabels[] = {
    "  TOT CPU FOR THE SIMULATION           = ", "  TOT CPU FOR NONLINEAR SCHEME         = ",
    "  TOT CPU FOR OVERHEAD (SEE CODE DESC.)= ", "",
    "  TOT CPU FOR UNSAT CHARACTERISTICS    = ", "  TOT CPU FOR INIT. OF SYSTEM MATRICES = ",
    "  TOT CPU FOR LOCAL SYSTEM ASSEMBLY    = ", "  TOT CPU FOR RHS CALCULATION W/O BC'S = ",
    "  TOT CPU FOR GLOBAL LHS SYSTEM MATRIX = ", "  TOT CPU FOR BC CONTRIBUTIONS TO RHS  = ",
    "  TOT CPU FOR LINEAR SOLVER & RESIDUAL = ", "  TOT CPU FOR DIR. RESETTING AND DIFMAX= ",
    "  TOT CPU FOR B-FLX, M-BAL, SW, & EX-PT= ",
};
const char* const kAvgCpuLabels[] = {
    "  AVG CPU PER TIME STEP                = ", "  AVG CPU PER NONLINEAR ITERATION      = ",
    "  AVG NONLINEAR CPU PER TIME STEP      = ", "  AVG NONLINEAR CPU PER NL ITERATION   = "};

// Which blocks a run writes: the mass-balance errors only in a transient run
// with a net flow, the seepage-face lines only with faces, the IBOT line only
// with the direct solver of the Newton scheme.
TEST(Summary, EveryLineInOrderWithTheBlocksOfTheRun) {
  struct Case {
    const char* what;
    SummaryInput in;
    double VTOT;
    bool mbe, faces, ibot;
  };
  const Case cases[] = {
      {"transient Newton run with the direct solver and faces", {1.0, 4, 2, 2, 3}, 2.0, true, true, true},
      {"Newton run with an iterative solver", {1.0, 4, 0, 2, 0}, 2.0, true, false, false},
      {"steady-state Picard run", {1.7e100, 4, 0, 1, 3}, 2.0, false, false, false},
      {"transient run without net flow", {1.0, 4, 1, 1, 0}, 0.0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    Channels io(dir.path());
    io.open_output(ch::listing, "listing");
    io.open_output(ch::surface_flag, "flags");
    mb_hgraph mb;
    RunStats st;
    fill(mb, st);
    mb.VTOT = c.VTOT;
    tim(st.CPU_RUN, 1);
    write_summary(io, mb, st, c.in);
    io.flush_all();

    std::string want = kVolumes;
    want += c.VTOT == 0.0 ? "  CUMULATIVE TOTAL NET FLOW VOLUME (VIN + VOUT)  :  0.00000E+00\n"
                          : "  CUMULATIVE TOTAL NET FLOW VOLUME (VIN + VOUT)  :  2.00000E+00\n";
    if (c.mbe) want += kMbe;
    want += kHgflag;
    if (c.faces) want += kSfflag;
    want += kBack;
    if (c.faces) want += kExitPoints;
    if (c.ibot) want += kIbot;
    want += "\n\n";  // the CPU block

    const std::string text = dir.read("listing");
    ASSERT_EQ(text.substr(0, want.size()), want);
    // The CPU table: its labels in order, every value right-aligned in the
    // same columns, the seconds and shares of the total under the lines
    // above them.
    const std::vector<std::string> rest = lines_of(text.substr(want.size()));
    ASSERT_GE(rest.size(), 29u);
    for (std::size_t k = 0; k < std::size(kCpuLabels); ++k) {
      const std::string& l = rest[k];
      if (kCpuLabels[k][0] == '\0') {
        EXPECT_EQ(l, "") << k;
        continue;
      }
      EXPECT_EQ(l.substr(0, 41), kCpuLabels[k]) << l;
      EXPECT_EQ(l.size(), k < 3 ? 74u : 70u) << l;
      EXPECT_EQ(l.substr(l.size() - 2), " %") << l;
    }
    const std::string& line1 = rest[4];
    const std::size_t sec_end = line1.find(" SECONDS  "), pct_end = line1.size() - 2;
    EXPECT_EQ(rest[13], std::string(41, ' ') + "-----------" + std::string(9, ' ') + "-------");
    const std::string& sum = rest[14];
    // The dashes and the total end where the category values end.
    EXPECT_EQ(sum.find(" SECONDS  "), sec_end) << sum;
    EXPECT_EQ(sum.size() - 2, pct_end) << sum;
    EXPECT_EQ(rest[13].find("- "), sec_end - 1) << rest[13];
    EXPECT_EQ(rest[13].size(), pct_end) << rest[13];
    EXPECT_EQ(sum.substr(sum.size() - 2), " %");

    std::string steps;
    for (std::size_t k = 15; k < 25; ++k) steps += rest[k] + "\n";
    EXPECT_EQ(steps, kSteps);
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string& l = rest[25 + k];
      EXPECT_EQ(l.substr(0, 41), kAvgCpuLabels[k]) << l;
      EXPECT_EQ(l.size(), 64u) << l;
      EXPECT_EQ(l.substr(l.size() - 8), " SECONDS") << l;
    }
    EXPECT_EQ(rest.size(), 29u);
    // The flag lines also close the surface-flag log.
    EXPECT_EQ(dir.read("flags"), kHgflag);
  }
}

}  // namespace
}  // namespace quelm
