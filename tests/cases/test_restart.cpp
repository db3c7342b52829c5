// Continued runs: a run stopped after some step and continued from its
// checkpoint (quelm --restart) writes the same outputs as the run that went
// through in one piece; a run ended by SIGTERM continues the same way; a
// checkpoint of another mesh, or one cut short or damaged, is refused with
// exit status 1 before any output is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/case_run.hpp"

extern char** environ;

namespace quelm {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Every file of a working directory (the checkpoint and the captured
// terminal text aside), by relative path.
std::map<std::string, std::string> outputs_of(const TempDir& d) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(d.path())) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), d.path()).string();
    if (rel.rfind("checkpoint", 0) == 0 || rel == "stdout.txt" || rel == "stderr.txt") continue;
    files[rel] = read_text(e.path().string());
  }
  return files;
}

// The run listing without its CPU figures and without the lines of a continuation.
std::string listing_without_cpu(const std::string& text) {
  std::string out;
  for (const std::string& l : lines_of(text))
    if (l.find("CPU") == std::string::npos && l.find("SECONDS") == std::string::npos &&
        l.find("RUN CONTINUED FROM THE CHECKPOINT") == std::string::npos &&
        l.find(" CHECKPOINT: ") == std::string::npos)
      out += l + "\n";
  return out;
}

// The diagnostics records without their two CPU columns.
std::vector<std::vector<double>> diagnostics_without_cpu(const std::string& text) {
  auto rows = series_rows(text);
  for (auto& r : rows)
    if (r.size() > 20) r.resize(20);
  return rows;
}

// The outputs of two runs of one deck: byte for byte, except the CPU
// figures of the run listing and the diagnostics series.
void expect_same_outputs(const TempDir& whole, const TempDir& continued) {
  const auto a = outputs_of(whole), b = outputs_of(continued);
  ASSERT_GT(a.size(), 10u);
  for (const auto& [name, text] : a) {
    SCOPED_TRACE(name);
    auto it = b.find(name);
    ASSERT_NE(it, b.end()) << "missing in the continued run";
    if (name == "listing.txt")
      EXPECT_EQ(listing_without_cpu(text), listing_without_cpu(it->second));
    else if (name == "diagnostics.txt")
      EXPECT_EQ(diagnostics_without_cpu(text), diagnostics_without_cpu(it->second));
    else
      EXPECT_TRUE(text == it->second) << "the file differs (" << text.size() << " and " << it->second.size()
                                      << " bytes)";
  }
  EXPECT_EQ(a.size(), b.size());
}

struct SplitCase {
  const char* deck;
  int stop_after;  // the step after which the first part ends
  const char* what;
  bool subsurface = true;      // the run has subsurface heads (an initial-conditions file)
  bool head_snapshots = true;  // and writes them to heads.txt
  // Inputs of the deck changed (both runs): in each file the first `from` becomes `to`.
  struct Edit {
    const char* file = nullptr;
    const char* from = nullptr;
    const char* to = nullptr;
  };
  Edit edits[2] = {};
  const char* variant = nullptr;  // the test name's suffix
};

// The columns of 200 steps shortened to a quarter (50 steps).
constexpr SplitCase::Edit SHORT_COLUMN{"parm", "0.02 0.02 0.02 4.0", "0.02 0.02 0.02 1.0"};

// evaporation: atmospheric switching (flux control, air-dry head control,
// flux control again) and a back-step across the change of its step-wise
// series after the continuation; restart_reservoir: the coupled catchment
// with its outlet a reservoir, stopped while the surface water runs off.
// The solute decks: a sorbing front of second-order advection entering its
// column, and the same column with time-centred face states (IADV 2, whose
// correction carries the last stage's change and sub-step); the rain's solute entering through the soil surface with the
// face velocities (IVELREC 1); the V catchment with its surface solute and
// complete mixing of pond and soil, stopped during the rain with solute in
// the ponds, the cells and the soil (both shortened: the column to 50
// steps, the catchment to the first 20 minutes of its rain).  The routing-only decks: the channel
// filling, and the reservoir below its sill (the outflow starts after the
// continuation), also with an input series of three blocks, the split
// between the second and the third.  The sorbing column also with a
// negative IPREC: the continued run reuses the factor of the stopped one.
const SplitCase SPLITS[] = {
    {"tests/cases/evaporation", 130, "switching and a back-step after the stop"},
    {"tests/cases/restart_reservoir", 150, "coupled DEM catchment with a reservoir"},
    {"tests/cases/solute_column/ob_vertical_sorbing", 25, "sorbing front, second-order advection", true, false,
     {SHORT_COLUMN}},
    {"tests/cases/solute_column/ob_vertical_sorbing", 25, "the dispersion's preconditioner reused", true, false,
     {SHORT_COLUMN, {"tpar", "0 3 2000", "0 -3 2000"}}, "kept_factor"},
    {"tests/cases/solute_column/ob_vertical_iadv2", 25, "time-centred face states", true, false, {SHORT_COLUMN}},
    {"tests/cases/solute_rain/ivelrec1", 7, "rain concentrations, face velocities"},
    {"tests/cases/v_solute_mixing", 40, "surface solute and pond-soil mixing during the rain", true, false,
     {{"parm", "5.0 1.0 20.0 5400.0", "5.0 1.0 20.0 1200.0"}}},
    {"tests/cases/routing_channel", 37, "routing only, the channel filling", false, false},
    {"tests/cases/reservoir", 12, "routing only, the reservoir below its sill", false, false},
    {"tests/cases/reservoir", 22, "routing only, a stepped input series", false, false,
     {{"surfinp", "1.0E-4", "1.0E-4\n500.0\n3.0E-4\n1500.0\n0.0"}}, "stepped_input"},
};

class SplitRun : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRun, ContinuedRunWritesTheOutputsOfTheWholeRun) {
  const SplitCase c = GetParam();
  TempDir whole, parts;
  lay_out(c.deck, whole);
  lay_out(c.deck, parts);
  for (const SplitCase::Edit& e : c.edits) {
    if (e.file == nullptr) continue;
    std::string text = whole.read(e.file);
    const std::size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.file;
    text.replace(at, std::strlen(e.from), e.to);
    whole.write(e.file, text);
    parts.write(e.file, text);
  }
  ASSERT_EQ(run_program(whole.path(), "--no-checkpoint"), 0) << whole.read("stderr.txt");
  ASSERT_EQ(run_program(parts.path(), "--stop-after " + std::to_string(c.stop_after)), 0) << parts.read("stderr.txt");
  EXPECT_NE(parts.read("stderr.txt").find("run stopped after step " + std::to_string(c.stop_after)), std::string::npos);
  ASSERT_TRUE(parts.exists("checkpoint/state"));
  EXPECT_EQ(parts.exists("checkpoint/initial-conditions"), c.subsurface);
  ASSERT_EQ(run_program(parts.path(), "--restart checkpoint"), 0) << parts.read("stderr.txt");
  char said[96];
  std::snprintf(said, sizeof said, "RUN CONTINUED FROM THE CHECKPOINT WRITTEN AFTER STEP %8d", c.stop_after);
  EXPECT_NE(parts.read("listing.txt").find(said), std::string::npos);
  expect_same_outputs(whole, parts);
}

// The initial-conditions file of a checkpoint starts a new run at the heads
// the stopped run had reached: its snapshot at time 0 is the stopped run's
// last snapshot.
class NewRun : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NewRun, InitialConditionsFileStartsANewRunAtTheHeadsReached) {
  const SplitCase c = GetParam();
  TempDir stopped, fresh;
  lay_out(c.deck, stopped);
  lay_out(c.deck, fresh);
  ASSERT_EQ(run_program(stopped.path(), "--stop-after " + std::to_string(c.stop_after)), 0)
      << stopped.read("stderr.txt");
  const std::string ic = stopped.read("checkpoint/initial-conditions");
  EXPECT_EQ(ic.substr(0, ic.find('\n')), "       1       2");
  fresh.write("ic", ic);
  ASSERT_EQ(run_program(fresh.path(), "--no-checkpoint --stop-after 1"), 0) << fresh.read("stderr.txt");
  const auto reached = last_snapshot(stopped.read("heads.txt"));
  const auto first = snapshots(fresh.read("heads.txt"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().TIME, 0.0);
  ASSERT_GT(reached.values().size(), 20u);
  EXPECT_EQ(first.front().values(), reached.values());
}

std::string deck_name(const ::testing::TestParamInfo<SplitCase>& info) {
  std::string n = fs::path(info.param.deck).filename().string();
  if (info.param.variant != nullptr) n += std::string("_") + info.param.variant;
  for (char& ch : n)
    if (ch == '_') ch = 'X';
  return n;
}

std::vector<SplitCase> with_head_snapshots() {
  std::vector<SplitCase> v;
  for (const SplitCase& c : SPLITS)
    if (c.head_snapshots) v.push_back(c);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Decks, SplitRun, ::testing::ValuesIn(SPLITS), deck_name);
INSTANTIATE_TEST_SUITE_P(Decks, NewRun, ::testing::ValuesIn(with_head_snapshots()), deck_name);

// The program started in dir in the background.
pid_t start_program(const std::string& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir + "' && exec '" QUELM_BINARY "' " + args + " >stdout.txt 2>stderr.txt </dev/null";
  const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  return pid;
}

int wait_status(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st);
}

TEST(InterruptedRun, SigtermThenRestartGivesTheOutputsOfTheWholeRun) {
  TempDir whole, cut;
  lay_out("examples/dem_catchment", whole);
  lay_out("examples/dem_catchment", cut);
  ASSERT_EQ(run_program(whole.path(), "--no-checkpoint"), 0) << whole.read("stderr.txt");

  // Stopped (SIGSTOP) as soon as it has written its first steps, then sent
  // SIGTERM and let go on: the run ends after the step it is in.
  const pid_t pid = start_program(cut.path(), "");
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool stepping = false;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::file_size(cut.file("balance.txt"), ec) > 2000 && !ec) {
      stepping = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(pid, SIGSTOP);
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
  const int status = wait_status(pid);
  ASSERT_TRUE(stepping);
  if (status == 0) GTEST_SKIP() << "the run ended before the signal reached it";
  ASSERT_EQ(status, 143) << cut.read("stderr.txt");
  ASSERT_TRUE(cut.exists("checkpoint/state")) << cut.read("stderr.txt");
  ASSERT_EQ(run_program(cut.path(), "--restart checkpoint"), 0) << cut.read("stderr.txt");
  expect_same_outputs(whole, cut);
}

// Refusals: the outputs of the stopped run stay exactly as they were.
struct Damage {
  const char* name;
  const char* reason;  // in the message on standard error
};
const Damage DAMAGES[] = {
    {"cut", "cut short"},
    {"flipped-body", "checksum"},
    {"flipped-header", "damaged"},
    {"other-mesh", "another mesh"},
    {"other-inputs", "is not the one the run read"},
    {"missing", "cannot be read"},
    {"complete-run", "its run was complete"},
};

class RefusedRestart : public ::testing::TestWithParam<Damage> {};

TEST_P(RefusedRestart, ExitsWithStatusOneAndTouchesNoOutput) {
  const Damage d = GetParam();
  TempDir run;
  lay_out("tests/cases/backstep", run);
  const std::string name = d.name;
  ASSERT_EQ(run_program(run.path(), name == "complete-run" ? "" : "--stop-after 8"), 0) << run.read("stderr.txt");
  const std::string state = run.file("checkpoint/state");
  std::string bytes = read_text(state);
  if (name == "cut") {
    bytes.pop_back();
  } else if (name == "flipped-body") {
    bytes[bytes.size() - bytes.size() / 3] ^= 0x10;
  } else if (name == "flipped-header") {
    bytes[bytes.find("sizes") + 7] ^= 0x01;
  } else if (name == "other-mesh" || name == "other-inputs") {
    // The evaporation deck has the mesh of this one, other inputs.
    TempDir other;
    lay_out(name == "other-mesh" ? "tests/cases/hillslope_seepage" : "tests/cases/evaporation", other);
    ASSERT_EQ(run_program(other.path(), "--stop-after 3"), 0) << other.read("stderr.txt");
    bytes = read_text(other.file("checkpoint/state"));
  } else if (name == "missing") {
    fs::remove(state);
  }
  if (name != "missing" && name != "complete-run") {
    std::ofstream(state, std::ios::binary | std::ios::trunc) << bytes;
  }
  const auto before = outputs_of(run);
  EXPECT_EQ(run_program(run.path(), "--restart checkpoint"), 1);
  const std::string err = run.read("stderr.txt");
  EXPECT_NE(err.find("cannot continue the run"), std::string::npos) << err;
  EXPECT_NE(err.find(d.reason), std::string::npos) << err;
  EXPECT_TRUE(before == outputs_of(run)) << "an output changed";
}

INSTANTIATE_TEST_SUITE_P(Checkpoints, RefusedRestart, ::testing::ValuesIn(DAMAGES), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == '-') ch = 'X';
  return n;
});

}  // namespace
}  // namespace quelm
