// The Newton system: its Jacobian against finite differences of its own
// residual, its saturated limit against the Picard matrix, Newton steps
// against Picard steps where the two discretisations coincide, the order of
// convergence, root uptake, and the failures of its linear solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/newton.hpp"
#include "test_picard_fixture.hpp"

namespace quelm::test {
namespace {

constexpr double DT = 0.05;

// A two-layer column of 3 x 3 surface nodes, the lower layer coarser.
Layering two_layers() {
  Layering L;
  L.depth = 1.0;
  L.zratio = {0.25, 0.25, 0.5};
  L.kx = L.ky = L.kz = {1.0, 1.0, 0.2};
  L.storage = 1e-3;
  return L;
}

// Unsaturated heads varying in x and z, so every derivative is non-zero.
double unsat_head(const FlowCase& c, int i) { return -0.4 - 0.8 * c.m.X(i) + 0.5 * c.m.Z(i) - 0.1 * c.m.Y(i); }

// The residual of the Newton system (gravity included, no boundary
// conditions) at PNEW = psi, PTIMEP fixed; assembles K, M eta, D on the way.
std::vector<double> residual(FlowCase& c, const std::vector<double>& psi) {
  for (int i = 1; i <= c.N(); ++i) c.h.PNEW(i) = psi[static_cast<std::size_t>(i - 1)];
  weight(c.N(), c.p.TETAF, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW);
  newuns(c.N(), c.m.NT, c.p.KSLOPE, c.m.NTRI, c.m.TP, c.m.TETRA, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW, c.h.PTOLD,
         c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, c.sc);
  for (RArray1* a : {&c.sys.COEF1, &c.sys.COEF2, &c.sys.COEF3, &c.sys.MED}) a->fill(0.0);
  assnew(c.m, c.g, c.pat, c.soil, c.sc, c.h, c.sys.LMASS, c.p.TETAF, DT, c.p.exact_derivative, c.sys.COEF1,
         c.sys.COEF2, c.sys.COEF3, c.sys.MED);
  rhsnew(c.N(), DT, c.pat, lumped_mass(c.sys.LMASS), c.sys.COEF1, c.sys.COEF2, c.sys.MED, c.h, c.sys.TNOTI);
  rhsgrv(c.m, c.g, c.soil, c.sc.CKRWE, c.sys.TNOTI);
  std::vector<double> f(static_cast<std::size_t>(c.N()));
  for (int i = 1; i <= c.N(); ++i) f[static_cast<std::size_t>(i - 1)] = c.sys.TNOTI(i);
  return f;
}

// Dense copy of a matrix on the full pattern.
std::vector<std::vector<double>> dense_full(const Pattern& pat, int N, const RArray1& v) {
  std::vector<std::vector<double>> a(static_cast<std::size_t>(N), std::vector<double>(static_cast<std::size_t>(N)));
  for (int i = 1; i <= N; ++i)
    for (int k = pat.TOPOL(i); k < pat.TOPOL(i + 1); ++k) a[i - 1][pat.JA(k) - 1] = v(k);
  return a;
}

// The Jacobian at psi: cfmatn after the residual's assembly.
std::vector<std::vector<double>> jacobian(FlowCase& c, const std::vector<double>& psi) {
  residual(c, psi);
  cfmatn(c.N(), c.p.TETAF, DT, c.pat, lumped_mass(c.sys.LMASS), c.sys.COEF2, c.sys.MED, c.sys.COEF3, c.sys.COEF1);
  return dense_full(c.pat, c.N(), c.sys.COEF1);
}

TEST(NewtonJacobian, ExactOptionIsTheDerivativeOfTheResidualAndTheDefaultFourTimesItsCorrection) {
  for (const int lump : {0, 1})
    for (const double tetaf : {1.0, 0.5}) {
      SCOPED_TRACE("LUMP " + std::to_string(lump) + ", TETAF " + std::to_string(tetaf));
      FlowCase c(two_layers(), lump, 2);
      c.p.TETAF = tetaf;
      const int N = c.N();
      std::vector<double> psi(static_cast<std::size_t>(N));
      for (int i = 1; i <= N; ++i) {
        c.h.PTIMEP(i) = unsat_head(c, i) - 0.05 * c.m.Z(i);
        psi[static_cast<std::size_t>(i - 1)] = unsat_head(c, i);
      }
      for (int i = 1; i <= N; ++i) c.h.PTOLD(i) = c.h.PTNEW(i);
      c.p.exact_derivative = true;
      const auto J = jacobian(c, psi);
      c.p.exact_derivative = false;
      const auto Jd = jacobian(c, psi);
      c.p.exact_derivative = true;
      // Central differences of the residual, column by column.
      double worst = 0.0, scale = 0.0, correction = 0.0;
      for (int k = 1; k <= N; ++k) {
        const double h = 1e-6;
        std::vector<double> up = psi, dn = psi;
        up[k - 1] += h;
        dn[k - 1] -= h;
        const std::vector<double> fu = residual(c, up), fd = residual(c, dn);
        for (int i = 1; i <= N; ++i) {
          const double fdiff = -(fu[i - 1] - fd[i - 1]) / (2 * h);
          worst = std::max(worst, std::fabs(fdiff - J[i - 1][k - 1]));
          scale = std::max(scale, std::fabs(J[i - 1][k - 1]));
        }
      }
      EXPECT_LT(worst, 1e-6 * scale);
      // The default differs only in the derivative correction, by four.
      residual(c, psi);
      const auto J0 = [&] {
        RArray1 a = c.sys.COEF1;
        const bool lumped = lumped_mass(c.sys.LMASS);
        for (int p = 1; p <= c.pat.NTERM; ++p) {
          const int row = c.pat.IA(p);
          const double me = lumped ? (c.pat.JA(p) == row ? c.sys.MED(row) : 0.0) : c.sys.COEF2(p);
          a(p) = c.p.TETAF * c.sys.COEF1(p) + me / DT;
        }
        return dense_full(c.pat, N, a);
      }();
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          const double d = J[i][j] - J0[i][j];
          correction = std::max(correction, std::fabs(d));
          EXPECT_NEAR(Jd[i][j] - J0[i][j], 4.0 * d, 1e-9 * scale) << i + 1 << "," << j + 1;
        }
      EXPECT_GT(correction, 1e-3 * scale);  // the test would not see a missing correction otherwise
    }
}

TEST(NewtonJacobian, SaturatedLimitIsThePicardMatrix) {
  Layering L = two_layers();
  FlowCase n(L, 0, 2), p(L, 0, 1);
  for (FlowCase* c : {&n, &p}) {
    c->p.TETAF = 0.5;
    c->set_heads([&](int i) { return 0.5 - c->m.Z(i) + 0.1 * c->m.X(i); });
    for (int i = 1; i <= c->N(); ++i) c->h.PTIMEP(i) -= 0.01;
    c->start_step();
  }
  std::vector<double> psi(static_cast<std::size_t>(n.N()));
  for (int i = 1; i <= n.N(); ++i) psi[i - 1] = n.h.PNEW(i);
  const auto J = jacobian(n, psi);
  for (int k = 1; k <= n.pat.NTERM; ++k) EXPECT_EQ(n.sys.COEF3(k), 0.0);
  // The Picard matrix of the same state.
  picuns(p.N(), p.m.NT, p.p.KSLOPE, p.m.NTRI, p.m.TP, p.m.TETRA, p.h.PNEW, p.h.PTIMEP, p.h.PTNEW, p.h.PTOLD,
         p.mat.SNODI, p.mat.PNODI, p.soil, p.VG, p.sc, p.mat.PEL);
  const bool lumped = lumped_mass(p.sys.LMASS);
  for (RArray1* a : {&p.sys.COEF1, &p.sys.COEF2, &p.sys.COEF4, &p.sys.MED, &p.sys.MPD}) a->fill(0.0);
  element_stiffness(p.m, p.g, p.soil, p.sys.STIFE);
  RArray1 grav(p.N());
  asspic(p.m, p.g, p.pat, p.sys.STIFE, p.sc, p.mat.PEL, p.sys.LMASS, p.sys.COEF1, p.sys.COEF2, p.sys.COEF4, p.sys.MED,
         p.sys.MPD, grav);
  cfmatp(p.N(), p.pat.NTERM, p.p.TETAF, DT, p.pat.TOPOL, lumped, p.sc.ET2, p.sys.COEF2, p.sys.MED, p.sys.MPD,
         p.sys.COEF5, p.sys.COEF1);
  const auto A = dense(p.pat, p.N(), p.sys.COEF1);
  for (int i = 0; i < n.N(); ++i)
    for (int j = 0; j < n.N(); ++j) EXPECT_NEAR(J[i][j], A[i][j], 1e-12 * std::fabs(A[i][i])) << i + 1 << "," << j + 1;
}

// Steady infiltration through the layered column, heads held at the top and
// at the base: the steady residual of both schemes is K psi + gravity, so
// their converged heads agree whatever the Jacobian and the linear solver.
TEST(NewtonStep, SteadyLayeredColumnGivesThePicardHeadsWithEverySolver) {
  const Layering L = two_layers();
  auto setup = [&](FlowCase& c, double toluns) {
    c.p.TOLUNS = toluns;
    c.p.TOLCG = 1e-14;
    c.p.TOLSWI = -1.0;
    c.set_heads([&](int) { return -0.5; });
    for (int s = 1; s <= c.m.NNOD; ++s) {
      c.add_dirichlet(s, -0.1);
      c.add_dirichlet(c.node(s, c.m.NSTR), -2.0);
    }
    c.start_step();
    c.step(STEADY_DT);
  };
  FlowCase p(L, 0, 1);
  p.p.ITUNS = 40;
  setup(p, 1e-11);
  ASSERT_EQ(p.st.converged, 1);
  double lo = 1e30, hi = -1e30;
  for (int i = 1; i <= p.N(); ++i) {
    lo = std::min(lo, p.h.PNEW(i));
    hi = std::max(hi, p.h.PNEW(i));
  }
  // Every solver with the exact derivative; the default form (ISOLV 4
  // stands for it here) converges only linearly and needs the iterations.
  for (int variant = -5; variant <= 4; ++variant) {
    const int isolv = variant == 4 ? 3 : variant;
    SCOPED_TRACE(variant == 4 ? std::string("default Jacobian, direct solver") : "ISOLV " + std::to_string(isolv));
    FlowCase n(L, 0, 2);
    n.p.exact_derivative = variant != 4;
    n.p.ITUNS = variant == 4 ? 50 : 40;
    n.p.ISOLV = isolv;
    size_newton_system(n.io, n.pat, n.N(), isolv, n.sys);
    // The linear rate of the default (about 0.55) leaves an error of about
    // the last change: a tolerance of 1e-9 keeps it below 1e-9 of the range.
    setup(n, variant == 4 ? 1e-9 : 1e-11);
    ASSERT_EQ(n.st.converged, 1);
    for (int i = 1; i <= n.N(); ++i)
      EXPECT_NEAR(n.h.PNEW(i), p.h.PNEW(i), 1e-9 * (hi - lo)) << "node " << i;
    // The same fluxes through the held rows, from the full rows.
    EXPECT_NEAR(n.mb.IN_DIRIC.cur, p.mb.IN_DIRIC.cur, 1e-8 * std::fabs(p.mb.IN_DIRIC.cur));
    EXPECT_NEAR(n.mb.ON_DIRIC.cur, p.mb.ON_DIRIC.cur, 1e-8 * std::fabs(p.mb.IN_DIRIC.cur));
    for (int i = 1; i <= n.N(); ++i)
      EXPECT_NEAR(n.q.BKCFLOW_NODE(i), p.q.BKCFLOW_NODE(i), 1e-8 * std::fabs(p.mb.IN_DIRIC.cur)) << i;
    EXPECT_LT(std::fabs(n.mb.REL_MBE), 1e-7);
  }
}

// The head changes of the iterations of one wetting step, largest first.
std::vector<double> iteration_changes(bool exact, int& converged) {
  FlowCase c(two_layers(), 1, 2);
  c.p.exact_derivative = exact;
  c.p.TOLUNS = 1e-12;
  c.p.ITUNS = 40;
  c.p.TOLCG = 1e-14;
  c.p.TOLSWI = -1.0;
  c.set_heads([&](int i) { return -1.5 - 0.5 * c.m.Z(i); });
  for (int s = 1; s <= c.m.NNOD; ++s) c.add_dirichlet(s, -0.05);
  c.start_step();
  c.step(0.02);
  std::vector<double> e;
  for (int k = 1; k <= c.st.ITER; ++k) e.push_back(std::fabs(c.nv.PIKMAX(k)));
  converged = c.st.converged;
  return e;
}

// log(e_{k+1}/e_k)/log(e_k/e_{k-1}) for the changes e_k from 1e-2 to 1e-10
// (e_{k+1} above the round-off floor of heads of order 1).
std::vector<double> orders(const std::vector<double>& e) {
  std::vector<double> q;
  for (std::size_t k = 1; k + 1 < e.size(); ++k)
    if (e[k] <= 1e-2 && e[k] >= 1e-10 && e[k + 1] >= 1e-14)
      q.push_back(std::log(e[k + 1] / e[k]) / std::log(e[k] / e[k - 1]));
  return q;
}

TEST(NewtonStep, ExactDerivativeConvergesQuadratically) {
  int converged = 0;
  const std::vector<double> ex = orders(iteration_changes(true, converged));
  EXPECT_EQ(converged, 1);
  ASSERT_GE(ex.size(), 2u);
  for (double q : ex) EXPECT_GE(q, 1.8);
  // The default form is reported: on this wetting step it does not converge.
  const std::vector<double> e = iteration_changes(false, converged);
  std::printf("default Jacobian: %zu iterations, %s, orders", e.size(), converged ? "converged" : "not converged");
  for (double q : orders(e)) std::printf(" %.2f", q);
  std::printf("\n");
}

// A column fed by a water table at its base loses a constant demand through
// its roots; run to equilibrium, the base supplies the whole demand, and the
// two schemes agree on the heads.
TEST(NewtonStep, RootUptakeIsTakenFromTheSoilLikePicard) {
  const Layering L = two_layers();
  std::vector<std::vector<double>> heads;
  for (const int iopt : {1, 2}) {
    SCOPED_TRACE("IOPT " + std::to_string(iopt));
    FlowCase c(L, 1, iopt);
    c.p.TOLUNS = 1e-10;
    c.p.TOLSWI = -1.0;
    c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });  // the water table at the base
    double demand = 0.0;
    for (int s = 1; s <= c.m.NNOD; ++s) {
      c.add_dirichlet(c.node(s, c.m.NSTR), 0.0);
      for (int k = 0; k <= 1; ++k) {
        const double q = 1e-3 * c.g.ARENOD(s) * (k == 0 ? 0.5 : 0.5);
        c.sys.QTRANIE(c.node(s, k)) = q;
        demand += q;
      }
    }
    double dt = 0.01, t = 0.0;
    while (t < 2000.0) {
      c.step(dt);
      ASSERT_EQ(c.st.converged, 1) << "t = " << t;
      t += dt;
      for (int i = 1; i <= c.N(); ++i) c.h.PTIMEP(i) = c.h.PNEW(i);
      for (int k = 1; k <= c.bc.NDIR; ++k) c.q.QPOLD(k) = c.q.QPNEW(k);
      c.start_step();
      dt = std::min(dt * 1.5, 100.0);
    }
    EXPECT_NEAR(c.mb.IN_DIRIC.cur, demand, 1e-6 * demand);
    EXPECT_NEAR(c.mb.TRANSP.cur, -demand, 1e-12 * demand);
    std::vector<double> h;
    for (int i = 1; i <= c.N(); ++i) h.push_back(c.h.PNEW(i));
    heads.push_back(h);
  }
  double lo = 1e30, hi = -1e30;
  for (double v : heads[0]) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  for (std::size_t i = 0; i < heads[0].size(); ++i) EXPECT_NEAR(heads[1][i], heads[0][i], 1e-6 * (hi - lo)) << i + 1;
}

// Saturated, incompressible and without conductivity, the Jacobian is zero:
// the direct solver meets a zero pivot, the solve fails without a solution,
// and the step is repeated from unchanged heads.
TEST(NewtonStep, ZeroPivotOfTheDirectSolverBackStepsFromUnchangedHeads) {
  Layering L = two_layers();
  L.kx = L.ky = L.kz = {0.0};
  L.storage = 0.0;
  FlowCase c(L, 0, 2);
  c.set_heads([&](int i) { return 1.0 - c.m.Z(i); });
  c.add_neumann(c.node(1, 1), 1e-3);
  c.st.backstep_possible = 1;
  c.step(DT);
  EXPECT_EQ(c.st.lsfail, 1);
  EXPECT_EQ(c.st.backstep, 1);
  EXPECT_EQ(c.stats.NLSFAIL, 1);
  for (int i = 1; i <= c.N(); ++i) {
    EXPECT_EQ(c.sys.PDIFF(i), 0.0);
    EXPECT_EQ(c.h.PNEW(i), 1.0 - c.m.Z(i));
  }
  EXPECT_NE(c.read("listing.txt").find("  ERROR FROM NONSYM ROUTINE FANUNS, CODE 5000"), std::string::npos);
}

// A solve that converges at its last allowed iteration has not failed, in
// either scheme (the Picard count used to fail every solve when ITMXCG = 1).
TEST(LinearSolveCount, ConvergingAtTheLastAllowedIterationIsNoFailure) {
  for (const int iopt : {1, 2}) {
    SCOPED_TRACE("IOPT " + std::to_string(iopt));
    int needed = 0;
    for (const int limit : {500, 0}) {
      FlowCase c(two_layers(), 0, iopt);
      c.p.ISOLV = 0;
      size_newton_system(c.io, c.pat, c.N(), 0, c.sys);
      c.p.TOLCG = 1e-10;
      c.p.ITMXCG = limit > 0 ? limit : needed;
      c.set_heads([&](int i) { return unsat_head(c, i); });
      c.add_dirichlet(1, -0.1);
      c.start_step();
      int itlin = 0, lsfail = -1;
      if (iopt == 1)
        picard(c.io, c.p, DT, c.m, c.g, c.pat, c.soil, c.VG, c.mat, c.h, c.sc, c.sys, c.bc, c.atm, c.sf, c.stats,
               itlin, lsfail);
      else
        newton(c.io, c.p, DT, c.m, c.g, c.pat, c.soil, c.VG, c.mat, c.h, c.sc, c.sys, c.bc, c.atm, c.sf, c.stats,
               itlin, lsfail);
      EXPECT_EQ(lsfail, 0);
      EXPECT_EQ(c.stats.NLSFAIL, 0);
      EXPECT_EQ(c.stats.ITLIN_TOTAL, itlin);
      if (limit > 0) needed = itlin;
      else EXPECT_EQ(itlin, needed);
    }
    EXPECT_GE(needed, 2);
  }
}

}  // namespace
}  // namespace quelm::test

namespace quelm::test {
namespace {

// The systems of two real Newton iterations of an unsaturated 3-D block
// (a Dirichlet column and a head-controlled surface node: penalty rows
// included), each solved by every method: within ITMXCG to TOLCG 1e-12, the
// solution equal to the direct one, the matrix untouched.
TEST(NewtonSolvers, EveryMethodSolvesTheJacobiansOfANewtonIteration) {
  Layering L = two_layers();
  L.nx = 4;
  L.ny = 3;
  FlowCase c(L, 0, 2);
  c.p.exact_derivative = true;
  c.set_heads([&](int i) { return unsat_head(c, i); });
  for (int k = 0; k <= c.m.NSTR; ++k) c.add_dirichlet(c.node(1, k), -0.2 - 0.5 * k);
  c.atm.IFATM(c.m.NNOD) = ATM_HEAD;
  c.start_step();
  const int N = c.N(), NT = c.pat.NTERM;
  for (int iteration = 1; iteration <= 2; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    // The system newton() hands to the solver.
    newuns(N, c.m.NT, c.p.KSLOPE, c.m.NTRI, c.m.TP, c.m.TETRA, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW, c.h.PTOLD,
           c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, c.sc);
    for (RArray1* a : {&c.sys.COEF1, &c.sys.COEF2, &c.sys.COEF3, &c.sys.MED}) a->fill(0.0);
    assnew(c.m, c.g, c.pat, c.soil, c.sc, c.h, c.sys.LMASS, c.p.TETAF, DT, true, c.sys.COEF1, c.sys.COEF2,
           c.sys.COEF3, c.sys.MED);
    const bool lumped = lumped_mass(c.sys.LMASS);
    rhsnew(N, DT, c.pat, lumped, c.sys.COEF1, c.sys.COEF2, c.sys.MED, c.h, c.sys.TNOTI);
    cfmatn(N, c.p.TETAF, DT, c.pat, lumped, c.sys.COEF2, c.sys.MED, c.sys.COEF3, c.sys.COEF1);
    rhsgrv(c.m, c.g, c.soil, c.sc.CKRWE, c.sys.TNOTI);
    bcnew(c.m.NNOD, c.p.TETAF, c.pat, c.bc, c.sf, c.atm, c.sys);
    ASSERT_EQ(c.sys.NUMDIR, c.m.NSTR + 2);
    const RArray1 A = c.sys.COEF1;
    std::vector<double> direct;
    for (const int isolv : {3, -5, -4, -3, -2, -1, 0, 1, 2}) {
      SCOPED_TRACE("ISOLV " + std::to_string(isolv));
      NsyWork w;
      size_nsy_work(c.io, ch::listing, isolv, N, c.pat.TOPOL.span(N + 1), c.pat.JA.span(NT), w);
      int ierr = 0, itlin = 0;
      std::vector<double> x(static_cast<std::size_t>(N));
      const NsyEnd end = nsyslv(c.io, isolv, ch::listing, N, NT, c.sys.NUMDIR, c.sys.NODDIR.span(c.sys.NUMDIR), 200,
                                ierr, itlin, c.pat.IA.span(NT), c.pat.JA.span(NT), c.pat.TOPOL.span(N + 1), 1e-12,
                                1.7e-100, c.sys.COEF1.span(NT), c.sys.COEF2.span(NT), c.sys.COEF3.span(NT),
                                c.sys.SCR.span(11 * N), w, x, c.sys.TNOTI.span(N));
      for (int p = 1; p <= NT; ++p) ASSERT_EQ(c.sys.COEF1(p), A(p)) << "position " << p;
      if (isolv == 3) {
        ASSERT_EQ(end, NsyEnd::direct_done);
        direct = x;
        continue;
      }
      EXPECT_EQ(end, NsyEnd::converged);
      EXPECT_LE(itlin, 200);
      double d = 0.0, m = 0.0;
      for (int i = 0; i < N; ++i) {
        d = std::max(d, std::fabs(x[i] - direct[i]));
        m = std::max(m, std::fabs(direct[i]));
      }
      EXPECT_LT(d, 1e-6 * m);
    }
    // On to the next iterate, as newton() does.
    for (int i = 1; i <= N; ++i) c.h.PNEW(i) += direct[static_cast<std::size_t>(i - 1)];
    shlnew(c.m.NNOD, c.pat, c.bc, c.sf, c.atm, c.h, c.sys);
    for (int i = 1; i <= N; ++i) c.h.POLD(i) = c.h.PNEW(i);
    for (int i = 1; i <= N; ++i) c.h.PTOLD(i) = c.h.PTNEW(i);
    weight(N, c.p.TETAF, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW);
  }
}

}  // namespace
}  // namespace quelm::test
