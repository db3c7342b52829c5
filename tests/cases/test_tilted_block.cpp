// A 3-D case: a block of 50 x 30 whose surface rises from 10 to 12.5 along
// x, four layers over a closed base, light rain on the surface and a
// prescribed-head outlet column at the low corner (hydrostatic heads of a
// water table 1 below the surface there).  The block starts with its water
// table 0.5 below the surface and drains towards the outlet.  The time
// series must carry their headers exactly and every record the columns of
// its format; the balance must close at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

class TiltedBlock : public CaseRun<"tests/cases/tilted_block"> {};

struct Header {
  const char* file;
  std::size_t line;  // 0-based
  std::string text;  // the whole line, or its beginning when prefix
  bool prefix = false;
};

TEST_F(TiltedBlock, SeriesHeadersAreExact) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const Header headers[] = {
      {"balance.txt", 1, "#NSTEP       DELTAT         TIME  NLIN   AVG.LIN", true},
      {"atmflux.txt", 0,
       "#NSTP            DELTAT         TIME    POT. FLUX    ACT. FLUX    OVL. FLUX    RET. FLUX    SEEP FLUX"
       "    REC. FLUX     REC.VOL."},
      {"bndflux.txt", 0, "#NSTEP     DELTAT       TIME   NET NATM,NSF DIR FLUX   NET NATM,NSF NEU FLUX"},
      {"seepvol.txt", 0, "# NSTEP            DELTAT              TIME  NET SEEPFACE VOL  NET SEEPFACE FLX"},
      {"dirvol.txt", 0, "# NSTEP            DELTAT              TIME NET NANSF DIR VOL NET NANSF DIR FLX"},
      {"neuvol.txt", 0, "# NSTEP            DELTAT              TIME NET NANSF NEU VOL NET NANSF NEU FLX"},
      {"cumvol.txt", 0, "                     #***** Cumulative flow volumes ***** "},
      {"cumvol.txt", 1, "# Nstep    Deltat      Time  SeepageF  nansfDir  nansfNeu   Nudging  net (VTOT)"},
      {"nudhyd.txt", 0, "                  #***** Detailed nudging \"hydrograph\" ***** "},
      {"nudhyd.txt", 1, "#nstep    deltat      time   in flux", true},
      {"wtable.txt", 0, "#TIME      <--- WTDEPTH(NODVP(I)), I=1,2,...,NUMVP --->"},
      {"diagnostics.txt", 0, "#Step      (1) : Time step"},
      {"convergence.txt", 0, "     IOPT   (1 PICARD, 2 NEWTON)             =      1"},
  };
  for (const Header& h : headers) {
    SCOPED_TRACE(std::string(h.file) + " line " + std::to_string(h.line + 1));
    const std::vector<std::string> l = lines_of(dir_->read(h.file));
    ASSERT_GT(l.size(), h.line);
    if (h.prefix)
      EXPECT_EQ(l[h.line].substr(0, h.text.size()), h.text);
    else
      EXPECT_EQ(l[h.line], h.text);
  }
  // The balance series opens with the initial volume, as the run listing gives it.
  const std::string first = lines_of(dir_->read("balance.txt"))[0];
  ASSERT_TRUE(has_layout(first.substr(45), "(1PE13.5)")) << first;
  EXPECT_EQ(first.substr(0, 45), "#INITIAL VOLUME OF WATER IN THE SUBSURFACE = ");
  EXPECT_NE(dir_->read("listing.txt").find("     INITIAL VOLUME OF WATER IN SUBSURFACE   = " + first.substr(45) + "\n"),
            std::string::npos);
  // Without nudging the nudging files hold their headers only; without
  // routing the diagnostics series starts with its 22-line legend.
  EXPECT_EQ(series_rows(dir_->read("nudhyd.txt")).size(), 0u);
  const std::vector<std::string> d = lines_of(dir_->read("diagnostics.txt"));
  ASSERT_GT(d.size(), 24u);
  const char* names[] = {"Step", "Deltat", "Time", "Back", "NL-l", "NL-a", "Sdt-l", "Sdt-a", "Atmpot-vf", "Atmpot-v",
                         "Atmpot-r", "Atmpot-d", "Atmact-vf", "Atmact-v", "Atmact-r", "Atmact-d", "Horton", "Dunne",
                         "Ponded", "Satur", "CPU-sub", "CPU-surf"};
  for (int k = 0; k < 22; ++k) {
    const std::string& l = d[static_cast<std::size_t>(k)];
    EXPECT_EQ(l.rfind(std::string("#") + names[k] + " ", 0), 0u) << l;
    std::string column = std::to_string(k + 1);  // "(k)"
    column.insert(column.begin(), '(');
    column.push_back(')');
    EXPECT_NE(l.find(column), std::string::npos) << l;
  }
}

TEST_F(TiltedBlock, EveryRecordHasTheColumnsOfItsFormat) {
  struct Series {
    const char* file;
    const char* format;
    int nvalues;
  };
  const Series series[] = {
      {"balance.txt",
       "(I6,2(1PE13.6),I6,1PE10.3,2(1PE13.6),2(1PE13.5),2(1PE10.3),        7(1PE11.3),1PE10.3)", -1},
      {"atmflux.txt", "(I10,2(1PE13.5),7(1PE13.5))", -1},
      {"bndflux.txt", "(I6,2(1PE11.3),2(11X,1PE13.5))", -1},
      {"seepvol.txt", "(I7,4(4X,1PE17.9))", -1},
      {"dirvol.txt", "(I7,4(4X,1PE17.9))", -1},
      {"neuvol.txt", "(I7,4(4X,1PE17.9))", -1},
      {"cumvol.txt", "(I7,6(1PE10.2),1PE12.4)", -1},
      {"diagnostics.txt", "(I7,2(1PE10.3),5(I6),8(1PE11.3),4(0PF7.3),2(1PE11.3))", -1},
      {"wtable.txt", "(70(1PE15.6))", 2},  // TIME and one profile node
  };
  std::size_t steps = 0;
  for (const Series& s : series) {
    SCOPED_TRACE(s.file);
    int records = 0;
    for (const std::string& l : lines_of(dir_->read(s.file))) {
      if (l.empty() || l[0] == '#' || l.find('#') != std::string::npos) continue;
      EXPECT_TRUE(has_layout(l, s.format, s.nvalues));
      ++records;
    }
    // One record per accepted step in every series.
    if (steps == 0) steps = static_cast<std::size_t>(records);
    EXPECT_EQ(static_cast<std::size_t>(records), steps);
  }
  EXPECT_GT(steps, 5u);
}

TEST_F(TiltedBlock, BlockDrainsTowardsTheOutletAndTheBalanceCloses) {
  const auto b = series_rows(dir_->read("balance.txt"));
  const auto dv = series_rows(dir_->read("dirvol.txt"));
  ASSERT_EQ(b.size(), dv.size());
  EXPECT_EQ(b.back()[2], 5.0);
  for (std::size_t k = 0; k < b.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    EXPECT_LT(dv[k][3], 0.0);  // water leaves through the outlet column
    EXPECT_GT(b[k][9], 0.0);   // rain enters
    EXPECT_LT(std::fabs(b[k][15]), 1e-8 * (b[k][9] - b[k][11]));
  }
  EXPECT_LT(std::fabs(b.back()[17]), 1e-8 * -b.back()[12]);  // CUM. MBE against CUM.VOUT
  // The water table under the high corner falls all along.
  const auto wt = series_rows(dir_->read("wtable.txt"));
  ASSERT_EQ(wt.size(), b.size());
  EXPECT_LT(wt.front()[1], 12.0);
  for (std::size_t k = 1; k < wt.size(); ++k) EXPECT_LT(wt[k][1], wt[k - 1][1]) << "at time " << wt[k][0];
}

}  // namespace
}  // namespace quelm
