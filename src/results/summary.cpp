/*
 * Prints the closing block of the run listing from totals gathered during the run. write_summary
 * goes from volumes and balance errors to flag counters, failure counts, CPU times and step
 * statistics, and reads the clock on the way, which is why it takes the statistics as a mutable
 * reference. The CPU percentages go through share and the averages through ratio, so a run without
 * steps, iterations or measurable time still yields finite numbers.
 */
#include "results/summary.hpp"

#include "common/arrays.hpp"

namespace quelm {

namespace {

const Format F_VOLUMES(
    "(/////,'  CUMULATIVE SEEPAGE FACE FLOW VOLUME     ','       : ',1PE12.5,"
    "/,'  CUMULATIVE NON-ATM, NON-SF DIRICH FLOW V','OLUME  : ',1PE12.5,"
    "/,'  CUMULATIVE NON-ATM, NON-SF NEUMANN FLOW ','VOLUME : ',1PE12.5,"
    "/,'  CUMULATIVE NUDGING TERM \"FLOW\" VOLUME   ','       : ',1PE12.5,"
    "/,'  CUMULATIVE TOTAL NET FLOW VOLUME (VIN + ','VOUT)  : ',1PE12.5)");
// The 0P cancels the 1P of the field before it. A scale factor stays in force for later fields,
// and under 1P an F field would print ten times its value. The CPU and step formats switch back
// for the same reason.
const Format F_CAERAS("(//,'  CUMULATIVE (TOTAL) MBE BASED ON CAERAS  ',' : ',1PE12.5,3X,0PF10.4,' %')");
const Format F_CERRAS("( /,'  CUMULATIVE (TOTAL) MBE BASED ON CERRAS  ',' : ',1PE12.5,3X,0PF10.4,' %')");
const Format F_HGFLAG(
    "(/,' HGFLAG:    (1)    (2)    (3)    (4)    (5)','    (6)    (7)    (8)    (9)',/,8X,9(I6,1X))");
const Format F_SFFLAG("(/,' SFFLAG:    (1)    (2)    (3)    (4)    (5)',/,8X,5(I6,1X))");
const Format F_BACK(
    "( /,'  TOTAL NUMBER OF BACK-STEPPING OCCURRENCES',' = ',I8,"
    "/,'  TOTAL NUMBER OF LINEAR SOLVER FAILURES   ',' = ',I8)");
const Format F_SFEX(
    "( /,'  TOTAL NUMBER OF S-F EX-PT CONV FAIL OCCUR',' = ',I8,"
    "/,'  TOTAL NUMBER OF S-F EX-PT CONV FAILURES  ',' = ',I8)");
const Format F_IBOT("(//,1X,' MINIMUM IBOT VALUE FOR NONSYM SOLVER = ',I10)");
const Format F_CPU(
    "(//,1X,' TOT CPU FOR THE SIMULATION           = ',0PF15.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR NONLINEAR SCHEME         = ',0PF15.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR OVERHEAD (SEE CODE DESC.)= ',0PF15.2,' SECONDS  ',0PF6.2,' %')");
// The nine categories in the columns of their total below them (41X,F11.2
// and F6.2 under the 11 and 7 dashes).
const Format F_CPU_CATS(
    "(/,1X,' TOT CPU FOR UNSAT CHARACTERISTICS    = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR INIT. OF SYSTEM MATRICES = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR LOCAL SYSTEM ASSEMBLY    = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR RHS CALCULATION W/O BC''S = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR GLOBAL LHS SYSTEM MATRIX = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR BC CONTRIBUTIONS TO RHS  = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR LINEAR SOLVER & RESIDUAL = ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR DIR. RESETTING AND DIFMAX= ',0PF11.2,' SECONDS  ',0PF6.2,' %',"
    "/,1X,' TOT CPU FOR B-FLX, M-BAL, SW, & EX-PT= ',0PF11.2,' SECONDS  ',0PF6.2,' %')");
const Format F_CPU_SUM("(41X,'-----------',9X,'-------',/,41X,0PF11.2,' SECONDS  ',0PF6.2,' %')");
const Format F_STEPS(
    "( /,1X,' TOTAL NUMBER OF TIME STEPS           = ',I8,/,"
    "1X,' MINIMUM TIME STEP SIZE USED          = ',1PE15.5,'  AT TIME: ',1PE15.5,/,"
    "1X,' MAXIMUM TIME STEP SIZE USED          = ',1PE15.5,'  AT TIME: ',1PE15.5,/,"
    "1X,' AVERAGE TIME STEP SIZE               = ',1PE15.5,/,"
    "1X,' TOTAL NUMBER OF NONLINEAR ITERATIONS = ',I8,/,"
    "1X,' TOTAL NUMBER OF LINEAR ITERATIONS    = ',I8,'  (= 0 FOR NONSYM)',/,"
    "1X,' AVG NUMBER OF NONLINEAR ITER / STEP  = ',0PF10.2,/,"
    "1X,' AVG NUMBER OF LINEAR ITER / STEP     = ',0PF10.2,/,"
    "1X,' AVG NUMBER OF LINEAR ITER / NL ITER  = ',0PF10.2,/,"
    "1X,' AVG CPU PER TIME STEP                = ',1PE15.5,' SECONDS',/,"
    "1X,' AVG CPU PER NONLINEAR ITERATION      = ',1PE15.5,' SECONDS',/,"
    "1X,' AVG NONLINEAR CPU PER TIME STEP      = ',1PE15.5,' SECONDS',/,"
    "1X,' AVG NONLINEAR CPU PER NL ITERATION   = ',1PE15.5,' SECONDS')");

// Percentage of the total, 0 when the total is zero: 2 of 8 gives 25.
double share(double part, double total) { return total != 0.0 ? 100.0 * part / total : 0.0; }
// Quotient for the averages, 0 when the divisor is zero, as with NSTEP = 0.
double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace

void write_summary(Channels& io, const mb_hgraph& mb, RunStats& st, const SummaryInput& in) {
  io.put(ch::listing, F_VOLUMES, mb.CUM_SEEP, mb.CUM_DIR, mb.CUM_NEU, mb.CUM_NUD, mb.VTOT);
  // The relative errors divide by the net flow volume, so they are left out when it is zero, and
  // also for a steady-state step size. An error of 0.5 on a volume of 200 prints as 0.2500 %. The
  // sign of VTOT carries into the percentage.
  if (in.DELTAT < 1.0e15 && mb.VTOT != 0.0) {
    io.put(ch::listing, F_CAERAS, mb.CAERAS, 100.0 * mb.CAERAS / mb.VTOT);
    io.put(ch::listing, F_CERRAS, mb.CERRAS, 100.0 * mb.CERRAS / mb.VTOT);
  }
  // The argument list is built once and printed twice, so the listing and the surface flag file
  // show identical counters.
  FArgs hg;
  for (int v : st.HGFLAG) hg.add(v);
  io.put_args(ch::listing, F_HGFLAG, hg);
  io.put_args(ch::surface_flag, F_HGFLAG, hg);
  // The seepage-face counters are printed only when the run has seepage faces; the same test
  // guards the extra failure lines further down.
  if (in.NSF > 0) {
    FArgs sf;
    for (int v : st.SFFLAG) sf.add(v);
    io.put_args(ch::listing, F_SFFLAG, sf);
  }
  io.put(ch::listing, F_BACK, st.NBACK_TOTAL, st.NLSFAIL);
  if (in.NSF > 0) io.put(ch::listing, F_SFEX, st.NSFEX_OCCUR, st.NSFEX_FAIL);
  if (in.IOPT != 1 && in.ISOLV == 3) io.put(ch::listing, F_IBOT, st.IBOT_MIN);

  // Has to come before CPU_RUN is copied: until this call the field holds the start value of the
  // clock, and every share and average below would be computed from that.
  tim(st.CPU_RUN, 2);
  const double run = st.CPU_RUN;
  const double nl = st.CPU_NONLIN;
  // Overhead is the remainder of the run time after the nonlinear scheme. With 200 s in total and
  // 150 s nonlinear, the lines show 100, 75 and 25 %.
  io.put(ch::listing, F_CPU, run, 100.0, nl, share(nl, run), run - nl, share(run - nl, run));
  FArgs cats;
  double sum = 0.0;
  // Seconds and percentage are added in pairs because the format takes them alternately. The
  // labels are fixed text, so the order of CPUVEC decides which label a time is printed under.
  for (float c : st.CPUVEC) {
    cats.add(static_cast<double>(c));
    cats.add(share(c, run));
    sum += c;
  }
  io.put_args(ch::listing, F_CPU_CATS, cats);
  // This total is summed from the categories, so its percentage shows how much of the run time
  // they cover.
  io.put(ch::listing, F_CPU_SUM, sum, share(sum, run));

  // Copied to double for the averages, while the format still receives the integer counters for
  // its I8 fields. Seven iterations in two steps average 3.50.
  const double nstep = in.NSTEP;
  const double nit = st.NITERT;
  // The arguments follow the format strictly: each extreme step size is followed by the time it
  // occurred, then come the average step, the two iteration counts and the averages.
  io.put(ch::listing, F_STEPS, in.NSTEP, st.DTSMIN, st.TIMESMIN, st.DTSMAX, st.TIMESMAX, ratio(st.DTSUM, nstep),
         st.NITERT, st.ITLIN_TOTAL, ratio(nit, nstep), ratio(st.ITLIN_TOTAL, nstep), ratio(st.ITLIN_TOTAL, nit),
         ratio(run, nstep), ratio(run, nit), ratio(nl, nstep), ratio(nl, nit));
}

}  // namespace quelm
