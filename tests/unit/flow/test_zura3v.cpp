// The nonlinear iteration of a time step: exact equilibria and the
// series-resistance solution of steady flow through a layered column, the
// relaxation, the measures of change, the ways a step fails (iteration
// limit, divergence, linear solver) with the back-step and terminate flags
// and their messages, and the atmospheric switching it triggers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// ------------------------------------------------------------ measures

TEST(NonlinearNorms, LargestChangeTiesToTheHigherNode) {
  struct Case {
    const char* name;
    std::vector<double> change, residual;
    double pikmax;
    int ikmax;
  };
  const Case cases[] = {
      {"tie of opposite signs", {1.0, -1.0, 0.5}, {3.0, -4.0, 0.0}, -1.0, 2},
      {"tie at the last node", {0.0, -2.0, 2.0}, {0.0, 0.0, -1.0}, 2.0, 3},
      {"single largest", {-3.0, 1.0, 2.0}, {1.0, 1.0, 1.0}, -3.0, 1},
      {"no change", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RArray1 pnew(3), pold(3), tnoti(3);
    double l2 = 0.0, f2 = 0.0, finf = 0.0;
    for (int i = 1; i <= 3; ++i) {
      pold(i) = 10.0 * i;
      pnew(i) = pold(i) + c.change[i - 1];
      tnoti(i) = c.residual[i - 1];
      l2 += c.change[i - 1] * c.change[i - 1];
      f2 += tnoti(i) * tnoti(i);
      finf = std::max(finf, std::fabs(tnoti(i)));
    }
    ChangeNorms cn;
    norms(3, pnew, pold, tnoti, cn);
    EXPECT_EQ(cn.IKMAX, c.ikmax);
    EXPECT_EQ(cn.PIKMAX, c.pikmax);
    EXPECT_EQ(cn.PINF, std::fabs(c.pikmax));
    EXPECT_DOUBLE_EQ(cn.PL2, std::sqrt(l2));
    EXPECT_DOUBLE_EQ(cn.FL2, std::sqrt(f2));
    EXPECT_EQ(cn.FINF, finf);
  }
}

// x = (this unrelaxed change)/(PIKMAX of the last iteration times its
// omega): here PIKMAX = 4 under omega = 0.5, a divisor of 2.
TEST(NonlinearRelaxation, VariableFactorFollowsTheRatioOfSuccessiveChanges) {
  struct Case {
    int iter;
    std::vector<double> change;
    double omega;
  };
  const Case cases[] = {
      {1, {5.0, -7.0}, 1.0},                             // first iteration: no history
      {2, {1.0, 0.5}, (3.0 + 0.5) / (3.0 + 0.5)},        // x = 0.5
      {2, {-1.0, 0.25}, (3.0 - 0.5) / (3.0 + 0.5)},      // x = -0.5
      {2, {0.0, -2.0}, (3.0 - 1.0) / (3.0 + 1.0)},       // x = -1, still the first branch
      {2, {-8.0, 1.0}, 0.5 / 4.0},                       // x = -4: reversal, 0.5/|x|
      {2, {3.0, -3.0}, 0.5 / 1.5},                       // tie: the last node (-3), x = -1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("iter " + std::to_string(c.iter) + " change " + std::to_string(c.change[0]) + ", " +
                 std::to_string(c.change[1]));
    normvl nv;
    size_normvl(nv, 5);
    nv.PIKMAX(1) = 4.0;
    RArray1 pnew(2), pold(2);
    for (int i = 1; i <= 2; ++i) {
      pold(i) = -1.0;
      pnew(i) = -1.0 + c.change[i - 1];
    }
    double omega = 0.5;
    relxom(2, c.iter, pnew, pold, nv, omega);
    EXPECT_DOUBLE_EQ(omega, c.omega);
  }
  // a last change of zero leaves nothing to compare with
  normvl nv;
  size_normvl(nv, 5);
  RArray1 pnew(1, 1.0), pold(1, 0.0);
  double omega = 0.7;
  relxom(1, 3, pnew, pold, nv, omega);
  EXPECT_EQ(omega, 1.0);
}

// ------------------------------------------------------------ equilibria

TEST(NonlinearStep, HydrostaticColumnConvergesInOneIterationWithoutChange) {
  Layering L;
  L.depth = 2.0;
  L.zratio = {0.3, 0.3, 0.4};
  L.kz = {1.0, 0.1, 3.0};
  FlowCase c(L);
  c.set_heads([&](int i) { return -0.9 - c.m.Z(i); });
  const RArray1 start = c.h.PNEW;
  c.step(3600.0);

  EXPECT_EQ(c.st.converged, 1);
  EXPECT_EQ(c.st.backstep, 0);
  EXPECT_EQ(c.st.terminate, 0);
  EXPECT_EQ(c.st.ITER, 1);
  EXPECT_EQ(c.stats.NITERT, 1);
  // zero up to the rounding of the residual, amplified by the weak storage
  EXPECT_LT(c.st.norms.PINF, 1e-10);
  for (int i = 1; i <= c.N(); ++i) EXPECT_NEAR(c.h.PNEW(i), start(i), 1e-10) << "node " << i;

  const std::string listing = c.read("listing.txt"), console = c.read("console.txt");
  const auto lin = listing.find("      LINEAR SOLVER CONVERGENCE BEHAVIOR\n iter       residual  real residual\n");
  const auto solver = listing.find("<<SYMMETRIC SOLVER>>");
  const auto table = listing.find("                     NONLINEAR CONVERGENCE BEHAVIOR \n"
                                  " iter- convergence error norms  node    PNEW at    POLD at  residual error norms\n"
                                  " ation         PL2      PIKMAX IKMAX      IKMAX      IKMAX        FL2       FINF\n");
  const auto done = listing.find(" CONVERGENCE ACHIEVED IN    1 ITERATIONS\n");
  ASSERT_NE(lin, std::string::npos);
  ASSERT_NE(table, std::string::npos);
  EXPECT_LT(lin, solver);
  EXPECT_LT(solver, table);
  EXPECT_LT(table, done);
  EXPECT_NE(done, std::string::npos);
  EXPECT_TRUE(has(console, "NONLINEAR CONVERGENCE BEHAVIOR"));
  EXPECT_TRUE(has(console, " CONVERGENCE ACHIEVED IN    1 ITERATIONS\n"));
  // the convergence log: ITER, linear iterations of the solve, ...
  const std::string log = c.read("convergence.txt");
  EXPECT_EQ(log.substr(0, 6), "     1");
  EXPECT_EQ(std::stoi(log.substr(6, 6)), c.stats.ITLIN_TOTAL);
}

// Steady saturated flow between a prescribed head at the surface and one at
// the base of a column of four layers: the head is linear within each layer
// and the flux through every layer is the same, the head difference over
// the sum of the layer resistances thickness/Kz.  Linear elements reproduce
// it exactly, and the back-calculated fluxes through the two prescribed
// faces are that flux times the area.  The iteration starts unsaturated, so
// it has to work its way to the saturated solution.
struct SeriesColumn {
  static constexpr double depth = 2.0, psi_top = 0.5, psi_base = 3.0;
  std::vector<double> zratio{0.1, 0.4, 0.2, 0.3}, kz{1.0, 0.05, 2.0, 0.4};
  Layering L;
  SeriesColumn() {
    L.nx = 3;
    L.ny = 4;
    L.dx = 0.5;
    L.dy = 0.8;
    L.depth = depth;
    L.zratio = zratio;
    L.kz = kz;
    L.kx = {3.0, 0.2, 1.0, 8.0};
    L.ky = {1.0, 5.0, 0.1, 1.0};
  }
  // upward Darcy flux (positive up): from the base (total head psi_base -
  // depth = 1) to the surface (0.5)
  double flux() const {
    double r = 0.0;
    for (std::size_t l = 0; l < kz.size(); ++l) r += zratio[l] * depth / kz[l];
    return ((psi_base - depth) - psi_top) / r;
  }
  // exact pressure head at elevation z
  double psi(double z) const {
    double htot = psi_base - depth, zb = -depth;
    for (std::size_t l = kz.size(); l-- > 0;) {
      const double zt = zb + zratio[l] * depth;
      if (z <= zt + 1e-12) return htot - flux() * (z - zb) / kz[l] - z;
      htot -= flux() * (zt - zb) / kz[l];
      zb = zt;
    }
    return psi_top;
  }
};

TEST(NonlinearStep, SteadyLayeredColumnReproducesTheSeriesResistanceSolution) {
  SeriesColumn S;
  enum Top { DIRICHLET, HEAD_CONTROLLED };
  for (Top top : {DIRICHLET, HEAD_CONTROLLED}) {
    SCOPED_TRACE(top == DIRICHLET ? "surface in the prescribed-head list" : "surface head-controlled");
    FlowCase c(S.L);
    c.p.TOLSWI = -1.0;  // keep the surface states as set
    c.p.TOLUNS = 1e-12;
    c.set_heads([&](int) { return -0.5; });
    for (int s = 1; s <= c.m.NNOD; ++s) {
      c.add_dirichlet(c.node(s, c.m.NSTR), S.psi_base);
      if (top == DIRICHLET) {
        c.add_dirichlet(s, S.psi_top);
      } else {
        c.atm.IFATM(s) = ATM_HEAD;
        c.h.PNEW(s) = S.psi_top;  // as the switching sets it
      }
    }
    c.start_step();
    c.step(test::STEADY_DT);

    ASSERT_EQ(c.st.converged, 1);
    EXPECT_EQ(c.st.backstep, 0);
    EXPECT_GT(c.st.ITER, 2);
    for (int i = 1; i <= c.N(); ++i) EXPECT_NEAR(c.h.PNEW(i), S.psi(c.m.Z(i)), 1e-8 * S.psi_base) << "node " << i;

    const double Q = S.flux() * c.area();
    EXPECT_NEAR(c.mb.IN_DIRIC.cur, Q, 1e-8 * Q);  // in through the base
    EXPECT_EQ(c.mb.IN_NEUMN.cur + c.mb.ON_NEUMN.cur + c.mb.IA_NEUMN.cur + c.mb.OA_NEUMN.cur, 0.0);
    if (top == DIRICHLET) {
      EXPECT_NEAR(c.mb.ON_DIRIC.cur, -Q, 1e-8 * Q);
      EXPECT_EQ(c.mb.OA_DIRIC.cur, 0.0);
    } else {
      // a head-controlled surface node is an atmospheric Dirichlet node
      EXPECT_NEAR(c.mb.OA_DIRIC.cur, -Q, 1e-8 * Q);
      EXPECT_EQ(c.mb.ON_DIRIC.cur, 0.0);
      double sum = 0.0;
      for (int s = 1; s <= c.m.NNOD; ++s) {
        EXPECT_LT(c.atm.ATMACT(s), 0.0);
        EXPECT_EQ(c.h.PNEW(s), S.psi_top);
        sum += c.atm.ATMACT(s);
      }
      EXPECT_NEAR(sum, -Q, 1e-8 * Q);
    }
    // steady state: nothing stored, the error relative to the inflow
    EXPECT_EQ(c.mb.DSTORE, 0.0);
    EXPECT_NEAR(c.mb.VIN, Q, 1e-8 * Q);
    EXPECT_LT(std::fabs(c.mb.REL_MBE), 1e-6);
  }
}

// Transient flow in a saturated column with elastic storage: the head above
// hydrostatic diffuses with diffusivity K/SNODI.  The slowest mode of a
// column held at the surface and closed at the base, sin(pi s/2D) with s the
// depth, decays as exp(-(pi/2D)^2 K/SNODI t).  With TETAF = 0.5 the L2 error
// of the heads at a fixed time falls by four for every halving of the layer
// thickness, of the spacing of the surface grid and of the step.  (The
// largest nodal error converges more slowly: the prism cut is not
// symmetric, so the heads spread a little across each layer.)
TEST(NonlinearStep, SaturatedColumnFollowsTheDiffusionSolutionUnderRefinement) {
  const double D = 1.0, K = 1.0, Ss = 0.1, T = 0.04, H0 = 2.0;
  const double lam = std::acos(-1.0) / (2.0 * D), rate = lam * lam * K / Ss;
  auto psi = [&](double z, double t) { return H0 - z + std::sin(-lam * z) * std::exp(-rate * t); };
  std::vector<double> errors;
  for (int nz : {4, 8, 16}) {
    SCOPED_TRACE(std::to_string(nz) + " layers");
    Layering L;
    L.nx = L.ny = nz / 2 + 1;  // the prism cut is not symmetric: refine across too
    L.dx = L.dy = 1.0 / (L.nx - 1);
    L.depth = D;
    L.zratio.assign(static_cast<std::size_t>(nz), 1.0 / nz);
    L.kx = L.ky = L.kz = {K};
    L.storage = Ss;
    FlowCase c(L);
    c.p.TETAF = 0.5;
    c.p.TOLUNS = 1e-13;
    c.p.TOLSWI = -1.0;
    c.set_heads([&](int i) { return psi(c.m.Z(i), 0.0); });
    for (int s = 1; s <= c.m.NNOD; ++s) c.add_dirichlet(s, H0);
    const int steps = 2 * nz;
    for (int n = 1; n <= steps; ++n) {
      c.step(T / steps);
      ASSERT_EQ(c.st.converged, 1) << "step " << n;
      // the step accepted: the new level becomes the previous one
      for (int i = 1; i <= c.N(); ++i) c.h.PTIMEP(i) = c.h.PNEW(i);
      for (int k = 1; k <= c.bc.NDIR; ++k) c.q.QPOLD(k) = c.q.QPNEW(k);
      c.start_step();
    }
    double e2 = 0.0, v = 0.0, emax = 0.0;
    for (int i = 1; i <= c.N(); ++i) {
      const double d = c.h.PNEW(i) - psi(c.m.Z(i), T);
      e2 += c.g.VOLNOD(i) * d * d;
      v += c.g.VOLNOD(i);
      emax = std::max(emax, std::fabs(d));
    }
    EXPECT_LT(emax, 0.1 / nz);
    errors.push_back(std::sqrt(e2 / v));
  }
  EXPECT_LT(errors.back(), 5e-4);
  for (std::size_t k = 0; k + 1 < errors.size(); ++k) {
    EXPECT_GT(errors[k] / errors[k + 1], 3.5) << errors[k] << " -> " << errors[k + 1];
    EXPECT_LT(errors[k] / errors[k + 1], 4.6) << errors[k] << " -> " << errors[k + 1];
  }
}

// On a linear problem (saturated throughout) every Picard solve lands on the
// solution, so under constant relaxation omega the error shrinks by exactly
// 1 - omega per iteration.
TEST(NonlinearRelaxation, ConstantFactorScalesEveryChangeByOneMinusOmega) {
  SeriesColumn S;
  FlowCase c(S.L);
  c.p.NLRELX = 1;
  c.p.OMEGA = 0.6;
  c.p.TOLUNS = 1e-9;
  c.p.ITUNS = 40;
  c.p.TOLSWI = -1.0;
  c.set_heads([&](int i) { return S.psi(c.m.Z(i)) + 0.3 * std::cos(1.0 * i); });
  for (int s = 1; s <= c.m.NNOD; ++s) {
    c.add_dirichlet(c.node(s, c.m.NSTR), S.psi_base);
    c.add_dirichlet(s, S.psi_top);
    c.h.PNEW(s) = S.psi_top;
    c.h.PNEW(c.node(s, c.m.NSTR)) = S.psi_base;
  }
  c.start_step();
  c.step(test::STEADY_DT);
  ASSERT_EQ(c.st.converged, 1);
  ASSERT_GT(c.st.ITER, 10);
  for (int k = 1; k < c.st.ITER && c.nv.PL2(k + 1) > 1e-10; ++k)
    EXPECT_NEAR(c.nv.PL2(k + 1) / c.nv.PL2(k), 0.4, 1e-6) << "iteration " << k + 1;
  for (int i = 1; i <= c.N(); ++i) EXPECT_NEAR(c.h.PNEW(i), S.psi(c.m.Z(i)), 1e-8) << "node " << i;
}

// ------------------------------------------------------------ failures

// The ways a step ends, with ITUNS, ERNLMX, ITMXCG and the back-step flag.
TEST(NonlinearStep, FailedStepsBackStepOrTerminate) {
  SeriesColumn S;
  struct Case {
    const char* name;
    int ituns, itmxcg;
    double toluns, ernlmx;
    int backstep_possible;
    bool start_converged;  // start from the solution
    int iter, converged, diverged, lsfail, backstep, terminate;
  };
  const Case cases[] = {
      {"ITUNS 1, first change already small", 1, 500, 1e-9, 1e30, 1, true, 1, 1, 0, 0, 0, 0},
      {"ITUNS 1, first change too large", 1, 500, 1e-9, 1e30, 1, false, 1, 0, 0, 0, 1, 0},
      {"iteration limit without back-step", 3, 500, -1.0, 1e30, 0, false, 3, 0, 0, 0, 0, 1},
      {"residual beyond ERNLMX", 20, 500, 1e-9, 1e-3, 1, false, 1, 0, 1, 0, 1, 0},
      {"linear solver at ITMXCG", 20, 1, 1e-9, 1e30, 1, false, 1, 0, 0, 1, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FlowCase c(S.L);
    c.p.ITUNS = k.ituns;
    c.p.ITMXCG = k.itmxcg;
    c.p.ERNLMX = k.ernlmx;
    c.p.TOLUNS = k.toluns;
    c.p.TOLSWI = -1.0;
    c.st.backstep_possible = k.backstep_possible;
    c.set_heads([&](int i) { return k.start_converged ? S.psi(c.m.Z(i)) : 1.0; });
    for (int s = 1; s <= c.m.NNOD; ++s) {
      c.add_dirichlet(c.node(s, c.m.NSTR), S.psi_base);
      c.add_dirichlet(s, S.psi_top);
      c.h.PNEW(s) = S.psi_top;
      c.h.PNEW(c.node(s, c.m.NSTR)) = S.psi_base;
    }
    c.start_step();
    c.step(test::STEADY_DT);
    EXPECT_EQ(c.st.ITER, k.iter);
    EXPECT_EQ(c.st.converged, k.converged);
    EXPECT_EQ(c.st.diverged, k.diverged);
    EXPECT_EQ(c.st.lsfail, k.lsfail);
    EXPECT_EQ(c.stats.NLSFAIL, k.lsfail);
    EXPECT_EQ(c.st.backstep, k.backstep);
    EXPECT_EQ(c.st.terminate, k.terminate);
    EXPECT_EQ(c.stats.NITERT, k.iter);

    const std::string listing = c.read("listing.txt"), console = c.read("console.txt");
    const std::string n = std::to_string(k.iter);
    const std::string failed = " CONVERGENCE NOT ACHIEVED IN    " + n + " ITERATIONS\n";
    const bool fail = k.backstep + k.terminate > 0;
    EXPECT_EQ(has(listing, failed), fail);
    EXPECT_EQ(has(console, failed), fail);
    EXPECT_EQ(has(listing, " CONVERGENCE ACHIEVED IN    " + n + " ITERATIONS\n"), !fail);
    EXPECT_EQ(has(listing, " >>> BACK-STEPPING...\n"), k.backstep == 1);
    EXPECT_EQ(has(listing, " >>> NO BACK-STEPPING POSSIBLE -- SIMULATION WILL TERMINATE\n"), k.terminate == 1);
    EXPECT_FALSE(has(console, "BACK-STEPPING"));
  }
}

// A first iteration whose residual exceeds ERNLMX fails the step even though
// its head change already meets TOLUNS: a small flux injected into a
// hydrostatic column over a very short step.
TEST(NonlinearStep, LargeResidualFailsTheStepWhateverTheChange) {
  Layering L;
  L.zratio = {0.5, 0.5};
  FlowCase c(L);
  c.p.TOLUNS = 1e-6;
  c.p.ERNLMX = 1e-4;
  c.set_heads([&](int i) { return -2.0 - c.m.Z(i); });
  c.add_neumann(c.node(5, 1), 1e-3);
  c.step(1e-6);
  EXPECT_EQ(c.st.ITER, 1);
  EXPECT_EQ(c.st.converged, 1);  // the change met TOLUNS ...
  EXPECT_LT(c.st.norms.PINF, 1e-6);
  EXPECT_GE(c.st.norms.FINF, 1e-4);
  EXPECT_EQ(c.st.diverged, 1);  // ... but the residual is beyond ERNLMX
  EXPECT_EQ(c.st.backstep, 1);
}

// ------------------------------------------------------------ switching

// Rain on a surface at saturation: switch_old makes the surface nodes
// head-controlled at psi = 0, but only in iterations whose change is within
// TOLSWI, and not when the routing exchange does the switching.
TEST(NonlinearStep, AtmosphericSwitchingOnlyWithinTolswi) {
  struct Case {
    const char* name;
    double tolswi;
    bool routing;
    int ifatm;
  };
  const Case cases[] = {
      {"TOLSWI large", 1e30, false, ATM_HEAD},
      {"TOLSWI below every change", -1.0, false, ATM_FLUX},
      {"routing active", 1e30, true, ATM_FLUX},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Layering L;
    L.zratio = {0.5, 0.5};
    L.storage = 1e-3;  // a saturated column takes rain only by compression
    FlowCase c(L);
    c.p.TOLSWI = k.tolswi;
    c.st.routing_active = k.routing;
    c.set_heads([&](int i) { return 0.05 - c.m.Z(i); });  // saturated, water table just above the surface
    for (int s = 1; s <= c.m.NNOD; ++s) {
      c.atm.IFATM(s) = ATM_FLUX;
      c.atm.ATMPOT(s) = c.atm.ATMACT(s) = c.atm.ATMOLD(s) = 1e-3 * c.g.ARENOD(s);
    }
    c.step(10.0);
    EXPECT_EQ(c.st.converged, 1);
    for (int s = 1; s <= c.m.NNOD; ++s) {
      EXPECT_EQ(c.atm.IFATM(s), k.ifatm) << "node " << s;
      if (k.ifatm == ATM_HEAD) {
        EXPECT_EQ(c.h.PNEW(s), 0.0) << "node " << s;
      }
    }
  }
}

TEST(NonlinearStep, SeepageFacesWithIsfoneStopTheRun) {
  Layering L;
  FlowCase c(L);
  c.p.ISFONE = 1;
  c.sf.NSF = 1;
  c.sf.NSFNUM.resize(1, 0);
  c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });
  EXPECT_THROW(c.step(1.0), RunStop);
  EXPECT_TRUE(has(c.read("console.txt"), " CHANGE CODE IN conver FOR ISFONE=1\n"));
}

}  // namespace
}  // namespace quelm
