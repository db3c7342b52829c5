// The subsurface water balance: conservation in a closed domain and in a
// column draining through its base, the storage change against the stored
// volumes before and after, and the back-calculated fluxes of a
// time-weighted step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

// Stored water sum of SW PNODI VOLNOD at the heads P.
double stored(FlowCase& c, const RArray1& P) {
  RArray1 sw(c.N()), kr(c.N()), swe(c.m.NT), kre(c.m.NT);
  chvelo(c.N(), c.m.NT, c.m.NTRI, c.m.TP, c.m.TETRA, P, c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, sw, kr, swe, kre);
  double total = 0.0, cumulative = 0.0;
  storcal(c.N(), total, cumulative, 0.0, sw, c.mat.PNODI, c.g.VOLNOD);
  return total;
}

Layering column() {
  Layering L;
  L.nx = 3;
  L.ny = 3;
  L.dx = 0.4;
  L.dy = 0.6;
  L.depth = 2.0;
  L.zratio = {0.1, 0.15, 0.25, 0.25, 0.25};
  L.kx = L.ky = {0.5, 1.0, 0.2, 1.0, 2.0};
  L.kz = {0.3, 1.0, 0.1, 0.6, 2.0};
  return L;
}

// No flux anywhere: water only moves inside (a wet layer over dry soil), so
// nothing enters or leaves, the stored volume stays and the relative error
// is 0 (its divisor is).
TEST(MassBalance, ClosedDomainRedistributesWithoutGainOrLoss) {
  FlowCase c(column(), /*LUMP=*/1);
  c.p.TOLUNS = 1e-11;
  c.p.ITUNS = 50;
  c.set_heads([&](int i) { return c.m.Z(i) > -0.3 ? -0.4 : -1.5; });
  const double before = stored(c, c.h.PTIMEP);
  c.step(0.01);
  ASSERT_EQ(c.st.converged, 1);

  double moved = 0.0;  // gross redistribution of the step
  for (int i = 1; i <= c.N(); ++i) moved += c.g.VOLNOD(i) * c.mat.PNODI(i) * std::fabs(c.sc.SWNEW(i) - c.sc.SWP(i));
  ASSERT_GT(moved, 1e-3);
  EXPECT_EQ(c.mb.VIN, 0.0);
  EXPECT_EQ(c.mb.VOUT, 0.0);
  EXPECT_LT(std::fabs(c.mb.DSTORE), 1e-9 * moved);
  EXPECT_EQ(c.mb.REL_MBE, 0.0);
  EXPECT_LT(std::fabs(stored(c, c.h.PNEW) - before), 1e-9 * moved);
}

// A column at hydrostatic equilibrium (water table 1 below the surface)
// whose base head is lowered: water drains out through the base.  With
// TETAF = 0.5 the fluxes of the system are the trapezoidal means the volumes
// use, so the balance closes to the convergence of the step; the storage
// change is the change of the stored volume.
TEST(MassBalance, DrainageThroughPrescribedBaseConservesMass) {
  FlowCase c(column(), /*LUMP=*/1);
  c.p.TETAF = 0.5;
  c.p.TOLUNS = 1e-11;
  c.p.ITUNS = 50;
  c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });
  for (int s = 1; s <= c.m.NNOD; ++s) c.add_dirichlet(c.node(s, c.m.NSTR), 0.3);  // was 1.0
  const double before = stored(c, c.h.PTIMEP);
  c.step(0.2);
  ASSERT_EQ(c.st.converged, 1);

  EXPECT_EQ(c.mb.VIN, 0.0);
  ASSERT_LT(c.mb.VOUT, -1e-3);
  EXPECT_LT(c.mb.DSTORE, 0.0);
  EXPECT_EQ(c.mb.VOUT, c.mb.ON_DIRIC.vol);
  EXPECT_NEAR(c.mb.ON_DIRIC.vol, c.mb.ON_DIRIC.cur * 0.1, 1e-15);  // (current + previous 0) DELTAT/2
  EXPECT_LT(std::fabs(c.mb.VIN + c.mb.VOUT - c.mb.DSTORE), 1e-9 * std::fabs(c.mb.VOUT));
  EXPECT_LT(std::fabs(c.mb.MBE - (c.mb.VIN + c.mb.VOUT - c.mb.DSTORE)), 1e-18);
  EXPECT_NEAR(c.mb.REL_MBE, 100.0 * c.mb.MBE / c.mb.VOUT, 1e-12);
  EXPECT_NEAR(stored(c, c.h.PNEW) - before, c.mb.DSTORE, 1e-9 * std::fabs(c.mb.DSTORE));
}

// A base node given both a prescribed head and an outflux (a free-drainage
// base with an outlet under one column): the head holds, so the given flux
// never enters the system and the node's back-calculated flux is the whole
// exchange there.  Counting the given flux as well would show it as a
// balance error.  Root uptake at a held node is left out the same way, while
// uptake elsewhere is outflow of the balance.
TEST(MassBalance, FluxGivenAtAHeldNodeIsNotCountedTwice) {
  FlowCase c(column(), /*LUMP=*/1);
  c.p.TOLUNS = 1e-11;
  c.p.ITUNS = 50;
  c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });
  const int outlet = c.node(1, c.m.NSTR);
  c.add_dirichlet(outlet, 0.3);
  for (int s = 1; s <= c.m.NNOD; ++s) c.add_neumann(c.node(s, c.m.NSTR), -0.05 * c.g.ARENOD(s));
  c.sys.QTRANIE(outlet) = 0.7;         // held: no uptake there
  c.sys.QTRANIE(c.node(5, 1)) = 0.01;  // taken out of the soil
  c.step(0.05);
  ASSERT_EQ(c.st.converged, 1);

  double given = 0.0;  // prescribed outflux of the free nodes
  for (int s = 2; s <= c.m.NNOD; ++s) given += -0.05 * c.g.ARENOD(s);
  EXPECT_NEAR(c.mb.ON_NEUMN.cur, given, 1e-15);
  EXPECT_NEAR(c.mb.TRANSP.cur, -0.01, 1e-15);
  EXPECT_NEAR(c.mb.TRANSP.vol, -0.01 * 0.05, 1e-15);
  EXPECT_LT(std::fabs(c.mb.MBE), 1e-9 * std::fabs(c.mb.VOUT));
  for (int i = 1; i <= c.N(); ++i) ASSERT_EQ(c.sys.HELD(i), 0);
}

// Steady upward flow through a saturated column, held one more step with
// TETAF = 0.5: the system carries the mean of the new and the previous flux
// at each prescribed-head node, so the new flux back-calculated from it is
// 2q - Qprev.  With the right previous flux that is the steady flux again;
// with a previous flux of 0 it is twice the steady flux.  With TETAF = 1 it
// is q whatever the previous flux.
TEST(MassBalance, BackCalculatedFluxOfATimeWeightedStep) {
  Layering L = column();
  const double psi_top = 0.5, psi_base = 4.0;  // total heads 0.5 and 2
  double r = 0.0;
  for (std::size_t l = 0; l < L.kz.size(); ++l) r += L.zratio[l] * L.depth / L.kz[l];
  const double flux = (psi_base - L.depth - psi_top) / r;  // upward, per unit area
  auto psi = [&](double z) {
    double h = psi_base - L.depth, zb = -L.depth;
    for (std::size_t l = L.kz.size(); l-- > 0;) {
      const double zt = zb + L.zratio[l] * L.depth;
      if (z <= zt + 1e-12) return h - flux * (z - zb) / L.kz[l] - z;
      h -= flux * (zt - zb) / L.kz[l];
      zb = zt;
    }
    return psi_top;
  };

  struct Case {
    double tetaf;
    bool right_previous;  // previous fluxes the steady ones, else 0
    double factor;        // new flux over the steady flux
  };
  const Case cases[] = {{0.5, true, 1.0}, {0.5, false, 2.0}, {1.0, false, 1.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE("TETAF " + std::to_string(k.tetaf) + (k.right_previous ? ", steady previous" : ", previous 0"));
    FlowCase c(L);
    c.p.TETAF = k.tetaf;
    c.p.TOLSWI = -1.0;
    c.set_heads([&](int i) { return psi(c.m.Z(i)); });
    for (int s = 1; s <= c.m.NNOD; ++s) {
      const double qs = flux * c.g.ARENOD(s);
      c.add_dirichlet(c.node(s, c.m.NSTR), psi_base);
      c.q.QPOLD(s) = k.right_previous ? qs : 0.0;
      c.atm.IFATM(s) = ATM_HEAD;
      c.atm.ATMOLD(s) = k.right_previous ? -qs : 0.0;
    }
    c.step(1.0);
    ASSERT_EQ(c.st.converged, 1);
    for (int s = 1; s <= c.m.NNOD; ++s) {
      const double qs = flux * c.g.ARENOD(s);
      EXPECT_NEAR(c.q.QPNEW(s), k.factor * qs, 1e-9 * qs) << "base node below " << s;
      EXPECT_NEAR(c.atm.ATMACT(s), -k.factor * qs, 1e-9 * qs) << "surface node " << s;
    }
    EXPECT_NEAR(c.mb.IN_DIRIC.cur, k.factor * flux * c.area(), 1e-9 * flux * c.area());
    EXPECT_NEAR(c.mb.OA_DIRIC.cur, -k.factor * flux * c.area(), 1e-9 * flux * c.area());
  }
}


// A column draining through its base while the outflow changes from one
// step to the next, as it does under free drainage: the balance must close
// to the convergence of the step for every TETAF, the volumes integrating
// each flux as the system applied it.  A prescribed nodal flux enters at its
// current value alone; a prescribed head carries TETAF*new + (1 - TETAF)*old.
// (Integrating every group by (current + previous)*DELTAT/2 leaves half the
// change of the outflow over the step as error whenever TETAF is not 0.5, or
// for the prescribed fluxes at any TETAF.)
TEST(MassBalance, ChangingBaseOutflowBalancesAtEveryTimeWeighting) {
  struct Case {
    const char* what;
    double tetaf;
    bool prescribed_head;  // else a prescribed outflow at every base node
  };
  const Case cases[] = {{"prescribed outflow, TETAF 1", 1.0, false},
                        {"prescribed outflow, TETAF 0.5", 0.5, false},
                        {"prescribed head, TETAF 1", 1.0, true},
                        {"prescribed head, TETAF 0.7", 0.7, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FlowCase c(column(), /*LUMP=*/1);
    c.p.TETAF = k.tetaf;
    c.p.TOLUNS = 1e-12;
    c.p.ITUNS = 50;
    c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });  // water table 0.5 below the surface
    double prev = 0.0;  // outflow of the previous step, summed over the base
    for (int s = 1; s <= c.m.NNOD; ++s) {
      const int b = c.node(s, c.m.NSTR);
      const double old_flux = -0.05 * c.g.ARENOD(s);  // the previous step drained faster or slower
      if (k.prescribed_head) {
        c.add_dirichlet(b, 1.0);  // was 1.5: drains
        c.q.QPOLD(c.bc.NDIR) = old_flux;
      } else {
        c.add_neumann(b, -0.02 * c.g.ARENOD(s));
      }
      prev += old_flux;
    }
    (k.prescribed_head ? c.mb.ON_DIRIC : c.mb.ON_NEUMN).prev = prev;
    c.step(0.1);
    ASSERT_EQ(c.st.converged, 1);
    const FluxGroup& out = k.prescribed_head ? c.mb.ON_DIRIC : c.mb.ON_NEUMN;
    ASSERT_LT(out.cur, 0.0);
    // The two levels differ by far more than the tolerance below.
    ASSERT_GT(std::fabs(out.cur - out.prev) * 0.05, 1e-4 * std::fabs(c.mb.VOUT));
    EXPECT_EQ(c.mb.VIN, 0.0);
    EXPECT_EQ(c.mb.VOUT, out.vol);
    EXPECT_LT(std::fabs(c.mb.MBE), 1e-9 * std::fabs(c.mb.VOUT));
    EXPECT_LT(std::fabs(c.mb.REL_MBE), 1e-7);
  }
}

// A steady-state step integrates the current fluxes alone: the previous
// level (from the start-up state) is no part of it.
TEST(MassBalance, SteadyStateVolumesAreTheCurrentFluxes) {
  mb_hgraph mb;
  mb.IA_NEUMN = {2.0, 5.0, 0.0};
  mb.ON_NEUMN = {-3.0, -1.0, 0.0};
  mb.IN_DIRIC = {1.5, 4.0, 0.0};
  step_volumes(1.0, test::STEADY_DT, mb);
  EXPECT_EQ(mb.IA_NEUMN.vol, 2.0);
  EXPECT_EQ(mb.ON_NEUMN.vol, -3.0);
  EXPECT_EQ(mb.IN_DIRIC.vol, 1.5);
  // A transient step with TETAF = 0.25.
  step_volumes(0.25, 2.0, mb);
  EXPECT_DOUBLE_EQ(mb.IA_NEUMN.vol, (0.25 * 2.0 + 0.75 * 5.0) * 2.0);
  EXPECT_DOUBLE_EQ(mb.IN_DIRIC.vol, (0.25 * 1.5 + 0.75 * 4.0) * 2.0);
  EXPECT_DOUBLE_EQ(mb.ON_NEUMN.vol, -3.0 * 2.0);
}

}  // namespace
}  // namespace quelm
