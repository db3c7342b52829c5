// A run on 3 threads writes what the same run on one thread writes, byte for
// byte: the V-catchment deck made larger (33 x 45 surface nodes, 5,940 nodes
// in all) so that the threaded loops do run on the threads, with its VTK
// files.  Only the processor times differ: the CPU lines of the run listing
// and the two CPU columns of diagnostics.txt are left out of the comparison,
// and so is the checkpoint's state, which holds them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

#ifdef QUELM_PYTHON3
// The deck generated into dir and run there on `threads` threads.
int run_catchment(const test::TempDir& dir, const char* threads) {
  const std::string make = std::string("'") + QUELM_PYTHON3 + "' '" + QUELM_SOURCE_DIR +
                           "/tests/cases/v_catchment/make_deck.py' '" + dir.path() + "' 32 44 900 vtk >/dev/null";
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

}  // namespace
}  // namespace quelm
