// SIGTERM or SIGINT in the middle of a run: the run ends after the step it is
// on, every file closed with whole records, the run listing saying where it
// stopped, exit status 128 + the signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

// Starts the program in dir, waits until the balance series holds `records`
// records, sends sig and returns the exit status (-1 when the run ended
// before it could be signalled).
int run_and_signal(const test::TempDir& dir, int sig, std::size_t records) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    execl(QUELM_BINARY, QUELM_BINARY, "--quiet", static_cast<char*>(nullptr));
    _exit(121);
  }
  bool sent = false;
  for (int k = 0; k < 60000 && !sent; ++k) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return -1;
    if (dir.exists("balance.txt") && test::series_rows(dir.read("balance.txt")).size() >= records) {
      kill(pid, sig);
      sent = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
}

TEST(Interrupt, SignalEndsTheRunWithWholeRecords) {
  ASSERT_TRUE(fs::exists(QUELM_BINARY));
  struct Case {
    int sig;
    int status;
    const char* name;
  };
  for (const Case c : {Case{SIGTERM, 143, "SIGTERM"}, Case{SIGINT, 130, "SIGINT"}}) {
    test::TempDir dir;
    test::lay_out("examples/dem_catchment", dir);
    const int status = run_and_signal(dir, c.sig, 5);
    ASSERT_NE(status, -1) << "the run ended before it was signalled";
    EXPECT_EQ(status, c.status) << c.name << "\n" << dir.read("stderr.txt");

    // Where it stopped: the listing's line and the step count of every series.
    const std::string listing = dir.read("listing.txt");
    const std::string tag = std::string("run interrupted by ") + c.name + " after step ";
    const std::size_t at = listing.find(tag);
    ASSERT_NE(at, std::string::npos) << listing.substr(listing.size() - 2000);
    const int nstep = std::stoi(listing.substr(at + tag.size()));
    EXPECT_GE(nstep, 5);
    EXPECT_LT(nstep, 367);  // the whole run has 367 steps
    EXPECT_NE(listing.find("TOTAL NUMBER OF TIME STEPS           = "), std::string::npos) << "no summary";

    // Every series ends with a complete record, one per step.
    for (const char* f : {"balance.txt", "atmflux.txt", "bndflux.txt", "cumvol.txt", "celldis.txt", "seepvol.txt",
                          "dirvol.txt", "neuvol.txt"}) {
      const std::string text = dir.read(f);
      ASSERT_FALSE(text.empty()) << f;
      EXPECT_EQ(text.back(), '\n') << f;
      const auto rows = test::series_rows(text);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(nstep)) << f;
      EXPECT_EQ(rows.back().size(), rows.front().size()) << f;
    }
    const auto diag = test::series_rows(dir.read("diagnostics.txt"));
    ASSERT_FALSE(diag.empty());
    EXPECT_EQ(static_cast<int>(diag.back().size()), 22);
    EXPECT_NE(dir.read("diagnostics.txt").find("#Total:"), std::string::npos);

    const std::string err = dir.read("stderr.txt");
    EXPECT_NE(err.find(std::string("quelm: run interrupted by ") + c.name + " (exit status " +
                       std::to_string(c.status) + "): TIME "),
              std::string::npos)
        << err;
  }
}

}  // namespace
}  // namespace quelm
