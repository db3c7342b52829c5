// The readers the end-to-end cases check a run's outputs with: a record that
// is read wrongly, or silently dropped, would let a faulty run pass.
#include "support/case_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quelm::test {
namespace {

TEST(CaseRunReaders, SeriesRowsReadRecordsAsTheWriterMeantThem) {
  const std::string text =
      "#INITIAL VOLUME OF WATER IN THE SUBSURFACE =   1.00000+100\n"
      "#NSTEP       DELTAT         TIME\n"
      "                     #***** Cumulative flow volumes ***** \n"
      "\n"
      "     1 1.700000+100 1.700000+100     3\n"
      "     2-1.0E+00-2.0E+00  1.5D-01\n"
      "     3  NaN  ****** Infinity\n"
      " SURFACE NODE 4\n";
  const auto r = series_rows(text);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (std::vector<double>{1.0, 1.7e100, 1.7e100, 3.0}));
  EXPECT_EQ(r[1], (std::vector<double>{2.0, -1.0, -2.0, 0.15}));
  // Fields with no number to show keep their record, as values that fail any check.
  ASSERT_EQ(r[2].size(), 4u);
  EXPECT_EQ(r[2][0], 3.0);
  for (std::size_t k = 1; k < 4; ++k) EXPECT_TRUE(std::isnan(r[2][k])) << k;
  EXPECT_EQ(initial_volume(text), 1.0e100);
  EXPECT_TRUE(std::isnan(initial_volume("#NSTEP  DELTAT\n")));
}

TEST(CaseRunReaders, SnapshotsKeepTheirNumbersAndSkipTitles) {
  const std::string text =
      "      0  0.00000000E+00     NSTEP   TIME\n"
      " NCELL   PONDING\n"
      "     1  0.000000E+000\n"
      "     2  0.100000E-001\n"
      "    30  1.50000000E+03     NSTEP   TIME\n"
      " NCELL   PONDING\n"
      "     1  0.250000E-002\n"
      "     2 -0.500000E-003\n";
  const auto s = snapshots(text);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].NSTEP, 30);
  EXPECT_EQ(s[1].TIME, 1500.0);
  EXPECT_EQ(s[0].values(), (std::vector<double>{1.0, 0.0, 2.0, 0.01}));
  EXPECT_EQ(last_snapshot(text).column(1), (std::vector<double>{0.0025, -0.0005}));
  EXPECT_TRUE(last_snapshot(" NCELL   PONDING\n     1  0.5\n").rows.empty());
}

TEST(CaseRunReaders, VtkPointScalarsByName) {
  const std::string text =
      "# vtk DataFile Version 2.0\n"
      "POINT_DATA 3\n"
      "SCALARS pressure float\n"
      "LOOKUP_TABLE default\n"
      "-0.5 0.25\n"
      "1e-07\n"
      "SCALARS saturation float\n"
      "LOOKUP_TABLE default\n"
      "1 0.5 0.25\n"
      "CELL_DATA 1\n"
      "SCALARS velocity float\n"
      "LOOKUP_TABLE default\n"
      "7\n";
  EXPECT_EQ(vtk_pressure(text), (std::vector<double>{-0.5, 0.25, 1e-07}));
  EXPECT_EQ(vtk_point_scalars(text, "saturation"), (std::vector<double>{1.0, 0.5, 0.25}));
  EXPECT_TRUE(vtk_point_scalars(text, "velocity").empty());  // a cell array, not a point array
}

TEST(CaseRunReaders, LayoutOfARecordAgainstItsFormat) {
  struct Case {
    std::string line, format;
    int nvalues;
    bool ok;
  };
  const Case cases[] = {
      {"     1 1.500000E+00 2.500000E-01", "(I6,2(1PE13.6))", -1, true},
      {"     1 1.500000+100 2.500000E-01", "(I6,2(1PE13.6))", -1, true},  // three-digit exponent
      {"     1  .150000E+01 2.500000E-01", "(I6,2(1PE13.6))", -1, false},  // no 1P form
      {"     1  0.15000E+01", "(I6,E13.5)", -1, true},
      {"     1  0.15000E+01 ", "(I6,E13.5)", -1, false},  // longer than the format
      {"    1  1.5000E+00", "(I5,2(1PE12.4))", -1, false},  // ends before the last field
      {"    1  1.5000E+00", "(I5,2(1PE12.4))", 2, true},     // ... unless it holds fewer values
      {"  1.5  0.500", "(F5.1,2X,0PF5.3)", -1, true},
      {"  1.5  0.50 ", "(F5.1,2X,0PF5.3)", -1, false},
      {"   12x", "(I6)", -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(has_layout(c.line, c.format, c.nvalues)), c.ok) << c.line;
}

}  // namespace
}  // namespace quelm::test
