// Back-stepping.  The back-step deck starts with a step far too large for
// its iteration limit (ITUNS = 12, DELTAT = 1, DTREDM = 0.1): the first step
// is repeated three times, each time a tenth as long, with the listing's
// messages, and the run goes on to TMAX.  The same deck with DTMIN = 0.05
// reaches DTMIN at the second back-step; the next failure cannot be
// repeated, the run writes the terminate message and its records and ends
// with status 2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr int ITUNS = 12;

// The step banners of the listing: (NSTEP, DELTAT) in order.
std::vector<std::pair<int, double>> banners(const std::string& listing) {
  std::vector<std::pair<int, double>> out;
  for (const std::string& l : lines_of(listing)) {
    const std::size_t p = l.find("TIME STEP:");
    if (p == std::string::npos) continue;
    const int n = std::stoi(l.substr(p + 11, 8));
    const double dt = std::stod(l.substr(l.find("DELTAT:") + 8, 12));
    out.emplace_back(n, dt);
  }
  return out;
}

// The lines of the listing that end an attempt.
std::vector<std::string> outcomes(const std::string& listing) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(listing))
    if ((l.find("CONVERGENCE") != std::string::npos && l.find("ITERATIONS") != std::string::npos) ||
        l.rfind(" >>> ", 0) == 0)
      out.push_back(l);
  return out;
}

TEST(Backstep, FailedStepsAreRepeatedShorterAndTheRunReachesTmax) {
  const DeckRun run("tests/cases/backstep");
  const TempDir& dir = run.dir;
  ASSERT_EQ(run.status, 0) << dir.read("stderr.txt");
  const std::string l = dir.read("listing.txt");

  // Step 1 is tried at 1, 0.1, 0.01 and 0.001; each failure says so and backs off.
  const auto b = banners(l);
  ASSERT_GE(b.size(), 5u);
  const double tried[] = {1.0, 0.1, 0.01, 0.001};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b[static_cast<std::size_t>(k)].first, 1);
    EXPECT_NEAR(b[static_cast<std::size_t>(k)].second, tried[k], 1e-12);
  }
  EXPECT_EQ(b[4].first, 2);
  const auto o = outcomes(l);
  ASSERT_GE(o.size(), 7u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(o[static_cast<std::size_t>(2 * k)].rfind(" CONVERGENCE NOT ACHIEVED IN ", 0), 0u) << o[2 * k];
    EXPECT_EQ(o[static_cast<std::size_t>(2 * k + 1)], " >>> BACK-STEPPING...");
  }
  EXPECT_NE(l.find(" CONVERGENCE NOT ACHIEVED IN   12 ITERATIONS\n >>> BACK-STEPPING...\n"), std::string::npos);
  EXPECT_EQ(o[6].rfind(" CONVERGENCE ACHIEVED IN ", 0), 0u) << o[6];
  EXPECT_EQ(l.find("NO BACK-STEPPING POSSIBLE"), std::string::npos);
  EXPECT_NE(l.find("  TOTAL NUMBER OF BACK-STEPPING OCCURRENCES =        3\n"), std::string::npos);

  // One record per accepted step, ending exactly at TMAX, the balance closed.
  const auto bal = series_rows(dir.read("balance.txt"));
  ASSERT_GT(bal.size(), 10u);
  for (std::size_t k = 0; k < bal.size(); ++k) {
    EXPECT_EQ(bal[k][0], static_cast<double>(k + 1));
    EXPECT_LT(std::fabs(bal[k][15]), 1e-6 * std::fabs(bal[k][11]));
  }
  EXPECT_NEAR(bal[0][1], 0.001, 1e-15);
  EXPECT_EQ(bal.back()[2], 2.0);

  // Diagnostics: the back-steps of step 1 and the iterations of all attempts.
  const auto d = series_rows(dir.read("diagnostics.txt"));
  ASSERT_EQ(d.size(), bal.size());
  int back = 0;
  for (const auto& row : d) {
    EXPECT_EQ(row[5], ITUNS * row[3] + row[4]) << "NL-a at step " << row[0];
    back += static_cast<int>(row[3]);
  }
  EXPECT_EQ(d[0][3], 3.0);
  EXPECT_EQ(back, 3);
}

TEST(Backstep, FailureAtDtminEndsTheRunWithStatusTwo) {
  const DeckRun run("tests/cases/dtmin_stop");
  const TempDir& dir = run.dir;
  EXPECT_EQ(run.status, 2);
  const std::string l = dir.read("listing.txt");

  // 1 -> 0.1 -> 0.05 (0.01 is below DTMIN), and the failure there is final.
  const auto b = banners(l);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[0].second, 1.0, 1e-12);
  EXPECT_NEAR(b[1].second, 0.1, 1e-12);
  EXPECT_NEAR(b[2].second, 0.05, 1e-12);
  const auto o = outcomes(l);
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(o[1], " >>> BACK-STEPPING...");
  EXPECT_EQ(o[3], " >>> BACK-STEPPING...");
  EXPECT_EQ(o[4].rfind(" CONVERGENCE NOT ACHIEVED IN ", 0), 0u) << o[4];
  EXPECT_EQ(o[5], " >>> NO BACK-STEPPING POSSIBLE -- SIMULATION WILL TERMINATE");

  // The unconverged step keeps its records and the run its summary.
  const auto bal = series_rows(dir.read("balance.txt"));
  ASSERT_EQ(bal.size(), 1u);
  EXPECT_NEAR(bal[0][1], 0.05, 1e-15);
  EXPECT_NEAR(bal[0][2], 0.05, 1e-15);
  EXPECT_NE(l.find("  TOTAL NUMBER OF BACK-STEPPING OCCURRENCES =        2\n"), std::string::npos);
  EXPECT_NE(l.find("TOTAL NUMBER OF TIME STEPS"), std::string::npos);
  const std::string err = dir.read("stderr.txt");
  EXPECT_NE(err.find("the run ended early"), std::string::npos) << err;
  EXPECT_NE(err.find("\"./listing.txt\""), std::string::npos) << err;
}

}  // namespace
}  // namespace quelm
