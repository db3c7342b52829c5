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

// mbinit: the previous fluxes come from the flux-controlled surface nodes
// (split by sign into the atmospheric Neumann groups) and from the
// non-atmospheric prescribed fluxes; everything cumulative starts at zero;
// the seven headers go to their own files.
TEST_F(SeriesFixture, MbinitStartsThePreviousFluxesAndWritesTheSevenHeaders) {
  mb_hgraph mb;
  // Left over from anything before: must all be cleared.
  for (double* x : {&mb.SEEPAGE.prev, &mb.IA_DIRIC.prev, &mb.OA_DIRIC.prev, &mb.IN_DIRIC.prev, &mb.ON_DIRIC.prev,
                    &mb.NUD_IN.prev, &mb.NUD_OUT.prev, &mb.CUM_NUD, &mb.CUM_POT_VOL, &mb.CUM_ACT_VOL, &mb.CUM_SEEP,
                    &mb.CUM_DIR, &mb.CUM_NEU, &mb.VTOT, &mb.STORE2, &mb.CUM_DSTORE, &mb.CUM_VIN, &mb.CUM_VOUT,
                    &mb.CERRAS, &mb.CAERAS})
    *x = 9.0;
  // Flux nodes 1 and 2 count; head-controlled, ponded and non-atmospheric
  // nodes do not, whatever their ATMACT.
  const int states[5] = {0, 0, 1, 2, -1};
  const double act[5] = {0.5, -0.2, 7.0, -7.0, 3.0};
  IArray1 IFATM(5);
  RArray1 ATMACT(5);
  for (int i = 1; i <= 5; ++i) {
    IFATM(i) = states[i - 1];
    ATMACT(i) = act[i - 1];
  }
  RArray1 NEUVAL(3);
  NEUVAL(1) = 0.3;
  NEUVAL(2) = -0.1;
  NEUVAL(3) = -0.4;
  for (int c : {ch::seepage_volume, ch::dirichlet_volume, ch::neumann_volume, ch::nudging_hydrograph,
                ch::cumulative_volume})
    io.open_output(c, std::to_string(c));
  mbinit(io, mb, 5, IFATM, ATMACT, 3, NEUVAL);

  EXPECT_DOUBLE_EQ(mb.ACT_FLUX_PREV, 0.3);
  EXPECT_DOUBLE_EQ(mb.IA_NEUMN.prev, 0.5);
  EXPECT_DOUBLE_EQ(mb.OA_NEUMN.prev, -0.2);
  EXPECT_DOUBLE_EQ(mb.IN_NEUMN.prev, 0.3);
  EXPECT_DOUBLE_EQ(mb.ON_NEUMN.prev, -0.5);
  for (double x : {mb.SEEPAGE.prev, mb.IA_DIRIC.prev, mb.OA_DIRIC.prev, mb.IN_DIRIC.prev, mb.ON_DIRIC.prev,
                   mb.NUD_IN.prev, mb.NUD_OUT.prev, mb.CUM_NUD, mb.CUM_POT_VOL, mb.CUM_ACT_VOL, mb.CUM_SEEP,
                   mb.CUM_DIR, mb.CUM_NEU, mb.VTOT, mb.STORE2, mb.CUM_DSTORE, mb.CUM_VIN, mb.CUM_VOUT, mb.CERRAS,
                   mb.CAERAS})
    EXPECT_EQ(x, 0.0);

  struct Header {
    int channel;
    std::size_t lines;
    const char* first;
  };
  const Header headers[] = {
      {ch::atm_flux, 1, "#NSTP            DELTAT         TIME    POT. FLUX"},
      {ch::bnd_flux, 1, "#NSTEP     DELTAT       TIME   NET NATM,NSF DIR FLUX   NET NATM,NSF NEU FLUX"},
      {ch::seepage_volume, 1, "# NSTEP            DELTAT              TIME  NET SEEPFACE VOL  NET SEEPFACE FLX"},
      {ch::dirichlet_volume, 1, "# NSTEP            DELTAT              TIME NET NANSF DIR VOL NET NANSF DIR FLX"},
      {ch::neumann_volume, 1, "# NSTEP            DELTAT              TIME NET NANSF NEU VOL NET NANSF NEU FLX"},
      {ch::nudging_hydrograph, 2, "                  #***** Detailed nudging \"hydrograph\" ***** "},
      {ch::cumulative_volume, 2, "                     #***** Cumulative flow volumes ***** "},
  };
  for (const Header& h : headers) {
    const auto l = lines_of(text(h.channel));
    ASSERT_EQ(l.size(), h.lines) << h.first;
    EXPECT_EQ(l[0].rfind(h.first, 0), 0u) << l[0];
  }
}

// One step's records of the flux and volume series: the columns in their
// order, net volumes with their rate over the step, the recharge volume per
// unit of catchment area, and no nudging record without nudging.
TEST_F(SeriesFixture, FluxRecordsOfAStep) {
  mb_hgraph mb;
  mb.POT_FLUX = 1.0;
  mb.ACT_FLUX = 2.0;
  mb.OVL_FLUX = 3.0;
  mb.RET_FLUX = 4.0;
  mb.SEEPAGE.cur = -5.0;
  mb.SEEPAGE.vol = -2.5;
  mb.REC_FLUX = 6.0;
  mb.REC_VOL = 70.0;
  mb.IN_DIRIC.cur = 0.75;
  mb.ON_DIRIC.cur = -0.25;
  mb.IN_DIRIC.vol = 0.5;
  mb.ON_DIRIC.vol = -1.5;
  mb.IA_DIRIC.cur = mb.IA_DIRIC.vol = 100.0;  // atmospheric: not in these series
  mb.IN_NEUMN.cur = 2.0;
  mb.ON_NEUMN.cur = -0.5;
  mb.IN_NEUMN.vol = 1.0;
  mb.ON_NEUMN.vol = -0.25;
  mb.IA_NEUMN.cur = mb.IA_NEUMN.vol = 100.0;
  mb.CUM_SEEP = 11.0;
  mb.CUM_DIR = 12.0;
  mb.CUM_NEU = 13.0;
  mb.CUM_NUD = 14.0;
  mb.VTOT = 15.0;
  for (int c : {ch::seepage_volume, ch::dirichlet_volume, ch::neumann_volume, ch::nudging_hydrograph,
                ch::cumulative_volume})
    io.open_output(c, std::to_string(c));
  const StepRecord s{4, 0.5, 2.0, 3, 10};
  write_flux_records(io, s, mb, 10.0, false);

  EXPECT_EQ(text(ch::atm_flux),
            "         4  5.00000E-01  2.00000E+00  1.00000E+00  2.00000E+00  3.00000E+00  4.00000E+00 -5.00000E+00"
            "  6.00000E+00  7.00000E+00\n");
  EXPECT_EQ(text(ch::bnd_flux), "     4  5.000E-01  2.000E+00             5.00000E-01             1.50000E+00\n");
  EXPECT_EQ(text(ch::seepage_volume),
            "      4      5.000000000E-01      2.000000000E+00     -2.500000000E+00     -5.000000000E+00\n");
  EXPECT_EQ(text(ch::dirichlet_volume),
            "      4      5.000000000E-01      2.000000000E+00     -1.000000000E+00     -2.000000000E+00\n");
  EXPECT_EQ(text(ch::neumann_volume),
            "      4      5.000000000E-01      2.000000000E+00      7.500000000E-01      1.500000000E+00\n");
  EXPECT_EQ(text(ch::cumulative_volume), "      4  5.00E-01  2.00E+00  1.10E+01  1.20E+01  1.30E+01  1.40E+01  1.5000E+01\n");
  EXPECT_EQ(text(ch::nudging_hydrograph), "");

  mb.NUD_IN.cur = 1.0;
  mb.NUD_OUT.cur = -0.5;
  mb.NUD_IN.vol = 0.5;
  mb.NUD_OUT.vol = -0.125;
  write_flux_records(io, s, mb, 10.0, true);
  EXPECT_EQ(text(ch::nudging_hydrograph),
            "     4  5.00E-01  2.00E+00  1.00E+00 -5.00E-01  5.00E-01  5.00E-01 -1.25E-01  3.75E-01  1.00E+00"
            " -2.50E-01  7.50E-01  1.40E+01\n");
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
