// Solute columns: advection-dispersion against the Ogata-Banks solution
// (vertical and horizontal, second-order limited and first-order upwind),
// diffusion from a held face into a still column against erfc, and the
// solute balance of every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double V = 0.25, DL = 0.01 * 0.25;  // pore velocity q/phi, ALPHAL*V

// Inlet held at 1 from t = 0 on a semi-infinite column.
double ogata_banks(double x, double t) {
  const double s = 2.0 * std::sqrt(DL * t);
  return 0.5 * (std::erfc((x - V * t) / s) + std::exp(V * x / DL) * std::erfc((x + V * t) / s));
}
// The same retarded by linear sorption: R = 1 + (1 - phi) RHOS KD / phi.
constexpr double R_SORB = 1.0 + 0.6 * 2.65 * 0.1 / 0.4;
double ogata_banks_retarded(double x, double t) {
  const double v = V / R_SORB, d = DL / R_SORB, s = 2.0 * std::sqrt(d * t);
  return 0.5 * (std::erfc((x - v * t) / s) + std::exp(v * x / d) * std::erfc((x + v * t) / s));
}
double diffusion(double x, double t) { return std::erfc(x / (2.0 * std::sqrt(0.01 * t))); }

struct ProfileError {
  double max = 0.0, l1 = 0.0;
};

// The concentration column of the vertical profile below surface node 1
// (depth 2 - Z) at the snapshot of time t, against a solution.
ProfileError profile_error(const TempDir& dir, double t, double (*sol)(double, double)) {
  ProfileError e;
  int found = 0;
  for (const Snapshot& s : snapshots(dir.read("profile.txt"))) {
    if (std::fabs(s.TIME - t) > 1e-9 || found++) continue;
    for (const auto& r : s.rows) {
      const double d = std::fabs(r[5] - sol(2.0 - r[0], t));
      e.max = std::max(e.max, d);
      e.l1 += d / static_cast<double>(s.rows.size());
    }
  }
  EXPECT_EQ(found >= 1, true) << "no profile at time " << t;
  return e;
}

// Every record of the solute balance: the step's error within tol of the
// mass moved in that step; returns the largest |CMERRAS| / total inflow.
void expect_balance_closes(const TempDir& dir, double tol) {
  const auto rows = series_rows(dir.read("solbal.txt"));
  ASSERT_FALSE(rows.empty());
  double moved = 0.0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 15u);
    moved += std::fabs(r[6]) + std::fabs(r[8]) + std::fabs(r[5]);
    EXPECT_LE(std::fabs(r[12]), tol * moved) << "step " << r[0];
  }
  EXPECT_LE(std::fabs(rows.back()[13]), tol * moved);
}

class ObVerticalMlg : public CaseRun<"tests/cases/solute_column/ob_vertical_mlg"> {};
class ObVerticalUpwind : public CaseRun<"tests/cases/solute_column/ob_vertical_upwind"> {};
class ObVerticalSorbing : public CaseRun<"tests/cases/solute_column/ob_vertical_sorbing"> {};
class Draining : public CaseRun<"tests/cases/solute_column/draining"> {};
class Evaporating : public CaseRun<"tests/cases/solute_column/evaporating"> {};
class FlushIadv1 : public CaseRun<"tests/cases/solute_column/flush_iadv1"> {};
class ObVerticalIadv2 : public CaseRun<"tests/cases/solute_column/ob_vertical_iadv2"> {};
class ObHorizontal : public CaseRun<"tests/cases/solute_column/ob_horizontal"> {};
class DiffusionDt2 : public CaseRun<"tests/cases/solute_column/diffusion_dt2"> {};

// Within 0.03 of Ogata-Banks, the balance closed, the inflow the Darcy
// flux times the inlet concentration.
void expect_ogata_banks(const TempDir& dir) {
  for (double t : {2.0, 4.0}) EXPECT_LE(profile_error(dir, t, ogata_banks).max, 0.03) << "t = " << t;
  expect_balance_closes(dir, 1e-9);
  for (const auto& r : series_rows(dir.read("solbal.txt"))) EXPECT_NEAR(r[6], 0.1 * r[1], 1e-12) << r[0];
}

TEST_F(ObVerticalMlg, FollowsOgataBanksAndTheBalanceCloses) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_ogata_banks(*dir_);
}

// The single stage with time-centred face states (IADV 2) meets the same
// target as Heun (measured 0.012 and 0.0095).
TEST_F(ObVerticalIadv2, FollowsOgataBanksAndTheBalanceCloses) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_ogata_banks(*dir_);
}

// Equilibrium sorption: the reaction stage after each step re-partitions
// between water and solid, which retards the front by R; the dissolved plus
// sorbed mass closes the balance as without sorption.
TEST_F(ObVerticalSorbing, IsRetardedAndTheBalanceCloses) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  for (double t : {2.0, 4.0}) EXPECT_LE(profile_error(*dir_, t, ogata_banks_retarded).max, 0.03) << "t = " << t;
  // and clearly not the unretarded front
  EXPECT_GT(profile_error(*dir_, 4.0, ogata_banks).max, 0.2);
  expect_balance_closes(*dir_, 1e-9);
}

// A two-material column draining through its base, advection alone, the
// water at c = 1: every step the stored mass moves by the face tally (the
// balance error is round-off of the stored mass, 1e-12 of it), the solute
// leaving is the water leaving (to the 4 digits VOUT prints), and the
// concentration stays 1 at every node of every profile (to the printed
// digits) while the water content falls by a third at the top.
TEST_F(Draining, UniformConcentrationStaysAsTheColumnDrains) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto sol = series_rows(dir_->read("solbal.txt"));
  const auto bal = series_rows(dir_->read("balance.txt"));
  ASSERT_EQ(sol.size(), bal.size());
  ASSERT_GT(sol.size(), 100u);
  for (std::size_t k = 0; k < sol.size(); ++k) {
    const auto& r = sol[k];
    const double out = r[8];  // MASSOUTADV: the outflow, sign reversed
    EXPECT_LT(out, 0.0);
    EXPECT_EQ(r[6], 0.0);     // nothing enters
    EXPECT_LE(std::fabs(r[12]), 1e-12 * r[4]) << "step " << r[0];  // round-off of the stored mass
    EXPECT_NEAR(r[5], out, 1e-5 * std::fabs(out)) << "step " << r[0];
    const double vout = bal[k][11];  // the water leaving in the step (negative)
    EXPECT_NEAR(out, vout, 1e-3 * std::fabs(vout)) << "step " << r[0];
    // the stored solute is the stored water (STORE2, 7 digits) to the flow's own balance error
    EXPECT_NEAR(r[4], bal[k][6], 1e-4 * bal[k][6]) << "step " << r[0];
  }
  const auto snaps = snapshots(dir_->read("profile.txt"));
  ASSERT_GE(snaps.size(), 2u);
  for (const Snapshot& s : snaps)
    for (const auto& r : s.rows) EXPECT_NEAR(r[5], 1.0, 1.5e-6) << "t = " << s.TIME << " z = " << r[0];
  EXPECT_LT(snaps.back().rows.front()[2], 0.7 * snaps.front().rows.front()[2]);  // SW at the top
}

// The column of the draining case, closed at the base, under evaporation:
// the water leaves through the soil surface and its solute stays behind.
// No solute crosses a face or a node, the stored solute keeps its initial
// mass, the mean concentration is the initial water over the water left,
// and the solute gathers at the top.
TEST_F(Evaporating, WaterGoesAndTheSoluteStays) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const std::string solbal = dir_->read("solbal.txt");
  const auto sol = series_rows(solbal);
  const auto bal = series_rows(dir_->read("balance.txt"));
  ASSERT_EQ(sol.size(), bal.size());
  ASSERT_GT(sol.size(), 20u);
  const double m0 = sol.front()[4] - sol.front()[5];
  for (std::size_t k = 0; k < sol.size(); ++k) {
    const auto& r = sol[k];
    EXPECT_LT(bal[k][11], 0.0) << "step " << r[0];  // water leaves
    EXPECT_EQ(r[6], 0.0);
    EXPECT_LE(std::fabs(r[8]), 1e-15) << "step " << r[0];   // no solute through a face
    EXPECT_LE(std::fabs(r[9]), 1e-15) << "step " << r[0];   // nor at a node
    EXPECT_NEAR(r[4], m0, 1e-12) << "step " << r[0];
    EXPECT_LE(std::fabs(r[12]), 1e-12 * r[4]) << "step " << r[0];
  }
  const double w0 = initial_volume(dir_->read("balance.txt"));
  const double lost = -bal.back()[12];  // CUM.VOUT
  EXPECT_NEAR(lost, 0.05, 1e-4);        // 5 mm/d for 10 d over 1 m^2
  // the zone series: the same solute in less water
  const auto zone = series_rows(dir_->read("solzone.txt"));
  ASSERT_FALSE(zone.empty());
  const auto& z = zone.back();  // TIME, water, dissolved, sorbed
  EXPECT_NEAR(z[2], m0, 1e-7);
  EXPECT_NEAR(z[1], w0 - lost, 1e-6);
  EXPECT_NEAR(z[2] / z[1], w0 / (w0 - lost), 1e-6);
  const Snapshot last = last_snapshot(dir_->read("profile.txt"));
  EXPECT_GT(last.rows.front()[5], 4.0);  // gathered at the top
  for (const auto& r : last.rows) EXPECT_GE(r[5], 1.0 - 1e-6) << "z = " << r[0];
}

// One stage with the limiter and steps of 0.1 d at CFLMAX 1: the sub-steps
// follow the pore velocity (the flux over the water content), so the
// explicit update stays stable and the column flushes to c = 1.
// (The same column with time-centred face states, flush_iadv2, is checked
// in-process at full precision by the driver's FlushedColumn tests.)
TEST_F(FlushIadv1, FlushesToTheInletConcentration) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const Snapshot last = last_snapshot(dir_->read("profile.txt"));
  ASSERT_EQ(last.rows.size(), 201u);
  for (const auto& r : last.rows) EXPECT_NEAR(r[5], 1.0, 1e-6) << "z = " << r[0];
  expect_balance_closes(*dir_, 1e-9);
  for (const auto& r : series_rows(dir_->read("solbal.txt"))) EXPECT_GE(r[3], 6.0);  // NADV from 0.25 m/d, not 0.1
}

// First-order upwind: within 0.06, and the L1 error falls when the cells
// and the step halve together.
TEST_F(ObVerticalUpwind, FollowsOgataBanksAndConvergesUnderRefinement) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_balance_closes(*dir_, 1e-9);
  DeckRun coarse("tests/cases/solute_column/ob_vertical_upwind_coarse");
  ASSERT_EQ(coarse.status, 0);
  for (double t : {2.0, 4.0}) {
    const ProfileError fine = profile_error(*dir_, t, ogata_banks);
    const ProfileError rough = profile_error(coarse.dir, t, ogata_banks);
    EXPECT_LE(fine.max, 0.06) << "t = " << t;
    EXPECT_LT(fine.l1, 0.7 * rough.l1) << "t = " << t;
  }
}

// Along x, read back from the nodal-concentration VTK files, which VTK's
// own legacy reader loads.
TEST_F(ObHorizontal, FollowsOgataBanksInTheVtkFiles) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  for (auto [file, t] : {std::pair{"vtk/cnod101.vtk", 2.0}, std::pair{"vtk/cnod102.vtk", 4.0}}) {
    const std::string text = dir_->read(file);
    const std::vector<double> c = vtk_point_scalars(text, "conc_node");
    std::istringstream in(text.substr(text.find("POINTS")));
    std::string word;
    int n = 0;
    in >> word >> n >> word;
    ASSERT_EQ(static_cast<int>(c.size()), n);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
      double x = 0, y = 0, z = 0;
      in >> x >> y >> z;
      worst = std::max(worst, std::fabs(c[static_cast<std::size_t>(i)] - ogata_banks(x, t)));
    }
    EXPECT_LE(worst, 0.03) << file;
  }
  expect_balance_closes(*dir_, 1e-9);
#ifdef QUELM_PYTHON3
  const std::string probe = std::string("'") + QUELM_PYTHON3 + "' -c 'import vtk' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "the python3 vtk module (python3-vtk9) is not installed";
  const std::vector<double> c = vtk_point_scalars(dir_->read("vtk/cnod102.vtk"), "conc_node");
  std::string conc, ones;
  for (double v : c) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%.9g", conc.empty() ? "" : ",", v);
    conc += b;
  }
  for (int i = 0; i < 804; ++i) ones += i ? ",1" : "1";
  // The nodal file against its own values, the element file's saturations
  // (a saturated column) and its cell array.
  const std::vector<std::string> args = {"vtk/cnod102.vtk --scalar conc_node --pressure=" + conc,
                                         "vtk/cele202.vtk --scalar saturation --arrays conc_ele --pressure=" + ones};
  for (const std::string& a : args) {
    const std::string cmd = std::string("'") + QUELM_PYTHON3 + "' '" + QUELM_SOURCE_DIR + "/tests/tools/check_vtk.py' " +
                            a + " --workdir '" + dir_->path() + "' --points 804 --cells 1200 --time 4 --rtol 1e-5 > '" +
                            dir_->path() + "/check_vtk.txt' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << dir_->read("check_vtk.txt");
  }
#endif
}

// Diffusion alone from the held top into a still column: erfc to 0.01, the
// error smaller with the smaller step.
TEST_F(DiffusionDt2, FollowsErfcAndImprovesWithTheStep) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  DeckRun rough("tests/cases/solute_column/diffusion_dt1");
  ASSERT_EQ(rough.status, 0);
  const ProfileError fine = profile_error(*dir_, 4.0, diffusion);
  const ProfileError coarse = profile_error(rough.dir, 4.0, diffusion);
  EXPECT_LE(fine.max, 0.01);
  EXPECT_LE(coarse.max, 0.01);
  EXPECT_LT(fine.max, coarse.max);
  expect_balance_closes(*dir_, 1e-9);
  // Still water: no advective exchange at all.
  for (const auto& r : series_rows(dir_->read("solbal.txt"))) {
    EXPECT_LE(std::fabs(r[6]), 1e-20);
    EXPECT_LE(std::fabs(r[8]), 1e-20);
  }
}

}  // namespace
}  // namespace quelm
