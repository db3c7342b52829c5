// Stops that say why: whatever stops a run, standard error names the
// capacity (with the numbers in full and how to raise it) or the file and
// line, says what the listing's message means, and the status is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

struct FatalCase {
  const char* name;
  const char* deck;
  const char* file;     // the file to change
  const char* from;     // the text to replace (empty: remove the file)
  const char* to;
  std::vector<const char*> said;  // texts standard error must hold
  const char* listed;   // a text the run listing must hold (nullptr: none asked)
};

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the deck file");
  return text.replace(at, from.size(), to);
}

TEST(StopReport, EveryFatalStopSaysWhyOnStandardError) {
  ASSERT_TRUE(fs::exists(QUELM_BINARY));
  const FatalCase cases[] = {
      // A capacity refused while its file is read, with a size too wide for
      // the listing's I7 field.
      {"capacity while reading",
       "tests/cases/hydrostatic",
       "grid",
       "1 1 10 30",
       "1 1 12345678 30",
       {"N.STRATI =*******", "the values in full: 12345678 " , "capacity MAXSTR (layers NSTR of the 3-D mesh)",
        "the problem has 12345678", "QUELM_MAXSTR", "found while reading the grid parameter file \"./grid\", line 1"},
       "N.STRATI =*******"},
      // A capacity of the check at the end of start-up.
      {"capacity at the start-up check",
       "tests/cases/hydrostatic",
       "parm",
       "10 4 8 ",
       "5000 4 8 ",
       {"N. ITER. NONLINEARE =   5000", "capacity MAXIT (nonlinear iterations per step ITUNS",
        "-DQUELM_MAXIT=5000"},
       "N. ITER. NONLINEARE =   5000"},
      // A bad record: the listing's message, its meaning, the file and line.
      {"bad record",
       "tests/cases/hydrostatic",
       "grid",
       "1 3 4 1",
       "1 3 9 1",
       {"HAS A NODE NUMBER OUTSIDE 1..NNOD", "what it means: a surface triangle",
        "the last line read: the grid parameter file \"./grid\", line 7"},
       "HAS A NODE NUMBER OUTSIDE 1..NNOD"},
      // A missing file.
      {"missing file", "tests/cases/hydrostatic", "soil", "", "", {"cannot open the soil file \"./soil\""}, nullptr},
      // A legacy check that wrote to standard output only: now in the
      // listing too, explained, with the file it concerns.
      {"console-only message",
       "tests/cases/hillslope_seepage",
       "parm",
       "0 1 0                      ISFONE",
       "1 1 0                      ISFONE",
       {"CHANGE CODE IN conver FOR ISFONE=1", "what it means: the seepage-face exit-point option ISFONE",
        "the file concerned: the parameter file"},
       "CHANGE CODE IN conver"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::lay_out(c.deck, dir);
    if (std::string(c.from).empty())
      fs::remove(dir.file(c.file));
    else
      dir.write(c.file, replace_once(dir.read(c.file), c.from, c.to));
    EXPECT_EQ(test::run_program(dir.path(), "--quiet"), 1);
    const std::string err = dir.read("stderr.txt");
    for (const char* t : c.said) EXPECT_NE(err.find(t), std::string::npos) << "no \"" << t << "\" in:\n" << err;
    if (c.listed != nullptr) {
      EXPECT_NE(dir.read("listing.txt").find(c.listed), std::string::npos);
    }
    EXPECT_NE(err.find("quelm: run stopped by a fatal error (exit status 1)"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace quelm
