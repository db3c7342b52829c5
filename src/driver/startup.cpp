#include "driver/startup.hpp"

#include <algorithm>
#include <string>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "driver/routing_run.hpp"
#include "driver/surface_diag.hpp"
#include "driver/transport_run.hpp"
#include "flow/newton.hpp"
#include "flow/peat.hpp"
#include "input/datin.hpp"
#include "input/param_warnings.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "results/series.hpp"
#include "results/vtk.hpp"
#include "solvers/symslv.hpp"
#include "surface/recharge.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

const Format F_NTERM("(/,5X,'NTERM (# OF NONZERO TERMS IN SYS. MAT.) = ',I8)");
const Format F_INITIAL_VOLUME("(/,5X,'INITIAL VOLUME OF WATER IN SUBSURFACE   = ',1PE13.5)");
const Format F_HSPVEL("('  0   HSPVEL')");
const Format F_HSPSW("('  0   HSPSW')");

// The matrix pattern of the nonlinear scheme: the upper triangle for Picard,
// full rows with their row indices for Newton.
void build_pattern(Channels& io, const RunParams& p, const Mesh& m, Pattern& pat) {
  int count = 0;
  PatternError ierr{};
  if (p.IOPT == 1) {
    strpic(io, m, pat);
    chkpic(io, m.N, pat, count, ierr);
    check_symmetric_pattern(pat.JA.span(pat.NTERM), pat.TOPOL.span(m.N + 1), m.N, pat.NTERM);
    tetpic(m, pat);
  } else {
    strnew(io, m, pat);
    chknew(io, m.N, pat, count, ierr);
    tetnew(m, pat);
    topia(m.N, pat);
  }
  io.put(ch::listing, F_NTERM, pat.NTERM);
}

// Only the faces and transport read the element centroids the mesh has
// filled (the nudging listing forms its few): 24 bytes per element.
void release_centroids(Mesh& m) {
  for (RArray1* c : {&m.XC, &m.YC, &m.ZC}) *c = RArray1();
}

// The basis coefficients are read on every iteration only by the Newton
// assembly and on every step by the solute dispersion; elsewhere (the
// velocities, the location of points) each element forms its own from the
// node coordinates, and the Picard iteration has its stored stiffness:
// 96 bytes per element.
bool basis_kept(const RunParams& p) { return p.IOPT != 1 || p.transport_active; }
void release_basis(Geometry& g) {
  for (RArray2* b : {&g.BI, &g.CI, &g.DI}) *b = RArray2();
}

void size_state(Channels& io, RunState& s) {
  const Mesh& m = s.mesh;
  const int N = m.N, NT = m.NT, NNOD = m.NNOD;
  size_heads(s.heads, N);
  size_soil_char(s.sc, N, NT, s.soil.IVGHU, s.params.IOPT != 1, s.soil.IPEAT != 0);
  // The prescribed rows of one system and the Dirichlet fluxes follow the
  // blocks in effect (fit_held_rows); the surface nodes are there from the start.
  size_flow_system(s.sys, N, NNOD, s.pattern.NTERM, 0, s.params.LUMP);
  if (s.params.IOPT != 1) size_newton_system(io, s.pattern, N, s.params.ISOLV, s.sys);
  size_nodal_fluxes(s.fluxes, N, 0);
  size_normvl(s.nv, s.params.ITUNS);
  size_velocity(s.vel, N, velocities_needed(s.params) ? NT : 0);
  size_atmospheric(s.atm, NNOD);
  s.KS.resize(NT);
  s.KZNOD.resize(N);
  s.SATSUR.resize(NNOD);
  s.RECNOD.resize(NNOD);
}

// Saturated conductivities of every element's material, and the vertical one
// averaged to the nodes (the free-drainage fluxes read it).
void conductivities(RunState& s) {
  const Mesh& m = s.mesh;
  s.KS.fill(0.0);
  s.KZNOD.fill(0.0);
  // KZNOD: the mean over the elements at the node, summed in element order
  // (as eltnod would from an element array, which is not kept).
  const int per_layer = 3 * m.NTRI;
  for (int e = 1; e <= m.NT; ++e) {
    const int layer = (e - 1) / per_layer + 1, zone = m.TETRA(5, e);
    s.KS(e) = s.soil.PERMX(layer, zone);
    const double kz = s.soil.PERMZ(layer, zone);
    for (int i = 1; i <= 4; ++i) s.KZNOD(m.TETRA(i, e)) += kz;
  }
  for (int i = 1; i <= m.N; ++i)
    if (m.TP(i) > 0) s.KZNOD(i) /= static_cast<double>(m.TP(i));
}

// The base-of-mesh free-drainage fluxes at the initial state, and their
// total as the previous non-atmospheric prescribed flux.
void initial_free_drainage(RunState& s) {
  if (s.pr.neu_store.count2d_in_effect() >= 0) return;
  s.sc.CKRWP = s.sc.CKRW;
  neumann(s.mesh, s.geometry.ARENOD, s.pr.neu_store, s.sc.CKRW, s.KZNOD, neumann_outputs(s.pr));
  double total = 0.0;
  for (int k = 1; k <= s.pr.NQ; ++k) total += s.pr.NEUVAL(k);
  s.mb.IN_NEUMN.prev = s.mb.ON_NEUMN.prev = 0.0;
  if (total > 0.0)
    s.mb.IN_NEUMN.prev = total;
  else
    s.mb.ON_NEUMN.prev = total;
}

void capacity_check(Channels& io, const RunState& s) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  ProblemSizes z;
  z.NPRT = p.NPRT;
  z.NT = m.NT;
  z.NNOD = m.NNOD;
  z.NTRI = m.NTRI;
  z.NZONE = m.NZONE;
  z.NSTR = m.NSTR;
  z.NR = p.NR;
  z.NN1 = static_cast<long long>(m.N) * m.N1;
  z.NTERM = s.pattern.NTERM;
  z.NDIR = s.pr.NDIR;
  z.NNEU = s.pr.NQ;
  z.NDIR2D = std::max(0, s.pr.dir_store.count2d_in_effect());
  z.ITUNS = p.ITUNS;
  z.N = m.N;
  z.NUMVP = p.NUMVP;
  z.NQOUT = p.NQOUT;
  z.NSF = s.sf.NSF;
  for (int f = 1; f <= s.sf.NSF; ++f) z.NSFNOD.push_back(s.sf.NSFNUM(f));
  z.NUDN = s.nud.NUDN;
  z.NUDT = s.nud.NUDT;
  z.NUDC = s.nud.NUDC;
  z.NLKP = s.soil.tblkup_rec.NLKP;
  check(io, z);
}

}  // namespace

void fit_held_rows(RunState& s) {
  int face_nodes = 0;
  for (int f = 1; f <= s.sf.NSF; ++f) face_nodes += s.sf.NSFNUM(f);
  const int fixed = s.pr.NDIR + face_nodes;
  s.sys.NODDIR.grow(fixed + s.mesh.NNOD);
  s.sys.LHSDIR.grow(fixed);
  s.fluxes.QPNEW.grow(s.pr.NDIR);
  s.fluxes.QPOLD.grow(s.pr.NDIR);
}

void refuse_missing_features(const RunParams& p, [[maybe_unused]] const SoilInput& soil) {
  if (p.IOPT != 1 && (p.ISOLV < -5 || p.ISOLV > 3))
    fatal_error("ISOLV = " + std::to_string(p.ISOLV) +
                " selects no solver of the Newton system (IOPT = " + std::to_string(p.IOPT) +
                "); use a value from -5 to 3 in the parameter file");
}

DetoutInput detout_input(const RunState& s, bool initial) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  DetoutInput d;
  d.IPEAT = s.soil.IPEAT;
  d.IPRT = p.IPRT;
  d.N = m.N;
  d.NNOD = m.NNOD;
  d.NSTR = m.NSTR;
  d.NT = m.NT;
  d.NSTEP = s.rc.NSTEP;
  d.TIME = s.rc.TIME;
  d.NODVP = &p.NODVP;
  d.NUMVP = p.NUMVP;
  d.PNEW = &s.heads.PNEW;
  d.INDE = initial ? &s.materials.INDE0 : &s.materials.INDE;
  d.DEF = &s.materials.DEF;
  d.SW = &s.sc.SW;
  d.CKRW = &s.sc.CKRW;
  d.UNOD = &s.vel.UNOD;
  d.VNOD = &s.vel.VNOD;
  d.WNOD = &s.vel.WNOD;
  d.UU = &s.vel.UU;
  d.VV = &s.vel.VV;
  d.WW = &s.vel.WW;
  d.X = &m.X;
  d.Y = &m.Y;
  d.Z = &m.Z;
  d.ARENOD = &s.geometry.ARENOD;
  d.PONDNOD = &s.atm.PONDNOD;
  d.PNODI = &s.materials.PNODI;
  d.RECNOD = &s.RECNOD;
  d.QTRANIE = &s.sys.QTRANIE;
  d.CONC = s.params.transport_active ? (initial ? &s.tr.CNOLD : &s.tr.CNNEW) : nullptr;
  d.PORE = &s.materials.PORE;
  d.CBETA0 = s.soil.campo_rec.CBETA0;
  d.CANG = s.soil.campo_rec.CANG;
  return d;
}

void velocities(RunState& s) {
  const Mesh& m = s.mesh;
  const Geometry& g = s.geometry;
  nodelt(m.NT, m.TETRA, s.sc.CKRW, s.sc.CKRWE);
  vel3d(m, g, s.heads.PNEW, s.soil.PERMX, s.soil.PERMY, s.soil.PERMZ, s.vel.UU, s.vel.VV, s.vel.WW, s.sc.CKRWE);
  vnod3d(m.N, m.NT, m.TP, m.TETRA, s.vel.UU, s.vel.VV, s.vel.WW, s.vel.UNOD, s.vel.VNOD, s.vel.WNOD,
         &m.node_elements);
}

void flow_velocities(RunState& s) {
  if (velocities_needed(s.params)) {
    velocities(s);
    return;
  }
  // Only at the nodes the recharge reads; the held-row marks serve (all 0
  // between uses).
  const Mesh& m = s.mesh;
  IArray1& wanted = s.sys.HELD;
  recharge_nodes(m.NNOD, m.NSTR, s.heads.PNEW, wanted, 1);
  wnod3d(m, s.geometry, s.heads.PNEW, s.sc.CKRW, s.soil.PERMZ, s.vel.WNOD, &m.node_elements, &wanted);
  recharge_nodes(m.NNOD, m.NSTR, s.heads.PNEW, wanted, 0);
}

void vtk_snapshot(Channels& io, const RunState& s, int F, double time) {
  const RunParams& p = s.params;
  if (p.IPRT <= 1 || p.VTKFLAG <= 0) return;
  const Mesh& m = s.mesh;
  vtkris3d(io, m.NT, m.N, F, m.TETRA, s.heads.PNEW, s.sc.SW, s.vel.UU, s.vel.VV, s.vel.WW, m.X, m.Y, m.Z, s.KS, time,
           p.VTKFLAG);
}

void start_up(Channels& io, RunState& s) {
  RunParams& p = s.params;
  Mesh& m = s.mesh;
  datin(io, p, m, s.initial, s.soil, s.dem, s.rn, s.sw);
  warn_time_parameters(io, p);

  // One record per DEM cell; the grid input has no cells, so the file is
  // created empty.
  write_cell_table(io, s.dem);
  if (!p.subsurface_active) {
    transport_input(io, s);  // refuses transport in a routing-only run
    init_surf(io, s);
    return;
  }

  transport_input(io, s);
  // A lake that starts above its bottom holds that water from the start (a
  // continued run takes the storage from its checkpoint instead).
  store_lake_water(s.rn, s.sw);
  grdsys(io, p, m, s.geometry);
  if (faces_needed(p))
    faces_startup(io, s);
  else
    release_centroids(m);
  if (!basis_kept(p)) release_basis(s.geometry);
  build_pattern(io, p, m, s.pattern);
  if (p.IOPT != 1 && p.transport_active) strpic_tra(io, m, s.pattern_tra);

  refuse_missing_features(p, s.soil);
  size_state(io, s);
  if (p.IOPT == 1) element_stiffness(m, s.geometry, s.soil, s.sys.STIFE);
  if (p.routing_active) coupled_setup(s);

  // Initial state, with the two series steps of the output library.
  inital(io, InitialState{p, m, s.geometry, s.soil, s.initial, s.materials, s.vg_rec, s.sc, s.heads, s.sys, s.pr,
                          s.sf, s.atm, s.nud, s.st, s.rc, s.dem.NCELL, s.dem.DELTA_X, s.dem.DELTA_Y,
                          p.transport_active ? &s.tr.tp.DECAY : nullptr, p.transport_active ? &s.tr.tp.KD : nullptr});
  fit_held_rows(s);
  write_diagnostics_header(io, p.routing_active, m.NNOD, s.dem.NCELL, s.rc.AREATOT);
  mbinit(io, s.mb, m.NNOD, s.atm.IFATM, s.atm.ATMACT, s.pr.NQ, s.pr.NEUVAL);

  // Characteristics and stored volume at the initial heads.
  // With peat the state of the initial heads is the reference of DEF.
  const bool peat = s.soil.IPEAT != 0;
  if (peat)
    peatone(m, s.heads.PTIMEP, s.soil, s.vg_rec, s.materials, s.sc);
  else
    chvelo(m.N, m.NT, m.NTRI, m.TP, m.TETRA, s.heads.PTIMEP, s.materials.SNODI, s.materials.PNODI, s.soil, s.vg_rec,
           s.sc.SW, s.sc.CKRW, s.sc.SWE, s.sc.CKRWE);
  storcal(m.N, s.mb.VOLINI, s.storage_change_sum, 0.0, s.sc.SW, peat ? s.materials.PORE : s.materials.PNODI,
          s.geometry.VOLNOD);
  s.mb.STORE2 = s.mb.VOLINI;
  s.sc.CKRWP = s.sc.CKRW;

  // The velocities: for the outputs, and for the faces of transport or
  // face fluxes whatever the output level; the vertical one for the recharge.
  flow_velocities(s);
  conductivities(s);
  initial_free_drainage(s);
  transport_initial(io, s);

  recharge(m.NNOD, m.NSTR, s.heads.PNEW, s.vel.WNOD, s.geometry.ARENOD, s.rc.DELTAT, true, s.RECNOD, s.mb);
  if (p.IPRT > 3) {
    io.put(ch::element_velocity, F_HSPVEL);
    io.put(ch::nodal_saturation, F_HSPSW);
  }

  // The snapshot of the initial state, at time 0 before step 1.  (The cell
  // outputs belong to surface routing.)
  {
    DetoutInput d = detout_input(s, true);
    d.NSTEP = 0;
    d.TIME = 0.0;
    detout(io, d, s.SATSUR);
  }
  if (p.routing_active) surface_snapshot(io, s.sw, 0, 0.0);
  vtk_snapshot(io, s, VTK_INITIAL, 0.0);
  solute_snapshot(io, s, VTK_INITIAL, 0.0, 0);

  capacity_check(io, s);

  write_convergence_header(io, p.IOPT, p.NLRELX, p.KSLOPE, p.TOLUNS, p.TOLSWI, p.L2NORM);
  write_balance_header(io, s.mb.VOLINI);
  io.put(ch::listing, F_INITIAL_VOLUME, s.mb.VOLINI);
  if (s.nud.NUDN > 0) write_nudging_moisture_header(io);

  write_water_table_header(io);
  write_cell_discharge_header(io, p.routing_active, p.routing_active ? s.rn.CELLSEQ(s.dem.NCELL) : 0, p.QOUTCEL,
                              p.NQOUT);
}

}  // namespace quelm
