// Bad input, case by case: each case is one edit of a copy of a bundled deck.
// Each run either goes as before or stops with status 1 (2 for a step that
// can go no further) and a message naming the file and the record or table
// line; none runs past 10 s and no input file changes.  See
// tests/cases/bad_input/README.md.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bad_input_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// One text substitution in a file of the deck copy. The search text must occur in that file, and
// because only its first occurrence changes, it has to be long enough not to match something
// earlier: the DOSTEP case searches for the value together with its label, since a bare "1" could
// match elsewhere.
struct Edit {
  const char* file;
  std::string find;     // the first occurrence is replaced
  std::string replace;
};

// One row of the table: the deck to copy, the edits made to it in order, and what the run must
// then give. The status is compared with BadRun::status, which stays -1 after a time-out, a signal
// or a sanitizer report, so such a run cannot match an expected 0, 1 or 2.
struct BadCase {
  const char* what;
  const char* deck;
  std::vector<Edit> edits;
  int status;
  // Each part is searched for on its own, so their order does not matter; an empty list leaves
  // standard error unchecked.
  std::vector<std::string> message;  // parts of standard error
};

// These strings live at namespace scope because BadCase keeps only the pointer from c_str(), which
// must stay valid while the table is in use.
const std::string tilted = "examples/tilted_block", dem = "examples/dem_catchment",
                  channel = "tests/cases/routing_channel";
// Record texts as they stand in the parm file of the tilted deck, blanks included; a change of
// that deck must be repeated here. The cases show the order of the values: rec12 holds DELTAT,
// DTMIN, DTMAX and TMAX, rec13 ends with DTMAGM, DTREDS and DTREDM, and rec10 has ITUNS first and
// ITUNS2 last.
const std::string rec12 = "0.05 1.0E-4 1.0 5.0", rec13 = "0.0 1.5 0.0 0.5", rec10 = "20 6 12";

// Builds the table anew on each call. To add a case, add a row; the test loop needs no change.
std::vector<BadCase> bad_cases() {
  // The common start of the parameter-file messages; joined with the rest into one part, it makes
  // file and record appear together in the same message.
  const std::string parm = "input error in the parameter file \"./parm\", ";
  // Most rows expect status 1. The rows with status 0 check input that must still be accepted,
  // such as KSLOPE = 5, which runs with a warning.
  return {
      // The file table.
      {"the run listing named after the soil file", tilted.c_str(),
       {{"quelm.fnames", "listing.txt      run listing", "soil      run listing"}}, 1,
       {"the run listing named on table line 42, \"./soil\", is the same file as the soil file named on table line 4"}},
      {"an output named after the table", tilted.c_str(),
       {{"quelm.fnames", "convergence.txt  convergence log", "'./quelm.fnames'"}}, 1,
       {"table line 44", "the file-name table"}},
      {"a name longer than 150 characters", tilted.c_str(),
       {{"quelm.fnames", "listing.txt      run listing", std::string(160, 'l')}}, 1,
       {"run listing on table line 42 of \"quelm.fnames\" is 162 characters long"}},
      // Step control that never ended a run.
      {"DTREDM above 1", tilted.c_str(), {{"parm", rec13, "0.0 1.5 0.0 1.5"}}, 1, {parm + "record 13: DTREDM = 1.5"}},
      {"DTREDS negative", tilted.c_str(), {{"parm", rec13, "0.0 1.5 -0.5 0.5"}}, 1, {parm + "record 13: DTREDS = -0.5"}},
      {"DTMAGM negative", tilted.c_str(), {{"parm", rec13, "0.0 -1.5 0.0 0.5"}}, 1, {parm + "record 13: DTMAGM = -1.5"}},
      {"DTMAX below DTMIN", tilted.c_str(), {{"parm", rec12, "0.05 2.0 1.0 5.0"}}, 1,
       {parm + "record 12: DTMIN = 2 is larger than DTMAX = 1"}},
      {"TMAX infinite", tilted.c_str(), {{"parm", rec12, "0.05 1.0E-4 1.0 Inf"}}, 1,
       {parm + "line 12, reading record 12", "\"Inf\" is not a finite number"}},
      {"a routing step of 1e-308", channel.c_str(), {{"parm", "10.0 10.0 10.0 3000.0", "1e-308 10.0 10.0 3000.0"}}, 1,
       {parm + "record 12: TMAX = 3000 in routing steps of DELTAT = 1e-308"}},
      {"a routing length of 1e-308", channel.c_str(),
       {{"route07", "10.0 10.0 10.0 10.0 10.0", "1e-308 1e-308 1e-308 1e-308 1e-308"}}, 2,
       {"more sub-steps than the MAXSUB"}},
      // NaN and infinity anywhere a real is read.
      {"DELTAT NaN", tilted.c_str(), {{"parm", rec12, "NaN 1.0E-4 1.0 5.0"}}, 1, {"\"NaN\" is not a finite number"}},
      {"DTMIN NaN", tilted.c_str(), {{"parm", rec12, "0.05 nan 1.0 5.0"}}, 1, {"\"nan\" is not a finite number"}},
      {"rain infinite", tilted.c_str(), {{"atm", "1.0E-3 ", "Infinity "}}, 1,
       {"atmospheric file \"./atm\", line 3", "\"Infinity\" is not a finite number"}},
      {"a routing raster value of 1e400", channel.c_str(), {{"route07", "10.0 10.0", "1e400 10.0"}}, 1,
       {"routing raster 7 \"./route07\", line 7", "\"1e400\" is not a finite number"}},
      {"a surface elevation NaN", tilted.c_str(), {{"grid", "10.500", "NaN"}}, 1,
       {"grid parameter file \"./grid\", line 5"}},
      {"a DEM cell NaN", dem.c_str(), {{"dem", "14.8", "NaN"}}, 1, {"DEM raster \"./dem\", line 7"}},
      // Values the run could not use.
      {"TETAF 0", tilted.c_str(), {{"parm", "1.0 1 1", "0.0 1 1"}}, 1, {parm + "record 7: TETAF = 0"}},
      {"ITUNS 2e9", tilted.c_str(), {{"parm", rec10, "2000000000 6 12"}}, 1, {"2000000000"}},
      {"ITUNS 0", tilted.c_str(), {{"parm", rec10, "0 6 12"}}, 1, {parm + "record 10: ITUNS = 0"}},
      {"ITUNS2 0", tilted.c_str(), {{"parm", rec10, "20 6 0"}}, 1, {parm + "record 10: ITUNS2 = 0"}},
      {"KSLOPE 5 is taken as 4", tilted.c_str(), {{"parm", "0 1.0E-2", "5 1.0E-2"}}, 0,
       {"warning: KSLOPE = 5 of the parameter file (record 3) is not one of 0 to 4; it is taken as 4"}},
      {"ZRATIO NaN", tilted.c_str(), {{"grid", "0.1 0.2 0.3 0.4", "NaN 0.2 0.3 0.4"}}, 1,
       {"grid parameter file \"./grid\", line 4"}},
      {"BASE negative", tilted.c_str(), {{"grid", "0 1 5.0", "0 1 -5.0"}}, 1,
       {"BASE = -5 (record 3 of the grid parameter file)"}},
      {"DOSTEP beyond the raster", dem.c_str(), {{"demparm", "1                          DOSTEP", "16"}}, 1,
       {"DOSTEP = 16 (record 3 of the DEM parameter file)"}},
      {"a vegetation type of 1e11", dem.c_str(), {{"veg", "1 1 1 1 1 1 1 1 1 1 1", "1e11 1 1 1 1 1 1 1 1 1 1"}}, 1,
       {"the vegetation type of surface node 1"}},
      // Transport where it cannot run as asked.
      {"transport in a routing-only run", channel.c_str(),
       {{"parm", "0 0 0                      IPRT1, unused, TRAFLAG", "0 0 1"}}, 1,
       {"solute transport (TRAFLAG = 1) needs the subsurface (ISIMGR = 3"}},
      {"a surface mixing parameter above 1", "tests/cases/v_solute", {{"tpar", "0.0                surface mixing", "1.5"}},
       1, {"the surface mixing parameter 1.5 of the transport parameter file is outside 0..1"}},
      // Raster headers: a tab after the label keeps every digit.
      {"a tab after a raster label", channel.c_str(), {{"route07", "north: 10.0", "north:\t10.0"}}, 0, {}},
  };
}

TEST(BadInput, EachCaseStopsWithItsMessageOrRunsAsBefore) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::copy_tree(std::string(QUELM_SOURCE_DIR) + "/" + c.deck, dir.path());
    // Each edit reads the file again and writes it back, so a later edit of the same file works on
    // the result of the earlier one.
    for (const Edit& e : c.edits) {
      std::string text = dir.read(e.file);
      const std::size_t at = text.find(e.find);
      // A search text that is not found would leave the deck unedited and the case meaningless.
      // The assertion ends the whole test, so the cases after it do not run.
      ASSERT_NE(at, std::string::npos) << e.file << ": " << e.find;
      text.replace(at, e.find.size(), e.replace);
      dir.write(e.file, text);
    }
    // Taken after the edits and before the run, so the comparison below is with the edited inputs,
    // and files the run creates are not part of it.
    const auto inputs = test::tree_texts(dir.path());
    const test::BadRun r = test::run_limited(dir.path(), 10);
    // These three checks tell why a status is -1, which the status check alone would not show.
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(r.signalled);
    EXPECT_FALSE(r.sanitizer) << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& part : c.message) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    for (const auto& [name, text] : inputs) EXPECT_EQ(dir.read(name), text) << name << " changed";
  }
}

}  // namespace
}  // namespace quelm
