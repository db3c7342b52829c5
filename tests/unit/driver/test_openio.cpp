// The file-name table: prefix rules, the null device, names too long,
// outputs that are inputs, missing files, a short table, shared outputs and
// closio.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "driver/openio.hpp"
#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

namespace fs = std::filesystem;

// A table with line 0 = dir and lines 1..77 in_k / out_k, some replaced.
std::string table(const std::string& dir, const std::map<int, std::string>& lines = {}) {
  // The directory text goes in as given, so a caller can pass quotes or a trailing description.
  // Only keys 1 to 77 are looked up; an entry under another key is dropped without notice.
  std::string t = dir + "\n";
  for (int k = 1; k <= 77; ++k) {
    auto it = lines.find(k);
    if (it != lines.end()) {
      // A replacement is a raw table line: quotes, blanks and descriptions reach openio exactly as
      // the test wrote them.
      t += it->second + "\n";
    } else {
      t += (k <= 40 ? "in_" + std::to_string(k) : "out_" + std::to_string(k - 40)) + "\n";
    }
  }
  return t;
}

// Runs f, which must end in a RunStop with status RUN_FATAL, and hands back its reason for the
// caller to compare. Other exception types are not caught here and fail the test by themselves.
std::string stop_reason(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    return s.reason();
  }
  // Reached only when f returns normally. The failure does not end the test, so the caller goes on
  // with an empty reason.
  ADD_FAILURE() << "no stop";
  return {};
}

TEST(Openio, OpensEveryTableFileOnItsChannel) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  dir.write("in_1", "12 parameter\n");
  // Descriptions after the names and empty lines between them are ignored.
  std::string t = test::fnames_text("'.'");
  // The newline in the search text keeps in_2 apart from in_20 to in_29. The insertion puts two
  // lines without a name before it, and the names after them must still land on their own
  // channels.
  t.insert(t.find("in_2\n"), "\n   \n");
  // The 6 characters replaced are "out_2" and its newline, so the new text has to bring its own
  // newline or the next name would run into the description.
  t.replace(t.find("out_2\n"), 6, "out_2   the run listing, with a description\n");
  dir.write("quelm.fnames", t);
  Channels io(dir.path());
  openio(io);
  for (std::size_t k = 0; k < iounit::unit.size(); ++k) EXPECT_TRUE(io.is_open(iounit::unit[k])) << k;
  int v = 0;
  io.in(ch::parameter).read("record 1", v);
  EXPECT_EQ(v, 12);
  for (int k = 1; k <= 37; ++k) EXPECT_TRUE(dir.exists("out_" + std::to_string(k))) << k;
  io.write(ch::listing, "to the listing\n");
  io.write(ch::cell_ponding, "to the cell-ponding file\n");
  closio(io);
  for (std::size_t k = 0; k < iounit::unit.size(); ++k) {
    // Index 41 is left out, so this loop says nothing about the state of that unit after closio.
    if (k != 41) {
      EXPECT_FALSE(io.is_open(iounit::unit[k])) << k;
    }
  }
  EXPECT_EQ(dir.read("out_2"), "to the listing\n");
  EXPECT_EQ(dir.read("out_37"), "to the cell-ponding file\n");
  // The input must come through opening and closing with its text unchanged.
  EXPECT_EQ(dir.read("in_1"), "12 parameter\n");
}

TEST(Openio, DirectoryPrefix) {
  struct Case {
    const char* dir_line;
    const char* subdir;  // where the files must be, relative to the working directory
  };
  const Case cases[] = {
      {".", ""},
      {"deck", "deck"},
      {"deck   the directory, with a description", "deck"},
      {"'deck with a blank' (cut at the blank)", "deck"},
      {"'deck/sub'", "deck/sub"},
      {"deck/sub", "deck"},  // an unquoted value ends at the slash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir_line);
    test::TempDir dir;
    // The inputs exist only under subdir, so openio can succeed only if it reads the directory
    // line as that prefix. For the unquoted deck/sub they lie in deck, not in deck/sub.
    test::write_table_inputs(dir, c.subdir);
    dir.write("quelm.fnames", table(c.dir_line));
    Channels io(dir.path());
    openio(io);
    io.write(ch::listing, "x\n");
    closio(io);
    // With no subdir the prefix must stay empty: a lone "/" would turn out_2 into an absolute
    // path.
    const std::string where = std::string(c.subdir).empty() ? "" : std::string(c.subdir) + "/";
    // An unquoted value cut at its slash is taken, with a warning first.
    const std::string warned = std::string(c.dir_line) == "deck/sub"
                                   ? " WARNING: table line 0 of \"quelm.fnames\" gives deck/sub without quotes: a name "
                                     "ends at its first slash, so it is read as \"deck\"; write 'deck/sub' in quotes "
                                     "to keep the whole name\n"
                                   : "";
    // The comparison is of the whole file, so it also fixes the order: openio writes its warning
    // before the caller's first record. In the other cases, the quoted 'deck/sub' among them, no
    // warning may appear.
    EXPECT_EQ(dir.read(where + "out_2"), warned + "x\n");
    EXPECT_TRUE(dir.exists(where + "out_37"));
  }
}

TEST(Openio, EmptyQuotedDirectoryGivesAbsoluteNames) {
  test::TempDir dir;
  test::write_table_inputs(dir, "deck");
  // With the prefix "/" every name is an absolute path; names with a slash are quoted.
  const std::string deck = dir.file("deck").substr(1);
  std::map<int, std::string> lines;
  // All 77 lines have to be replaced, since a default such as in_1 would become /in_1. The leading
  // slash was cut from deck because the prefix puts it back: for a directory /tmp/t/deck the line
  // holds 'tmp/t/deck/in_1'.
  for (int k = 1; k <= 40; ++k) lines[k] = "'" + deck + "/in_" + std::to_string(k) + "'";
  for (int k = 41; k <= 77; ++k) lines[k] = "'" + deck + "/out_" + std::to_string(k - 40) + "'";
  dir.write("quelm.fnames", table("''", lines));
  Channels io(dir.path());
  openio(io);
  io.write(ch::listing, "x\n");
  closio(io);
  EXPECT_EQ(dir.read("deck/out_2"), "x\n");
}

TEST(Openio, NullDeviceOutputsAreNotPrefixed) {
  test::TempDir dir;
  test::write_table_inputs(dir, "deck");
  dir.write("quelm.fnames", table("deck", {{41, "'/dev/null'"}, {42, "\"/dev/null  \"   the listing is discarded"}}));
  Channels io(dir.path());
  openio(io);
  io.write(ch::listing, "vanishes\n");
  io.write(ch::spare_a, "vanishes\n");
  closio(io);
  EXPECT_FALSE(dir.exists("deck/out_1"));
  EXPECT_FALSE(dir.exists("deck/out_2"));
  EXPECT_FALSE(dir.exists("deck/dev"));
  EXPECT_TRUE(dir.exists("deck/out_3"));
}

TEST(Openio, NullDeviceOnAnInputLineIsPrefixed) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  dir.write("quelm.fnames", table(".", {{7, "'/dev/null'"}}));
  Channels io(dir.path());
  const std::string r = stop_reason([&] { openio(io); });
  // The double slash comes from joining ".", the separator and "/dev/null". The result is a path
  // below the working directory, where no such file exists.
  EXPECT_EQ(r, "cannot open the seepage-face file \".//dev/null\" named on table line 7 of \"quelm.fnames\": no such file");
}

TEST(Openio, NameThatEndsBeforeItBeginsStops) {
  // Unquoted, /dev/null is read as a slash: the read ends with the name empty.
  for (const char* line : {"/dev/null", "''", "  /  "}) {
    SCOPED_TRACE(line);
    test::TempDir dir;
    test::write_table_inputs(dir);
    dir.write("quelm.fnames", table(".", {{45, line}}));
    Channels io(dir.path());
    EXPECT_EQ(stop_reason([&] { openio(io); }),
              "no file name on table line 45 of \"quelm.fnames\" (the subsurface balance series); a name that begins "
              "with a slash, such as /dev/null, must be written in quotes");
    EXPECT_FALSE(io.is_open(ch::parameter));
  }
}

TEST(Openio, UnquotedNamesEndAtASlash) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  fs::create_directory(dir.file("out"));
  dir.write("quelm.fnames", table(".", {{1, "in_1/parm"}, {42, "listing/run.txt"}, {43, "'out/coordinates'"}}));
  Channels io(dir.path());
  openio(io);
  io.write(ch::listing, "listing\n");
  io.write(ch::coordinates, "coordinates\n");
  closio(io);
  // The two cut names are taken as cut, and the run listing says so first.
  const std::string listing = dir.read("listing");
  const std::size_t w1 = listing.find(" WARNING: table line 1 of \"quelm.fnames\" gives in_1/parm without quotes"),
                    w42 = listing.find(" WARNING: table line 42 of \"quelm.fnames\" gives listing/run.txt without quotes");
  EXPECT_EQ(w1, 0u) << listing;
  EXPECT_NE(w42, std::string::npos) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 8), "listing\n");
  EXPECT_EQ(test::lines_of(listing).size(), 3u);
  EXPECT_EQ(dir.read("out/coordinates"), "coordinates\n");
}

TEST(Openio, FullNamesLongerThan150CharactersStopBeforeAnyOutputIsOpened) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  // "./" + 148 characters is the longest full name there is room for.
  dir.write("quelm.fnames", table(".", {{42, std::string(148, 'n')}}));
  {
    Channels io(dir.path());
    openio(io);
    io.write(ch::listing, "x\n");
    closio(io);
    EXPECT_EQ(dir.read(std::string(148, 'n')), "x\n");
  }
  // One input line and one output line, to show that the limit holds for both: "./" and 149
  // characters make 151, one more than the longest name allowed.
  for (int line : {5, 42}) {
    SCOPED_TRACE(line);
    test::TempDir d;
    test::write_table_inputs(d);
    d.write("quelm.fnames", table(".", {{line, std::string(149, 'n')}}));
    Channels io(d.path());
    const std::string r = stop_reason([&] { openio(io); });
    EXPECT_NE(r.find("on table line " + std::to_string(line) + " of \"quelm.fnames\" is 151 characters long"),
              std::string::npos)
        << r;
    EXPECT_FALSE(io.is_open(ch::parameter));
    EXPECT_FALSE(d.exists("out_1"));
    EXPECT_FALSE(d.exists(std::string(149, 'n')));
  }
}

// An output that is an input, however the two names are written, stops the
// run before any output is opened: the input keeps its text.
TEST(Openio, OutputNamingAnInputStopsBeforeAnyOutputIsOpened) {
  struct Case {
    const char* what;
    std::map<int, std::string> lines;
    std::string setup;  // "hard", "symlink": a second name of in_4 called "alias"
    std::string victim;  // the input that must keep its text
    std::vector<std::string> named;  // parts the message must hold
  };
  const Case cases[] = {
      {"same name", {{42, "in_4"}}, "", "in_4", {"run listing named on table line 42", "soil file named on table line 4"}},
      {"dotted path", {{44, "'./sub/../in_4'"}}, "", "in_4", {"table line 44", "table line 4,"}},
      {"hard link", {{77, "alias"}}, "hard", "in_4", {"table line 77", "table line 4,"}},
      {"symbolic link", {{50, "alias"}}, "symlink", "in_4", {"table line 50", "table line 4,"}},
      {"the table itself", {{43, "quelm.fnames"}}, "", "quelm.fnames", {"table line 43", "the file-name table"}},
      {"input on a fixed-name output", {{5, "cell.txt"}}, "", "cell.txt", {"table line 5", "fixed name"}},
      {"input on a fort file", {{9, "fort.777"}}, "", "fort.777", {"table line 9", "fixed name"}},
      {"input on the mesh export", {{2, "'output/grid3d'"}}, "", "output/grid3d", {"table line 2", "fixed name"}},
      {"input on a VTK snapshot", {{3, "'vtk/101.vtk'"}}, "", "vtk/101.vtk", {"table line 3", "fixed name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::write_table_inputs(dir);
    // The file system can resolve ./sub/../in_4 only if sub exists, so without this directory the
    // dotted path would not lead to in_4.
    fs::create_directory(dir.file("sub"));
    fs::create_directory(dir.file("output"));
    fs::create_directory(dir.file("vtk"));
    if (c.setup == "hard") fs::create_hard_link(dir.file("in_4"), dir.file("alias"));
    if (c.setup == "symlink") fs::create_symlink(dir.file("in_4"), dir.file("alias"));
    dir.write("quelm.fnames", table(".", c.lines));
    // The table is not overwritten when it is the victim itself, because openio still needs its
    // lines to find the clash.
    if (c.victim != "quelm.fnames") dir.write(c.victim, "precious\n");
    const std::string before = dir.read(c.victim);
    Channels io(dir.path());
    const std::string r = stop_reason([&] { openio(io); });
    for (const std::string& part : c.named) EXPECT_NE(r.find(part), std::string::npos) << part << " in: " << r;
    EXPECT_EQ(dir.read(c.victim), before);
    // No default output may exist, not even those on table lines before the clashing one, so the
    // check has to come before the first output is created.
    for (int k = 1; k <= 37; ++k) EXPECT_FALSE(dir.exists("out_" + std::to_string(k))) << k;
  }
}

// Names of one output on several lines, and one input on several lines, are
// not refused: the outputs share their file, the inputs are only read.
TEST(Openio, SharedOutputsAndSharedInputsAreAllowed) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  dir.write("quelm.fnames", table(".", {{6, "in_5"}, {7, "'./in_5'"}, {45, "out_4"}, {46, "'./out_4'"}}));
  Channels io(dir.path());
  openio(io);
  closio(io);
  EXPECT_TRUE(dir.exists("out_4"));
}

TEST(Openio, MissingInputStopsNamingItAndKeepsEarlierFilesOpen) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  fs::remove(dir.file("in_7"));
  dir.write("quelm.fnames", test::fnames_text("."));
  Channels io(dir.path());
  const std::string r = stop_reason([&] { openio(io); });
  EXPECT_EQ(r, "cannot open the seepage-face file \"./in_7\" named on table line 7 of \"quelm.fnames\": no such file");
  EXPECT_TRUE(io.is_open(ch::atmospheric));  // table line 6
  EXPECT_FALSE(io.is_open(ch::seepage));
  EXPECT_FALSE(io.is_open(ch::listing));
  EXPECT_FALSE(dir.exists("out_2"));
}

// On Linux a directory can be opened for reading and fail only at the first read, so a successful
// open alone does not show that the name is a usable input.
TEST(Openio, InputNamingADirectoryStops) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  fs::create_directory(dir.file("deck"));
  dir.write("quelm.fnames", table(".", {{4, "deck"}}));
  Channels io(dir.path());
  EXPECT_NE(stop_reason([&] { openio(io); }).find("soil file \"./deck\" named on table line 4"), std::string::npos);
}

TEST(Openio, MissingTableStops) {
  test::TempDir dir;
  Channels io(dir.path());
  const std::string r = stop_reason([&] { openio(io); });
  EXPECT_NE(r.find("the file-name table \"quelm.fnames\" is missing"), std::string::npos) << r;
  // Looking for the table must not leave an empty one behind.
  EXPECT_FALSE(dir.exists("quelm.fnames"));
}

TEST(Openio, ShortTableStopsAtTheFirstMissingLine) {
  struct Case {
    int lines;  // value lines present: table lines 0 .. lines-1
    const char* missing;
  };
  const Case cases[] = {
      {0, "end of file (the file is empty), reading the directory prefix (table line 0)"},
      {1, "end of file after line 1, reading the name of the parameter file (table line 1 of 77)"},
      {41, "end of file after line 41, reading the name of the spare output A (table line 41 of 77)"},
      {77, "end of file after line 77, reading the name of the cell-ponding file (table line 77 of 77)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    test::TempDir dir;
    test::write_table_inputs(dir);
    std::string t = table(".");
    std::size_t cut = 0;
    // Each pass moves cut just past the next newline. For one line, the "." and its newline give
    // cut = 2; for none, cut stays 0 and the table is written empty.
    for (int k = 0; k < c.lines; ++k) cut = t.find('\n', cut) + 1;
    dir.write("quelm.fnames", t.substr(0, cut));
    Channels io(dir.path());
    const std::string r = stop_reason([&] { openio(io); });
    EXPECT_NE(r.find("file-name table \"" + dir.file("quelm.fnames") + "\""), std::string::npos) << r;
    EXPECT_NE(r.find(c.missing), std::string::npos) << r;
    EXPECT_FALSE(io.is_open(ch::parameter));
  }
}

TEST(Openio, TwoLinesNamingOneOutputShareItInOrder) {
  test::TempDir dir;
  test::write_table_inputs(dir);
  dir.write("quelm.fnames", table(".", {{42, "both.txt"}, {44, "both.txt"}}));
  Channels io(dir.path());
  openio(io);
  io.write(ch::listing, "listing 1\n");
  io.write(ch::convergence, "convergence 1\n");
  // The alternating writes matter: with a separate buffer or file position for each channel, the
  // records could be grouped by channel or overwrite each other instead of keeping the order of
  // the calls.
  io.write(ch::listing, "listing 2\n");
  io.write(ch::convergence, "convergence 2\n");
  closio(io);
  EXPECT_EQ(dir.read("both.txt"), "listing 1\nconvergence 1\nlisting 2\nconvergence 2\n");
}

}  // namespace
}  // namespace quelm
