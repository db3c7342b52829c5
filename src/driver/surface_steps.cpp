#include "driver/surface_steps.hpp"

#include "common/arrays.hpp"
#include "driver/run_state.hpp"
#include "surface/routing.hpp"
#include "transport/surface_solute.hpp"

namespace quelm {

void coupled_setup(RunState& s) {
  const DemState& d = s.dem;
  CoupledSurface& c = s.cs;
  SurfaceTables& t = c.tables;
  t.NROW = d.NROW;
  t.NCOL = d.NCOL;
  t.DOSTEP = d.DOSTEP;
  t.NBLOCK = d.NBLOCK;
  t.NCELL = d.NCELL;
  t.NNOD = s.mesh.NNOD;
  t.NTRI = s.mesh.NTRI;
  t.DELTA_X = s.rn.DELTA_X != 0.0 ? s.rn.DELTA_X : d.DELTA_X;
  t.DELTA_Y = s.rn.DELTA_Y != 0.0 ? s.rn.DELTA_Y : d.DELTA_Y;
  t.CELL = &d.CELL;
  t.DEM_MAP = &d.DEM_MAP;
  t.INDCEL = &d.INDCEL;
  t.INDCELWL = &d.INDCELWL;
  t.LAKES_MAP = &d.LAKES_MAP;
  t.ELEV_CELLWL = &d.ELEV_CELLWL;
  t.TP2D = &d.TP2D;
  t.TRIANG = &s.mesh.TRIANG;
  t.ARENOD = &s.geometry.ARENOD;
  size_exchange(t, c.ex);

  c.saved_sw = s.sw;
  c.saved_PONDNOD.resize(s.mesh.NNOD, 0.0);
  c.OVFLP.resize(s.mesh.NNOD, 0.0);
  c.pond.PONDH_MIN = s.params.PONDH_MIN;
  c.pond.ARENOD = &s.geometry.ARENOD;
  c.pond.QTRANIE = &s.sys.QTRANIE;

  c.solute = s.params.transport_active;
  if (c.solute) {
    const Mesh& m = s.mesh;
    size_transpsurf(c.ts, routing_slots(d.NROW, d.NCOL), c.ex.PONDCEL.size(), d.NBLOCK, m.NNOD, m.N);
    init_sr_tra(c.ts);
    reservoir_cells(s.sw, c.ts);
    c.saved_ts = c.ts;
    s.sw.MCC.resize(8 * d.NCELL, 0.0);
    c.saved_sw = s.sw;
    c.saved_CNEW.resize(m.NT, 0.0);
    c.saved_COLD.resize(m.NT, 0.0);
    c.saved_CNNEW.resize(m.N, 0.0);
    c.saved_SW.resize(m.N, 0.0);
    c.saved_CONCNOD.resize(m.NNOD, 0.0);
  }
}

namespace {

SurfaceNodeSolute node_solute(const RunState& s) {
  SurfaceNodeSolute n;
  n.NNOD = s.mesh.NNOD;
  n.IFATM = &s.atm.IFATM;
  n.IFATMP = &s.atm.IFATMP;
  n.PNEW = &s.heads.PNEW;
  n.ATMPOT = &s.atm.ATMPOT;
  n.ATMACT = &s.atm.ATMACT;
  n.PONDNOD = &s.atm.PONDNOD;
  n.ARENOD = &s.geometry.ARENOD;
  n.ATMCONC = &s.tr.ATMCONC;
  return n;
}

// The masses the cells could not keep over the attempt go back to the soil
// water of the nodes of their blocks, and the element concentrations take
// the change (before COLD := CNEW, so a back-step undoes it).
void mixing_correction(RunState& s) {
  CoupledSurface& c = s.cs;
  TransportState& t = s.tr;
  const int NNOD = s.mesh.NNOD;
  mixing_gather(c.tables, c.ts, c.ts.NODMASS);
  nodal_mass_to_soil(NNOD, t.WNODE, c.ts.NODMASS, c.ts.DCN);
  nodetotetra_tra(s.mesh, c.ts.DCN, t.CNEW);
  for (int i = 1; i <= NNOD; ++i) {
    t.CNNEW(i) += c.ts.DCN(i);
    c.ts.DCN(i) = 0.0;
  }
}

}  // namespace

void coupled_surface_attempt(Channels& io, RunState& s) {
  CoupledSurface& c = s.cs;
  RunControl& rc = s.rc;
  AtmosphericState& atm = s.atm;
  const int NNOD = s.mesh.NNOD;

  // The step's starting surface state, for a back-step.  Copies into the
  // arrays sized at start-up: nothing is allocated here.
  c.saved_sw = s.sw;
  vcopyr(NNOD, c.saved_PONDNOD, atm.PONDNOD);
  TransportState& t = s.tr;
  if (c.solute) {
    c.saved_ts = c.ts;
    vcopyr(s.mesh.NT, c.saved_CNEW, t.CNEW);
    vcopyr(s.mesh.NT, c.saved_COLD, t.COLD);
    vcopyr(s.mesh.N, c.saved_CNNEW, t.CNNEW);
    vcopyr(s.mesh.N, c.saved_SW, s.sc.SW);
    vcopyr(NNOD, c.saved_CONCNOD, t.CONCNOD);
    // The solute each node hands to the cells over this step: the mixing's
    // mass and the flow-borne mass of the last transport stage (its rate
    // over that stage's step), so the cells get what the soil gave.
    for (int i = 1; i <= NNOD; ++i)
      c.ts.OVFLNOD(i) = (c.ts.MIXSOURCE(i) + c.ts.SOURCE(i) * c.ts.DT_SOURCE) / rc.DELTAT;
  }

  // Without the flag the routing still runs while the surface holds or
  // receives water: a catchment whose ponds have all drained keeps routing
  // what is left on its cells (the recession of the hydrograph), and the
  // excess of head-controlled nodes below PONDH_MIN reaches the cells.
  c.routed = rc.pond_flag || surface_has_water(NNOD, atm.OVFLNOD, s.sw);
  s.st.NSURF_OK_STEP = 0;
  if (c.routed) {
    float cpu = 0.0F;
    tim(cpu, 1);
    surf_flowtra(io, c.tables, s.rn, s.sw, c.ex, atm.OVFLNOD, atm.PONDNOD, rc.DELTAT, rc.TIME,
                 c.solute ? &c.ts : nullptr, c.solute ? &t.CONCNOD : nullptr);
    tim(cpu, 2);
    s.st.CPU_SURF_STEP += cpu;
    s.st.CPU_SURF_TOTAL += cpu;
    s.st.NSURF_OK_STEP = c.ex.NSUB;
    s.st.NSURF_ALL_STEP += c.ex.NSUB;
    s.st.NSURF_ALL_TOTAL += c.ex.NSUB;
    if (c.solute) {
      mixing_correction(s);
      vcopyr(s.mesh.NT, t.COLD, t.CNEW);
    }
    rc.pond_flag = pondupd(NNOD, s.params.PONDH_MIN, rc.DELTAT, s.geometry.ARENOD, s.heads.PNEW, atm);
    // Its pond concentrations are those of the stage's conc_bc, which
    // writes CONCNODUPD again before any reader, with the step's fluxes.
    if (c.solute) concupd(node_solute(s), rc.DELTAT, t.CONCNOD, t.CONCNODUPD);
  }

  c.pond.DELTAT = rc.DELTAT;
  c.pond.pond_flag = rc.pond_flag;
}

void coupled_after_solution(RunState& s) { s.rc.pond_flag = s.cs.pond.pond_flag; }

void coupled_backstep(RunState& s) {
  CoupledSurface& c = s.cs;
  const int NNOD = s.mesh.NNOD;
  s.sw = c.saved_sw;
  vcopyr(NNOD, s.atm.PONDNOD, c.saved_PONDNOD);
  vcopyr(NNOD, s.atm.OVFLNOD, c.OVFLP);
  s.rc.pond_flag = s.rc.pond_flag_prev;
  if (c.solute) {
    TransportState& t = s.tr;
    c.ts = c.saved_ts;
    vcopyr(s.mesh.NT, t.CNEW, c.saved_CNEW);
    vcopyr(s.mesh.NT, t.COLD, c.saved_COLD);
    vcopyr(s.mesh.N, t.CNNEW, c.saved_CNNEW);
    vcopyr(s.mesh.N, s.sc.SW, c.saved_SW);
    vcopyr(NNOD, t.CONCNOD, c.saved_CONCNOD);
  }
}

void coupled_accepted_attempt(RunState& s) {
  s.st.NSURF_OK_TOTAL += s.st.NSURF_OK_STEP;
  for (int i = 1; i <= s.mesh.NNOD; ++i)
    if (s.heads.PNEW(i) <= 0.0) s.atm.PONDNOD(i) = 0.0;
}

void coupled_shift(RunState& s) {
  CoupledSurface& c = s.cs;
  vcopyr(s.mesh.NNOD, c.OVFLP, s.atm.OVFLNOD);
  if (c.routed) {
    shift_surface_step(s.sw);
    if (c.solute) shift_surface_tra(c.ts);
  }
}

void surface_solute_stage(RunState& s) {
  CoupledSurface& c = s.cs;
  if (!c.solute) return;
  TransportState& t = s.tr;
  const int NNOD = s.mesh.NNOD;
  const SurfaceNodeSolute n = node_solute(s);
  nodal_mass_to_soil(NNOD, t.WNODE, c.ts.POND_LEFT, c.ts.DCN);
  for (int i = 1; i <= NNOD; ++i) t.CNNEW(i) += c.ts.DCN(i);
  source_trasur(n, t.CONCNOD, t.CONCNODBC, t.CNNEW, c.ts.SOURCE);
  c.ts.DT_SOURCE = s.rc.DELTAT;
  if (t.tp.MIXING != 0.0)
    concupd_mixing(n, t.tp.MIXING, t.WNODE, t.CONCNODUPD, t.CNNEW, c.ts.MIXSOURCE, c.ts.DCN);
  else
    c.ts.MIXSOURCE.fill(0.0);
  nodetotetra_tra(s.mesh, c.ts.DCN, t.CNEW);
  for (int i = 1; i <= NNOD; ++i) c.ts.DCN(i) = 0.0;
}

double surface_cell_solute(const RunState& s) {
  const CoupledSurface& c = s.cs;
  if (!c.solute) return 0.0;
  double m = 0.0;
  const int NCELL = s.dem.NCELL;
  for (int k = 1; k <= NCELL; ++k) m += c.ts.MASS_NEW(s.rn.CELLSEQ(k));
  return m;
}

}  // namespace quelm

namespace quelm {

void write_surface_solute_totals(Channels& io, const RunState& s) {
  if (!s.cs.solute) return;
  io.list(ch::listing, "SURFACE SOLUTE IN CELLS AND LAKES =", surface_cell_solute(s));
  io.list(ch::listing, "SOLUTE OUT AT THE OUTLET =", s.cs.ts.OUTLET_TOTAL);
}

}  // namespace quelm
