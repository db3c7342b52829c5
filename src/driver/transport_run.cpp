#include "driver/transport_run.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "boundary/atmospheric.hpp"
#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "flow/picard.hpp"
#include "results/solute_out.hpp"
#include "transport/dispersion.hpp"
#include "transport/face_balance.hpp"

namespace quelm {

void transport_input(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  if (!p.transport_active) return;
  if (!p.subsurface_active)
    fatal_error("solute transport (TRAFLAG = 1) needs the subsurface (ISIMGR = " + std::to_string(p.ISIMGR) +
                " routes the surface alone, without solute input); use ISIMGR 0, 1 or 2, or set TRAFLAG to 0");
  const Mesh& m = s.mesh;
  datin_tra(io, m.NSTR, m.NZONE, m.NTRI, s.tr.tp);
  const double h = s.tr.tp.MIXING;
  if (!(h >= 0.0 && h <= 1.0))
    fatal_error("the surface mixing parameter " + full_number(h) +
                " of the transport parameter file is outside 0..1 (0 no mixing of pond and soil water, 1 complete "
                "mixing)");
}

void faces_startup(Channels& io, RunState& s) {
  Mesh& m = s.mesh;
  Faces& f = s.tr.fc;
  connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, f);
  io.list(ch::listing, "NFACE =", f.NFACE);
  write_face_table(io, f);
  face_geometry(m, m.NNOD, f);
  // The face arrays of the sub-steps serve the face fluxes without transport too.
  s.tr.VN.resize(f.NFACE, 0.0);
  s.tr.FACEFLUX.resize(3, f.NFACE, 0.0);
}

void transport_initial(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  if (!p.transport_active) return;
  const Mesh& m = s.mesh;
  const Geometry& g = s.geometry;
  TransportState& t = s.tr;
  size_transport(t, m, (p.IOPT == 1 ? s.pattern : s.pattern_tra).NTERM);
  size_flux_balance(m, t.fc, t.fb);
  element_porosity(m, s.soil.POROS, t.PHIEL);
  locmas(t.tp.LUMPT, t.LMASST);

  concini_node(io, m.N, t.CNOLD);
  nodetotetra(m, t.PHIEL, g.VOLU, g.VOLNOD, s.materials.PNODI, s.sc.SW, t.SWNEW, t.AX);
  t.SWOLD = t.SWNEW;
  water_per_node(m, t.PHIEL, t.SWNEW, g.VOLU, t.WNODE);
  // The element values are the mean of their nodes, then the total
  // concentration becomes the dissolved one (the rest sorbed).
  nodetotetra_conc(m, t.CNOLD, t.COLD);
  const RArray1& KEL = s.materials.KEL;
  double mass = 0.0;
  for (int e = 1; e <= m.NT; ++e) {
    const double phi = t.PHIEL(e), w = phi * t.SWNEW(e);
    const double cap = w + (1.0 - phi) * t.tp.RHOS * KEL(e);
    mass += t.COLD(e) * w * g.VOLU(e);
    t.COLD(e) = cap > 0.0 ? t.COLD(e) * w / cap : 0.0;
  }
  t.CNEW = t.COLD;
  t.COLDOLD = t.COLD;
  t.CNNEW = t.CNOLD;
  t.mb = SoluteBalance{};
  t.mb.MASSINI = mass;
  t.mb.MASST = mass;
  write_solute_headers(io, mass, m.NZONE);

  atmone_tra(io, m.NNOD, s.rc.TIME, s.rc.TMAX, t);
  bcone(io, LABEL_TRANSPORT_DIRICHLET, ch::transport_dirichlet, ch::listing, ch::dirichlet_log, m, dirichlet_limits(),
        p.IPRT1, t.store, s.rc.TIME, s.rc.DELTAT, transport_dirichlet_outputs(t));
  dirorneu_face(t.fc, t.NDIRC, t.PUNTDIRC_NODE, t.VALDIRC_NODE, t.bc_faces);
  t.UUOLD = s.vel.UU;
  t.VVOLD = s.vel.VV;
  t.WWOLD = s.vel.WW;
}

void transport_new_step(Channels& io, RunState& s) {
  if (!s.params.transport_active) return;
  TransportState& t = s.tr;
  const Mesh& m = s.mesh;
  atmnxt_tra(io, m.NNOD, s.rc.TIME, t);
  bcnxt(io, LABEL_TRANSPORT_DIRICHLET, ch::transport_dirichlet, ch::listing, ch::dirichlet_log, m, s.params.IPRT1,
        t.store, s.rc.TIME, transport_dirichlet_outputs(t));
  dirorneu_face(t.fc, t.NDIRC, t.PUNTDIRC_NODE, t.VALDIRC_NODE, t.bc_faces);
}

void transport_after_backstep(Channels& io, RunState& s) {
  if (!s.params.transport_active) return;
  TransportState& t = s.tr;
  const Mesh& m = s.mesh;
  atmnxt_tra(io, m.NNOD, s.rc.TIME, t);
  prescribed_after_backstep(io, LABEL_TRANSPORT_DIRICHLET, ch::transport_dirichlet, ch::listing, ch::dirichlet_log,
                            m, s.params.IPRT1, t.store, s.rc.TIME, transport_dirichlet_outputs(t));
  dirorneu_face(t.fc, t.NDIRC, t.PUNTDIRC_NODE, t.VALDIRC_NODE, t.bc_faces);
}

void face_fluxes_of_step(RunState& s) {
  if (!faces_needed(s.params)) return;
  FaceTypeInput in;
  in.NNOD = s.mesh.NNOD;
  in.PUNTDIRFLOW_NODE = &s.pr.PUNTDIRFLOW_NODE;
  in.IFSF = s.sf.IFSF.size() > 0 ? &s.sf.IFSF : nullptr;
  in.PUNTDIRSF_NODE = &s.sf.PUNTDIRSF_NODE;
  in.BKCFLOW_NODE = &s.fluxes.BKCFLOW_NODE;
  in.IFATM = &s.atm.IFATM;
  in.ATMACT = &s.atm.ATMACT;
  in.ARENOD = &s.geometry.ARENOD;
  in.atmospheric = s.atm.HSPATM != 9999;
  upd_facetype(in, s.tr.fc);
  if (s.params.IVELREC != 0)
    velocityinital(s.mesh.NT, s.vel.UU, s.vel.VV, s.vel.WW, s.mesh.XC, s.mesh.YC, s.mesh.ZC, s.tr.fc);
}

namespace {

// Seepage solute outflow of the step: every seeping node at its soil concentration.
double seepage_solute(const Seepage& sf, const RArray1& CNNEW, double DELTAT) {
  double m = 0.0;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) m += DELTAT * CNNEW(sf.SFNOD(k, f)) * sf.SFQ(k, f);
  if (m > -1.0000000031710769e-30 && m < 0.0) m = 0.0;
  return m;
}

}  // namespace

void transport_stage(Channels& io, RunState& s) {
  const RunParams& p = s.params;
  if (!p.transport_active) return;
  const Mesh& m = s.mesh;
  const Geometry& g = s.geometry;
  TransportState& t = s.tr;
  SoluteBalance& b = t.mb;
  const double DELTAT = s.rc.DELTAT;
  const int NT = m.NT;

  t.NDISP = controldiff(t.tp);
  SurfaceNodeState sn;
  sn.IFATM = &s.atm.IFATM;
  sn.IFATMP = &s.atm.IFATMP;
  sn.ATMPOT = &s.atm.ATMPOT;
  sn.ATMACT = &s.atm.ATMACT;
  sn.PONDNOD = &s.atm.PONDNOD;
  sn.ARENOD = &g.ARENOD;
  if (s.cs.solute) sn.POND_LEFT = &s.cs.ts.POND_LEFT;
  conc_bc(io, m.NNOD, DELTAT, sn, t);
  // The flow's element saturations at the end of the step: the water the
  // face fluxes must bring each element to.
  nodetotetra(m, t.PHIEL, g.VOLU, g.VOLNOD, s.materials.PNODI, s.sc.SW, t.SWFLOW, t.AX);

  // The stage starts: accumulators of the step and the mass at its start.
  b.MASSOUTADV_STEP = b.MASSINADV_STEP = 0.0;
  b.MIN_STEP = b.MOUT_STEP = 0.0;
  b.MASS_DIR = b.MASS_DECAY = 0.0;
  b.MASSSURF = surface_mass(m.NNOD, DELTAT, sn, t.CONCNODUPD);
  b.MASS_STAGE0 = solute_mass(NT, t.COLD, t.SWOLD, t.PHIEL, g.VOLU, s.materials.KEL, t.tp.RHOS);

  // The face fluxes of the step, the same over its sub-steps (they advect
  // with the end-of-step flow), balanced against every element's change of
  // water; the transport's water follows them.
  t.UUINT = s.vel.UU;
  t.VVINT = s.vel.VV;
  t.WWINT = s.vel.WW;
  for (int i = 1; i <= m.NNOD; ++i) t.ATMINT(i) = s.atm.ATMACT(i);
  t.BKCFLOWINT_NODE = s.fluxes.BKCFLOW_NODE;
  if (p.IVELREC == 1) t.FACEFLUX = t.fc.FACES_FACEFLUX;
  fluxtra(p.IVELREC, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, t.UUINT, t.VVINT, t.WWINT, t.FACEFLUX, t.BKCFLOWINT_NODE,
          t.VN);
  SinkInput sk;
  sk.QTRANIE = s.sys.QTRANIE.size() >= m.N ? &s.sys.QTRANIE : nullptr;
  sk.IFATM = &s.atm.IFATM;
  sk.ATMPOT = &s.atm.ATMPOT;
  sk.ATMACT = &s.atm.ATMACT;
  sk.ARENOD = &g.ARENOD;
  sk.atmospheric = s.atm.HSPATM != 9999;
  water_sinks(m, t.fc, t.PHIEL, g.VOLU, sk, t.VN, t.fb, t.AX);
  balance_face_fluxes(m, t.fc, g.VOLU, t.PHIEL, t.SWOLD, t.SWFLOW, DELTAT, t.VN, t.fb);
  for (int e = 1; e <= NT; ++e)
    t.SWNEW(e) = t.PHIEL(e) > 0.0 ? t.SWOLD(e) - DELTAT * t.fb.DIVW(e) / t.PHIEL(e) : t.SWFLOW(e);

  // The Courant number of the fluxes the sub-steps advect with.
  const double DTADV_LAST = t.DTADV;
  for (int e = 1; e <= NT; ++e) t.FLUX2(e) = t.PHIEL(e) * std::min(t.SWOLD(e), t.SWNEW(e));
  cflpecnumber(NT, g.VOLUR, t.fc.SURFAR, s.vel.UU, s.vel.VV, s.vel.WW, t.FLUX2, t.SUPDIFFUS, t.tp.CFLMAX,
               t.tp.NADVFL, t.tp.NADV, DELTAT, t.DTADV, t.CFLNUMB, t.PECNUMB, t.IEMAX, t.NADV);
  // The balanced faces may carry more out of an element than its own flux
  // does: the sub-steps also keep every element's outflow within CFLMAX
  // of its water.
  if (t.tp.NADVFL == 0) {
    for (int e = 1; e <= NT; ++e) t.CSTAR(e) = t.FLUX2(e) * g.VOLU(e);
    double f = 0.0;
    const int nadv = outflow_substeps(t.fc, t.VN, t.fb.SINK, t.CSTAR, DELTAT, t.tp.CFLMAX, f, t.FLUX);
    if (nadv > t.NADV) {
      t.NADV = nadv;
      t.DTADV = DELTAT / t.NADV;
      t.CFLNUMB = std::max(t.CFLNUMB, f * t.DTADV);
    }
  }
  // The time correction of the face states is the last sub-step's half
  // change: over sub-steps of another length, take it as the change over these.
  if (t.tp.IADV == 2 && DTADV_LAST > 0.0 && t.DTADV != DTADV_LAST) {
    const double r = t.DTADV / DTADV_LAST;
    for (int e = 1; e <= NT; ++e) t.CDIFF(e) *= r;
  }
  io.list(ch::listing, "SUPDIFFUS = ", t.SUPDIFFUS);
  io.list(ch::listing, "CFLNUMB = ", t.CFLNUMB);
  io.list(ch::listing, "PECNUMB = ", t.PECNUMB);
  t.TADV = s.rc.TIME - DELTAT;

  // The advection sub-steps; without any flux they still carry the change
  // of water content (the zero-flux update).
  // Each sub-step's water: the last one's less the sub-step's outflow and
  // sinks, so that the update sees exactly the water the faces move.
  t.SWPINT_EL = t.SWOLD;
  for (int isub = 1; isub <= t.NADV; ++isub) {
    for (int e = 1; e <= NT; ++e)
      t.SWINT_EL(e) = t.PHIEL(e) > 0.0 ? t.SWPINT_EL(e) - t.DTADV * t.fb.DIVW(e) / t.PHIEL(e) : t.SWFLOW(e);
    t.CONCNOD_PERDIR = t.CONCNODBC;
    t.CONCNOD_PERDIR_INT = t.CONCNOD_PERDIR;
    dirface_update(t.fc, m.NNOD, t.ATMINT, g.ARENOD, t.CONCNOD_PERDIR, t.bc_faces, t.faces, t.PUNTDIR);
    volfin(m, g.VOLUR, t.DTADV, t);
    t.COLD = t.CNEW;
    t.SWPINT_EL = t.SWINT_EL;
    t.CONCNOD_PERDIR_TIMEP = t.CONCNOD_PERDIR;
    t.TADV += t.DTADV;
  }
  t.SWNEW = t.SWPINT_EL;

  // Dispersion over the flow step, on the nodes.
  water_per_node(m, t.PHIEL, t.SWNEW, g.VOLU, t.WNODE);
  if (t.NDISP != 0) {
    eltnod_tra(m, t.PHIEL, t.SWNEW, g.VOLU, t.WNODE, t.CNEW, t.CNOLD);
    ut3d(io, m, g, p.IOPT == 1 ? s.pattern : s.pattern_tra, s.vel.UU, s.vel.VV, s.vel.WW, DELTAT, p.TOLCG, t, &s.st);
    nodetotetra_change(m, t.CNOLD, t.CNNEW, t.CNEW);
  }
  if (t.tp.reaction) b.MASS_DECAY = reaction(m, g, s.materials, t.tp.RHOS, DELTAT, t);

  // Stored mass, its change over the stage and the balance error.
  b.MASST = solute_mass(NT, t.CNEW, t.SWNEW, t.PHIEL, g.VOLU, s.materials.KEL, t.tp.RHOS);
  b.DSMASS = b.MASST - b.MASS_STAGE0;
  b.MERRAS = b.DSMASS + (b.MASSINADV_STEP + b.MASSOUTADV_STEP) - b.MASS_DIR + b.MASS_DECAY;
  b.CMERRAS += b.MERRAS;

  mass_zone(m, t.CNEW, g.VOLU, t.PHIEL, t.SWNEW, s.materials.KEL, t.tp.RHOS, t.ZONEMASS, t.ZONEVOL, t.ZONESORB);
  write_zone_record(io, s.rc.TIME, m.NZONE, t.ZONEVOL, t.ZONEMASS, t.ZONESORB);
  eltnod_tra(m, t.PHIEL, t.SWNEW, g.VOLU, t.WNODE, t.CNEW, t.CNNEW);
  surface_solute_stage(s);

  t.COLD = t.CNEW;
  t.SWOLD = t.SWNEW;
  t.UUOLD = s.vel.UU;
  t.VVOLD = s.vel.VV;
  t.WWOLD = s.vel.WW;

  // The nodal exchange (an estimate of the same boundary exchange) and the record.
  b.SEEPOUT = seepage_solute(s.sf, t.CNNEW, DELTAT);
  NodalExchange x;
  x.NDIR = s.pr.NDIR;
  x.DIRNOD = &s.pr.DIRNOD;
  x.QPNEW = &s.fluxes.QPNEW;
  x.NQ = s.pr.NQ;
  x.NEUNOD = &s.pr.NEUNOD;
  x.NEUVAL = &s.pr.NEUVAL;
  x.ATMPOT = &s.atm.ATMPOT;
  transpmb(m.NNOD, x, s.atm.IFATM, s.atm.ATMACT, t.CNNEW, DELTAT, b);
  write_solute_record(io, s.rc.NSTEP, DELTAT, s.rc.TIME, t.NADV, b);
}

void solute_snapshot(Channels& io, const RunState& s, int F, double time, int KPRT) {
  const RunParams& p = s.params;
  const Mesh& m = s.mesh;
  if (p.IVELREC != 0 && KPRT > 0) write_face_fluxes(io, KPRT, s.tr.fc.NFACE, s.tr.fc.FACES_FACEFLUX);
  if (!p.transport_active || p.IPRT <= 1 || p.VTKFLAG <= 0) return;
  vtkris3dfc(io, m.NT, m.N, F + 100, m.TETRA, time, s.tr.CNEW, s.sc.SW, m.X, m.Y, m.Z);
  vtkris3dfcsurf(io, m.NT, m.N, F, m.TETRA, time, s.tr.CNNEW, m.X, m.Y, m.Z);
}

}  // namespace quelm
