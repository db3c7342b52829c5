// The raster readers: header labels skipped by position, values stored
// (row, column) from the north or (column, row) from the south, records that
// wrap over lines, and the refusals (short records, capacity, bad labels).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "input/raster.hpp"
#include "support/workdir.hpp"

using namespace quelm;
using quelm::test::TempDir;

namespace {

std::string header(int nrow, int ncol, const char* edges_label = "north: ") {
  std::string h;
  h += std::string(edges_label) + "5100.0\n";
  h += "south: 5000.0\n";
  h += "east:  1300.0\n";
  h += "west:  1000.0\n";
  h += "rows: " + std::to_string(nrow) + "\n";
  h += "cols: " + std::to_string(ncol) + "\n";
  return h;
}

struct RasterFile {
  // dir must be declared before io: members are built in this order and io is given the
  // directory's path. They are destroyed in reverse, so the channels go before the directory.
  TempDir dir;
  Channels io{dir.path()};
  // The raster is written before it is opened for input. The listing is opened as well, because
  // the capacity refusals write their message there.
  explicit RasterFile(const std::string& text) {
    dir.write("raster.txt", text);
    io.open_output(ch::listing, "listing.txt");
    io.open_input(ch::dem_raster, "raster.txt");
  }
  std::string listing() {
    // Output may still be buffered in the channels, so it is flushed before the file is read back
    // from disk.
    io.flush_all();
    return dir.read("listing.txt");
  }
  // Runs f and returns the reason of the fatal stop it must end with. If f returns normally, the
  // failure is recorded with ADD_FAILURE and an empty string is returned, since FAIL cannot be
  // used in a function that returns a value. Other exceptions pass through to the test framework.
  std::string stop_reason(auto&& f) {
    try {
      f();
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      return s.reason();
    }
    ADD_FAILURE() << "expected a fatal stop";
    return {};
  }
};

const std::string two_by_three = header(2, 3) + "1 2 3\n4 5 6\n";

}  // namespace

TEST(RasterHeader, EdgesAndSizes) {
  RasterFile f(header(2, 3) + "1 2 3\n4 5 6\n");
  const RasterHeader h = read_raster_header(f.io, ch::dem_raster);
  EXPECT_DOUBLE_EQ(h.north, 5100.0);
  EXPECT_DOUBLE_EQ(h.south, 5000.0);
  EXPECT_DOUBLE_EQ(h.east, 1300.0);
  EXPECT_DOUBLE_EQ(h.west, 1000.0);
  EXPECT_EQ(h.NROW, 2);
  EXPECT_EQ(h.NCOL, 3);
}

TEST(RasterReaders, TwoByThreeInBothLayouts) {
  {
    RasterFile f(two_by_three);
    RArray2 a;
    rast_input_dem(f.io, ch::dem_raster, a);
    ASSERT_EQ(a.size1(), 2);
    ASSERT_EQ(a.size2(), 3);
    // The expected table counts from 0 and the raster arrays from 1, hence the shift by one in the
    // comparison.
    const double want[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(i, j), want[i - 1][j - 1]) << i << "," << j;
  }
  {
    RasterFile f(two_by_three);
    IArray2 a;
    rast_input_lz(f.io, ch::dem_raster, a);
    EXPECT_EQ(a(1, 3), 3);
    EXPECT_EQ(a(2, 1), 4);
  }
  {
    RasterFile f(two_by_three);
    RArray2 a;
    // This layout swaps the indices and turns the rows over: the file's 2 rows of 3 become a 3 by
    // 2 array. The last record, 4 5 6, fills a(1,1) to a(3,1), and the first, 1 2 3, fills a(1,2)
    // to a(3,2).
    rast_input_real(f.io, ch::dem_raster, a);
    ASSERT_EQ(a.size1(), 3);
    ASSERT_EQ(a.size2(), 2);
    // Row 1 is the southmost record.
    EXPECT_EQ(a(1, 1), 4);
    EXPECT_EQ(a(3, 1), 6);
    EXPECT_EQ(a(1, 2), 1);
    EXPECT_EQ(a(3, 2), 3);
  }
  {
    RasterFile f(two_by_three);
    IArray2 a;
    rast_input_int(f.io, ch::dem_raster, a);
    EXPECT_EQ(a(1, 1), 4);
    EXPECT_EQ(a(3, 2), 3);
    EXPECT_EQ(a(2, 2), 2);
  }
}

TEST(RasterReaders, RecordsWrapAndDiscardTheirTail) {
  // The first record spans two lines; the tail of the line that ends a record
  // is discarded, so the 9 never reaches the raster.
  RasterFile f(header(2, 3) + "1.5 2.5\n\n 3.5 9\n4,5,6\n");
  RArray2 a;
  rast_input_dem(f.io, ch::dem_raster, a);
  // The first record takes 1.5 and 2.5, passes the blank line and ends with 3.5. Had the 9 been
  // kept, it would have become a(2,1) in place of 4. The second record shows that commas separate
  // values as blanks do.
  EXPECT_EQ(a(1, 1), 1.5);
  EXPECT_EQ(a(1, 3), 3.5);
  EXPECT_EQ(a(2, 1), 4.0);
  EXPECT_EQ(a(2, 3), 6.0);
}

TEST(RasterHeader, LabelsAreSkippedByPosition) {
  struct Case {
    const char* north_line;
    bool ok;
    double north;
  };
  // Seven characters are dropped after tabs are expanded. "NORTH=5100.0" loses "NORTH=5" and
  // leaves 100.0. In "N\t5100.0" the tab moves the value to column 9, beyond the dropped part, so
  // it is kept whole.
  const Case cases[] = {
      {"north: 5100.0", true, 5100.0},
      {"N      5100.0", true, 5100.0},          // a shorter label padded with blanks
      {"xxxxxxx5100.0 trailing words", true, 5100.0},  // any 7 characters, then the value
      {"NORTH=5100.0", true, 100.0},            // a value starting inside the label loses its digits
      {"northedge: 5100.0", false, 0},          // label longer than 7: text before the number
      {"north:", false, 0},                     // nothing after the label
      // A tab goes to the next 8-column stop before the label is skipped.
      {"north:\t5100.0", true, 5100.0},
      {"N\t5100.0", true, 5100.0},
      {"north:\t\t5100.0", true, 5100.0},
      {"\t5100.0", true, 5100.0},
      {"north: \t-5100.0", true, -5100.0},
  };
  // A header record ends at column 80: a value starting in column 81 is not read.
  const std::string far = "north: " + std::string(73, ' ') + "5100.0";
  // Seven label characters and 66 blanks put the value in columns 74 to 79, inside the 80 that are
  // read. far has seven more blanks and starts one column too late.
  const std::string near = "north: " + std::string(66, ' ') + "5100.0";
  // The cases hold bare pointers into far and near, so those strings must stay alive and unchanged
  // until the loop has ended.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({far.c_str(), false, 0});
  all.push_back({near.c_str(), true, 5100.0});
  for (const Case& c : all) {
    // Puts the case's line in place of the first header line: the substr drops everything up to
    // the first newline and keeps the other five. The single 7 is the data of a 1 by 1 raster.
    std::string text = std::string(c.north_line) + "\n" + header(1, 1).substr(header(1, 1).find('\n') + 1) + "7\n";
    RasterFile f(text);
    if (c.ok) {
      RArray2 a;
      EXPECT_DOUBLE_EQ(rast_input_dem(f.io, ch::dem_raster, a).north, c.north) << c.north_line;
      // Finding 7 here shows that the odd first line used up exactly one record and that the later
      // header lines were still read in their places.
      EXPECT_EQ(a(1, 1), 7.0);
    } else {
      const std::string why = f.stop_reason([&] {
        RArray2 a;
        rast_input_dem(f.io, ch::dem_raster, a);
      });
      EXPECT_NE(why.find("north edge"), std::string::npos) << c.north_line << ": " << why;
      EXPECT_NE(why.find("line 1"), std::string::npos) << why;
    }
  }
}

TEST(RasterHeader, CountLabelIsSixCharacters) {
  // Counts skip six characters, not seven: "NCOLS=3" keeps its digit.
  RasterFile f(std::string("north: 1\nsouth: 0\neast:  1\nwest:  0\nNROWS 2\nNCOLS=3\n") + "1 2 3\n4 5 6\n");
  IArray2 a;
  const RasterHeader h = rast_input_lz(f.io, ch::dem_raster, a);
  EXPECT_EQ(h.NROW, 2);
  EXPECT_EQ(h.NCOL, 3);
  EXPECT_EQ(a(2, 3), 6);
}

TEST(RasterHeader, TabsAfterTheLabelsKeepEveryDigit) {
  // Each tab is expanded to the next 8-column stop, so the values start in column 9. Counted as a
  // single character, the tab in "east:\t500" would let the seven-character skip take the 5 and
  // leave 00.
  RasterFile f(std::string("north:\t1\nsouth:\t0\neast:\t500\nwest:\t500\nnrows\t2\nncols\t3\n") + "1 2 3\n4 5 6\n");
  IArray2 a;
  const RasterHeader h = rast_input_lz(f.io, ch::dem_raster, a);
  EXPECT_EQ(h.west, 500.0);
  EXPECT_EQ(h.east, 500.0);
  EXPECT_EQ(h.NROW, 2);
  EXPECT_EQ(h.NCOL, 3);
}

TEST(RasterReaders, ShortOrBadRecordStopsTheRun) {
  {
    // A record may wrap, so after "4 5" the reader looks for the third value on further lines and
    // meets the end of the file. That is why the message speaks of the file's end and not of a
    // short line.
    RasterFile f(header(2, 3) + "1 2 3\n4 5\n");
    const std::string why = f.stop_reason([&] {
      RArray2 a;
      rast_input_dem(f.io, ch::dem_raster, a);
    });
    EXPECT_NE(why.find("data record 2 of 2"), std::string::npos) << why;
    EXPECT_NE(why.find("end of file"), std::string::npos) << why;
  }
  {
    RasterFile f(header(2, 3) + "1 2 3\n4 x 6\n");
    const std::string why = f.stop_reason([&] {
      IArray2 a;
      rast_input_int(f.io, ch::dem_raster, a);
    });
    EXPECT_NE(why.find("line 8"), std::string::npos) << why;
    EXPECT_NE(why.find("\"x\""), std::string::npos) << why;
  }
}

TEST(RasterReaders, SizeBeyondCapacityIsRefusedBeforeStoring) {
  {
    // The file holds no data after its header, so a reader that went on to the values would fail
    // for another reason. The untouched size of 0 shows that the array was not allocated either.
    RasterFile f(header(cap::ROWMAX + 1, 1));
    RArray2 a;
    EXPECT_THROW(rast_input_dem(f.io, ch::dem_raster, a), RunStop);
    EXPECT_EQ(a.size1(), 0);
    EXPECT_EQ(f.listing(), " NROW=" + std::string(7 - std::to_string(cap::ROWMAX + 1).size(), ' ') +
                               std::to_string(cap::ROWMAX + 1) + "  ROWMAX=" +
                               std::string(7 - std::to_string(cap::ROWMAX).size(), ' ') +
                               std::to_string(cap::ROWMAX) + "\n");
  }
  {
    RasterFile f(header(1, cap::COLMAX + 1));
    IArray2 a;
    EXPECT_THROW(rast_input_int(f.io, ch::dem_raster, a), RunStop);
    EXPECT_NE(f.listing().find(" NCOL="), std::string::npos);
  }
  {
    // A size of zero is refused through the reason of the stop, whereas a size above capacity is
    // reported in the listing.
    RasterFile f(header(0, 3));
    RArray2 a;
    const std::string why = f.stop_reason([&] { rast_input_real(f.io, ch::dem_raster, a); });
    EXPECT_NE(why.find("at least 1"), std::string::npos) << why;
  }
}
