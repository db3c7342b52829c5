#include "driver/surface_steps.hpp"

#include "common/arrays.hpp"
#include "driver/run_state.hpp"
#include "surface/routing.hpp"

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
}

void coupled_surface_attempt(Channels& io, RunState& s) {
  CoupledSurface& c = s.cs;
  RunControl& rc = s.rc;
  AtmosphericState& atm = s.atm;
  const int NNOD = s.mesh.NNOD;

  // The step's starting surface state, for a back-step.  Copies into the
  // arrays sized at start-up: nothing is allocated here.
  c.saved_sw = s.sw;
  vcopyr(NNOD, c.saved_PONDNOD, atm.PONDNOD);

  // Without the flag the routing still runs while the surface holds or
  // receives water: a catchment whose ponds have all drained keeps routing
  // what is left on its cells (the recession of the hydrograph), and the
  // excess of head-controlled nodes below PONDH_MIN reaches the cells.
  c.routed = rc.pond_flag || surface_has_water(NNOD, atm.OVFLNOD, s.sw);
  s.st.NSURF_OK_STEP = 0;
  if (c.routed) {
    float cpu = 0.0F;
    tim(cpu, 1);
    surf_flowtra(io, c.tables, s.rn, s.sw, c.ex, atm.OVFLNOD, atm.PONDNOD, rc.DELTAT, rc.TIME);
    tim(cpu, 2);
    s.st.CPU_SURF_STEP += cpu;
    s.st.CPU_SURF_TOTAL += cpu;
    s.st.NSURF_OK_STEP = c.ex.NSUB;
    s.st.NSURF_ALL_STEP += c.ex.NSUB;
    s.st.NSURF_ALL_TOTAL += c.ex.NSUB;
    rc.pond_flag = pondupd(NNOD, s.params.PONDH_MIN, rc.DELTAT, s.geometry.ARENOD, s.heads.PNEW, atm);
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
}

void coupled_accepted_attempt(RunState& s) {
  s.st.NSURF_OK_TOTAL += s.st.NSURF_OK_STEP;
  for (int i = 1; i <= s.mesh.NNOD; ++i)
    if (s.heads.PNEW(i) <= 0.0) s.atm.PONDNOD(i) = 0.0;
}

void coupled_shift(RunState& s) {
  CoupledSurface& c = s.cs;
  vcopyr(s.mesh.NNOD, c.OVFLP, s.atm.OVFLNOD);
  if (c.routed) shift_surface_step(s.sw);
}

}  // namespace quelm
