// The surface-input series of routing-only runs: block switching by time,
// the two input modes, and the end of the file.
#include <gtest/gtest.h>

#include <string>

#include "common/fatal.hpp"
#include "input/routing_input.hpp"
#include "input/surface_input.hpp"
#include "input_deck.hpp"
#include "surface/routing.hpp"

namespace quelm {
namespace {

using test::InputDeck;

// A 2 x 1 raster (routing numbers 1 south, 2 north), cells of 10 x 5,
// visited north first.
struct Series {
  InputDeck d;
  rivernetwork rn;
  surfwater sw;
  SurfaceInputSeries si;
  IArray1 CELLSEQ{2};
  explicit Series(const std::string& text) {
    rn.DELTA_X = 10.0;
    rn.DELTA_Y = 5.0;
    size_surfwater(sw, 2, 0);
    CELLSEQ(1) = 2;
    CELLSEQ(2) = 1;
    d.input(ch::surface_input, "surfinp", text);
    effone(d.io(), 2, CELLSEQ, rn, si, sw);
  }
  void at(double TIME) { effnxt(d.io(), 2, CELLSEQ, rn, TIME, si, sw); }
};

TEST(SurfaceInput, ABlockAppliesFromItsTimeUntilTheNextIsPassed) {
  // Mode 0: values in the order of the cell sequence (north cell first).
  Series s("0 0\n0.0\n1.0\n2.0\n10.0\n3.0\n4.0\n20.0\n5.0\n6.0\n");
  EXPECT_EQ(s.sw.QLAT(1), 0.0);  // nothing is current before the first step
  EXPECT_EQ(s.sw.QLAT(2), 0.0);
  struct Case {
    double TIME, south, north;
  };
  const Case cases[] = {{5.0, 2.0, 1.0}, {10.0, 2.0, 1.0}, {10.5, 4.0, 3.0}, {20.0, 4.0, 3.0}, {25.0, 6.0, 5.0},
                        {1.0e6, 6.0, 5.0}};  // after the last block it stays in effect
  for (const Case& c : cases) {
    SCOPED_TRACE(c.TIME);
    s.at(c.TIME);
    EXPECT_DOUBLE_EQ(s.sw.QLAT(1), c.south * 50.0);
    EXPECT_DOUBLE_EQ(s.sw.QLAT(2), c.north * 50.0);
  }
}

TEST(SurfaceInput, OneValueForAllCellsAndTheOffSwitch) {
  {
    Series s("1 0\n0.0\n2.0E-3\n30.0\n4.0E-3\n");
    s.at(40.0);  // passes both blocks in one call
    EXPECT_DOUBLE_EQ(s.sw.QLAT(1), 4.0E-3 * 50.0);
    EXPECT_DOUBLE_EQ(s.sw.QLAT(2), 4.0E-3 * 50.0);
  }
  {
    Series s("1 1\n0.0\n2.0E-3\n");
    s.at(40.0);
    EXPECT_EQ(s.sw.QLAT(1), 0.0);
    EXPECT_EQ(s.sw.QLAT(2), 0.0);
  }
}

// One raster row of four cells of 10 x 5 (routing number = column): cells 1
// and 3 are lake 1, cell 2 is off the lake and cell 4, the outlet, carries
// reservoir 1.  The sequence visits the lake cells early, so the two cells
// off the lake are not its first two.  The file's values go to the cells off
// the lake in the order of the sequence, and the water falling on the lake
// (at its reservoir cell's rate) enters at the reservoir cell.
TEST(SurfaceInput, RainOnALakeEntersAtItsReservoirCell) {
  struct Case {
    const char* text;
    double off_lake, reservoir;  // values of cells 2 and 4
  };
  for (const Case& c : {Case{"0 0\n0.0\n1.0\n2.0\n", 1.0, 2.0}, Case{"1 0\n0.0\n3.0\n", 3.0, 3.0}}) {
    SCOPED_TRACE(c.text);
    InputDeck d;
    rivernetwork rn;
    rn.DELTA_X = 10.0;
    rn.DELTA_Y = 5.0;
    rn.CELLSEQ.resize(4);
    const int seq[4] = {1, 3, 2, 4};
    for (int k = 1; k <= 4; ++k) rn.CELLSEQ(k) = seq[k - 1];
    surfwater sw;
    size_surfwater(sw, 4, 1);
    sw.RESERVR(4) = 1;
    sw.TIPO_R(4) = 1;
    IArray2 LAKES_MAP(1, 4, 0);
    LAKES_MAP(1, 1) = LAKES_MAP(1, 3) = 1;
    input_cells(1, 4, LAKES_MAP, rn, sw);
    SurfaceInputSeries si;
    d.input(ch::surface_input, "surfinp", c.text);
    effone(d.io(), 2, rn.CELLSEQ, rn, si, sw);
    effnxt(d.io(), 2, rn.CELLSEQ, rn, 1.0, si, sw);
    EXPECT_EQ(sw.QLAT(1), 0.0);
    EXPECT_EQ(sw.QLAT(3), 0.0);
    EXPECT_DOUBLE_EQ(sw.QLAT(2), c.off_lake * 50.0);
    EXPECT_DOUBLE_EQ(sw.QLAT(4), 3 * c.reservoir * 50.0);  // its own cell and the two of the lake
  }
}

TEST(SurfaceInput, BadSeriesStopTheRun) {
  {
    SCOPED_TRACE("times that do not increase");
    Series s("1 0\n5.0\n1.0\n5.0\n2.0\n");
    try {
      s.at(6.0);
      FAIL() << "no stop";
    } catch (const RunStop& e) {
      EXPECT_NE(e.reason().find("the block times must increase"), std::string::npos) << e.reason();
    }
  }
  {
    SCOPED_TRACE("a block with too few values");
    Series s("0 0\n0.0\n1.0\n2.0\n10.0\n3.0\n");
    EXPECT_THROW(s.at(1.0), RunStop);
  }
}

}  // namespace
}  // namespace quelm
