/*
 * Writes the headings and step records of a run's time series and keeps the running sums behind
 * them in mb_hgraph. mbinit clears the sums and stores the starting fluxes as the previous ones.
 * In a step, accumulate_step has to run before the records with cumulative columns, and
 * shift_fluxes after the last use of the previous fluxes. write_diagnostics_record changes the
 * shared state as well, so it belongs exactly once in a step. Outflows are carried as negative
 * numbers, so a net value is a plain sum. Format strings and argument lists must agree in number
 * and order of values.
 */
#include "results/series.hpp"

#include <cmath>
#include <string>

namespace quelm {

namespace {

const Format F_BAL_HEAD(
    "('#INITIAL VOLUME OF WATER IN THE SUBSURFACE = ',1PE13.5,/,"
    "'#NSTEP       DELTAT         TIME  NLIN   AVG.LIN',"
    "'       STORE1       STORE2       DSTORE   CUM.DSTORE',"
    "'       VIN   CUM.VIN       VOUT   CUM.VOUT   VIN+VOUT       VTOT',"
    "'  M.BAL.ERR   REL. MBE   CUM. MBE CUM.|MBE|',/,"
    "'#  (1)          (2)          (3)   (4)       (5)',"
    "'          (6)          (7)          (8)          (9)',"
    "'      (10)      (11)       (12)       (13)       (14)       (15)',"
    "'       (16)       (17)       (18)      (19)')");
// Nineteen fields, one for each numbered column of F_BAL_HEAD; a column added here needs its place
// in both heading rows and in write_balance_record.
const Format F_BAL_REC(
    "(I6,2(1PE13.6),I6,1PE10.3,2(1PE13.6),2(1PE13.5),2(1PE10.3),        7(1PE11.3),1PE10.3)");

const Format F_ATM_HEAD(
    "('#NSTP            DELTAT         TIME    POT. FLUX',              '    ACT. FLUX    OVL. FLUX    RET. FLUX    SEEP FLUX',           '    REC. FLUX     REC.VOL.')");
const Format F_ATM_REC("(I10,2(1PE13.5),7(1PE13.5))");
const Format F_BND_HEAD(
    "('#NSTEP     DELTAT       TIME   NET NATM,NSF DIR FLUX',           '   NET NATM,NSF NEU FLUX')");
const Format F_BND_REC("(I6,2(1PE11.3),2(11X,1PE13.5))");
const Format F_SEEP_HEAD(
    "('# NSTEP            DELTAT              TIME',                    '  NET SEEPFACE VOL  NET SEEPFACE FLX')");
const Format F_DIR_HEAD(
    "('# NSTEP            DELTAT              TIME',                    ' NET NANSF DIR VOL NET NANSF DIR FLX')");
const Format F_NEU_HEAD(
    "('# NSTEP            DELTAT              TIME',                    ' NET NANSF NEU VOL NET NANSF NEU FLX')");
// Shared by the seepage, Dirichlet and Neumann volume series: step, step size, time, volume over
// the step and mean flux.
const Format F_VOL_REC("(I7,4(4X,1PE17.9))");
const Format F_NUD_HEAD(
    "(18X,'#***** Detailed nudging \"hydrograph\" ***** ',/,"
    "'#nstep    deltat      time   in flux  out flux  net flux',"
    "'    in vol   out vol   net vol in vol/dt outvol/dt netvol/dt',"
    "' cum. vol.')");
const Format F_NUD_REC("(I6,12(1PE10.2))");
const Format F_CUM_HEAD(
    "(21X,'#***** Cumulative flow volumes ***** ',                        /,'# Nstep    Deltat      Time  SeepageF',                          '  nansfDir  nansfNeu   Nudging  net (VTOT)')");
const Format F_CUM_REC("(I7,6(1PE10.2),1PE12.4)");

const Format F_DIAG_ROUTING(
    "('#',17X,' ***** Surface vs subsurface diagnostics ***** ',        /,'#','NNOD    (# of surface nodes)            = ',I6,            /,'#','NCELL   (# of DEM cells)                = ',I6,            /,'#','AREATOT (total catchment surface area)  = ',1PE15.5)");
const Format F_DIAG_LEGEND(
    "('#','Step      (1) : Time step',"
    "/,'#','Deltat    (2) : Time step size',"
    "/,'#','Time      (3) : Time at the end of the step',"
    "/,'#','Back      (4) : Number of back-steps of the step',"
    "/,'#','NL-l      (5) : Nonlinear iterations of the successful attempt',"
    "/,'#','NL-a      (6) : Nonlinear iterations of all attempts (ITUNS for each failed one)',"
    "/,'#','Sdt-l     (7) : Surface routing sub-steps of the successful attempt',"
    "/,'#','Sdt-a     (8) : Surface routing sub-steps of all attempts',"
    "/,'#','Atmpot-vf (9) : Potential atmospheric flux (volumetric; rain +, evaporation -)',"
    "/,'#','Atmpot-v  (10): Potential atmospheric volume over the step',"
    "/,'#','Atmpot-r  (11): Potential atmospheric rate (flux per unit area)',"
    "/,'#','Atmpot-d  (12): Potential atmospheric depth over the step',"
    "/,'#','Atmact-vf (13): Actual atmospheric flux (mean of this and the previous step)',"
    "/,'#','Atmact-v  (14): Actual atmospheric volume over the step',"
    "/,'#','Atmact-r  (15): Actual atmospheric rate (flux per unit area)',"
    "/,'#','Atmact-d  (16): Actual atmospheric depth over the step',"
    "/,'#','Horton    (17): Fraction of surface saturated or ponded by infiltration excess',"
    "/,'#','Dunne     (18): Fraction of surface saturated or ponded by saturation excess',"
    "/,'#','Ponded    (19): Fraction of surface nodes ponded (PNEW > PONDH_MIN)',"
    "/,'#','Satur     (20): Fraction of surface nodes saturated (PNEW > 0)',"
    "/,'#','CPU-sub   (21): CPU seconds of the subsurface module for the step',"
    "/,'#','CPU-surf  (22): CPU seconds of the surface routing module for the step',"
    "/,'#   (1)       (2)       (3)   (4)   (5)   (6)   (7)   (8)',"
    "'        (9)       (10)       (11)       (12)       (13)       (14)',"
    "'       (15)       (16)   (17)   (18)   (19)   (20)       (21)       (22)',"
    "/,'#  Step    Deltat      Time  Back  NL-l  NL-a Sdt-l Sdt-a',"
    "'  Atmpot-vf   Atmpot-v   Atmpot-r   Atmpot-d  Atmact-vf   Atmact-v',"
    "'   Atmact-r   Atmact-d Horton  Dunne Ponded  Satur    CPU-sub   CPU-surf')");
// The 0P cancels the scale factor that 1P leaves in force. Without it a fraction of 0.250 would be
// printed by F7.3 as 2.500.
const Format F_DIAG_REC("(I7,2(1PE10.3),5(I6),8(1PE11.3),4(0PF7.3),2(1PE11.3))");
// The blanks place the totals under the columns of F_DIAG_REC: 20X passes the step size and time,
// each 11X a flux or rate column that has no total, and 28X the four surface fractions of width 7.
const Format F_DIAG_CLOSE(
    "('#',192('='),                                                     /,'#Total:',20X,5(I6),4(11X,1PE11.3),28X,2(1PE11.3))");

// Takes 24 values in three rows of eight: current fluxes, previous fluxes, volumes.
const Format F_LIST_FLUX(
    "(/,'  INFLOW (I) AND OUTFLOW (O) FROM',"
    "' ATMOSPHERIC (A) AND NON-ATMOSPHERIC, NON-SEEPAGE FACE (N)',"
    "/,'  DIRICHLET AND NEUMANN BOUNDARIES: CURRENT FLUX (C F),',"
    "' PREVIOUS FLUX (P F) AND VOLUME OVER THE STEP (VOL)',"
    "/,'      IA DIRIC OA DIRIC IN DIRIC ON DIRIC',"
    "' IA NEUMN OA NEUMN IN NEUMN ON NEUMN',"
    "/,1X,'C F',1X,8(1PE9.1),/,1X,'P F',1X,8(1PE9.1),/,1X,'VOL',1X,8(1PE9.1))");
const Format F_LIST_SEEP(
    "(/,' SUBSURFACE OUTFLOW AT SEEP. FACE BC''S:',' C F=',1PE8.1,' P F=',1PE8.1,' VOL=',1PE8.1)");
const Format F_LIST_TOT(
    "(/,' TOTAL I VOL  TOTAL O VOL  STOR CHNG VOL',"
    "' |   MASS BAL ERROR   REL. MASS BAL ERR (%)',"
    "/,1X,1PE11.3,2X,1PE11.3,2X,1PE13.5,' | ',1PE16.8,3X,1PE18.10)");

const Format F_CONV_HEAD(
    "(  5X,'IOPT   (1 PICARD, 2 NEWTON)             = ',I6,"
    "/,5X,'NLRELX (0 NORELX,1 CONS RELX,2 VAR RELX)= ',I6,"
    "/,5X,'KSLOPE (0 ANA, 1 KSL/ANA, 2 KSL/C-DIFF,',"
    "/,5X,'        3 LOC KSL/ANA, 4 LOC TAN-SLOPE) = ',I6,"
    "/,5X,'TOLUNS (TOLERANCE FOR NONLINEAR ITER)   = ',1PE15.5,"
    "/,5X,'TOLSWI (TOLERANCE FOR BC SWITCHING)     = ',1PE15.5,"
    "/,5X,'L2NORM (0 INFINITY NORM, ELSE L2 NORM)  = ',I6,"
    "//,' nlinr  linr converg error norms  node   PNEW at',"
    "'    POLD at  residual error norms',"
    "/,'  iter  iter       PL2      PINF IKMAX     IKMAX',"
    "'     IKMAX       FL2      FINF',"
    "/,'   (1)   (2)       (3)       (4)   (5)       (6)',"
    "'       (7)       (8)       (9)',"
    "/,1X,77('='))");
const Format F_CONV_BANNER(
    "(23X,' (NSTEP: ',I5,'  DELTAT: ',1PE12.4,'  TIME: ',                 1PE12.4,')')");
const Format F_WT_HEAD("('#TIME      <--- WTDEPTH(NODVP(I)), I=1,2,...,NUMVP --->')");
const Format F_Q_COUNT("('#',I8)");
// The repeat count keeps the heading on one line for up to 5000 cells, the outlet included.
const Format F_Q_HEAD("('#          TIME',1X,5000I16)");
const Format F_NUDSMC_HEAD(
    "('#NSTEP    DELTAT      TIME       ',                              ' <--- NUDSMC(I), I=1,2,...,NUDN --->')");
// The first record holds the step, DELTAT, TIME and ten values. By Fortran's reversion rule only
// the last group is reused, so further records carry up to twelve values and no step number: 25
// values make records of 10, 12 and 3.
const Format F_NUDSMC_REC("(I6,12(1PE13.5))");

// Adds to the previous flux only, and a value of zero goes to the outflow side, where it changes
// nothing. The sums must be cleared beforehand.
void split_add(double v, FluxGroup& in, FluxGroup& out) {
  if (v > 0.0)
    in.prev += v;
  else
    out.prev += v;
}

}  // namespace

// Prepares the state for the first step, which needs previous fluxes although no step has been
// taken. It also writes seven headings, so a second call would repeat them and wipe the cumulative
// sums. The balance heading is left to write_balance_header, which needs the initial volume.
void mbinit(Channels& io, mb_hgraph& mb, int NNOD, const IArray1& IFATM, const RArray1& ATMACT, int NNEU,
            const RArray1& NEUVAL) {
  mb.SEEPAGE.prev = 0.0;
  mb.ACT_FLUX_PREV = 0.0;
  mb.IA_DIRIC.prev = mb.OA_DIRIC.prev = mb.IN_DIRIC.prev = mb.ON_DIRIC.prev = 0.0;
  mb.IA_NEUMN.prev = mb.OA_NEUMN.prev = 0.0;
  for (int i = 1; i <= NNOD; ++i) {
    // Only nodes with IFATM = 0 enter as prescribed fluxes. With ATMACT = 3, -1, 2 and IFATM = 0,
    // 0, 1 the previous actual flux is 2, split into an inflow of 3 and an outflow of -1.
    if (IFATM(i) != 0) continue;
    mb.ACT_FLUX_PREV += ATMACT(i);
    split_add(ATMACT(i), mb.IA_NEUMN, mb.OA_NEUMN);
  }
  mb.IN_NEUMN.prev = mb.ON_NEUMN.prev = 0.0;
  for (int k = 1; k <= NNEU; ++k) split_add(NEUVAL(k), mb.IN_NEUMN, mb.ON_NEUMN);
  mb.NUD_IN.prev = mb.NUD_OUT.prev = 0.0;
  mb.CUM_NUD = 0.0;
  mb.CUM_POT_VOL = mb.CUM_ACT_VOL = 0.0;
  mb.CUM_SEEP = mb.CUM_DIR = mb.CUM_NEU = 0.0;
  mb.VTOT = 0.0;
  mb.STORE2 = 0.0;
  mb.CUM_DSTORE = mb.CUM_VIN = mb.CUM_VOUT = mb.CERRAS = mb.CAERAS = 0.0;

  io.put(ch::atm_flux, F_ATM_HEAD);
  io.put(ch::bnd_flux, F_BND_HEAD);
  io.put(ch::seepage_volume, F_SEEP_HEAD);
  io.put(ch::dirichlet_volume, F_DIR_HEAD);
  io.put(ch::neumann_volume, F_NEU_HEAD);
  io.put(ch::nudging_hydrograph, F_NUD_HEAD);
  io.put(ch::cumulative_volume, F_CUM_HEAD);
}

void write_balance_header(Channels& io, double initial_volume) { io.put(ch::balance, F_BAL_HEAD, initial_volume); }

// Call once per completed step, after its volumes and balance error are set; a second call would
// count the step twice. The potential and actual atmospheric volumes are not summed here but in
// write_diagnostics_record.
void accumulate_step(mb_hgraph& mb) {
  mb.CUM_SEEP += mb.SEEPAGE.vol;
  mb.CUM_VIN += mb.VIN;
  mb.CUM_DIR += mb.IN_DIRIC.vol + mb.ON_DIRIC.vol;
  mb.CUM_NEU += mb.IN_NEUMN.vol + mb.ON_NEUMN.vol;
  mb.CUM_NUD += mb.NUD_IN.vol + mb.NUD_OUT.vol;
  mb.CUM_VOUT += mb.VOUT;
  // VOUT is negative, so this is the net volume: 5 in and -3 out raise VTOT by 2.
  mb.VTOT += mb.VIN + mb.VOUT;
  mb.CUM_DSTORE += mb.DSTORE;
  mb.CERRAS += mb.MBE;
  // Keeps errors of opposite sign from cancelling: after 0.2 and -0.2 CERRAS is 0 while CAERAS is
  // 0.4.
  mb.CAERAS += std::fabs(mb.MBE);
}

void write_balance_record(Channels& io, const StepRecord& s, const RunStats& st, const mb_hgraph& mb) {
  // Linear iterations per nonlinear iteration, 0 when there was none. The casts keep the fraction:
  // 45 over 6 gives 7.5, where integer division would give 7.
  const double avglin = s.ITER > 0 ? static_cast<double>(st.ITLIN_STEP) / static_cast<double>(s.ITER) : 0.0;
  io.put(ch::balance, F_BAL_REC, s.NSTEP, s.DELTAT, s.TIME, s.ITER, avglin, mb.STORE1, mb.STORE2, mb.DSTORE,
         mb.CUM_DSTORE, mb.VIN, mb.CUM_VIN, mb.VOUT, mb.CUM_VOUT, mb.VIN + mb.VOUT, mb.VTOT, mb.MBE, mb.REL_MBE,
         mb.CERRAS, mb.CAERAS);
}

// Prints current and previous fluxes side by side, so it must run before shift_fluxes overwrites
// the previous ones.
void write_balance_blocks(Channels& io, const mb_hgraph& mb, int NSF) {
  // The order is that of the column titles in F_LIST_FLUX, and the three loops below rely on it to
  // fill the rows.
  const FluxGroup* g[8] = {&mb.IA_DIRIC, &mb.OA_DIRIC, &mb.IN_DIRIC, &mb.ON_DIRIC,
                           &mb.IA_NEUMN, &mb.OA_NEUMN, &mb.IN_NEUMN, &mb.ON_NEUMN};
  FArgs a;
  for (const FluxGroup* x : g) a.add(x->cur);
  for (const FluxGroup* x : g) a.add(x->prev);
  for (const FluxGroup* x : g) a.add(x->vol);
  io.put_args(ch::listing, F_LIST_FLUX, a);
  if (NSF > 0) io.put(ch::listing, F_LIST_SEEP, mb.SEEPAGE.cur, mb.SEEPAGE.prev, mb.SEEPAGE.vol);
  io.put(ch::listing, F_LIST_TOT, mb.VIN, mb.VOUT, mb.DSTORE, mb.MBE, mb.REL_MBE);
}

// Closes the step for the eleven flux groups; the current fluxes and volumes stay as they are.
// ACT_FLUX_PREV is not touched, since write_diagnostics_record moves it on.
void shift_fluxes(mb_hgraph& mb) {
  for (FluxGroup* x : {&mb.IA_DIRIC, &mb.OA_DIRIC, &mb.IN_DIRIC, &mb.ON_DIRIC, &mb.IA_NEUMN, &mb.OA_NEUMN,
                       &mb.IN_NEUMN, &mb.ON_NEUMN, &mb.SEEPAGE, &mb.NUD_IN, &mb.NUD_OUT})
    x->prev = x->cur;
}

// The cumulative record prints sums that accumulate_step must already have brought up to this
// step. DELTAT must not be zero, because volumes are divided by it to give mean fluxes over the
// step.
void write_flux_records(Channels& io, const StepRecord& s, const mb_hgraph& mb, double AREATOT, bool nudging) {
  // Recharge volume as a depth over the catchment, 0 when the area is zero.
  const double recvol = AREATOT != 0.0 ? mb.REC_VOL / AREATOT : 0.0;
  io.put(ch::atm_flux, F_ATM_REC, s.NSTEP, s.DELTAT, s.TIME, mb.POT_FLUX, mb.ACT_FLUX, mb.OVL_FLUX, mb.RET_FLUX,
         mb.SEEPAGE.cur, mb.REC_FLUX, recvol);
  io.put(ch::bnd_flux, F_BND_REC, s.NSTEP, s.DELTAT, s.TIME, mb.IN_DIRIC.cur + mb.ON_DIRIC.cur,
         mb.IN_NEUMN.cur + mb.ON_NEUMN.cur);
  const double vdir = mb.IN_DIRIC.vol + mb.ON_DIRIC.vol;
  const double vneu = mb.IN_NEUMN.vol + mb.ON_NEUMN.vol;
  io.put(ch::seepage_volume, F_VOL_REC, s.NSTEP, s.DELTAT, s.TIME, mb.SEEPAGE.vol, mb.SEEPAGE.vol / s.DELTAT);
  io.put(ch::dirichlet_volume, F_VOL_REC, s.NSTEP, s.DELTAT, s.TIME, vdir, vdir / s.DELTAT);
  io.put(ch::neumann_volume, F_VOL_REC, s.NSTEP, s.DELTAT, s.TIME, vneu, vneu / s.DELTAT);
  // mbinit writes the heading of this channel in any case, so without nudging the channel holds
  // the heading alone.
  if (nudging) {
    const double vin = mb.NUD_IN.vol, vout = mb.NUD_OUT.vol;
    io.put(ch::nudging_hydrograph, F_NUD_REC, s.NSTEP, s.DELTAT, s.TIME, mb.NUD_IN.cur, mb.NUD_OUT.cur,
           mb.NUD_IN.cur + mb.NUD_OUT.cur, vin, vout, vin + vout, vin / s.DELTAT, vout / s.DELTAT,
           (vin + vout) / s.DELTAT, mb.CUM_NUD);
  }
  io.put(ch::cumulative_volume, F_CUM_REC, s.NSTEP, s.DELTAT, s.TIME, mb.CUM_SEEP, mb.CUM_DIR, mb.CUM_NEU,
         mb.CUM_NUD, mb.VTOT);
}

// The legend is written with or without routing; only the block of surface sizes depends on it.
void write_diagnostics_header(Channels& io, bool routing, int NNOD, int NCELL, double AREATOT) {
  if (routing) io.put(ch::diagnostics, F_DIAG_ROUTING, NNOD, NCELL, AREATOT);
  io.put(ch::diagnostics, F_DIAG_LEGEND);
}

// Besides printing, it adds the step to the cumulative potential and actual volumes that the
// closing line reports.
void write_diagnostics_record(Channels& io, const StepRecord& s, const RunStats& st, mb_hgraph& mb,
                              const std::array<double, 4>& fractions, double AREATOT) {
  const double dt = s.DELTAT;
  const double pot = mb.POT_FLUX;
  // The actual flux is taken as the mean of the two ends of the step, while the potential flux is
  // used as it stands. With 4 now, 2 before and dt = 10 the flux is 3 and the volume 30. In the
  // first step the earlier value is the one mbinit stored.
  const double act = 0.5 * (mb.ACT_FLUX + mb.ACT_FLUX_PREV);
  // A zero area is replaced by 1, so the columns per unit area then repeat the volumetric ones
  // instead of dividing by zero.
  const double ar = AREATOT != 0.0 ? AREATOT : 1.0;
  // Each failed attempt counts as ITUNS iterations: with ITUNS = 10, two back-steps and 4
  // iterations in the successful attempt the total is 24.
  const int nla = s.ITUNS * st.NBACK_STEP + s.ITER;
  io.put(ch::diagnostics, F_DIAG_REC, s.NSTEP, dt, s.TIME, st.NBACK_STEP, s.ITER, nla, st.NSURF_OK_STEP,
         st.NSURF_ALL_STEP, pot, pot * dt, pot / ar, pot * dt / ar, act, act * dt, act / ar, act * dt / ar,
         fractions[0], fractions[1], fractions[2], fractions[3], st.CPU_SUB_STEP, st.CPU_SURF_STEP);
  mb.CUM_POT_VOL += pot * dt;
  mb.CUM_ACT_VOL += act * dt;
  // Has to follow the computation of act; set earlier, the mean would reduce to the current flux.
  mb.ACT_FLUX_PREV = mb.ACT_FLUX;
}

// Belongs after the last step's record, when the cumulative volumes are complete. Iterations are
// counted as for a single step: ITUNS = 10 with 3 back-steps and 50 successful iterations gives
// 80.
void write_diagnostics_closing(Channels& io, const RunStats& st, const mb_hgraph& mb, int ITUNS, double AREATOT) {
  const double ar = AREATOT != 0.0 ? AREATOT : 1.0;
  io.put(ch::diagnostics, F_DIAG_CLOSE, st.NBACK_TOTAL, st.NITER_OK_TOTAL, ITUNS * st.NBACK_TOTAL + st.NITER_OK_TOTAL,
         st.NSURF_OK_TOTAL, st.NSURF_ALL_TOTAL, mb.CUM_POT_VOL, mb.CUM_POT_VOL / ar, mb.CUM_ACT_VOL,
         mb.CUM_ACT_VOL / ar, st.CPU_SUB_TOTAL, st.CPU_SURF_TOTAL);
}

void write_convergence_header(Channels& io, int IOPT, int NLRELX, int KSLOPE, double TOLUNS, double TOLSWI,
                              int L2NORM) {
  io.put(ch::convergence, F_CONV_HEAD, IOPT, NLRELX, KSLOPE, TOLUNS, TOLSWI, L2NORM);
}

void write_convergence_banner(Channels& io, int NSTEP, double DELTAT, double TIME) {
  io.put(ch::convergence, F_CONV_BANNER, NSTEP, DELTAT, TIME);
}

void write_water_table_header(Channels& io) { io.put(ch::water_table, F_WT_HEAD); }

void write_cell_discharge_header(Channels& io, bool routing, int outlet_cell, const IArray1& QOUTCEL, int NQOUT) {
  // The count includes the outlet cell and is written even without routing, when no list of cells
  // follows. With outlet 120 and QOUTCEL = 15, 64 the count is 3 and the heading lists 120, 15,
  // 64.
  io.put(ch::cell_discharge, F_Q_COUNT, NQOUT + 1);
  if (!routing) return;
  FArgs a;
  a.add(outlet_cell);
  for (int k = 1; k <= NQOUT; ++k) a.add(QOUTCEL(k));
  io.put_args(ch::cell_discharge, F_Q_HEAD, a);
}

void write_nudging_moisture_header(Channels& io) { io.put(ch::nudging_moisture, F_NUDSMC_HEAD); }

void write_nudging_moisture_record(Channels& io, const StepRecord& s, const RArray1& NUDSMC) {
  io.put(ch::nudging_moisture, F_NUDSMC_REC, s.NSTEP, s.DELTAT, s.TIME, NUDSMC.span());
}

}  // namespace quelm
