// Nudging in a closed column (no flux through any boundary, no atmospheric
// input) of 1 x 1 x 10, at hydrostatic rest at the start, one observation
// point with compact weights (radii 2, 2) and one observation at time 10
// whose window is open from 0 to 20; the run goes on to 30.
//   nudging_head         water table 8.5; head observed at z = 3 is 6.0, 0.5
//                        above the simulated 5.5; G = 0.005
//   nudging_head_strong  the same with a tenfold G
//   nudging_head_equal   the observation equals the simulated head
//   nudging_moisture     water table at the base, moisture content observed
//                        0.15 at a sensor on the land surface (z = 10)
// The only water that enters is the nudging source, so the stored volume
// must grow by exactly the nudging volume of the series and the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double WINDOW_CLOSE = 20.0;

double listing_value(const std::string& text, const std::string& label) {
  const std::size_t p = text.rfind(label);
  if (p == std::string::npos) {
    ADD_FAILURE() << "no \"" << label << "\" in the run listing";
    return 0.0;
  }
  return std::stod(text.substr(p + label.size()));
}

const char* const NUDGING_SUMMARY = "CUMULATIVE NUDGING TERM \"FLOW\" VOLUME          : ";

// The stored volume gains the nudging volume: step by step (the balance
// error against the cumulative volume), over the run (CUM.DSTORE and
// STORE2 - STORE1 of the first step against the summary), and the
// series agree with the summary; once the window has closed nothing enters.
void expect_gain_is_nudging_volume(const TempDir& dir) {
  const auto b = series_rows(dir.read("balance.txt"));
  const auto h = series_rows(dir.read("nudhyd.txt"));
  const auto c = series_rows(dir.read("cumvol.txt"));
  ASSERT_GT(b.size(), 10u);
  ASSERT_EQ(h.size(), b.size());
  ASSERT_EQ(c.size(), b.size());
  const double total = listing_value(dir.read("listing.txt"), NUDGING_SUMMARY);
  ASSERT_GT(total, 0.0);
  for (std::size_t k = 0; k < b.size(); ++k) {
    const auto& row = b[k];
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(row[0])));
    EXPECT_EQ(row[11], 0.0);                              // VOUT: a closed column, a source that only adds
    EXPECT_LT(std::fabs(row[17]), 1e-6 * total);          // CUM. MBE
    EXPECT_NEAR(h[k][12], row[10], 1e-2 * total);  // cumulative nudging volume (three digits) and CUM.VIN
    EXPECT_NEAR(h[k][6], row[9], 1e-2 * std::fabs(row[9]) + 1e-12);  // the step's nudging inflow is VIN
    if (row[2] >= WINDOW_CLOSE) {
      EXPECT_EQ(h[k][3], 0.0) << "a nudging flux after the window closed";
      EXPECT_EQ(row[9], 0.0);
      EXPECT_LT(std::fabs(row[7]), 1e-12 * total) << "storage still changing after the window closed";
    }
  }
  const auto& last = b.back();
  EXPECT_NEAR(last[8], total, 1e-5 * total);               // CUM.DSTORE, six digits each
  EXPECT_NEAR(last[6] - b.front()[5], total, 2e-5 * total);  // STORE2 - STORE1, seven digits
  EXPECT_NEAR(c.back()[6], total, 1e-2 * total);
}

// The simulated value at the point, one per accepted step: (TIME, value).
std::vector<std::pair<double, double>> point_series(const TempDir& dir) {
  std::vector<std::pair<double, double>> v;
  for (const auto& r : series_rows(dir.read("nudsmc.txt"))) v.emplace_back(r[2], r[3]);
  return v;
}

class NudgingHead : public CaseRun<"tests/cases/nudging_head"> {};

TEST_F(NudgingHead, HeadAtThePointRisesTowardsTheObservationWhileTheWindowIsOpen) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const std::string s = dir_->read("nudsmc.txt");
  EXPECT_EQ(lines_of(s).front(), "#NSTEP    DELTAT      TIME        <--- NUDSMC(I), I=1,2,...,NUDN --->");
  EXPECT_TRUE(has_layout(lines_of(s)[1], "(I6,12(1PE13.5))", 4));
  const auto v = point_series(*dir_);
  ASSERT_GT(v.size(), 10u);
  EXPECT_EQ(v.back().first, 30.0);
  double prev = 5.5;
  for (const auto& [t, head] : v) {
    SCOPED_TRACE("TIME " + std::to_string(t));
    // Rising while the source acts; afterwards the water only spreads out.
    if (t < WINDOW_CLOSE) {
      EXPECT_GT(head, prev);
    }
    EXPECT_LT(head, 6.0);
    prev = head;
  }
  EXPECT_GT(v.back().second, 5.6);  // a real pull, not rounding
}

TEST_F(NudgingHead, StoredVolumeGainsExactlyTheNudgingVolume) { expect_gain_is_nudging_volume(*dir_); }

class NudgingHeadStrong : public CaseRun<"tests/cases/nudging_head_strong"> {};

TEST_F(NudgingHeadStrong, TenfoldFactorEndsCloserToTheObservation) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  DeckRun weak("tests/cases/nudging_head");
  ASSERT_EQ(weak.status, 0);
  const double strong_end = point_series(*dir_).back().second, weak_end = point_series(weak.dir).back().second;
  EXPECT_LT(std::fabs(6.0 - strong_end), 0.2 * std::fabs(6.0 - weak_end));
  EXPECT_LE(strong_end, 6.0 + 1e-5);  // pulled towards the observation, not beyond it
  expect_gain_is_nudging_volume(*dir_);
}

class NudgingHeadEqual : public CaseRun<"tests/cases/nudging_head_equal"> {};

TEST_F(NudgingHeadEqual, AnObservationEqualToTheSimulatedHeadChangesNothing) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const std::vector<double> p = vtk_pressure(last_vtk(*dir_));
  ASSERT_EQ(p.size(), 44u);
  for (int k = 0; k <= 10; ++k)
    for (int m = 1; m <= 4; ++m)
      EXPECT_NEAR(p[static_cast<std::size_t>(k * 4 + m - 1)] + (10.0 - k), 8.5, 1e-10) << "node " << k * 4 + m;
  EXPECT_LT(std::fabs(listing_value(dir_->read("listing.txt"), NUDGING_SUMMARY)), 1e-12);
}

class NudgingMoisture : public CaseRun<"tests/cases/nudging_moisture"> {};

TEST_F(NudgingMoisture, MoistureAtASurfaceSensorIsPulledTowardsTheObservation) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  // The sensor on the land surface is located, in a tetrahedron of the top layer.
  const std::string l = dir_->read("listing.txt");
  const std::size_t p = l.find(" OBS.POINT ");
  ASSERT_NE(p, std::string::npos);
  std::vector<double> row;
  ASSERT_TRUE(numbers_of(lines_of(l.substr(p))[1], row));
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[3], 10.0);
  EXPECT_LE(row[4], 6.0);   // tetrahedra 1..6 make the top layer
  EXPECT_GT(row[7], 9.0);   // its centroid lies in the top layer
  // The moisture content at the start: psi = -10 on van Genuchten (n 1.8,
  // psi_s -1, residual 0.05, porosity 0.4).
  const double n = 1.8, theta0 = 0.05 + 0.35 * std::pow(1.0 + std::pow(10.0, n), -(1.0 - 1.0 / n));
  const auto v = point_series(*dir_);
  ASSERT_GT(v.size(), 10u);
  EXPECT_NEAR(v.front().second, theta0, 2e-3);
  // Rising while the window has its full weight (until 15; on its ramp
  // down to 20 the drainage of the added water takes over).
  double prev = theta0;
  for (const auto& [t, theta] : v) {
    if (t > 15.0) break;
    EXPECT_GT(theta, prev) << "TIME " << t;
    EXPECT_LT(theta, 0.15);
    prev = theta;
  }
  EXPECT_GT(prev - theta0, 0.2 * (0.15 - theta0));
  expect_gain_is_nudging_volume(*dir_);
}

// A step whose first attempt ends after the observation window has closed
// reads the observation and drops it; when that attempt fails, the shorter
// repetition, inside the window, must nudge as a run that took the shorter
// step directly does.
TEST(NudgingBackstep, TheRepeatedStepOpensTheWindowsOfItsOwnTime) {
  const DeckRun backstepped("tests/cases/nudging_backstep");
  ASSERT_EQ(backstepped.status, 0) << backstepped.dir.read("stderr.txt");
  const std::string l = backstepped.dir.read("listing.txt");
  ASSERT_NE(l.find(">>> BACK-STEPPING"), std::string::npos) << "the deck no longer back-steps";

  TempDir direct;
  lay_out("tests/cases/nudging_backstep", direct);
  std::string parm = direct.read("parm");
  const std::size_t at = parm.find("\n1.0 0.0001 1.0 0.02 ");  // DELTAT DTMIN DTMAX TMAX
  ASSERT_NE(at, std::string::npos);
  parm.replace(at + 1, 3, "0.002");
  direct.write("parm", parm);
  ASSERT_EQ(run_program(direct.path()), 0) << direct.read("stderr.txt");

  const auto h = series_rows(backstepped.dir.read("nudhyd.txt"));
  ASSERT_FALSE(h.empty());
  EXPECT_NEAR(h.front()[2], 0.002, 1e-12);
  EXPECT_GT(h.front()[6], 0.0) << "the repeated step did not nudge";
  for (const char* f : {"nudhyd.txt", "nudsmc.txt", "balance.txt", "cumvol.txt", "heads.txt"})
    EXPECT_TRUE(backstepped.dir.read(f) == direct.read(f)) << f << " differs from the run without the back-step";
}

TEST(NudgingFaults, APointOutsideTheMeshOrTimesOutOfOrderStopTheRun) {
  {
    DeckRun r("tests/cases/nudging_outside");
    EXPECT_EQ(r.status, 1);
    const std::string l = r.dir.read("listing.txt");
    EXPECT_NE(l.find("\n ERROR IN SUBROUTINE NUDLOCATE: OBSERVATION POINT     1\n"
                     " WITH COORDINATES  (  5.0000E-01  5.0000E-01  1.2000E+01 )  COULD NOT BE\n"
                     " LOCATED WITHIN THE DOMAIN\n"),
              std::string::npos)
        << l;
    EXPECT_FALSE(r.dir.exists("nudsmc.txt") && !series_rows(r.dir.read("nudsmc.txt")).empty());
  }
  {
    DeckRun r("tests/cases/nudging_unordered");
    EXPECT_EQ(r.status, 1);
    const std::string e = r.dir.read("stderr.txt");
    EXPECT_NE(e.find("nudging file"), std::string::npos) << e;
    EXPECT_NE(e.find("observation time 3"), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace quelm
