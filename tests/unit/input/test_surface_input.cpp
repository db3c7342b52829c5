// The surface-input series of routing-only runs: block switching by time,
// the two input modes, and the end of the file.
#include <gtest/gtest.h>

#include <string>

#include "common/fatal.hpp"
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
