// The cell snapshots and the cell-discharge record: layout, one line per
// raster cell slot, and the state left as it was.
#include <gtest/gtest.h>

#include <string>

#include "results/surface_out.hpp"
#include "support/workdir.hpp"
#include "surface/routing.hpp"

namespace quelm {
namespace {

using test::TempDir;

struct Out {
  TempDir dir;
  Channels io{dir.path()};
  surfwater sw;
  Out() {
    io.open_output(ch::cell_ponding, "pond.txt");
    io.open_output(ch::cell_detail, "detail.txt");
    io.open_output(ch::cell_discharge, "q.txt");
    size_surfwater(sw, 3, 0);
    sw.H_CELL(2) = 0.25;
    sw.QIN_NEW(3) = 1.5;
    sw.QOUT_CAR_NEW(3) = 2.0;
    sw.QOUT_DIA_NEW(3) = 0.5;
    sw.QOUT_CAR_NEW(2) = 1.5;
    // A balance that would give another depth if it were redone now.
    sw.VOL_OLD(2) = 7.0;
    sw.QLAT(2) = 3.0;
  }
  std::string text(const char* f) {
    io.flush_all();
    return dir.read(f);
  }
};

TEST(SurfaceOutputs, SnapshotsWriteEverySlotAndLeaveTheStateAlone) {
  Out o;
  const surfwater before = o.sw;
  pondout(o.io, o.sw, 12, 3.5);
  celldetq(o.io, o.sw, 12, 3.5);
  EXPECT_EQ(o.text("pond.txt"),
            "     12  3.50000000E+00     NSTEP   TIME\n"
            " NCELL   PONDING\n"
            "     1  0.000000E+000\n"
            "     2  2.500000E-001\n"
            "     3  0.000000E+000\n");
  EXPECT_EQ(o.text("detail.txt"),
            "     12  3.50000000E+00     NSTEP   TIME\n"
            " NCELL  INDIS  CARODIS  DIAODIS  TOTODIS\n"
            "     1  0.0000000E+000  0.0000000E+000  0.0000000E+000  0.0000000E+000\n"
            "     2  0.0000000E+000  0.1500000E+001  0.0000000E+000  0.1500000E+001\n"
            "     3  0.1500000E+001  0.2000000E+001  0.5000000E+000  0.2500000E+001\n");
  EXPECT_EQ(o.sw.H_CELL.vec(), before.H_CELL.vec());
  EXPECT_EQ(o.sw.VOL_NEW.vec(), before.VOL_NEW.vec());
}

// At the end of a coupled run the last step has shifted its discharges to
// the previous-step arrays: the final snapshot still shows them.
TEST(SurfaceOutputs, FinalSnapshotShowsTheDischargesTheLastStepLeft) {
  Out o;
  celldetq(o.io, o.sw, 12, 3.5);
  const std::string at_step = o.text("detail.txt");
  shift_surface_step(o.sw);

  Out after;
  after.sw = o.sw;
  final_surface_snapshot(after.io, after.sw, true, 12, 3.5);
  EXPECT_EQ(after.text("detail.txt"), at_step);
  EXPECT_NE(after.text("pond.txt").find("     2  2.500000E-001\n"), std::string::npos);

  // A step whose routing did not run shifted nothing: the arrays as they stand.
  Out unrouted;
  final_surface_snapshot(unrouted.io, unrouted.sw, false, 12, 3.5);
  EXPECT_EQ(unrouted.text("detail.txt"), at_step);
}

TEST(SurfaceOutputs, DischargeRecordNamesTheLastCellOfTheSequenceAsOutlet) {
  Out o;
  IArray1 seq(3);
  seq(1) = 1, seq(2) = 2, seq(3) = 3;
  IArray1 qout(1);
  qout(1) = 3;
  detoutq(o.io, 3, 1, 20.0, qout, seq, o.sw);
  EXPECT_EQ(o.text("q.txt"),
            "  2.00000000E+01  2.00000000E+00  5.00000000E-01  1.50000000E+00  0.00000000E+00  0.00000000E+00"
            "  0.00000000E+00\n");
  // Ten values to a line, then the record goes on.
  IArray1 many(9);
  for (int i = 1; i <= 9; ++i) many(i) = 3;
  detoutq(o.io, 3, 9, 30.0, many, seq, o.sw);
  const std::string t = o.text("q.txt");
  const std::string second = t.substr(t.find('\n') + 1);
  EXPECT_EQ(second.find('\n'), 160u);  // 10 fields of 16 columns
  EXPECT_EQ(second.substr(161, 16), "  1.50000000E+00");
}

}  // namespace
}  // namespace quelm
