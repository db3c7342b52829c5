// Peat columns draining through a free-drainage base: 20 layers of 0.1, a
// reference porosity of 0.8, specific storage 1e-3, shrinkage exponent
// 0.5 + 0.1 depth, hydrostatic at the start with the water table at z = 1.
//   peat_drain     van Genuchten (n 2, residual 0.05, psi_s -0.5)
//   peat_drain_bc  Brooks-Corey (exponent 0.5, residual 0.08, air entry -0.2)
//   peat_drain_tables  lookup tables of the van Genuchten curve
// The peat shrinks at every node as the column dries, the saturated nodes
// keep the elastic porosity of their pressure, and the balance closes with
// the porosity of each time level: the storage falls by the outflow and
// the summed storage changes are the change of the stored volume.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr int LEVELS = 21;
constexpr double PHI0 = 0.8, SS = 1.0e-3;

// The profile snapshots of surface node 1: per level Z, head, SW, CKRW,
// INDE, DEF, storage ratio.
// With tables the nodal saturation is a mean over elements at their mean
// heads: a node at a positive head next to unsaturated elements is not
// saturated, and in the first hundredth of a time unit the upper heads
// settle by about 1e-4 before the drying reaches them, so there only the
// run as a whole is checked.
void expect_peat_shrinks_as_it_dries(const TempDir& dir, bool tables = false) {
  const auto snaps = snapshots(dir.read("profile.txt"));
  ASSERT_GE(snaps.size(), 4u);
  const Snapshot& first = snaps.front();
  ASSERT_EQ(first.rows.size(), static_cast<std::size_t>(LEVELS));
  EXPECT_EQ(first.TIME, 0.0);
  for (const auto& r : first.rows) {
    // At time 0 the reference state: DEF 1, the void ratio of the initial heads.
    EXPECT_EQ(r[5], 1.0);
    EXPECT_GT(r[4], 0.0);
  }
  int saturated = 0, unsaturated = 0;
  for (std::size_t s = 0; s < snaps.size(); ++s) {
    SCOPED_TRACE("TIME " + std::to_string(snaps[s].TIME));
    ASSERT_EQ(snaps[s].rows.size(), static_cast<std::size_t>(LEVELS));
    for (int k = 0; k < LEVELS; ++k) {
      const auto& now = snaps[s].rows[static_cast<std::size_t>(k)];
      SCOPED_TRACE("level " + std::to_string(k));
      if (s > 0 && !tables) {
        // Drying: the head, the void ratio (and with it the porosity) and
        // the deformation factor never rise, to the printed digits.
        const auto& before = snaps[s - 1].rows[static_cast<std::size_t>(k)];
        EXPECT_LE(now[1], before[1]);
        EXPECT_LE(now[4], before[4]);
        EXPECT_LE(now[5], before[5]);
      }
      const double n = now[4] / (1.0 + now[4]);
      if (now[1] >= 0.0 && (!tables || now[2] == 1.0)) {
        // Saturated: the elastic porosity of the pressure, to the printed digits.
        EXPECT_NEAR(n, 1.0 - (1.0 - PHI0) * std::exp(-SS * now[1]), 2e-6);
        EXPECT_EQ(now[2], 1.0);
        EXPECT_EQ(now[6], 0.0);
        ++saturated;
      } else {
        EXPECT_LE(n, PHI0 + 1e-7);
        EXPECT_GE(now[6], 0.0);  // the deformation adds storage
        if (now[2] < 0.999) {
          EXPECT_GT(now[6], 0.0);
        }
        ++unsaturated;
      }
    }
  }
  EXPECT_GE(saturated, tables ? 5 : 9);  // the levels below the water table at time 0
  EXPECT_GT(unsaturated, 0);
  // Over the run every level dried and shrank.
  for (int k = 0; k < LEVELS; ++k) {
    const auto& a = first.rows[static_cast<std::size_t>(k)];
    const auto& z = snaps.back().rows[static_cast<std::size_t>(k)];
    EXPECT_LT(z[1], a[1]) << "level " << k;
    EXPECT_LT(z[4], a[4]) << "level " << k;
    EXPECT_LT(z[5], 1.0) << "level " << k;
  }
}

void expect_balance_closes(const TempDir& dir) {
  const auto b = series_rows(dir.read("balance.txt"));
  const auto nv = series_rows(dir.read("neuvol.txt"));  // the outflow of each step, ten digits
  ASSERT_GT(b.size(), 50u);
  ASSERT_EQ(nv.size(), b.size());
  EXPECT_EQ(b.back()[2], 20.0);
  double out = 0.0;
  for (const auto& r : nv) out += r[3];
  const double drained = -out;
  ASSERT_GT(drained, 0.1);
  const auto& last = b.back();
  EXPECT_LT(std::fabs(last[17]), 1e-6 * drained);  // CUM. MBE
  EXPECT_LT(last[18], 1e-6 * drained);             // cumulative |MBE|
  // The summed storage changes are the change of the stored volume
  // (STORE2 of the last step minus STORE1 of the first, seven digits) and
  // the outflow.
  EXPECT_NEAR(last[8], last[6] - b.front()[5], 2e-6 * drained);
  EXPECT_NEAR(last[8], out, 2e-6 * drained);
  for (std::size_t k = 1; k < b.size(); ++k) EXPECT_EQ(b[k][5], b[k - 1][6]) << "step " << b[k][0];
}

class PeatDrain : public CaseRun<"tests/cases/peat_drain"> {};

TEST_F(PeatDrain, PeatShrinksAtEveryNodeAsItDries) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_peat_shrinks_as_it_dries(*dir_);
  // The peat file holds the void ratio of every node, the initial one at time 0.
  const auto p = snapshots(dir_->read("peat.txt"));
  ASSERT_GE(p.size(), 2u);
  const auto v0 = p.front().values(), v1 = p.back().values();
  ASSERT_EQ(v0.size(), 84u);
  for (std::size_t i = 0; i < v0.size(); ++i) {
    EXPECT_GT(v0[i], 0.0);
    EXPECT_LT(v1[i], v0[i]) << "node " << i + 1;
  }
}

TEST_F(PeatDrain, BalanceClosesWithThePorosityOfEachLevel) { expect_balance_closes(*dir_); }

class PeatDrainBc : public CaseRun<"tests/cases/peat_drain_bc"> {};

TEST_F(PeatDrainBc, PeatShrinksAndTheBalanceCloses) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_peat_shrinks_as_it_dries(*dir_);
  expect_balance_closes(*dir_);
}

class PeatDrainTables : public CaseRun<"tests/cases/peat_drain_tables"> {};

TEST_F(PeatDrainTables, PeatShrinksAndTheBalanceCloses) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  expect_peat_shrinks_as_it_dries(*dir_, true);
  expect_balance_closes(*dir_);
}

// A back-step of a peat run repeats the step from the peat state of its
// start (void ratio, porosity, deformation): the run that failed twice and
// took the first step at 0.01 is the run that took 0.01 directly.
TEST(PeatBackstep, TheRepeatedStepIsTheStepTakenDirectly) {
  const DeckRun backstepped("tests/cases/peat_backstep");
  ASSERT_EQ(backstepped.status, 0) << backstepped.dir.read("stderr.txt");
  ASSERT_NE(backstepped.dir.read("listing.txt").find(">>> BACK-STEPPING"), std::string::npos)
      << "the deck no longer back-steps";

  TempDir direct;
  lay_out("tests/cases/peat_backstep", direct);
  std::string parm = direct.read("parm");
  const std::size_t at = parm.find("\n1.0 0.0001 1.0 2.0 ");  // DELTAT DTMIN DTMAX TMAX
  ASSERT_NE(at, std::string::npos);
  parm.replace(at + 1, 3, "0.01");
  direct.write("parm", parm);
  ASSERT_EQ(run_program(direct.path()), 0) << direct.read("stderr.txt");

  for (const char* f : {"heads.txt", "profile.txt", "peat.txt", "neuvol.txt"})
    EXPECT_TRUE(backstepped.dir.read(f) == direct.read(f)) << f << " differs from the run without the back-step";
  const auto a = series_rows(backstepped.dir.read("balance.txt")), b = series_rows(direct.read("balance.txt"));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 10u);
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].size(), b[k].size());
    for (std::size_t c = 0; c < 15; ++c) EXPECT_EQ(a[k][c], b[k][c]) << "step " << k + 1 << " column " << c + 1;
    EXPECT_LT(std::fabs(a[k][15]), 1e-12 * a[k][5]) << "step " << k + 1;  // the step's balance error
  }
}

}  // namespace
}  // namespace quelm
