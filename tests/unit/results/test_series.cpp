#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "results/series.hpp"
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

// End column (exclusive) of every blank-separated token of a line; the
// leading "#" of a header line counts as a blank.
std::vector<std::size_t> token_ends(std::string l) {
  if (!l.empty() && l[0] == '#') l[0] = ' ';
  std::vector<std::size_t> e;
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] != ' ' && (i + 1 == l.size() || l[i + 1] == ' ')) e.push_back(i + 1);
  return e;
}

struct SeriesFixture : ::testing::Test {
  test::TempDir dir;
  Channels io{dir.path()};
  void SetUp() override {
    for (int c : {ch::listing, ch::balance, ch::atm_flux, ch::bnd_flux, ch::seepage_volume, ch::dirichlet_volume,
                  ch::neumann_volume, ch::nudging_hydrograph, ch::cumulative_volume, ch::diagnostics,
                  ch::convergence, ch::surface_flag})
      io.open_output(c, std::to_string(c));
  }
  std::string text(int c) {
    io.flush_all();
    return dir.read(std::to_string(c));
  }
};

// The column titles of each series stand right-aligned over their values, so
// a plotting tool or a reader can take the columns by position.
TEST_F(SeriesFixture, TitlesAlignWithRecordColumns) {
  mb_hgraph mb;
  RunStats st;
  mb.VIN = 1.5;
  mb.VOUT = -0.25;
  write_balance_header(io, 12.5);
  StepRecord s{3, 0.5, 1.5, 4, 10};
  write_balance_record(io, s, st, mb);
  write_diagnostics_header(io, false, 10, 0, 100.0);
  write_diagnostics_record(io, s, st, mb, {0.1, 0.2, 0.3, 0.4}, 100.0);

  auto bal = lines_of(text(ch::balance));
  ASSERT_EQ(bal.size(), 4u);
  EXPECT_EQ(bal[0], "#INITIAL VOLUME OF WATER IN THE SUBSURFACE =   1.25000E+01");
  // Titles with a blank inside ("REL. MBE") end where their column ends too.
  for (std::size_t end : token_ends(bal[3])) {
    const auto t = token_ends(bal[1]);
    EXPECT_NE(std::find(t.begin(), t.end(), end), t.end()) << "no title ends at column " << end;
  }
  EXPECT_EQ(token_ends(bal[2]), token_ends(bal[3]));

  auto diag = lines_of(text(ch::diagnostics));
  ASSERT_EQ(diag.size(), 25u);  // 22-line legend, two title lines, one record
  EXPECT_EQ(diag[0], "#Step      (1) : Time step");
  EXPECT_EQ(token_ends(diag[22]), token_ends(diag[24]));
  EXPECT_EQ(token_ends(diag[23]), token_ends(diag[24]));
}

TEST_F(SeriesFixture, DiagnosticsWithRoutingStartsWithCatchmentLines) {
  write_diagnostics_header(io, true, 7, 12, 3.0);
  auto diag = lines_of(text(ch::diagnostics));
  ASSERT_GE(diag.size(), 4u);
  EXPECT_EQ(diag[0], "#                  ***** Surface vs subsurface diagnostics ***** ");
  EXPECT_EQ(diag[1], "#NNOD    (# of surface nodes)            =      7");
  EXPECT_EQ(diag[4], "#Step      (1) : Time step");
}

TEST_F(SeriesFixture, CumulativeValuesAddUpOverSteps) {
  mb_hgraph mb;
  for (int k = 0; k < 3; ++k) {
    mb.VIN = 2.0;
    mb.VOUT = -1.0;
    mb.DSTORE = 0.75;
    mb.MBE = mb.VIN + mb.VOUT - mb.DSTORE;
    mb.SEEPAGE.vol = -0.5;
    mb.IN_DIRIC.vol = 0.25;
    mb.ON_DIRIC.vol = -0.125;
    accumulate_step(mb);
  }
  EXPECT_DOUBLE_EQ(mb.CUM_VIN, 6.0);
  EXPECT_DOUBLE_EQ(mb.CUM_VOUT, -3.0);
  EXPECT_DOUBLE_EQ(mb.VTOT, 3.0);
  EXPECT_DOUBLE_EQ(mb.CUM_DSTORE, 2.25);
  EXPECT_DOUBLE_EQ(mb.CERRAS, 0.75);
  EXPECT_DOUBLE_EQ(mb.CAERAS, 0.75);
  EXPECT_DOUBLE_EQ(mb.CUM_SEEP, -1.5);
  EXPECT_DOUBLE_EQ(mb.CUM_DIR, 0.375);
}

TEST_F(SeriesFixture, SummaryOmitsErrorLinesForSteadyStateAndZeroVolume) {
  mb_hgraph mb;
  RunStats st;
  tim(st.CPU_RUN, 1);
  mb.VTOT = 2.0;
  mb.CAERAS = 0.02;
  write_summary(io, mb, st, SummaryInput{1.0, 5, 0, 1, 0});
  const std::string transient = text(ch::listing);
  EXPECT_NE(transient.find("CUMULATIVE (TOTAL) MBE BASED ON CAERAS"), std::string::npos);
  EXPECT_NE(transient.find("TOTAL NUMBER OF TIME STEPS           =        5"), std::string::npos);
  EXPECT_EQ(transient.find("IBOT"), std::string::npos);
  EXPECT_EQ(transient.find("SFFLAG"), std::string::npos);

  test::TempDir d2;
  Channels io2(d2.path());
  io2.open_output(ch::listing, "l");
  io2.open_output(ch::surface_flag, "s");
  write_summary(io2, mb, st, SummaryInput{1.0e15, 1, 0, 1, 0});
  mb.VTOT = 0.0;
  write_summary(io2, mb, st, SummaryInput{1.0, 1, 0, 1, 0});
  io2.flush_all();
  EXPECT_EQ(d2.read("l").find("CAERAS"), std::string::npos);
}

}  // namespace
}  // namespace quelm
