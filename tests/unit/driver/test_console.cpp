// What the terminal shows of a run: the command line, the progress line and
// the closing line on standard error, and --quiet, which changes nothing in
// the files the run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/console.hpp"
#include "solvers/amg.hpp"
#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, OptionsAndActions) {
  struct Case {
    std::vector<const char*> args;
    CommandLine::Action action;
    bool quiet;
    int progress;
  };
  using A = CommandLine::Action;
  const Case cases[] = {
      {{}, A::run, false, -1},
      {{"--quiet"}, A::run, true, -1},
      {{"-q", "--no-progress"}, A::run, true, 0},
      {{"--progress"}, A::run, false, 1},
      {{"--quiet", "--help"}, A::help, true, -1},
      {{"-h"}, A::help, false, -1},
      {{"--version"}, A::version, false, -1},
      {{"-V"}, A::version, false, -1},
      {{"--quite"}, A::error, false, -1},
      {{"quelm.fnames"}, A::error, false, -1},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"quelm"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parse_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(got.action, c.action) << what;
    if (c.action == A::error) {
      EXPECT_NE(got.error.find(c.args.back()), std::string::npos) << got.error;
      continue;
    }
    EXPECT_EQ(got.options.quiet, c.quiet) << what;
    EXPECT_EQ(got.options.progress, c.progress) << what;
  }
}

// --amg needs the multigrid preconditioner: a build without it refuses the
// option at once, before any run; --no-amg is always taken.
TEST(CommandLine, MultigridOptions) {
  const auto parse = [](const char* opt) {
    const char* argv[] = {"quelm", opt};
    return parse_command_line(2, argv);
  };
  EXPECT_EQ(parse("--no-amg").options.amg, 0);
  const CommandLine amg = parse("--amg");
  if (amg_available()) {
    EXPECT_EQ(amg.action, CommandLine::Action::run);
    EXPECT_EQ(amg.options.amg, 1);
  } else {
    EXPECT_EQ(amg.action, CommandLine::Action::error);
    EXPECT_NE(amg.error.find("configured without hypre"), std::string::npos) << amg.error;
  }
  const char* none[] = {"quelm"};
  EXPECT_EQ(parse_command_line(1, none).options.amg, -1);  // steady-state steps only
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(QUELM_BINARY)) << "build the quelm program first"; }
};

TEST_F(Program, HelpAndVersionAnswerWithoutARunDirectory) {
  for (const char* opt : {"--help", "--version"}) {
    test::TempDir dir;
    EXPECT_EQ(test::run_program(dir.path(), opt), 0) << opt;
    const std::string out = dir.read("stdout.txt");
    EXPECT_EQ(dir.read("stderr.txt"), "") << opt;
    EXPECT_NE(out.find(std::string(opt) == "--help" ? "Usage: quelm" : "quelm 0."), std::string::npos) << out;
    // Nothing of a run: no table read, no folders made.
    EXPECT_FALSE(dir.exists("quelm.fnames"));
    EXPECT_FALSE(dir.exists("vtk"));
  }
  test::TempDir dir;
  EXPECT_EQ(test::run_program(dir.path(), "--version"), 0);
  EXPECT_NE(dir.read("stdout.txt").find("MAXDIR "), std::string::npos);
  EXPECT_EQ(test::run_program(dir.path(), "--frobnicate"), 1);
  EXPECT_NE(dir.read("stderr.txt").find("unknown option \"--frobnicate\""), std::string::npos);
}

// The files of a run directory, by path relative to it; the console
// captures and the CPU timings (which differ between any two runs) left out.
std::vector<std::pair<std::string, std::string>> run_files(const test::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dir.path()).string();
    if (rel == "stdout.txt" || rel == "stderr.txt") continue;
    // The checkpoint keeps the CPU sums of the run, to go on with them.
    if (rel == "checkpoint/state") continue;
    std::string text = dir.read(rel);
    if (rel == "listing.txt" || rel == "diagnostics.txt") {
      std::string kept;
      for (const std::string& l : test::lines_of(text)) {
        if (l.find("CPU") != std::string::npos || l.find("SECONDS") != std::string::npos) continue;
        // The diagnostics records and totals end with the two CPU columns (2 x 1PE11.3).
        const bool record = rel == "diagnostics.txt" && (l.rfind("#Total:", 0) == 0 || l.find('#') == std::string::npos);
        kept += (record && l.size() > 22 ? l.substr(0, l.size() - 22) : l) + "\n";
      }
      text = kept;
    }
    out.emplace_back(rel, text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Program, QuietRunWritesTheSameFilesAndNothingOnStandardOutput) {
  test::TempDir loud, quiet;
  test::lay_out("tests/cases/v_catchment", loud);
  test::lay_out("tests/cases/v_catchment", quiet);
  ASSERT_EQ(test::run_program(loud.path()), 0) << loud.read("stderr.txt");
  ASSERT_EQ(test::run_program(quiet.path(), "--quiet"), 0) << quiet.read("stderr.txt");

  EXPECT_EQ(quiet.read("stdout.txt"), "");
  const std::string console = loud.read("stdout.txt");
  EXPECT_NE(console.find("TIME STEP:"), std::string::npos);
  const auto a = run_files(loud), b = run_files(quiet);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 30u);  // the table's outputs, the snapshots, cell.txt, output/ and vtk/
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].first, b[k].first);
    EXPECT_TRUE(a[k].second == b[k].second) << a[k].first << " differs under --quiet";
  }
  // The closing line is there in both, the progress line in neither (standard
  // error is a file here).
  for (const test::TempDir* d : {&loud, &quiet}) {
    const std::string err = d->read("stderr.txt");
    EXPECT_EQ(err.find('\r'), std::string::npos);
    EXPECT_EQ(test::lines_of(err).size(), 1u) << err;
  }
}

TEST_F(Program, ClosingLineTellsHowTheRunEnded) {
  test::TempDir dir;
  test::lay_out("tests/cases/v_catchment", dir);
  ASSERT_EQ(test::run_program(dir.path(), "-q"), 0);
  const std::string err = dir.read("stderr.txt");
  const auto rows = test::series_rows(dir.read("balance.txt"));
  ASSERT_FALSE(rows.empty());
  const auto& last = rows.back();
  // NSTEP, ..., TIME in column 3, CUM. MBE in column 18.
  char expect[200];
  std::snprintf(expect, sizeof expect, "quelm: run completed (exit status 0): TIME %.4E of TMAX %.4E, %d steps, 0 back-steps, ",
                last[2], last[2], static_cast<int>(last[0]));
  EXPECT_EQ(err.rfind(expect, 0), 0u) << err << "\nexpected to begin with: " << expect;
  const std::size_t at = err.find("cumulative mass-balance error ");
  ASSERT_NE(at, std::string::npos) << err;
  const double mbe = std::stod(err.substr(at + 30));
  EXPECT_NEAR(mbe, last[17], 1e-3 * std::fabs(last[17]) + 1e-300) << err;
  EXPECT_NE(err.find("wall time "), std::string::npos);

  // Asked for, the progress line is drawn (at the first step, then at most
  // every 0.2 s) and wiped before the closing line.
  ASSERT_EQ(test::run_program(dir.path(), "-q --progress"), 0);
  const std::string drawn = dir.read("stderr.txt");
  EXPECT_EQ(drawn.find("\rquelm: step 1  TIME "), 0u) << drawn;
  EXPECT_NE(drawn.find("\r\033[Kquelm: run completed"), std::string::npos) << drawn;

  // A fatal stop at start-up ends with the same kind of line.
  test::TempDir none;
  EXPECT_EQ(test::run_program(none.path()), 1);
  const auto lines = test::lines_of(none.read("stderr.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("quelm: run stopped by a fatal error (exit status 1) during start-up", 0), 0u)
      << lines.back();
}

TEST(ProgressText, ShowsWhereTheRunIs) {
  RunProgress p;
  p.NSTEP = 57;
  p.TIME = 1800.0;
  p.TMAX = 7200.0;
  p.DELTAT = 30.0;
  p.ITER = 3;
  p.backsteps = 2;
  p.cum_mbe = -1.5e-6;
  // A quarter done in 10 s: 30 s left at that rate.
  EXPECT_EQ(progress_text(p, 10.0),
            "quelm: step 57  TIME 1.8000E+03 (25.0 % of TMAX)  DELTAT 3.000E+01  iter 3  back-steps 2  "
            "cum. MBE -1.50E-06  about 30.0 s left");
  p.subsurface = false;
  p.TIME = 7200.0;
  EXPECT_EQ(progress_text(p, 10.0), "quelm: step 57  TIME 7.2000E+03 (100.0 % of TMAX)  DELTAT 3.000E+01");
}

TEST(ProgressLine, DrawsAtMostEveryFifthOfASecondAndClearsItself) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  using C = ProgressLine::Clock;
  const C::time_point t0{};
  ProgressLine line(f, true, t0);
  RunProgress p;
  p.TMAX = 10.0;
  int drawn = 0;
  // A step every millisecond for one second: six drawings (0, 0.2, ..., 1.0 s).
  for (int ms = 0; ms <= 1000; ++ms) {
    p.NSTEP = ms;
    p.TIME = ms / 100.0;
    drawn += line.update(p, t0 + std::chrono::milliseconds(ms)) ? 1 : 0;
  }
  EXPECT_EQ(drawn, 6);
  line.clear();
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(text.find('\n'), std::string::npos);  // one line, redrawn in place
  EXPECT_NE(text.find("step 1000  TIME 1.0000E+01 (100.0 % of TMAX)"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");

  ProgressLine off(nullptr, true, t0);
  EXPECT_FALSE(off.enabled());
  EXPECT_FALSE(off.update(p, t0));
}

}  // namespace
}  // namespace quelm

namespace quelm {
namespace {

TEST(EndText, HowTheRunEnded) {
  RunProgress p;
  p.NSTEP = 12;
  p.TIME = 30.0;
  p.TMAX = 60.0;
  p.backsteps = 1;
  p.cum_mbe = 2.0e-6;
  p.flow = 4.0;
  struct Case {
    int status, signal;
    bool in_loop;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, true,
       "quelm: run completed (exit status 0): TIME 3.0000E+01 of TMAX 6.0000E+01, 12 steps, 1 back-step, cumulative "
       "mass-balance error 2.000E-06 (5.00E-05 % of the flow in and out), wall time 1.5 s"},
      {0, 0, false, "quelm: run completed (exit status 0): start-up only (the mesh export was asked for, IPRT1 = 3), "
                    "wall time 1.5 s"},
      {1, 0, false, "quelm: run stopped by a fatal error (exit status 1) during start-up, before the first step, wall "
                    "time 1.5 s"},
      {2, 0, true, "quelm: run ended early (exit status 2): TIME 3.0000E+01"},
      {130, 2, true, "quelm: run interrupted by SIGINT (exit status 130): TIME 3.0000E+01"},
      {143, 15, true, "quelm: run interrupted by SIGTERM (exit status 143): TIME 3.0000E+01"},
  };
  for (const Case& c : cases) {
    const std::string t = end_text(c.status, c.signal, p, c.in_loop, 1.5);
    EXPECT_EQ(t.rfind(c.text, 0), 0u) << t;
  }
  // No flow, no share: a closed domain's error stands alone.
  p.flow = 0.0;
  EXPECT_NE(end_text(0, 0, p, true, 1.5).find("error 2.000E-06, wall time"), std::string::npos);
}

}  // namespace
}  // namespace quelm
