// A run on 3 threads writes what the same run on one thread writes, byte for
// byte: the V-catchment deck made larger (33 x 45 surface nodes, 5,940 nodes
// in all) so that the threaded loops do run on the threads, with its VTK
// files.  Only the processor times differ: the CPU lines of the run listing
// and the two CPU columns of diagnostics.txt are left out of the comparison,
// and so is the checkpoint's state, which holds them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/solve_order.hpp"
#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

#ifdef QUELM_PYTHON3
// The deck generated into dir (make_deck.py's arguments after the folder)
// and run there on `threads` threads.
int run_catchment(const test::TempDir& dir, const char* threads, const char* deck = "32 44 900 vtk") {
  const std::string make = std::string("'") + QUELM_PYTHON3 + "' '" + QUELM_SOURCE_DIR +
                           "/tests/cases/v_catchment/make_deck.py' '" + dir.path() + "' " + deck + " >/dev/null";
  if (std::system(make.c_str()) != 0) return -1;
  ::setenv("OMP_NUM_THREADS", threads, 1);
  const int status = test::run_program(dir.path());
  ::unsetenv("OMP_NUM_THREADS");
  return status;
}

// The text of an output without what depends on the processor times.
std::string comparable(const std::string& name, const std::string& text) {
  if (name != "listing.txt" && name != "diagnostics.txt") return text;
  std::string out;
  for (const std::string& line : test::lines_of(text)) {
    if (name == "listing.txt") {
      if (line.find("CPU") == std::string::npos && line.find("SECONDS") == std::string::npos) out += line + "\n";
      continue;
    }
    if (!line.empty() && line[0] == '#' && line.rfind("#Total:", 0) != 0) {
      out += line + "\n";
      continue;
    }
    std::istringstream in(line);  // every field but the last two (CPU-sub, CPU-surf), of the totals too
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    for (std::size_t k = 0; k + 2 < fields.size(); ++k) out += fields[k] + " ";
    out += "\n";
  }
  return out;
}
#endif

TEST(Threads, ThreeThreadsWriteWhatOneThreadWrites) {
#ifndef QUELM_PYTHON3
  GTEST_SKIP() << "no python3 to write the deck";
#else
  test::TempDir one, three;
  ASSERT_EQ(run_catchment(one, "1"), 0) << one.read("stderr.txt");
  ASSERT_EQ(run_catchment(three, "3"), 0) << three.read("stderr.txt");
  for (const auto& entry : fs::recursive_directory_iterator(one.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), one.path()).string();
    // the wall time of the run; the processor times of the run so far
    if (name == "stdout.txt" || name == "stderr.txt" || name == "checkpoint/state") continue;
    ASSERT_TRUE(three.exists(name)) << name;
    const std::vector<std::string> a = test::lines_of(comparable(name, one.read(name))),
                                   b = test::lines_of(comparable(name, three.read(name)));
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    EXPECT_TRUE(k == a.size() && k == b.size())
        << name << " line " << k + 1 << ":\n" << (k < a.size() ? a[k] : "") << "\n" << (k < b.size() ? b[k] : "");
  }
  for (const char* f : {"heads.txt", "balance.txt", "celldis.txt", "vtk/101.vtk"}) EXPECT_TRUE(one.exists(f)) << f;
#endif
}

#ifdef QUELM_PYTHON3
// The numbers of an output's lines (the comment lines left out).
std::vector<std::vector<double>> numbers(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : test::lines_of(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    rows.emplace_back();
    for (double v; in >> v;) rows.back().push_back(v);
  }
  return rows;
}
#endif

// On a mesh large enough for the threaded factor and solves (71 x 73 surface
// nodes, 20,732 nodes), a run on 3 threads solves with the same factor as a
// run on one thread, its sums taken in another order: the same results to
// the solver's tolerance.  The surface heads and the cells' discharges agree
// to a relative 1e-6 (1e-9 m near zero), and so does every column of the
// balance but the mean linear iterations (a solve may take one iteration
// more or less) and the mass-balance errors, which agree to 1e-9 (they are
// round-off sized); the runs' linear iterations agree to 2 %.
TEST(Threads, ThreadedFactorAgreesWithOneThreadToTheSolverTolerance) {
  static_assert(71 * 73 * 4 >= SOLVE_ORDER_MIN_NODES, "the deck must be large enough for the threaded factor");
#ifndef QUELM_PYTHON3
  GTEST_SKIP() << "no python3 to write the deck";
#else
  test::TempDir one, three;
  ASSERT_EQ(run_catchment(one, "1", "70 72 300"), 0) << one.read("stderr.txt");
  ASSERT_EQ(run_catchment(three, "3", "70 72 300"), 0) << three.read("stderr.txt");
  const auto iterations = [](const std::string& listing) {
    int total = 0;
    for (const std::string& line : test::lines_of(listing))
      if (line.find("<<SYMMETRIC SOLVER>>") != std::string::npos) total += std::stoi(line);
    return total;
  };
  const int it1 = iterations(one.read("listing.txt")), it3 = iterations(three.read("listing.txt"));
  EXPECT_GT(it1, 0);
  EXPECT_NEAR(it3, it1, 0.02 * it1);
  for (const char* name : {"surfhead.txt", "celldis.txt", "balance.txt"}) {
    SCOPED_TRACE(name);
    const auto a = numbers(one.read(name)), b = numbers(three.read(name));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5u);
    const bool balance = std::string(name) == "balance.txt";
    for (std::size_t r = 0; r < a.size(); ++r) {
      ASSERT_EQ(a[r].size(), b[r].size()) << "line " << r + 1;
      for (std::size_t k = 0; k < a[r].size(); ++k) {
        if (balance && k == 4) continue;  // AVG.LIN
        const double tol = balance && k >= 14 ? 1e-9 : 1e-6 * std::max(std::abs(a[r][k]), 1e-3);
        EXPECT_NEAR(a[r][k], b[r][k], tol) << "line " << r + 1 << " column " << k + 1;
      }
    }
  }
#endif
}

}  // namespace
}  // namespace quelm
