/*
 * Moves the surface water forward in sub-stepped sweeps and drives runs that consist of surface
 * routing alone. The clock in RunControl names the end of the step being computed: init_surf sets
 * it to the end of the first step, and the loop computes that step before advancing it. Results
 * stay in the new-value arrays of surfwater while the outputs are written, and are shifted to the
 * old ones only afterwards.
 */
#include "driver/routing_run.hpp"

#include <cmath>

#include "common/arrays.hpp"
#include "common/format.hpp"
#include "driver/timestep.hpp"
#include "input/surface_input.hpp"
#include "results/series.hpp"
#include "results/surface_out.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

const Format F_BANNER("(//,'      TIME STEP: ',I8,'    DELTAT: ',1PE12.4,'    TIME: ',1PE12.4,/,5X,66('*'),/)");

}  // namespace

int surface_step(Channels& io, int NROW, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT) {
  double dt_sub = DT;
  const int n = surface_substeps(DT, sw, dt_sub);
  const double start = TIME - DT;
  for (int k = 1; k <= n; ++k) {
    // The first sub-step needs no shift here, since the caller already shifted when it accepted
    // the previous step.
    if (k > 1) shift_surface_step(sw);
    // The last sub-step takes TIME itself, free of the rounding in start + n * dt_sub. With TIME =
    // 1300, DT = 300 and three sub-steps of 100, the sweeps end at 1100, 1200 and 1300.
    const double t = k == n ? TIME : start + k * dt_sub;
    route(io, NROW, NCELL, rn, sw, t, dt_sub);
    altezze(rn, sw, dt_sub);
  }
  return n;
}

void write_cell_table(Channels& io, const DemState& dem) {
  io.open_output(ch::cell_txt, "cell.txt");
  for (int c = 1; c <= dem.NCELL; ++c) io.list(ch::cell_txt, dem.CELL(1, c), dem.CELL(2, c), dem.CELL(3, c), dem.CELL(4, c));
  io.close(ch::cell_txt);
}

void surface_snapshot(Channels& io, const surfwater& sw, int NSTEP, double TIME) {
  pondout(io, sw, NSTEP, TIME);
  celldetq(io, sw, NSTEP, TIME);
}

void init_surf(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  RunControl& rc = s.rc;
  surfwater& sw = s.sw;
  rc.DELTAT = p.DELTAT;
  rc.DTMIN = p.DTMIN;
  rc.DTMAX = p.DTMAX;
  rc.TMAX = p.TMAX;
  rc.TIMEP = 0.0;
  rc.TIME = p.DELTAT;
  rc.NSTEP = 1;
  rc.KPRT = 1;
  s.DTSURF = p.DELTAT;
  // Cleared before store_lake_water runs, so that the clearing cannot wipe the lake water it
  // stores.
  for (RArray1* a : {&sw.QLAT, &sw.QIN_OLD, &sw.QIN_NEW, &sw.QOUT_CAR_OLD, &sw.QOUT_CAR_NEW, &sw.QOUT_DIA_OLD,
                     &sw.QOUT_DIA_NEW, &sw.VOL_OLD, &sw.VOL_NEW, &sw.H_CELL})
    a->fill(0.0);
  sw.COURANT_MAX = sw.CKDX_MAX = 0.0;
  // A lake that starts above its bottom holds that water from the start.
  store_lake_water(s.rn, sw);
  const int NCELNL = s.dem.NCELNL;
  effone(io, NCELNL, s.rn.CELLSEQ, s.rn, s.surf_inp, sw);
  // The block given for time 0 already applies to the first step.
  effnxt(io, NCELNL, s.rn.CELLSEQ, s.rn, rc.TIME, s.surf_inp, sw);

  surface_snapshot(io, sw, 0, 0.0);
  write_water_table_header(io);
  write_cell_discharge_header(io, true, s.rn.CELLSEQ(s.dem.NCELL), p.QOUTCEL, p.NQOUT);
}

bool routing_time_loop(Channels& io, RunState& s, const StepWatch& watch, bool resumed) {
  const RunParams& p = s.params;
  RunControl& rc = s.rc;
  RunStats& st = s.st;
  const int NROW = s.dem.NROW, NCELL = s.dem.NCELL;
  check_surface_step(s.DTSURF);
  while (rc.TIME <= rc.TMAX) {
    // The watch saw the checkpointed step after its outputs and shift were done, so a continued
    // run skips straight to the advance and does not compute or record that step twice.
    if (!resumed) {
      io.put(ch::console, F_BANNER, rc.NSTEP, s.DTSURF, rc.TIME);

      float cpu = 0.0F;
      tim(cpu, 1);
      const int n = surface_step(io, NROW, NCELL, s.rn, s.sw, rc.TIME, s.DTSURF);
      tim(cpu, 2);
      st.CPU_SURF_STEP += cpu;
      st.CPU_SURF_TOTAL += cpu;
      st.NSURF_OK_STEP = st.NSURF_ALL_STEP = n;
      st.NSURF_OK_TOTAL += n;
      st.NSURF_ALL_TOTAL += n;

      detoutq(io, NCELL, p.NQOUT, rc.TIME, p.QOUTCEL, s.rn.CELLSEQ, s.sw);
      // Within a thousandth of a step counts as the end: with DTSURF = 100 and TMAX = 1000, TIME =
      // 999.95 is the last step.
      const bool last = 0.001 * s.DTSURF >= std::fabs(rc.TIME - rc.TMAX);
      if (p.NPRT > 0 && rc.KPRT <= p.NPRT && rc.TIME >= p.TIMPRT(rc.KPRT)) {
        surface_snapshot(io, s.sw, rc.NSTEP, rc.TIME);
        ++rc.KPRT;
      }
      if (last) surface_snapshot(io, s.sw, rc.NSTEP, rc.TMAX);
      shift_surface_step(s.sw);
      dtstat(rc.TIME, s.DTSURF, s.steps);

      // Leaving before the watch means that a signal arriving in the final step does not turn a
      // finished run into an interrupted one.
      if (last) break;
      if (watch && watch(s)) return true;
    }
    resumed = false;
    rc.TIMEP = rc.TIME;
    timupdsup(rc.TIME, s.DTSURF, rc.TMAX);
    check_time_advances(rc.TIMEP, rc.TIME, s.DTSURF);
    effnxt(io, s.dem.NCELNL, s.rn.CELLSEQ, s.rn, rc.TIME, s.surf_inp, s.sw);
    ++rc.NSTEP;
  }
  rc.TIME = rc.TMAX;
  return false;
}

}  // namespace quelm
