// A run of an edited copy of a bundled deck, the way the bad-input tests
// need it: a time limit, sanitizer reports told apart from fatal errors,
// and every input of the deck compared before and after.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/workdir.hpp"

namespace quelm::test {

struct BadRun {
  int status = -1;       // exit status; -1 when the run did not exit normally
  bool timed_out = false;
  bool signalled = false;
  bool sanitizer = false;  // a sanitizer reported a fault
  std::string err;         // standard error
};

// Every file of a directory tree, by path relative to it, with its text.
inline std::map<std::string, std::string> tree_texts(const std::string& dir) {
  std::map<std::string, std::string> t;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) t[std::filesystem::relative(e.path(), dir).string()] = read_text(e.path().string());
  return t;
}

// Runs the program in dir with a limit of seconds of wall time.  A
// sanitizer fault exits with 98 or 99 (not 1, which is a fatal input error).
inline BadRun run_limited(const std::string& dir, int seconds) {
  const std::string cmd = "cd '" + dir +
                          "' && ASAN_OPTIONS=exitcode=99:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:exitcode=98 "
                          "timeout -k 2 " +
                          std::to_string(seconds) + " '" QUELM_BINARY "' >stdout.txt 2>stderr.txt </dev/null";
  const int rc = std::system(cmd.c_str());
  BadRun r;
  std::error_code ec;
  if (std::filesystem::exists(dir + "/stderr.txt", ec)) r.err = read_text(dir + "/stderr.txt");
  if (rc == -1 || !WIFEXITED(rc)) {
    r.signalled = true;
    return r;
  }
  const int s = WEXITSTATUS(rc);
  r.timed_out = s == 124 || s == 137;
  r.signalled = s > 128 && s != 137;
  r.sanitizer = s == 98 || s == 99 || r.err.find("runtime error:") != std::string::npos ||
                r.err.find("AddressSanitizer") != std::string::npos;
  if (!r.timed_out && !r.signalled && !r.sanitizer) r.status = s;
  return r;
}

}  // namespace quelm::test
