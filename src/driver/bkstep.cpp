#include "driver/bkstep.hpp"

#include "boundary/atm_input.hpp"
#include "boundary/nudging.hpp"
#include "boundary/rootuptake.hpp"
#include "driver/timestep.hpp"
#include "flow/peat.hpp"

namespace quelm {

AtmContext atm_context(const RunState& s) {
  AtmContext c;
  c.NNOD = s.mesh.NNOD;
  c.PONDH_MIN = s.params.PONDH_MIN;
  c.PMIN = s.soil.chord_rec.PMIN;
  c.FEDTRA = s.soil.feddes_rec.FEDTRA;
  c.ARENOD = &s.geometry.ARENOD;
  c.pr = &s.pr;
  c.sf = &s.sf;
  return c;
}

void bkstep(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  RunControl& rc = s.rc;
  Heads& h = s.heads;

  // 1. Back to the start of the step.
  h.PNEW = h.PTIMEP;
  for (int k = 1; k <= s.pr.NDIR; ++k) s.fluxes.QPNEW(k) = s.fluxes.QPOLD(k);
  sfrestore(s.sf);
  s.atm.IFATM = s.atm.IFATMP;
  s.atm.ATMACT = s.atm.ATMOLD;

  // 2. A shorter step.
  rc.TIME = rc.TIMEP;
  rc.DELTAT = rc.DELTAT * p.DTREDM - p.DTREDS;
  if (rc.DELTAT <= rc.DTMIN) {
    rc.DELTAT = rc.DTMIN;
    rc.backstep_possible = 0;
  } else {
    rc.backstep_possible = 1;
  }

  // 3. Counted.
  ++s.st.NBACK_STEP;
  ++s.st.NBACK_TOTAL;
  rc.ITER = 1;
  s.st.ITLIN_STEP = 0;

  // 4.
  rc.TIME = rc.TIMEP + rc.DELTAT;
  check_time_advances(rc.TIMEP, rc.TIME, rc.DELTAT);

  // 5. The boundary conditions of the new TIME.
  prescribed_after_backstep(io, LABEL_DIRICHLET_BACKSTEP, ch::dirichlet, ch::listing, ch::dirichlet_log, m, p.IPRT1,
                            s.pr.dir_store, rc.TIME, dirichlet_outputs(s.pr));
  prescribed_after_backstep(io, LABEL_NEUMANN_BACKSTEP, ch::neumann, ch::listing, ch::neumann_log, m, p.IPRT1,
                            s.pr.neu_store, rc.TIME, neumann_outputs(s.pr));
  // The previous block when the shortened step ends at or before the
  // current block's time (the next block's time is later than almost every
  // TIME, and would bring the previous block back after any back-step).
  if (rc.TIME <= sf_current_time(s.sf))
    sfvbak(s.sf);
  else
    sfvrec(s.sf);
  atm_after_backstep(io, atm_context(s), rc.TIME, s.atm);
  // The observation windows open at the new TIME, from those of the start of the step.
  nudbak(io, rc.TIME, s.nud);
  // The root uptake follows the re-evaluated evaporative demand, so that the
  // plants and the surface again share the potential flux of the new TIME.
  etran(io, m.N, m.NNOD, m.NSTR, s.atm.ATMPOT, m.Z, h.PNEW, s.materials.PNODI, m.VEG_TYPE, s.soil.feddes_rec,
        s.sys.QTRANIE);
  if (p.routing_active)
    adrstn(m.NNOD, s.soil.chord_rec.PMIN, h.PNEW, s.atm);
  else
    switch_old(m.NNOD, s.soil.chord_rec.PMIN, h.PNEW, s.atm);

  // The peat state of the start of the step (a function of its heads), in
  // place of the one the failed attempt left.
  if (s.soil.IPEAT != 0) peatst(m, h.PTIMEP, s.soil, s.vg_rec, s.materials, s.sc);

  // 6.
  h.POLD = h.PNEW;
  weight(m.N, p.TETAF, h.PNEW, h.PTIMEP, h.PTNEW);
  h.PTOLD = h.PTNEW;
}

}  // namespace quelm
