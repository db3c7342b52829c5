// The comparison tool of the end-to-end cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/fortran_compare.hpp"
#include "support/workdir.hpp"

namespace quelm::test {
namespace {

TEST(FortranCompare, ParsesTheNumbersAWriteProduces) {
  struct Case {
    const char* token;
    double value;
    double unit;
  };
  // The unit is the worth of one step in the last written digit: "0.10000+101" has five decimals,
  // so 1e-5 times 1e101 gives 1e96. The letterless exponent must have three digits, so "1.0-100"
  // is a number here and "1.0-10" is refused below.
  const Case cases[] = {
      {"12", 12, 1},           {"-7", -7, 1},
      {"0.10000+101", 1e100, 1e96},  {"0.1000E-99", 1e-100, 1e-103},
      {"1.0-100", 1e-100, 1e-101},   {"1.0D0", 1, 0.1},
      {"-.5000E+01", -5, 1e-3},      {"1.0E+0006", 1e6, 1e5},
      {"-0.00", 0, 0.01},            {"+5.", 5, 1},
      {"1.25E+03", 1250, 10},        {"3.", 3, 1},
      {".5", 0.5, 0.1},              {"1.5q3", 1500, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    double v = -1, u = -1;
    ASSERT_TRUE(parse_fortran_number(c.token, v, &u));
    // The tolerance is relative, so for "-0.00" it is zero and the value must be exactly 0.
    EXPECT_NEAR(v, c.value, 1e-12 * std::fabs(c.value));
    EXPECT_NEAR(u, c.unit, 1e-9 * c.unit);
  }
  double v = 0;
  for (const char* t : {"", "-", ".", "E5", "1.0E", "1.0-10", "abc", "1,5", "NaN", "*****", "1.5x"})
    EXPECT_FALSE(parse_fortran_number(t, v)) << t;
}

TEST(FortranCompare, CutsLinesIntoTokensAtTheirColumns) {
  // Columns count from 1 and mark a token's last character. A sign after a complete number starts
  // a new token, which separates the touching 1.0E+00 and -2.0E+00, while the digit in "in_1"
  // stays part of its word.
  const auto t = fortran_tokens(" C F 1.0E+00-2.0E+00 3.0E-05  N.NODI in_1 (3) VOL=-1.5 ****");
  std::string got;
  for (const auto& k : t)
    got += k.text + "@" + std::to_string(k.end_column) +
           (k.kind == FortranToken::Kind::Real ? "r" : k.kind == FortranToken::Kind::Integer ? "i" : "t") + " ";
  EXPECT_EQ(got,
            "C@2t F@4t 1.0E+00@12r -2.0E+00@20r 3.0E-05@28r N.NODI@36t in_1@41t (@43t 3@44i )@45t VOL=@50t -1.5@54r "
            "****@59t ");
}

TEST(FortranCompare, IdenticalAndNearlyIdenticalTextsMatch) {
  const std::string ref = "# header 1\n    12  1.23456E+05  0.50\n   0.1000+101\n";
  EXPECT_TRUE(compare_fortran_text(ref, ref).same);
  // Two units in the last digit are allowed by default.
  EXPECT_TRUE(compare_fortran_text(ref, "# header 1\n    12  1.23458E+05  0.48\n   0.1002+101\n").same);
}

TEST(FortranCompare, ReportsTheFirstDifferencesWithLineAndColumn) {
  // The cases below change one or two things in this text. A report gives line and column, the
  // column being where the reference token ends: 12 ends in column 6 and 1.23456E+05 in column 19.
  // A token that only the output has is placed by its own end, and a missing line at column 1.
  const std::string ref = "# header 1\n    12  1.23456E+05  0.50\nNaN  done\n";
  struct Case {
    const char* actual;
    const char* report;
  };
  const Case cases[] = {
      {"# header 1\n    12  1.23459E+05  0.50\nNaN  done\n",
       "2:19: expected \"1.23456E+05\", got \"1.23459E+05\" (differs by 3, allowed 2)\n"},
      {"# header 1\n    13  1.23456E+05  0.50\nNaN  done\n",
       "2:6: expected \"12\", got \"13\" (integer differs)\n"},
      {"# header 1\n   12   1.23456E+05  0.50\nNaN  done\n",
       "2:6: expected \"12\", got \"12\" (ends in column 5, reference in 6)\n"},
      {"# header 2\n    12  1.23456E+05  0.50\nInf  done\n",
       "1:10: expected \"1\", got \"2\" (integer differs)\n3:3: expected \"NaN\", got \"Inf\" (text differs)\n"},
      {"# header 1\n    12  1.23456E+05  0.5\nNaN  done\n",
       "2:25: expected \"0.50\", got \"0.5\" (ends in column 24, reference in 25)\n"},
      {"# header 1\n    12  1.23456E+05\nNaN  done\n", "2:25: expected \"0.50\", got \"\" (missing from the line)\n"},
      {"# header 1\n    12  1.23456E+05  0.50  7\nNaN  done\n",
       "2:28: expected \"\", got \"7\" (not in the reference)\n"},
      {"# header 1\n    12  1.23456E+05     1\nNaN  done\n",
       "2:25: expected \"0.50\", got \"1\" (real expected)\n"},
      {"# header 1\n    12  1.23456E+05  0.50\n",
       "3:1: expected \"NaN  done\", got \"\" (3 lines in the reference, 2 in the output)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actual);
    const CompareResult r = compare_fortran_text(ref, c.actual);
    EXPECT_FALSE(r.same);
    EXPECT_EQ(r.report(), c.report);
  }
}

TEST(FortranCompare, TolerancesAndReportLimit) {
  CompareOptions loose;
  loose.rel_tol = 1e-3;
  EXPECT_FALSE(compare_fortran_text(" 1.000E+00\n", " 1.003E+00\n").same);
  EXPECT_TRUE(compare_fortran_text(" 1.000E+00\n", " 1.001E+00\n", loose).same);
  CompareOptions abs;
  abs.abs_tol = 1e-8;
  // The values are nearly 99000 last-digit units apart, but they differ by about 9.9e-9, which is
  // below 1e-8. Meeting one tolerance is enough.
  EXPECT_TRUE(compare_fortran_text(" 1.2E-12\n", " 9.9E-09\n", abs).same);
  CompareOptions exact;
  exact.last_digits = 0;
  EXPECT_FALSE(compare_fortran_text(" 0.50\n", " 0.51\n", exact).same);
  CompareOptions free_layout;
  // Without the column rule only the tokens are compared, so different spacing no longer counts.
  free_layout.same_columns = false;
  EXPECT_TRUE(compare_fortran_text(" 1 2.0\n", "1    2.0\n", free_layout).same);
  CompareOptions few;
  few.max_reports = 2;
  const CompareResult r = compare_fortran_text(" 1 2 3 4 5\n", " 6 7 8 9 0\n", few);
  // The limit shortens the report, not the count: all five differences are counted, two are
  // written out and the last line sums up the other three.
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(r.report(),
            "1:2: expected \"1\", got \"6\" (integer differs)\n1:4: expected \"2\", got \"7\" (integer differs)\n"
            "... and 3 more differences\n");
}

TEST(FortranCompare, FilesAndOverridesPerFile) {
  TempDir dir;
  dir.write("ref/series", "     1  1.00000E+00\n");
  dir.write("ref/listing", " TOTAL   1.000\n");
  // 1.00100 is 100 last-digit units from 1.00000, far over the default of 2, yet only 1e-3 in
  // relative terms, so the tolerance of 1e-2 below accepts it.
  dir.write("out/series", "     1  1.00100E+00\n");
  dir.write("out/listing", " TOTAL   1.000\n");
  EXPECT_TRUE(fortran_files_match(dir.file("ref/listing"), dir.file("out/listing")));
  const ::testing::AssertionResult m = fortran_files_match(dir.file("ref/series"), dir.file("out/series"));
  EXPECT_FALSE(m);
  // For files the position is preceded by the path of the output file, not of the reference.
  EXPECT_NE(std::string(m.message()).find(dir.file("out/series") + ":1:19:"), std::string::npos) << m.message();
  const std::vector<std::string> names = {"series", "listing"};
  EXPECT_FALSE(compare_output_files(dir.file("ref"), dir.file("out"), names).same);
  CompareOptions loose;
  loose.rel_tol = 1e-2;
  // Overrides are looked up by file name: series gets the loose options, while listing keeps the
  // general ones passed before them.
  EXPECT_TRUE(compare_output_files(dir.file("ref"), dir.file("out"), names, {}, {{"series", loose}}).same);
  // An unreadable file is reported as a difference instead of being skipped, so an output that was
  // not written cannot count as a match.
  const CompareResult missing = compare_output_files(dir.file("ref"), dir.file("out"), {"nosuch"});
  EXPECT_FALSE(missing.same);
  EXPECT_NE(missing.report().find("cannot read the file"), std::string::npos);
}

}  // namespace
}  // namespace quelm::test
