// End-to-end cases: a deck laid out in a fresh working directory as a user
// lays it out, the quelm program run there once per test suite, and its
// outputs read back: the column series, the snapshot files, the point arrays
// of a VTK file and the layout of a record against its format text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace quelm::test {

// The deck folder (a path under the source tree, "tests/cases/<name>" or
// "examples/<name>") copied into dir.  Nothing else is made: the run makes
// its output and vtk folders itself.
void lay_out(const std::string& deck, const TempDir& dir);

// A deck laid out in a fresh directory and run there.
struct DeckRun {
  TempDir dir;
  int status = -1;  // the program's exit status
  explicit DeckRun(const std::string& deck);
};

// The name of a deck as a template argument: CaseRun<"tests/cases/hydrostatic">.
template <std::size_t N>
struct DeckName {
  char text[N];
  constexpr DeckName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// The fixture of a suite of checks on one run: the deck is run once before
// the suite's first test, dir_ is its working directory and status_ its
// exit status.
//   class Hydrostatic : public test::CaseRun<"tests/cases/hydrostatic"> {};
//   TEST_F(Hydrostatic, ...) { ASSERT_EQ(status_, 0); ... dir_->read("balance.txt") ... }
template <DeckName Deck>
class CaseRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = std::make_unique<DeckRun>(Deck.text);
    dir_ = &run_->dir;
    status_ = run_->status;
  }
  static void TearDownTestSuite() {
    dir_ = nullptr;
    run_.reset();
  }
  static inline std::unique_ptr<DeckRun> run_;
  static inline const TempDir* dir_ = nullptr;
  static inline int status_ = -1;
};

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The numbers of one line as a formatted write prints them: touching fields
// ("-1.0E+00-2.0E+00") are two numbers, a three-digit exponent without its
// letter ("1.700000+100") is read as meant.  A field printed as NaN,
// Infinity or asterisks is a number without a value (NaN), so that a record
// holding one fails the checks on it instead of vanishing.  False when the
// line holds any other word or nothing.
bool numbers_of(const std::string& line, std::vector<double>& out);

// The records of a column series: every line of numbers.  Lines whose first
// non-blank character is '#' are titles.
std::vector<std::vector<double>> series_rows(const std::string& text);

// The initial volume of water the balance series opens with
// ("#INITIAL VOLUME OF WATER IN THE SUBSURFACE =   3.93542E+00"); NaN when
// its first line has none.
double initial_volume(const std::string& balance);

// One snapshot of a detailed-output file: its "NSTEP   TIME" header line
// and the lines of numbers after it (title lines skipped).
struct Snapshot {
  int NSTEP = 0;
  double TIME = 0.0;
  std::vector<std::vector<double>> rows;
  // All the numbers of the snapshot in order (a block of values).
  std::vector<double> values() const;
  // Column k (0-based) of every row.
  std::vector<double> column(std::size_t k) const;
};

// The snapshots of a detailed-output file, in file order.
std::vector<Snapshot> snapshots(const std::string& text);
// The last of them (the one at the end of the run); an empty one when there is none.
Snapshot last_snapshot(const std::string& text);

// The values of the point array (SCALARS) name of a legacy VTK file, node by node.
std::vector<double> vtk_point_scalars(const std::string& text, const std::string& name);
// Its pressure heads.
inline std::vector<double> vtk_pressure(const std::string& text) { return vtk_point_scalars(text, "pressure"); }

// The text of the VTK snapshot with the highest number in dir/vtk (the one
// at the end of the run); empty when there is none.
std::string last_vtk(const TempDir& dir);

// Whether a record line has exactly the layout of its format, a format made
// of I, E, F and X descriptors, scale factors and repeated groups with no
// literal text: its length and every field's form (right-aligned integer;
// d.ddd…E+ee under 1P, .ddd…E+ee or 0.ddd…E+ee without, the exponent also as
// +eee; fixed point with d decimals; blanks for X).  With nvalues >= 0 the
// record ends after that many values.
::testing::AssertionResult has_layout(const std::string& line, const std::string& format, int nvalues = -1);

}  // namespace quelm::test
