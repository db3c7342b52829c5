// Comparison of an output file against its reference, for end-to-end cases.
//
// Each line is cut into tokens: numbers in the forms a formatted write
// produces (12, -0.50, .5000E+01, 1.0D0, 0.10000+101, 1.0E+0006), and text
// (runs of other non-blank characters).  Numbers that touch, as full-width
// fields do ("1.0E+00-2.0E+00"), are two tokens.  The layout is part of the
// result, so every token must end in the same column as in the reference.
// Text tokens (NaN and asterisk fields included) must be equal; integers
// must be equal; reals may differ by
//     max(abs_tol, rel_tol * max(|ref|, |out|), last_digits * unit)
// where unit is the value of one unit in the last digit printed in the
// reference ("1.25E+03" has unit 10).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quelm::test {

struct CompareOptions {
  double abs_tol = 0.0;
  double rel_tol = 0.0;
  double last_digits = 2.0;  // units in the last printed digit of the reference
  bool same_columns = true;  // tokens end in the same column
  int max_reports = 10;      // differences listed in the report
};

struct Difference {
  std::string file;  // empty for in-memory texts
  int line = 0;      // 1-based
  int column = 0;    // 1-based column where the reference token ends (or the line starts)
  std::string expected, actual, why;
};

struct CompareResult {
  bool same = true;
  int count = 0;                  // all differences found
  std::vector<Difference> diffs;  // the first max_reports of them
  // "file:line:column: expected "X", got "Y" (why)", one per line.
  std::string report() const;
};

// One token of a line.
struct FortranToken {
  enum class Kind { Text, Integer, Real } kind = Kind::Text;
  std::string text;
  int end_column = 0;  // 1-based column of its last character
  double value = 0.0;  // Integer, Real
  double unit = 0.0;   // Real: one unit in the last printed digit
};

// The tokens of one line.
std::vector<FortranToken> fortran_tokens(std::string_view line);

// Parses a whole token as a Fortran number; false when it is not one.
// unit receives one unit of its last printed digit (1 for an integer).
bool parse_fortran_number(std::string_view token, double& value, double* unit = nullptr);

CompareResult compare_fortran_text(std::string_view expected, std::string_view actual,
                                   const CompareOptions& options = {}, const std::string& file = {});
// A missing file is one difference naming it.
CompareResult compare_fortran_files(const std::string& expected_path, const std::string& actual_path,
                                    const CompareOptions& options = {});
// Each named file of ref_dir against the same name in out_dir, with the
// options of overrides for the names listed there and defaults otherwise.
CompareResult compare_output_files(const std::string& ref_dir, const std::string& out_dir,
                                   const std::vector<std::string>& names, const CompareOptions& defaults = {},
                                   const std::map<std::string, CompareOptions>& overrides = {});

// For tests: EXPECT_TRUE(fortran_files_match(ref, out)).
::testing::AssertionResult fortran_files_match(const std::string& expected_path, const std::string& actual_path,
                                               const CompareOptions& options = {});

}  // namespace quelm::test
