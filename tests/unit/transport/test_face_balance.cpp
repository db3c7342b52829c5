// Face fluxes balanced against the elements' change of water: a uniform
// concentration stays uniform under any changing flow and the solute
// leaving is the water leaving; the water the faces cannot carry is spread
// by pore volume; root uptake and evaporation take water and leave the
// solute behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary/atmospheric.hpp"
#include "common/threads.hpp"
#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

// Random element fluxes on the interior faces and random prescribed normal
// fluxes on the boundary faces: a flow field whose face fluxes have an
// arbitrary divergence.
void random_flow(Block& b, unsigned seed) {
  TransportState& t = b.t;
  const Mesh& m = b.m;
  RArray1 U(m.NT), V(m.NT), W(m.NT), q(t.fc.NFACE);
  test::random_field(U, seed, -0.05, 0.05);
  test::random_field(V, seed + 1, -0.05, 0.05);
  test::random_field(W, seed + 2, -0.1, 0.02);
  test::random_field(q, seed + 3, -0.05, 0.05);
  for (int f = 1; f <= t.fc.NFACE; ++f) {
    t.fc.FACES_FACETYPE(f) = t.fc.PLIST(2, f) != 0 ? -1 : 2;
    t.fc.FACES_NEUMANNFLUX(f) = q(f);
  }
  fluxtra(2, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, t.FACEFLUX, t.BKCFLOWINT_NODE, t.VN);
}

// Saturations at the end of the step whose total change is what the
// boundary faces carry (plus `extra`, uniform).
void target_saturations(Block& b, const RArray1& S0, double dt, unsigned seed, double extra, RArray1& S1) {
  TransportState& t = b.t;
  const Mesh& m = b.m;
  test::random_field(S1, seed, 0.4, 0.9);
  double bout = 0.0, pore = 0.0, change = 0.0;
  for (int f = 1; f <= t.fc.NFACE; ++f)
    if (t.fc.PLIST(2, f) == 0) bout += t.VN(f);
  for (int e = 1; e <= m.NT; ++e) {
    pore += t.PHIEL(e) * b.g.VOLU(e);
    change += t.PHIEL(e) * b.g.VOLU(e) * (S1(e) - S0(e));
  }
  for (int e = 1; e <= m.NT; ++e) S1(e) += (-bout * dt - change) / pore + extra;
}

// The inflow faces at a prescribed concentration c.
void hold_inflow(TransportState& t, double c) {
  t.faces.NFACEDIR = 0;
  t.PUNTDIR.fill(0);
  for (int k = 1; k <= t.fc.NFACE; ++k)
    if (t.fc.PLIST(2, k) == 0 && t.VN(k) < 0.0) {
      ++t.faces.NFACEDIR;
      t.faces.CONTPFA_TRA(t.faces.NFACEDIR) = k;
      t.faces.PRESCFA_TRA(t.faces.NFACEDIR) = c;
      t.PUNTDIR(k) = t.faces.NFACEDIR;
    }
}

// The sub-steps as the transport stage runs them: each sub-step's water is
// the last one's less the sub-step's outflow and sinks.  Returns the
// largest |c - c_uniform| seen after any sub-step.
double run_substeps(Block& b, int nadv, double dt, double c_uniform) {
  TransportState& t = b.t;
  const int NT = b.m.NT;
  const double dta = dt / nadv;
  double dev = 0.0;
  t.SWPINT_EL = t.SWOLD;
  for (int k = 1; k <= nadv; ++k) {
    for (int e = 1; e <= NT; ++e) t.SWINT_EL(e) = t.SWPINT_EL(e) - dta * t.fb.DIVW(e) / t.PHIEL(e);
    volfin(b.m, b.g.VOLUR, dta, t);
    for (int e = 1; e <= NT; ++e) dev = std::max(dev, std::fabs(t.CNEW(e) - c_uniform));
    t.COLD = t.CNEW;
    t.SWPINT_EL = t.SWINT_EL;
  }
  t.SWNEW = t.SWPINT_EL;
  return dev;
}

// Step `step` of a random, changing flow: new fluxes with the inflow held
// at concentration 1, the water the step must reach (S1), and the faces'
// fluxes balanced to it.
void balance_changing_flow(Block& b, int step, double dt, RArray1& S1) {
  TransportState& t = b.t;
  random_flow(b, 11 + 7 * step);
  hold_inflow(t, 1.0);
  target_saturations(b, t.SWOLD, dt, 40 + step, 0.0, S1);
  t.fb.SINK.fill(0.0);
  balance_face_fluxes(b.m, t.fc, b.g.VOLU, t.PHIEL, t.SWOLD, S1, dt, t.VN, t.fb);
}

struct Scheme {
  int IADV, IREC, ISTENC;
};
const Scheme SCHEMES[] = {{0, 1, 0}, {1, 2, 2}, {1, 3, 0}, {3, 2, 4}, {4, 3, 0}, {4, 4, 1}, {4, 1, 0}};

// A uniform concentration through three steps of a random, changing flow
// on a tilted block: with the balanced fluxes it stays uniform to
// round-off for every scheme, the transport's water reaches the flow's, and
// the solute leaving the boundary is the water leaving times c; with the
// fluxes as the element means give them (the control) it does not.
TEST(FaceBalance, UniformConcentrationStaysUniformUnderChangingFlow) {
  for (const Scheme& sc : SCHEMES) {
    SCOPED_TRACE("IADV " + std::to_string(sc.IADV) + " IREC " + std::to_string(sc.IREC));
    Block b(4, 3, 3, 1.0, 1.0, 0.1, 0.05);
    TransportState& t = b.t;
    t.tp.IADV = sc.IADV;
    t.tp.IREC = sc.IREC;
    t.tp.ISTENC = sc.ISTENC;
    size_flux_balance(b.m, t.fc, t.fb);
    t.fb.TOL = 1e-12;  // solved out, so that the water reaches its target
    t.fb.MAXIT = 1000;
    ASSERT_EQ(t.fb.NCOMP, 1);
    test::random_field(t.SWOLD, 3, 0.5, 0.9);
    t.COLD.fill(1.0);
    const double dt = 0.8;
    RArray1 S1(b.m.NT);
    for (int step = 0; step < 3; ++step) {
      balance_changing_flow(b, step, dt, S1);
      EXPECT_LE(t.fb.RESID, 1e-12);
      t.mb = SoluteBalance{};
      EXPECT_LE(run_substeps(b, 5, dt, 1.0), 1e-12) << "step " << step;
      for (int e = 1; e <= b.m.NT; ++e) EXPECT_NEAR(t.SWNEW(e), S1(e), 1e-9) << "element " << e;
      double wout = 0.0, win = 0.0;
      for (int f = 1; f <= t.fc.NFACE; ++f)
        if (t.fc.PLIST(2, f) == 0) (t.VN(f) > 0.0 ? wout : win) += t.VN(f) * dt;
      EXPECT_GT(wout, 0.0);
      EXPECT_NEAR(t.mb.MASSOUTADV_STEP, wout, 1e-12 * wout);
      EXPECT_NEAR(t.mb.MASSINADV_STEP, win, 1e-12 * std::fabs(win));
      t.SWOLD = t.SWNEW;
    }
    // Control: the element-mean fluxes against the same water change.
    random_flow(b, 99);
    hold_inflow(t, 1.0);
    target_saturations(b, t.SWOLD, dt, 98, 0.0, S1);
    t.fb.DIVW.fill(0.0);
    RArray1 out(b.m.NT);
    element_outflow(b.m.NT, t.fc, t.VN, out);
    for (int e = 1; e <= b.m.NT; ++e)
      t.fb.DIVW(e) = -t.PHIEL(e) * (S1(e) - t.SWOLD(e)) / dt;  // the flow's water, not the faces'
    EXPECT_GT(run_substeps(b, 5, dt, 1.0), 1e-3);
  }
}

// The multigrid preconditioner balances as the diagonal does: on a block
// large enough for several levels, a uniform concentration stays uniform to
// round-off through three steps of changing flow and the water reaches its
// target, in far fewer iterations.
TEST(FaceBalance, MultigridPreconditionerBalancesInFewerIterations) {
  const int saved = thread_count();
  set_thread_count(1);  // as a run by default (the mesh is above the threads' threshold)
  int iterations[2] = {0, 0};
  for (int prec : {BALANCE_DIAGONAL, BALANCE_MULTIGRID}) {
    SCOPED_TRACE("preconditioner " + std::to_string(prec));
    Block b(12, 10, 6, 1.0, 1.5, 0.1, 0.05);
    TransportState& t = b.t;
    t.tp.IADV = 1;
    t.tp.IREC = 3;
    t.fb.PREC = prec;
    size_flux_balance(b.m, t.fc, t.fb);
    if (prec == BALANCE_MULTIGRID) {
      ASSERT_GE(t.fb.mg.NLEVEL, 2);
    }
    t.fb.TOL = 1e-12;
    t.fb.MAXIT = 5000;
    test::random_field(t.SWOLD, 3, 0.5, 0.9);
    t.COLD.fill(1.0);
    const double dt = 0.8;
    RArray1 S1(b.m.NT);
    for (int step = 0; step < 3; ++step) {
      balance_changing_flow(b, step, dt, S1);
      EXPECT_LE(t.fb.RESID, 1e-12);
      iterations[prec == BALANCE_MULTIGRID] += t.fb.ITER;
      EXPECT_LE(run_substeps(b, 5, dt, 1.0), 1e-12) << "step " << step;
      for (int e = 1; e <= b.m.NT; ++e) EXPECT_NEAR(t.SWNEW(e), S1(e), 1e-9) << "element " << e;
      t.SWOLD = t.SWNEW;
    }
  }
  EXPECT_LT(3 * iterations[1], iterations[0]);
  set_thread_count(saved);
}

// Water the faces cannot carry (the total change differs from the boundary
// exchange) is spread in proportion to the pore volumes: every element
// ends the same saturation off the target, and the last potentials start
// the next solve.
TEST(FaceBalance, WhatTheFacesCannotCarryIsSpreadByPoreVolume) {
  Block b(3, 3, 2);
  TransportState& t = b.t;
  size_flux_balance(b.m, t.fc, t.fb);
  t.fb.TOL = 1e-12;
  t.fb.MAXIT = 1000;
  test::random_field(t.PHIEL, 5, 0.3, 0.5);
  test::random_field(t.SWOLD, 6, 0.5, 0.9);
  random_flow(b, 21);
  RArray1 S1(b.m.NT), VN0 = t.VN;
  target_saturations(b, t.SWOLD, 1.0, 22, 0.01, S1);
  balance_face_fluxes(b.m, t.fc, b.g.VOLU, t.PHIEL, t.SWOLD, S1, 1.0, t.VN, t.fb);
  const int first = t.fb.ITER;
  EXPECT_GT(first, 0);
  for (int e = 1; e <= b.m.NT; ++e) {
    const double s = t.SWOLD(e) - t.fb.DIVW(e) / t.PHIEL(e);
    EXPECT_NEAR(s, S1(e) - 0.01, 1e-9) << "element " << e;
  }
  // boundary faces keep their fluxes
  for (int f = 1; f <= t.fc.NFACE; ++f)
    if (t.fc.PLIST(2, f) == 0) {
      EXPECT_EQ(t.VN(f), VN0(f));
    }
  // the same step again: the last potentials already solve it
  t.VN = VN0;
  balance_face_fluxes(b.m, t.fc, b.g.VOLU, t.PHIEL, t.SWOLD, S1, 1.0, t.VN, t.fb);
  EXPECT_LT(t.fb.ITER, first);
  EXPECT_LE(t.fb.RESID, 1e-12);
}

// The sub-steps of the face outflow keep upwind advection monotone: a
// random field in [0, 1] under a random flow whose water change the faces
// carry only after a large correction stays in [0, 1] at CFLMAX 1, and
// leaves it with a third of the sub-steps (the control).
TEST(FaceBalance, OutflowSubStepsKeepUpwindAdvectionMonotone) {
  Block b(4, 3, 3, 1.0, 1.0, 0.1, 0.05);
  TransportState& t = b.t;
  t.tp.IADV = 0;
  size_flux_balance(b.m, t.fc, t.fb);
  t.fb.TOL = 1e-12;
  t.fb.MAXIT = 1000;
  test::random_field(t.SWOLD, 31, 0.3, 0.9);
  const double dt = 2.0;
  random_flow(b, 33);
  RArray1 S1(b.m.NT), C0(b.m.NT), water(b.m.NT), work(b.m.NT);
  target_saturations(b, t.SWOLD, dt, 34, 0.0, S1);
  t.fb.SINK.fill(0.0);
  balance_face_fluxes(b.m, t.fc, b.g.VOLU, t.PHIEL, t.SWOLD, S1, dt, t.VN, t.fb);
  double smin = 1.0;
  for (int e = 1; e <= b.m.NT; ++e) {
    water(e) = t.PHIEL(e) * std::min(t.SWOLD(e), S1(e)) * b.g.VOLU(e);
    smin = std::min(smin, S1(e));
  }
  ASSERT_GT(smin, 0.05);
  double rate = 0.0;
  const int nadv = outflow_substeps(t.fc, t.VN, t.fb.SINK, water, dt, 1.0, rate, work);
  EXPECT_GE(nadv, 6);
  EXPECT_LE(rate * dt / nadv, 1.0);
  EXPECT_GT(rate * dt / (nadv - 1), 1.0);
  test::random_field(C0, 35);
  hold_inflow(t, 0.5);
  const RArray1 S0 = t.SWOLD;
  for (const int n : {nadv, nadv / 3}) {
    t.SWOLD = S0;
    t.COLD = C0;
    double lo = 1.0, hi = 0.0;
    t.SWPINT_EL = t.SWOLD;
    for (int k = 1; k <= n; ++k) {
      for (int e = 1; e <= b.m.NT; ++e) t.SWINT_EL(e) = t.SWPINT_EL(e) - dt / n * t.fb.DIVW(e) / t.PHIEL(e);
      volfin(b.m, b.g.VOLUR, dt / n, t);
      for (int e = 1; e <= b.m.NT; ++e) {
        lo = std::min(lo, t.CNEW(e));
        hi = std::max(hi, t.CNEW(e));
      }
      t.COLD = t.CNEW;
      t.SWPINT_EL = t.SWINT_EL;
    }
    if (n == nadv) {
      EXPECT_GE(lo, -1e-14);
      EXPECT_LE(hi, 1.0 + 1e-14);
    } else {
      EXPECT_TRUE(lo < -1e-3 || hi > 1.0 + 1e-3) << lo << " " << hi;
    }
  }
}

// Root uptake and evaporation through the soil surface take water alone: in
// a block closed but for its evaporating surface, with uptake at two
// nodes, the solute mass stays, none leaves through a face, and the
// concentration rises as the water goes.
TEST(FaceBalance, UptakeAndEvaporationLeaveTheSoluteBehind) {
  Block b(3, 3, 3);
  TransportState& t = b.t;
  const Mesh& m = b.m;
  t.tp.IADV = 4;
  t.tp.IREC = 3;
  size_flux_balance(m, t.fc, t.fb);
  t.fb.TOL = 1e-12;
  t.fb.MAXIT = 1000;
  // Surface nodes evaporate at 2 mm/d over their areas (one ponded node
  // exfiltrates instead, and its water carries solute: kept as a face flux).
  IArray1 IFATM(m.NNOD, ATM_FLUX);
  RArray1 POT(m.NNOD), ACT(m.NNOD);
  for (int i = 1; i <= m.NNOD; ++i) {
    POT(i) = -0.002 * b.g.ARENOD(i);
    ACT(i) = POT(i);
  }
  IFATM(1) = ATM_HEAD;  // at air dryness: still evaporation
  IFATM(2) = ATM_PONDED;
  for (int f = 1; f <= t.fc.NFACE; ++f) {
    t.fc.FACES_FACETYPE(f) = t.fc.PLIST(2, f) != 0 ? -1 : 2;
    t.fc.FACES_NEUMANNFLUX(f) = 0.0;
  }
  FaceTypeInput ti;  // the surface faces' flux as the face types give it
  IArray1 held(m.N, 0);
  RArray1 bk(m.N, 0.0);
  ti.NNOD = m.NNOD;
  ti.PUNTDIRFLOW_NODE = &held;
  ti.BKCFLOW_NODE = &bk;
  ti.IFATM = &IFATM;
  ti.ATMACT = &ACT;
  ti.ARENOD = &b.g.ARENOD;
  ti.atmospheric = true;
  upd_facetype(ti, t.fc);
  RArray1 Z(m.NT, 0.0);
  fluxtra(2, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, Z, Z, Z, t.FACEFLUX, t.BKCFLOWINT_NODE, t.VN);
  double surface_out = 0.0;
  for (int f = 1; f <= t.fc.NFACE; ++f)
    if (t.fc.PLIST(2, f) == 0) surface_out += t.VN(f);
  EXPECT_NEAR(surface_out, 0.002 * 9.0, 1e-12);  // the plan area is 9 m^2
  RArray1 QT(m.N, 0.0);
  QT(m.NNOD + 5) = 0.003;
  QT(m.NNOD + 6) = 0.001;
  SinkInput si;
  si.QTRANIE = &QT;
  si.IFATM = &IFATM;
  si.ATMPOT = &POT;
  si.ATMACT = &ACT;
  si.ARENOD = &b.g.ARENOD;
  si.atmospheric = true;
  RArray1 work(m.N);
  water_sinks(m, t.fc, t.PHIEL, b.g.VOLU, si, t.VN, t.fb, work);
  double sink = 0.0, face_out = 0.0, ponded_out = 0.0;
  for (int e = 1; e <= m.NT; ++e) sink += t.fb.SINK(e);
  for (int f = 1; f <= t.fc.NFACE; ++f)
    if (t.fc.PLIST(2, f) == 0) {
      face_out += t.VN(f);
      // only the faces at the ponded node keep a flux, its third of them
      const bool ponded = t.fc.ISIDE(1, f) == 2 || t.fc.ISIDE(2, f) == 2 || t.fc.ISIDE(3, f) == 2;
      if (ponded) {
        ponded_out += t.VN(f);
      } else {
        EXPECT_NEAR(t.VN(f), 0.0, 1e-15);
      }
    }
  EXPECT_NEAR(ponded_out, 0.002 * b.g.ARENOD(2), 1e-15);
  EXPECT_NEAR(sink + face_out, surface_out + 0.004, 1e-14);
  // A step that takes this water: the flow's saturations fall by it.
  test::random_field(t.SWOLD, 8, 0.6, 0.9);
  t.COLD.fill(1.0);
  const double dt = 2.0;
  RArray1 S1 = t.SWOLD;
  double pore = 0.0;
  for (int e = 1; e <= m.NT; ++e) pore += t.PHIEL(e) * b.g.VOLU(e);
  for (int e = 1; e <= m.NT; ++e) S1(e) -= (sink + face_out) * dt / pore;
  balance_face_fluxes(m, t.fc, b.g.VOLU, t.PHIEL, t.SWOLD, S1, dt, t.VN, t.fb);
  const double m0 = b.mass(t.COLD, t.SWOLD);
  t.mb = SoluteBalance{};
  hold_inflow(t, 0.0);
  run_substeps(b, 4, dt, 1.0);
  const double m1 = b.mass(t.CNEW, t.SWNEW);
  // solute leaves only with the ponded node's exfiltration, at the
  // concentration the evaporation leaves (at least 1)
  EXPECT_NEAR(m1 - m0, -t.mb.MASSOUTADV_STEP, 1e-13);
  EXPECT_EQ(t.mb.MASSINADV_STEP, 0.0);
  double cmax = 0.0, cmin = 2.0;
  for (int e = 1; e <= m.NT; ++e) {
    cmax = std::max(cmax, t.CNEW(e));
    cmin = std::min(cmin, t.CNEW(e));
    EXPECT_NEAR(t.SWNEW(e), S1(e), 1e-9);
  }
  EXPECT_GE(t.mb.MASSOUTADV_STEP, ponded_out * dt * (1.0 - 1e-12));
  EXPECT_LE(t.mb.MASSOUTADV_STEP, ponded_out * dt * cmax);
  EXPECT_GE(cmin, 1.0 - 1e-12);  // water goes, the solute stays
  EXPECT_GT(cmax, 1.0 + 1e-3);
}

}  // namespace
}  // namespace quelm
