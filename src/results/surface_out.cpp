/*
 * Writes the surface state cell by cell and the discharge series of the outlet and selected cells.
 * pondout and cell_discharges both put a step and time line plus a title before their rows, and
 * celldetq and final_surface_snapshot differ in which step's arrays they hand to cell_discharges.
 * detoutq collects a whole record in one argument list before printing it.
 */
#include "results/surface_out.hpp"

#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_SNAPSHOT("(I7,1PE16.8,'     NSTEP   TIME')");
const Format F_POND_TITLE("(' NCELL   PONDING')");
const Format F_POND("(I6,1PE15.6E3)");
const Format F_DETQ_TITLE("(' NCELL  INDIS  CARODIS  DIAODIS  TOTODIS')");
const Format F_DETQ("(I6,4000E16.7E3)");
// Ten values fit on a line and a longer record continues on the next. detoutq sends 5 + 2 NQOUT
// values, so NQOUT = 3 gives eleven and a second line with one value.
const Format F_DETOUTQ("(10(1PE16.8))");

}  // namespace

void pondout(Channels& io, const surfwater& sw, int NSTEP, double TIME) {
  io.put(ch::cell_ponding, F_SNAPSHOT, NSTEP, TIME);
  io.put(ch::cell_ponding, F_POND_TITLE);
  for (int i = 1; i <= sw.H_CELL.size(); ++i) io.put(ch::cell_ponding, F_POND, i, sw.H_CELL(i));
}

namespace {

void cell_discharges(Channels& io, const RArray1& QIN, const RArray1& QCAR, const RArray1& QDIA, int NSTEP,
                     double TIME) {
  io.put(ch::cell_detail, F_SNAPSHOT, NSTEP, TIME);
  io.put(ch::cell_detail, F_DETQ_TITLE);
  for (int i = 1; i <= QIN.size(); ++i) {
    const double qin = QIN(i), qc = QCAR(i), qd = QDIA(i);
    io.put(ch::cell_detail, F_DETQ, i, qin, qc, qd, qc + qd);
  }
}

}  // namespace

void celldetq(Channels& io, const surfwater& sw, int NSTEP, double TIME) {
  cell_discharges(io, sw.QIN_NEW, sw.QOUT_CAR_NEW, sw.QOUT_DIA_NEW, NSTEP, TIME);
}

void final_surface_snapshot(Channels& io, const surfwater& sw, bool shifted, int NSTEP, double TIME) {
  pondout(io, sw, NSTEP, TIME);
  if (shifted)
    cell_discharges(io, sw.QIN_OLD, sw.QOUT_CAR_OLD, sw.QOUT_DIA_OLD, NSTEP, TIME);
  else
    celldetq(io, sw, NSTEP, TIME);
}

void detoutq(Channels& io, int NCELL, int NQOUT, double TIME, const IArray1& QOUTCEL, const IArray1& CELLSEQ,
             const surfwater& sw, const transpsurf* ts) {
  // NCELL must be at least 1, as the sequence is indexed from 1.
  const int outlet = CELLSEQ(NCELL);
  FArgs a;
  a.add(TIME);
  a.add(sw.QOUT_CAR_NEW(outlet));
  a.add(sw.QOUT_DIA_NEW(outlet));
  for (int i = 1; i <= NQOUT; ++i) a.add(sw.QIN_NEW(QOUTCEL(i)));
  // Zeros stand in for the solute columns without transport, so the number of values per record
  // does not depend on it.
  a.add(ts ? ts->QOUT_CAR_NEW(outlet) : 0.0);
  a.add(ts ? ts->QOUT_DIA_NEW(outlet) : 0.0);
  for (int i = 1; i <= NQOUT; ++i) a.add(ts ? ts->QIN_NEW(QOUTCEL(i)) : 0.0);
  io.put_args(ch::cell_discharge, F_DETOUTQ, a);
}

}  // namespace quelm
