#include "flow/zura3v.hpp"

#include <algorithm>
#include <cmath>

#include "boundary/seepage_update.hpp"
#include "capacities.hpp"
#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "flow/newton.hpp"
#include "flow/slopes.hpp"
#include "flow/update_checks.hpp"

namespace quelm {

namespace {

const Format F_LINEAR_HEADER("(/,'      LINEAR SOLVER CONVERGENCE BEHAVIOR',/,' iter       residual  real residual')");
const Format F_NONLINEAR_HEADER(
    "(/,'                     NONLINEAR CONVERGENCE BEHAVIOR ',"
    "/,' iter- convergence error norms  node    PNEW at',"
    "'    POLD at  residual error norms',"
    "/,' ation         PL2      PIKMAX IKMAX      IKMAX',"
    "'      IKMAX        FL2       FINF')");
const Format F_ITERATION("(I6,2(1PE12.4),I6,2(1PE11.2),2(1PE11.3))");
const Format F_CONVERGENCE_LOG("(2I6,2(1PE10.3),I6,2(1PE10.2),2(1PE10.3))");
const Format F_NOT_ACHIEVED("(1X,'CONVERGENCE NOT ACHIEVED IN ',I4,' ITERATIONS')");
const Format F_BACKSTEP("(1X,'>>> BACK-STEPPING...')");
const Format F_NO_BACKSTEP("(1X,'>>> NO BACK-STEPPING POSSIBLE -- SIMULATION WILL ','TERMINATE')");
const Format F_ACHIEVED("(1X,'CONVERGENCE ACHIEVED IN ',I4,' ITERATIONS')");

// CPU categories written here: the head-change measure with the relaxation,
// and the balance with the switching and the seepage faces.
constexpr std::size_t CPU_DIFMAX = 7, CPU_BALANCE = 8;

// The signed value of largest magnitude of PNEW - POLD and its node, the
// later node on ties.
inline void largest_change(int N, const double* pn, const double* po, double& d, int& node) {
  double amax = 0.0;
  d = 0.0;
  node = N;
  for (int i = 0; i < N; ++i) {
    const double di = pn[i] - po[i];
    if (std::fabs(di) >= amax) {
      amax = std::fabs(di);
      d = di;
      node = i + 1;
    }
  }
}

inline double change_measure(const RunParams& p, const ChangeNorms& cn) { return p.L2NORM != 0 ? cn.PL2 : cn.PINF; }

}  // namespace

void size_normvl(normvl& nv, int ITUNS) {
  const int n = std::max(ITUNS, cap::MAXIT);
  nv.PIKMAX.resize(n);
  nv.PNEW.resize(n);
  nv.POLD.resize(n);
  nv.PL2.resize(n);
  nv.FINF.resize(n);
  nv.FL2.resize(n);
  nv.IKMAX.resize(n);
}

void weight(int N, double TETAF, const RArray1& PNEW, const RArray1& PTIMEP, RArray1& PTNEW) {
  for (int i = 1; i <= N; ++i) PTNEW(i) = TETAF * PNEW(i) + (1.0 - TETAF) * PTIMEP(i);
}

void relax(int N, double OMEGA, RArray1& PNEW, const RArray1& POLD) {
  for (int i = 1; i <= N; ++i) PNEW(i) = OMEGA * PNEW(i) + (1.0 - OMEGA) * POLD(i);
}

void relxom(int N, int ITER, const RArray1& PNEW, const RArray1& POLD, const normvl& nv, double& OMEGA) {
  if (ITER <= 1) {
    OMEGA = 1.0;
    return;
  }
  double d = 0.0;
  int node = 0;
  largest_change(N, PNEW.data(), POLD.data(), d, node);
  const double last = nv.PIKMAX(ITER - 1) * OMEGA;
  if (last == 0.0) {
    OMEGA = 1.0;
    return;
  }
  const double x = d / last;
  OMEGA = x >= -1.0 ? (3.0 + x) / (3.0 + std::fabs(x)) : 0.5 / std::fabs(x);
}

void norms(int N, const RArray1& PNEW, const RArray1& POLD, const RArray1& TNOTI, ChangeNorms& cn) {
  largest_change(N, PNEW.data(), POLD.data(), cn.PIKMAX, cn.IKMAX);
  cn.PINF = std::fabs(cn.PIKMAX);
  double s = 0.0, f2 = 0.0, finf = 0.0;
  const double *pn = PNEW.data(), *po = POLD.data(), *t = TNOTI.data();
  for (int i = 0; i < N; ++i) {
    const double d = pn[i] - po[i];
    s += d * d;
    f2 += t[i] * t[i];
    finf = std::max(finf, std::fabs(t[i]));
  }
  cn.PL2 = std::sqrt(s);
  cn.FINF = finf;
  cn.FL2 = std::sqrt(f2);
}

void conver(Channels& io, const RunParams& p, int ITER, int ITLIN, int NNOD, double PMIN, bool routing_active,
            RArray1& PNEW, const RArray1& POLD, const RArray1& TNOTI, AtmosphericState& atm, Seepage& sf,
            normvl& nv, ChangeNorms& cn, int& seepage_nochange, RunStats& stats, PondSwitch* pond) {
  const int N = PNEW.size();
  float t = 0.0F;
  tim_phase(t, 1);
  norms(N, PNEW, POLD, TNOTI, cn);
  nv.PIKMAX(ITER) = cn.PIKMAX;
  nv.IKMAX(ITER) = cn.IKMAX;
  nv.PNEW(ITER) = PNEW(cn.IKMAX);
  nv.POLD(ITER) = POLD(cn.IKMAX);
  nv.PL2(ITER) = cn.PL2;
  nv.FINF(ITER) = cn.FINF;
  nv.FL2(ITER) = cn.FL2;
  tim_phase(t, 2);
  stats.CPUVEC[CPU_DIFMAX] += t;

  io.put(ch::console, F_ITERATION, ITER, cn.PL2, cn.PIKMAX, cn.IKMAX, nv.PNEW(ITER), nv.POLD(ITER), cn.FL2, cn.FINF);
  io.put(ch::convergence, F_CONVERGENCE_LOG, ITER, ITLIN, cn.PL2, cn.PINF, cn.IKMAX, nv.PNEW(ITER), nv.POLD(ITER),
         cn.FL2, cn.FINF);

  tim_phase(t, 1);
  if (p.TOLSWI >= change_measure(p, cn)) {
    // With the surface routing on, the ponded and saturated nodes exchange
    // their water with the routing cells.
    if (!routing_active)
      switch_old(NNOD, PMIN, PNEW, atm);
    else if (pond != nullptr)
      switch_(NNOD, PMIN, *pond, PNEW, atm);
  }
  seepage_nochange = 1;
  if (sf.NSF >= 1) {
    if (p.ISFONE != 0) {
      io.list(ch::console, "CHANGE CODE IN conver", "FOR ISFONE=1");
      fatal_error("");
    }
    // The seepage-face update counts the nodes that change state; none
    // changing leaves seepage_nochange set, any clears it and is counted.
    const int changed = extall(io, sf.TIME, PNEW, sf, stats.SFFLAG);
    if (changed > 0) {
      seepage_nochange = 0;
      ++stats.NSFEX_OCCUR;
      stats.NSFEX_FAIL += changed;
    }
  }
  tim_phase(t, 2);
  stats.CPUVEC[CPU_BALANCE] += t;
}

void zura3v(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            NodalFluxes& q, const Prescribed& bc, AtmosphericState& atm, Seepage& sf, mb_hgraph& mb,
            RunStats& stats, normvl& nv, NonlinearStep& st) {
  float tstep = 0.0F, t = 0.0F;
  tim(tstep, 1);
  // The phases are timed on the cheap phase clock; at the end the step's one
  // reading of user time turns them into processor time.
  const std::array<float, 9> cpu_before = stats.CPUVEC;
  const double phase_start = phase_seconds();
  const int N = m.N;
  const double PMIN = soil.chord_rec.PMIN;
  const bool seepage_check = p.ISFCVG == 1 && sf.NSF >= 1;
  if (nv.PIKMAX.size() < std::max(p.ITUNS, 1)) size_normvl(nv, p.ITUNS);

  io.put(ch::listing, F_LINEAR_HEADER);
  io.put(ch::console, F_NONLINEAR_HEADER);

  st.OMEGA = p.OMEGA;
  st.ITER = 1;
  // No update of this step has been measured yet (flow/slopes.hpp).
  forget_chords(sc.SWUPD);
  init0r(sc.SWUPDE.size(), sc.SWUPDE);
  init0r(N, sc.PDPREV);
  // The Picard matrix of the substitute slopes (KSLOPE 1 to 4) is not the
  // derivative of the residual's storage term: reversing updates are
  // damped, and a step converges only when the storage its last update left
  // out is within the tolerance as well (flow/update_checks.hpp).  The
  // analytic slopes of the closed forms are the derivative, and their
  // iteration is left as it is; so is that of the tables, whose
  // element-assembled matrix is the derivative within a segment (damping
  // measured slower on them, and a table ending below saturation has a jump
  // at its top that no iterate gets exactly right).
  const bool checked = p.IOPT == 1 && soil.IPEAT == 0 && soil.IVGHU != -1 && p.KSLOPE != 0;
  for (;;) {
    st.backstep = 0;
    st.terminate = 0;
    if (p.IOPT == 1)
      picard(io, p, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, bc, atm, sf, stats, st.ITLIN, st.lsfail, st.nud,
             st.TIME);
    else
      newton(io, p, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, bc, atm, sf, stats, st.ITLIN, st.lsfail);
    // the user's relaxation, when asked for, is the damping
    const int damped =
        checked && p.NLRELX == 0 ? damp_reversals(N, sys.NUMDIR, sys.NODDIR, p.TOLUNS, h.POLD, h.PNEW, sys.PDIFF, sc.PDPREV) : 0;

    tim_phase(t, 1);
    masbal(p.TETAF, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, bc, sf, atm, q, mb,
           st.nud != nullptr && st.nud->NUDN > 0 ? &st.nud->NUDNOD : nullptr, p.IOPT);
    tim_phase(t, 2);
    stats.CPUVEC[CPU_BALANCE] += t;

    tim_phase(t, 1);
    if (p.NLRELX == 1) {
      relax(N, st.OMEGA, h.PNEW, h.POLD);
    } else if (p.NLRELX == 2) {
      relxom(N, st.ITER, h.PNEW, h.POLD, nv, st.OMEGA);
      relax(N, st.OMEGA, h.PNEW, h.POLD);
    }
    tim_phase(t, 2);
    stats.CPUVEC[CPU_DIFMAX] += t;

    conver(io, p, st.ITER, st.ITLIN, m.NNOD, PMIN, st.routing_active, h.PNEW, h.POLD, sys.TNOTI, atm, sf, nv,
           st.norms, st.seepage_nochange, stats, st.pond);

    const ChangeNorms& cn = st.norms;
    st.iterations_left = st.ITER < p.ITUNS ? 1 : 0;
    // A norm that is not a number counts as divergence: nothing after it
    // could converge.
    st.diverged = !(cn.PL2 < p.ERNLMX) || !(cn.PINF < p.ERNLMX) || !(cn.FL2 < p.ERNLMX) || !(cn.FINF < p.ERNLMX);
    st.converged = change_measure(p, cn) <= p.TOLUNS ? 1 : 0;
    if (checked && st.converged != 0)
      st.converged = damped == 0 && storage_left_out(N, sys.NUMDIR, sys.NODDIR, p.LUMP, p.L2NORM, DELTAT, pat,
                                                     sys.COEF1, sys.COEF4, sys.MPD, sys.COEF5, h.PNEW, h.POLD, sc.SWUPD,
                                                     sys.SCR) <= p.TOLUNS
                         ? 1
                         : 0;

    if (st.lsfail != 0 || st.diverged != 0 || st.ITER >= p.ITUNS) break;
    if (st.converged != 0 && (!seepage_check || st.seepage_nochange != 0)) break;

    for (int f = 1; f <= sf.NSF; ++f)
      for (int k = 1; k <= sf.NSFNUM(f); ++k) sf.SFFLAGP(k, f) = sf.SFFLAG(k, f);
    vcopyr(N, h.POLD, h.PNEW);
    vcopyr(N, h.PTOLD, h.PTNEW);
    weight(N, p.TETAF, h.PNEW, h.PTIMEP, h.PTNEW);
    ++st.ITER;
  }

  stats.NITERT += st.ITER;
  io.put(ch::listing, F_NONLINEAR_HEADER);
  for (int it = 1; it <= st.ITER; ++it)
    io.put(ch::listing, F_ITERATION, it, nv.PL2(it), nv.PIKMAX(it), nv.IKMAX(it), nv.PNEW(it), nv.POLD(it), nv.FL2(it),
           nv.FINF(it));

  const bool failed = st.lsfail != 0 || st.diverged != 0 || st.converged == 0 ||
                      (seepage_check && st.seepage_nochange == 0);
  if (failed) {
    io.put(ch::listing, F_NOT_ACHIEVED, st.ITER);
    io.put(ch::console, F_NOT_ACHIEVED, st.ITER);
    if (st.backstep_possible != 0) {
      io.put(ch::listing, F_BACKSTEP);
      st.backstep = 1;
    } else {
      io.put(ch::listing, F_NO_BACKSTEP);
      st.terminate = 1;
    }
  } else {
    io.put(ch::listing, F_ACHIEVED, st.ITER);
    io.put(ch::console, F_ACHIEVED, st.ITER);
  }

  tim(tstep, 2);
  share_cpu(stats.CPUVEC, cpu_before, tstep, phase_seconds() - phase_start);
  st.cpu = tstep;
  stats.CPU_NONLIN += tstep;
}

}  // namespace quelm
