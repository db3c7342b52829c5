#include "driver/timeloop.hpp"

#include <cmath>

#include "boundary/atm_input.hpp"
#include "boundary/rootuptake.hpp"
#include "common/arrays.hpp"
#include "common/format.hpp"
#include "flow/peat.hpp"
#include "driver/bkstep.hpp"
#include "driver/routing_run.hpp"
#include "driver/startup.hpp"
#include "driver/surface_diag.hpp"
#include "driver/surface_steps.hpp"
#include "driver/timestep.hpp"
#include "driver/transport_run.hpp"
#include "results/detout.hpp"
#include "results/series.hpp"
#include "results/summary.hpp"
#include "results/surface_out.hpp"
#include "surface/recharge.hpp"

namespace quelm {

namespace {

const Format F_BANNER("(//,'      TIME STEP: ',I8,'    DELTAT: ',1PE12.4,'    TIME: ',1PE12.4,/,5X,66('*'),/)");

// The boundary conditions of the new step (a steady-state step advances none).
void new_step_conditions(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  RunControl& rc = s.rc;
  if (rc.DELTAT >= STEADY_STATE_DT_SP) {
    rc.TIME = rc.DELTAT;
    return;
  }
  bcnxt(io, LABEL_DIRICHLET, ch::dirichlet, ch::listing, ch::dirichlet_log, m, p.IPRT1, s.pr.dir_store, rc.TIME,
        dirichlet_outputs(s.pr));
  bcnxt(io, LABEL_NEUMANN, ch::neumann, ch::listing, ch::neumann_log, m, p.IPRT1, s.pr.neu_store, rc.TIME,
        neumann_outputs(s.pr));
  neumann(m, s.geometry.ARENOD, s.pr.neu_store, s.sc.CKRW, s.KZNOD, neumann_outputs(s.pr));
  if (rc.TIME > s.sf.TSFNXT)
    sfvnxt(io, p.IPRT1, m, s.sf);
  else if (rc.TIME <= sf_current_time(s.sf))
    sfvbak(s.sf);  // a step after a back-step that ends before the current block
  else
    sfvrec(s.sf);
  atmnxt(io, atm_context(s), rc.TIME, s.atm);
  etran(io, m.N, m.NNOD, m.NSTR, s.atm.ATMPOT, m.Z, s.heads.PNEW, s.materials.PNODI, m.VEG_TYPE, s.soil.feddes_rec,
        s.sys.QTRANIE);
  etran_record(io, rc.TIME, m.N, m.NNOD, m.NSTR, s.sys.QTRANIE, p.NR, p.CONTR);
  if (p.routing_active)
    adrstn(m.NNOD, s.soil.chord_rec.PMIN, s.heads.PNEW, s.atm);
  else
    switch_old(m.NNOD, s.soil.chord_rec.PMIN, s.heads.PNEW, s.atm);
  nudnxt(io, rc.TIME, s.nud);
  transport_new_step(io, s);
}

// Attempts of the step until one is accepted (converged, or failed for good).
void attempts(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  RunControl& rc = s.rc;
  Heads& h = s.heads;
  for (;;) {
    fit_held_rows(s);  // the blocks of a new step or of a back-step may have more entries
    for (int k = 1; k <= s.pr.NDIR; ++k) s.sys.NODDIR(k) = s.pr.DIRNOD(k);
    s.sys.NUMDIR = s.pr.NDIR;

    io.put(ch::listing, F_BANNER, rc.NSTEP, rc.DELTAT, rc.TIME);
    io.put(ch::console, F_BANNER, rc.NSTEP, rc.DELTAT, rc.TIME);
    write_convergence_banner(io, rc.NSTEP, rc.DELTAT, rc.TIME);

    // The routing first, with the exchange fluxes of the last solution; its
    // ponding heads are boundary data of this solution.
    if (p.routing_active) coupled_surface_attempt(io, s);

    for (int i = 1; i <= m.NNOD; ++i) h.POLD(i) = h.PNEW(i);
    NonlinearStep& ns = s.step;
    ns = NonlinearStep{};
    ns.ITER = rc.ITER;
    ns.backstep_possible = rc.backstep_possible;
    ns.routing_active = p.routing_active;
    s.sf.TIME = rc.TIME;
    ns.pond = p.routing_active ? &s.cs.pond : nullptr;
    ns.nud = s.nud.NUDN > 0 ? &s.nud : nullptr;
    ns.TIME = rc.TIME;
    float cpu = 0.0F;
    tim(cpu, 1);
    zura3v(io, p, rc.DELTAT, m, s.geometry, s.pattern, s.soil, s.vg_rec, s.materials, h, s.sc, s.sys, s.fluxes,
           s.pr, s.atm, s.sf, s.mb, s.st, s.nv, ns);
    tim(cpu, 2);
    s.st.CPU_SUB_STEP += cpu;
    s.st.CPU_SUB_TOTAL += cpu;
    rc.ITER = ns.ITER;
    if (p.routing_active) coupled_after_solution(s);
    if (ns.backstep == 0) {
      if (p.routing_active) coupled_accepted_attempt(s);
      return;
    }

    if (p.routing_active) coupled_backstep(s);
    bkstep(io, s);
    neumann(m, s.geometry.ARENOD, s.pr.neu_store, s.sc.CKRWP, s.KZNOD, neumann_outputs(s.pr));
    transport_after_backstep(io, s);
  }
}

// The records of an accepted step and the outputs due.
void accepted(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  const Geometry& g = s.geometry;
  RunControl& rc = s.rc;
  Heads& h = s.heads;
  mb_hgraph& mb = s.mb;

  s.st.NITER_OK_TOTAL += rc.ITER;

  // Characteristics and stored volume at the new heads.
  const bool peat = s.soil.IPEAT != 0;
  if (peat)
    chvelop(m, h.PNEW, s.soil, s.vg_rec, s.materials, s.sc);
  else
    chvelo(m.N, m.NT, m.NTRI, m.TP, m.TETRA, h.PNEW, s.materials.SNODI, s.materials.PNODI, s.soil, s.vg_rec, s.sc.SW,
           s.sc.CKRW, s.sc.SWE, s.sc.CKRWE);
  mb.STORE1 = mb.STORE2;
  storcal(m.N, mb.STORE2, s.storage_change_sum, mb.DSTORE, s.sc.SW, peat ? s.materials.PORE : s.materials.PNODI,
          g.VOLNOD);

  // Velocities (for the outputs, the faces of transport and the face
  // fluxes; the vertical one for the recharge), the face types and vectors
  // of the step, balance blocks and the balance record; the current fluxes
  // become the previous ones.
  flow_velocities(s);
  face_fluxes_of_step(s);
  const StepRecord rec{rc.NSTEP, rc.DELTAT, rc.TIME, rc.ITER, p.ITUNS};
  accumulate_step(mb);
  write_balance_blocks(io, mb, s.sf.NSF);
  write_balance_record(io, rec, s.st, mb);
  transport_stage(io, s);
  shift_fluxes(mb);
  for (int k = 1; k <= s.pr.NDIR; ++k) s.fluxes.QPOLD(k) = s.fluxes.QPNEW(k);
  sfaccept(s.sf, s.step.seepage_nochange, s.st.SFFLAG);

  s.atm.IFATMP = s.atm.IFATM;
  if (p.routing_active)
    detoutq(io, s.dem.NCELL, p.NQOUT, rc.TIME, p.QOUTCEL, s.rn.CELLSEQ, s.sw, s.cs.solute ? &s.cs.ts : nullptr);
  if (p.NUMVP > 0) wtdepth(io, p.NUMVP, p.NODVP, m.NSTR, m.NNOD, rc.TIME, m.Z, h.PNEW);

  hgraph(io, m.NNOD, rc.TIME, s.soil.chord_rec.PMIN, s.atm, h.PNEW, mb, s.st.HGFLAG);
  recharge(m.NNOD, m.NSTR, h.PNEW, s.vel.WNOD, g.ARENOD, rc.DELTAT, false, s.RECNOD, mb);
  write_flux_records(io, rec, mb, rc.AREATOT, s.nud.NUDN > 0);
  write_diagnostics_record(io, rec, s.st, mb, sat_frac(m.NNOD, m.NSTR, p.PONDH_MIN, h.PNEW), rc.AREATOT);
  if (s.nud.NUDN > 0) {
    // The nudging volume of the step, and the simulated values at the
    // points at the new heads.
    nudacc(rc.DELTAT, s.nud);
    nudcpt(m, h.PNEW, s.sc.SW, s.soil.IPEAT != 0 ? s.materials.PORE : s.materials.PNODI, s.nud);
    write_nudging_moisture_record(io, rec, s.nud.NUDSMC);
  }

  // At most one output time per step.
  if (p.NPRT > 0 && rc.KPRT <= p.NPRT && rc.TIME >= p.TIMPRT(rc.KPRT)) {
    detout(io, detout_input(s, false), s.SATSUR);
    if (p.routing_active) surface_snapshot(io, s.sw, rc.NSTEP, rc.TIME);
    vtk_snapshot(io, s, VTK_INITIAL + rc.KPRT, rc.TIME);
    solute_snapshot(io, s, VTK_INITIAL + rc.KPRT, rc.TIME, rc.KPRT);
    ++rc.KPRT;
  }

  // The accepted state becomes the previous state.
  s.atm.IFATMP = s.atm.IFATM;
  s.atm.ATMOLD = s.atm.ATMACT;
  h.PTIMEP = h.PNEW;
  s.sc.CKRWP = s.sc.CKRW;
  rc.pond_flag_prev = rc.pond_flag;
  if (p.routing_active) coupled_shift(s);

  dtstat(rc.TIME, rc.DELTAT, s.steps);
}

}  // namespace

bool time_loop(Channels& io, RunState& s, const StepWatch& watch, bool resumed) {
  const RunParams& p = s.params;
  RunControl& rc = s.rc;
  Heads& h = s.heads;
  if (!p.subsurface_active) return routing_time_loop(io, s, watch, resumed);
  check_step_bounds(rc.DELTAT, rc.DTMIN, rc.DTMAX);
  while (rc.TIME <= rc.TMAX) {
    if (!resumed) {
      new_step_conditions(io, s);
      h.POLD = h.PNEW;
      weight(s.mesh.N, p.TETAF, h.PNEW, h.PTIMEP, h.PTNEW);
      h.PTOLD = h.PTNEW;

      attempts(io, s);
      accepted(io, s);

      if (s.step.terminate != 0) return true;
      if (rc.DELTAT >= STEADY_STATE_DT || 0.001 * rc.DELTAT >= std::fabs(rc.TIME - rc.TMAX)) return false;
      if (watch && watch(s)) return true;
    }
    resumed = false;
    timupd(rc.TIMEP, rc.TIME, rc.DELTAT, rc.DTMIN, rc.DTMAX, rc.TMAX, p.DTMAGA, p.DTMAGM, p.DTREDS, p.DTREDM,
           rc.backstep_possible, rc.ITER, p.ITUNS1, p.ITUNS2);
    check_time_advances(rc.TIMEP, rc.TIME, rc.DELTAT);
    timnxt(rc.NSTEP, rc.ITER, s.st.ITLIN_STEP, s.st.NBACK_STEP, s.st.NSURF_ALL_STEP, s.st.CPU_SUB_STEP,
           s.st.CPU_SURF_STEP);
    s.st.NSURF_OK_STEP = 0;
  }
  return false;
}

void end_of_run(Channels& io, RunState& s, bool ended_early) {
  const RunParams& p = s.params;
  RunControl& rc = s.rc;
  // NSTEP numbers the step being prepared: a run that accepted none (TMAX
  // not positive) took no step, and its last snapshot and summary say so.
  if (s.steps.dt_smallest >= StepStats{}.dt_smallest) rc.NSTEP = 0;
  // A routing-only run wrote its last snapshot in its time loop and has no
  // subsurface summary.
  if (!p.subsurface_active) return;
  // A run that ended early keeps the time it reached in its last snapshot.
  if (!ended_early) rc.TIME = rc.TMAX;
  detout(io, detout_input(s, false), s.SATSUR);
  // The last step's discharges were moved to the previous-step arrays when
  // its routing ran.
  if (p.routing_active) final_surface_snapshot(io, s.sw, s.cs.routed, rc.NSTEP, rc.TIME);
  vtk_snapshot(io, s, VTK_INITIAL + rc.KPRT, rc.TIME);
  solute_snapshot(io, s, VTK_INITIAL + rc.KPRT, rc.TIME, rc.KPRT);
  write_diagnostics_closing(io, s.st, s.mb, p.ITUNS, rc.AREATOT);
  if (p.routing_active) write_surface_solute_totals(io, s);

  s.st.DTSMAX = s.steps.dt_largest;
  s.st.TIMESMAX = s.steps.time_largest;
  s.st.DTSMIN = s.steps.dt_smallest;
  s.st.TIMESMIN = s.steps.time_smallest;
  s.st.DTSUM = s.steps.dt_sum;
  SummaryInput in;
  in.DELTAT = rc.DELTAT;
  in.NSTEP = rc.NSTEP;
  in.NSF = s.sf.NSF;
  in.IOPT = p.IOPT;
  in.ISOLV = p.ISOLV;
  write_summary(io, s.mb, s.st, in);
}

}  // namespace quelm
