// A hillslope slab drains through a seepage face at its toe, then rain
// raises its water table again: the exit point falls to the base while the
// slope drains, the face nodes above it seep again once the water table
// reaches them, the outflow appears in the seepage series and the summary,
// and the water balance closes on the seepage outflow.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr int FACE_NODES = 22;    // the toe column, both sides, interfaces 0..10
constexpr double RAIN_START = 20.0;

class HillslopeSeepage : public CaseRun<"tests/cases/hillslope_seepage"> {};

struct LogRecord {
  double TIME = 0.0;
  std::vector<int> states;
  // Interface (0 surface .. 10 base) of the highest seeping node; 11 when none seeps.
  int exit_level() const {
    for (std::size_t k = 0; k < states.size(); ++k)
      if (states[k] == 1) return static_cast<int>(k / 2);
    return 11;
  }
};

// The seepage-face log: a time line, then one line of states (one face).
std::vector<LogRecord> log_records(const std::string& text) {
  std::vector<LogRecord> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    EXPECT_EQ(l.rfind(" TIME=", 0), 0u) << l;
    LogRecord r;
    r.TIME = l == " TIME=0.0d0" ? 0.0 : std::stod(l.substr(6));
    std::string s;
    if (!std::getline(in, s)) {
      ADD_FAILURE() << "a time line without its states";
      break;
    }
    std::istringstream w(s);
    for (int v; w >> v;) r.states.push_back(v);
    out.push_back(r);
  }
  return out;
}

// The number after a label of the run listing (the last occurrence).
double listing_value(const std::string& text, const std::string& label) {
  const std::size_t p = text.rfind(label);
  if (p == std::string::npos) {
    ADD_FAILURE() << "no \"" << label << "\" in the run listing";
    return 0.0;
  }
  return std::stod(text.substr(p + label.size()));
}

TEST_F(HillslopeSeepage, TheExitPointFallsWhileTheSlopeDrainsAndRisesWithTheRain) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const std::string text = dir_->read("seeplog.txt");
  ASSERT_EQ(text.rfind(" TIME=0.0d0\n", 0), 0u);
  const auto log = log_records(text);
  ASSERT_GT(log.size(), 100u);
  for (const LogRecord& r : log) {
    ASSERT_EQ(r.states.size(), static_cast<std::size_t>(FACE_NODES)) << "time " << r.TIME;
    for (int v : r.states) ASSERT_TRUE(v == 0 || v == 1);
  }
  // Water table 0.3 below the toe surface: the nodes at and above z = 0.7
  // (interfaces 0..3) start dry, those below it seep.
  for (int k = 0; k < FACE_NODES; ++k) EXPECT_EQ(log[0].states[static_cast<std::size_t>(k)], k / 2 >= 4 ? 1 : 0) << k;

  // Before the rain the exit point has fallen to the base.
  const LogRecord* before = nullptr;
  for (const LogRecord& r : log)
    if (r.TIME <= RAIN_START) before = &r;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->exit_level(), 10);
  // With the rain the water table reaches the face above the base again.
  EXPECT_LE(log.back().exit_level(), 8);
  EXPECT_GT(log.back().TIME, RAIN_START);
  // On each side of the face, every node below a seeping node seeps too.
  const std::vector<int>& last = log.back().states;
  for (std::size_t k = 2; k < last.size(); ++k)
    if (last[k - 2] == 1) {
      EXPECT_EQ(last[k], 1) << "position " << k + 1;
    }
}

TEST_F(HillslopeSeepage, OutflowInTheSeriesAndTheSummary) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto vol = series_rows(dir_->read("seepvol.txt"));
  const auto atm = series_rows(dir_->read("atmflux.txt"));
  const auto cum = series_rows(dir_->read("cumvol.txt"));
  ASSERT_GT(vol.size(), 50u);
  ASSERT_EQ(vol.size(), atm.size());
  ASSERT_EQ(vol.size(), cum.size());
  double total = 0.0;
  for (std::size_t k = 0; k < vol.size(); ++k) {
    const auto& r = vol[k];
    ASSERT_EQ(r.size(), 5u);
    EXPECT_LT(r[3], 0.0) << "step " << r[0] << ": the face only lets water out";
    EXPECT_NEAR(r[4], r[3] / r[1], 1e-8 * std::fabs(r[4]));
    EXPECT_NEAR(atm[k][7], r[4], 1e-5 * std::fabs(r[4])) << "SEEP FLUX of step " << r[0];
    total += r[3];
  }
  const std::string listing = dir_->read("listing.txt");
  const double summary = listing_value(listing, "CUMULATIVE SEEPAGE FACE FLOW VOLUME            : ");
  EXPECT_LT(summary, -1.0);
  EXPECT_NEAR(total, summary, 1e-5 * std::fabs(summary));
  EXPECT_NEAR(cum.back()[3], summary, 1e-2 * std::fabs(summary));

  // One seepage block per step in the listing.
  std::size_t blocks = 0;
  for (std::size_t p = listing.find("SUBSURFACE OUTFLOW AT SEEP. FACE BC'S:"); p != std::string::npos;
       p = listing.find("SUBSURFACE OUTFLOW AT SEEP. FACE BC'S:", p + 1))
    ++blocks;
  EXPECT_EQ(blocks, vol.size());

  // SFFLAG counters: nodes started seeping and dried; every accepted step
  // ended with nodes seeping.
  const std::size_t p = listing.find(" SFFLAG:    (1)    (2)    (3)    (4)    (5)\n");
  ASSERT_NE(p, std::string::npos);
  std::istringstream in(listing.substr(listing.find('\n', p) + 1));
  int flag[5] = {};
  for (int& f : flag) in >> f;
  EXPECT_GT(flag[0], 0);
  EXPECT_GT(flag[1], 0);
  EXPECT_EQ(flag[2], static_cast<int>(vol.size()));
  EXPECT_EQ(flag[3], 0);
  const double occur = listing_value(listing, "TOTAL NUMBER OF S-F EX-PT CONV FAIL OCCUR = ");
  const double fails = listing_value(listing, "TOTAL NUMBER OF S-F EX-PT CONV FAILURES   = ");
  EXPECT_GT(occur, 0.0);
  EXPECT_GE(fails, occur);
}

TEST_F(HillslopeSeepage, TheWaterBalanceClosesOnTheSeepageOutflow) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  const auto bal = series_rows(dir_->read("balance.txt"));
  const auto vol = series_rows(dir_->read("seepvol.txt"));
  ASSERT_EQ(bal.size(), vol.size());
  const double initial = initial_volume(dir_->read("balance.txt"));

  // While the slope drains the face is the only way out: the storage falls
  // by exactly the seepage volume.
  double seep = 0.0;
  std::size_t last_dry = 0;
  for (std::size_t k = 0; k < bal.size() && bal[k][2] <= RAIN_START; ++k) {
    seep += vol[k][3];
    last_dry = k;
  }
  ASSERT_GT(last_dry, 10u);
  const auto& r = bal[last_dry];
  EXPECT_LT(seep, -1.0);
  EXPECT_NEAR(r[6] - initial, seep, 1e-5 * std::fabs(seep));  // STORE2 - initial volume
  EXPECT_NEAR(r[12], seep, 2e-3 * std::fabs(seep));            // CUM.VOUT, 4 digits printed

  // Over the whole run the cumulative balance error is negligible beside the
  // seepage outflow (a face whose outflow went uncounted would leave an
  // error as large as the outflow itself).
  double total = 0.0;
  for (const auto& v : vol) total += v[3];
  const auto& e = bal.back();
  EXPECT_LT(std::fabs(e[17]), 1e-5 * std::fabs(total)) << "CUM. MBE " << e[17] << ", seepage " << total;
  EXPECT_LT(std::fabs(e[18]), 1e-5 * std::fabs(total)) << "cumulative |MBE| " << e[18];
}

// Later blocks with more entries than the first ones: the face of the first
// block is the lower half of the toe column (10 nodes), the block of the
// rain onset the whole column; one prescribed head at the base of the far
// end at first, four from the rain onset on (the arrays of the held rows
// and of the Dirichlet fluxes grow at the block time, and after back-steps
// across it).  Every node of the blocks in effect is held: the log lists 10
// then 22 states, the prescribed heads stand at the end, the prescribed
// flux is counted and the balance still closes.
TEST(HillslopeSeepageBlocks, LaterBlocksWithMoreEntriesAreHeldInFull) {
  TempDir dir;
  lay_out("tests/cases/hillslope_seepage", dir);
  dir.write("seep",
            "0.0\n1\n10\n253 254 295 296 337 338 379 380 421 422\n"
            "20.0\n1\n22\n1 2 43 44 85 86 127 128 169 170 211 212 253 254 295 296 337 338 379 380 421 422\n");
  // far end (x = 10): base nodes 461, 462 and the interface above, 419, 420 (z = 0.3)
  dir.write("dir", "0.0\n0 1\n461\n2.0\n20.0\n0 4\n461 462 419 420\n2.0 2.0 1.7 1.7\n");
  std::string parm;
  for (const std::string& l : lines_of(dir.read("parm")))
    parm += (l.find("IPRT VTKFLAG NPRT") != std::string::npos ? std::string("1 0 1 40.0  IPRT VTKFLAG NPRT TIMPRT")
                                                                : l) + "\n";
  dir.write("parm", parm);
  ASSERT_EQ(run_program(dir.path(), "--no-checkpoint"), 0) << dir.read("stderr.txt");

  const auto log = log_records(dir.read("seeplog.txt"));
  ASSERT_GT(log.size(), 50u);
  bool before = false, after = false;
  for (const LogRecord& r : log) {
    const std::size_t n = r.TIME <= RAIN_START ? 10u : 22u;
    EXPECT_EQ(r.states.size(), n) << "time " << r.TIME;
    (r.TIME <= RAIN_START ? before : after) = true;
  }
  EXPECT_TRUE(before && after);

  const Snapshot heads = last_snapshot(dir.read("heads.txt"));
  EXPECT_DOUBLE_EQ(heads.TIME, 40.0);
  const std::vector<double> h = heads.values();
  ASSERT_EQ(h.size(), 462u);
  for (const auto& [node, head] : {std::pair{461, 2.0}, {462, 2.0}, {419, 1.7}, {420, 1.7}})
    EXPECT_NEAR(h[static_cast<std::size_t>(node - 1)], head, 1e-6) << "node " << node;

  const auto bal = series_rows(dir.read("balance.txt"));
  const auto dirv = series_rows(dir.read("dirvol.txt"));
  const auto seep = series_rows(dir.read("seepvol.txt"));
  ASSERT_EQ(bal.size(), dirv.size());
  ASSERT_EQ(bal.size(), seep.size());
  double in = 0.0, out = 0.0;
  for (std::size_t k = 0; k < bal.size(); ++k) {
    in += dirv[k][3];
    out += seep[k][3];
  }
  EXPECT_GT(std::fabs(in), 0.1);  // the slope drains through the held far end too
  EXPECT_LT(out, -1.0);
  const double flow = std::fabs(in) + std::fabs(out);
  const auto& e = bal.back();
  EXPECT_LT(std::fabs(e[17]), 1e-5 * flow) << "CUM. MBE " << e[17];
  EXPECT_LT(std::fabs(e[18]), 1e-5 * flow) << "cumulative |MBE| " << e[18];
}

}  // namespace
}  // namespace quelm
