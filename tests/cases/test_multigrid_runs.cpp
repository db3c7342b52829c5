// The symmetric solves with the multigrid preconditioner against IC(0) in
// whole runs of the tilted block (rain on a block over a closed base,
// draining to a prescribed-head outlet column).
//   - The example's soil (examples/tilted_block) as a steady-state run
//     (DELTAT = 1.0E+20), where the multigrid preconditioner is the
//     default, against the same run with --no-amg: the rain leaves at the
//     outlet, and the ten Picard iterations, the balance and the heads are
//     those of IC(0) to the solver's tolerance.
//   - The transient run of tests/cases/tilted_block (TMAX 5) with --amg
//     against the default IC(0): the same steps at the same times, the same
//     balance records, and the same heads at the end.
// The heads come from the last VTK snapshot (full precision); the solvers
// stop at TOLCG = 1.0E-15, so the heads may differ by rounding-sized amounts
// that the Picard iterations carry (well below 1E-9 here).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double HEAD_TOL = 1e-9;  // length, heads of order 1 to 5

// Whether the program was built with the multigrid preconditioner, as its
// --version says; the tests of this file skip without it.
bool multigrid_built() {
  static const bool built = [] {
    TempDir dir;
    return run_program(dir.path(), "--version") == 0 &&
           dir.read("stdout.txt").find("(--amg): hypre") != std::string::npos;
  }();
  return built;
}

class MultigridRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!multigrid_built()) GTEST_SKIP() << "this build has no multigrid preconditioner";
  }
};

// A deck in a fresh directory, its parameter file's step line and output
// line replaced (VTK snapshots of the pressure head), run with `args`.
struct Run {
  TempDir dir;
  int status = -1;
};
std::unique_ptr<Run> run(const std::string& deck, const std::string& step_line, const std::string& args) {
  auto r = std::make_unique<Run>();
  lay_out(deck, r->dir);
  // A closed base (the example drains freely through it, and has no steady state then).
  r->dir.write("neu", "0.0                        block time\n0 0                        no prescribed fluxes\n");
  std::string parm;
  for (const std::string& l : lines_of(r->dir.read("parm"))) {
    if (l.find("DELTAT DTMIN DTMAX TMAX") != std::string::npos)
      parm += step_line + "        DELTAT DTMIN DTMAX TMAX\n";
    else if (l.find("IPRT VTKFLAG NPRT") != std::string::npos)
      parm += "2 1 2 1.0 5.0              IPRT VTKFLAG NPRT TIMPRT(1..2)\n";
    else
      parm += l + "\n";
  }
  r->dir.write("parm", parm);
  r->status = run_program(r->dir.path(), "--no-checkpoint " + args);
  return r;
}

void expect_same_heads(const Run& a, const Run& b) {
  const std::vector<double> pa = vtk_pressure(last_vtk(a.dir)), pb = vtk_pressure(last_vtk(b.dir));
  ASSERT_EQ(pa.size(), 120u);
  ASSERT_EQ(pb.size(), pa.size());
  for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_NEAR(pa[i], pb[i], HEAD_TOL) << "node " << i + 1;
}

// Balance records of the two runs: the same steps (columns 1 to 4: step,
// DELTAT, TIME, nonlinear iterations), the same storage, volumes and fluxes
// to the printed digits (columns 6 to 15), and mass-balance errors (16 to
// 19) that are rounding-sized in both.
void expect_same_balance(const Run& a, const Run& b) {
  const auto ra = series_rows(a.dir.read("balance.txt")), rb = series_rows(b.dir.read("balance.txt"));
  ASSERT_EQ(ra.size(), rb.size());
  ASSERT_FALSE(ra.empty());
  for (std::size_t s = 0; s < ra.size(); ++s) {
    ASSERT_EQ(ra[s].size(), rb[s].size());
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(ra[s][c], rb[s][c]) << "record " << s + 1 << " column " << c + 1;
    for (std::size_t c = 5; c < 15; ++c)
      EXPECT_NEAR(ra[s][c], rb[s][c], 2e-6 * std::fabs(ra[s][c]) + 1e-12) << "record " << s + 1 << " column " << c + 1;
    for (std::size_t c = 15; c < ra[s].size(); ++c) {
      EXPECT_LT(std::fabs(ra[s][c]), 1e-9) << "record " << s + 1 << " column " << c + 1;
      EXPECT_LT(std::fabs(rb[s][c]), 1e-9) << "record " << s + 1 << " column " << c + 1;
    }
  }
}

TEST_F(MultigridRuns, SteadyStateAgreesWithIcZero) {
  const std::string steady = "1.0E+20 1.0E-4 1.0 5.0";
  const auto amg = run("examples/tilted_block", steady, "");
  const auto ic0 = run("examples/tilted_block", steady, "--no-amg");
  ASSERT_EQ(amg->status, 0) << amg->dir.read("stderr.txt");
  ASSERT_EQ(ic0->status, 0) << ic0->dir.read("stderr.txt");
  expect_same_heads(*amg, *ic0);
  expect_same_balance(*amg, *ic0);
  const auto b = series_rows(amg->dir.read("balance.txt"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][3], 10.0);                                  // Picard iterations
  EXPECT_NEAR(b[0][9], -b[0][11], 1e-12 * b[0][9]);         // steady: the rain in leaves at the outlet
  // The solver that ran: the average linear iterations (column 5) differ.
  EXPECT_NE(b[0][4], series_rows(ic0->dir.read("balance.txt"))[0][4]);
}

TEST_F(MultigridRuns, TransientRunWithTheOptionAgreesWithIcZero) {
  const std::string transient = "0.05 1.0E-4 1.0 5.0";
  const auto amg = run("tests/cases/tilted_block", transient, "--amg");
  const auto ic0 = run("tests/cases/tilted_block", transient, "");
  ASSERT_EQ(amg->status, 0) << amg->dir.read("stderr.txt");
  ASSERT_EQ(ic0->status, 0) << ic0->dir.read("stderr.txt");
  expect_same_heads(*amg, *ic0);
  expect_same_balance(*amg, *ic0);
  EXPECT_GT(series_rows(amg->dir.read("balance.txt")).size(), 10u);
}

// The option is for the Picard scheme: a Newton run with it stops at start-up.
TEST_F(MultigridRuns, OptionRefusesTheNewtonScheme) {
  TempDir dir;
  lay_out("tests/cases/tilted_block", dir);
  std::string parm;
  for (const std::string& l : lines_of(dir.read("parm")))
    parm += (l.find("TETAF LUMP IOPT") != std::string::npos ? "1.0 1 2                    TETAF LUMP IOPT" : l) + "\n";
  dir.write("parm", parm);
  EXPECT_EQ(run_program(dir.path(), "--amg"), 1);
  EXPECT_NE(dir.read("stderr.txt").find("the option --amg is for the Picard scheme (IOPT = 1); this run has IOPT = 2"),
            std::string::npos)
      << dir.read("stderr.txt");
}

}  // namespace
}  // namespace quelm
