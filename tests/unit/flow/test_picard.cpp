// The Picard system: element matrices against the analytic matrices of a
// tetrahedron, the mass matrices as distributions of pore volume, the
// hydrostatic column as an exact equilibrium of conduction and gravity, the
// storage terms as a Newton iteration on the saturation, and the prescribed
// rows with their restore.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

// ------------------------------------------------------------ element matrices

// One tetrahedron with legs 2 (x), 3 (y), 0.5 (z) from the origin, its
// vertices numbered so that the stored order is not the axis order and the
// signed volume is negative.  The basis gradients are known in closed form:
// grad N = (1/2, 0, 0) at the x vertex, (0, 1/3, 0) at the y vertex, (0, 0, 2)
// at the z vertex and minus their sum at the origin.
struct OneTetra {
  test::TempDir dir;
  Channels io{dir.path()};
  Mesh m;
  Geometry g;
  Pattern pat;
  std::array<std::array<double, 3>, 4> grad{};
  OneTetra() {
    io.open_output(ch::listing, "listing.txt");
    m.NNOD = 4;
    m.NTRI = 1;
    m.NSTR = 1;
    m.N = 4;
    m.NT = 1;
    m.N1 = 4;
    m.TETRA.resize(5, 1);
    m.X.resize(4);
    m.Y.resize(4);
    m.Z.resize(4);
    // node: 1 the y vertex, 2 the origin, 3 the z vertex, 4 the x vertex
    const double xyz[4][3] = {{0.0, 3.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.5}, {2.0, 0.0, 0.0}};
    for (int i = 1; i <= 4; ++i) {
      m.X(i) = xyz[i - 1][0];
      m.Y(i) = xyz[i - 1][1];
      m.Z(i) = xyz[i - 1][2];
      m.TETRA(i, 1) = i;
    }
    m.TETRA(5, 1) = 1;
    volbas(io, m, g);
    strpic(io, m, pat);
    tetpic(m, pat);
    grad = {{{0.0, 1.0 / 3.0, 0.0}, {-0.5, -1.0 / 3.0, -2.0}, {0.0, 0.0, 2.0}, {0.5, 0.0, 0.0}}};
  }
};

TEST(PicardAssembly, ElementMatricesOfOneTetrahedronAreTheAnalyticOnes) {
  OneTetra t;
  ASSERT_EQ(t.g.IVOL(1), -1);
  const double V = 0.5, kr = 0.3, kx = 2.0, ky = 5.0, kz = 0.25, et1 = 1e-3, pel = 0.35;
  SoilInput soil;
  soil.PERMX = RArray2(1, 1, kx);
  soil.PERMY = RArray2(1, 1, ky);
  soil.PERMZ = RArray2(1, 1, kz);
  SoilChar sc;
  size_soil_char(sc, 4, 1, 0);
  sc.CKRWE(1) = kr;
  sc.ET1E(1) = et1;
  RArray1 PEL(1, pel);

  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP " + std::to_string(lump));
    RArray2 LMASS;
    locmas(lump, LMASS);
    RArray1 c1(t.pat.NTERM), c2(t.pat.NTERM), c4(t.pat.NTERM), med(4), mpd(4), grav(4);
    RArray2 stife;
    element_stiffness(t.m, t.g, soil, stife);
    asspic(t.m, t.g, t.pat, stife, sc, PEL, LMASS, c1, c2, c4, med, mpd, grav);
    const bool lumped = lumped_mass(LMASS);
    EXPECT_EQ(lumped, lump != 0);
    const auto K = test::dense(t.pat, 4, c1), Me = test::dense_storage(t.pat, 4, lumped, c2, med),
               Mp = test::dense_storage(t.pat, 4, lumped, c4, mpd);
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const auto& a = t.grad[static_cast<std::size_t>(j)];
        const auto& b = t.grad[static_cast<std::size_t>(k)];
        const double stiff = kr * V * (kx * a[0] * b[0] + ky * a[1] * b[1] + kz * a[2] * b[2]);
        const double mass = j == k ? (lump ? 0.25 : 0.1) : (lump ? 0.0 : 0.05);
        EXPECT_NEAR(K[j][k], stiff, 1e-14) << j << "," << k;
        EXPECT_NEAR(Me[j][k], et1 * V * mass, 1e-18) << j << "," << k;
        EXPECT_NEAR(Mp[j][k], pel * V * mass, 1e-15) << j << "," << k;
      }
  }
}

// The stiffness annihilates constants (every row sums to zero) and, with
// layered anisotropic conductivities, the linear fields x and y at every node
// off the lateral boundary: no layer interface crosses their gradients.  The
// mass matrices hand each node a quarter of the pore (and elastic) volume of
// every element at it, whatever the lumping.
TEST(PicardAssembly, StiffnessPassesThePatchTestAndMassesDistributePoreVolume) {
  Layering L;
  L.nx = 4;
  L.ny = 3;
  L.dx = 0.7;
  L.dy = 1.3;
  L.depth = 2.0;
  L.zratio = {0.2, 0.5, 0.3};
  L.kx = {1.0, 3.0, 0.5};
  L.ky = {2.0, 0.1, 4.0};
  L.kz = {0.3, 7.0, 1.0};
  L.storage = 1e-3;
  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP " + std::to_string(lump));
    FlowCase c(L, lump);
    // saturated heads: Kr = 1 in every element, as the patch test needs
    c.set_heads([&](int i) { return 0.2 - 0.3 * c.m.Z(i) + 0.1 * c.m.X(i); });
    c.picard_once(10.0);  // leaves the characteristics of these heads in sc
    c.element_values();
    const int N = c.N();
    const bool lumped = lumped_mass(c.sys.LMASS);
    init0r(c.pat.NTERM, c.sys.COEF1);
    if (!lumped) {
      init0r(c.pat.NTERM, c.sys.COEF2);
      init0r(c.pat.NTERM, c.sys.COEF4);
    }
    init0r(N, c.sys.MED);
    init0r(N, c.sys.MPD);
    RArray1 grav(N);
    asspic(c.m, c.g, c.pat, c.sys.STIFE, c.sc, c.mat.PEL, c.sys.LMASS, c.sys.COEF1, c.sys.COEF2, c.sys.COEF4,
           c.sys.MED, c.sys.MPD, grav);
    const auto K = test::dense(c.pat, N, c.sys.COEF1),
               Me = test::dense_storage(c.pat, N, lumped, c.sys.COEF2, c.sys.MED),
               Mp = test::dense_storage(c.pat, N, lumped, c.sys.COEF4, c.sys.MPD);
    double kmax = 0.0;
    for (const auto& row : K)
      for (double v : row) kmax = std::max(kmax, std::fabs(v));

    // quarter volumes per node
    RArray1 pore(N), elastic(N);
    for (int e = 1; e <= c.m.NT; ++e)
      for (int j = 1; j <= 4; ++j) {
        pore(c.m.TETRA(j, e)) += 0.25 * c.mat.PEL(e) * c.g.VOLU(e);
        elastic(c.m.TETRA(j, e)) += 0.25 * c.sc.ET1E(e) * c.g.VOLU(e);
      }
    for (int i = 1; i <= N; ++i) {
      double s1 = 0.0, sx = 0.0, sy = 0.0, sm = 0.0, se = 0.0, off = 0.0;
      for (int j = 1; j <= N; ++j) {
        const double k = K[i - 1][j - 1];
        s1 += k;
        sx += k * c.m.X(j);
        sy += k * c.m.Y(j);
        sm += Mp[i - 1][j - 1];
        se += Me[i - 1][j - 1];
        if (j != i) off += std::fabs(Mp[i - 1][j - 1]);
      }
      EXPECT_NEAR(s1, 0.0, 1e-13 * kmax) << "node " << i;
      const double x = c.m.X(i), y = c.m.Y(i);
      const bool lateral = x == 0.0 || y == 0.0 || std::fabs(x - 2.1) < 1e-12 || std::fabs(y - 2.6) < 1e-12;
      if (!lateral) {
        EXPECT_NEAR(sx, 0.0, 1e-13 * kmax) << "node " << i;
        EXPECT_NEAR(sy, 0.0, 1e-13 * kmax) << "node " << i;
      }
      EXPECT_NEAR(sm, pore(i), 1e-14) << "node " << i;
      EXPECT_NEAR(se, elastic(i), 1e-17) << "node " << i;
      if (lump) {
        EXPECT_EQ(off, 0.0) << "node " << i;
      }
    }
  }
}

// The iteration forms the element values of the nodal characteristics inside
// its assembly (the characteristics then leave them out): the system is that
// of the assembly reading the element arrays picuns forms, to the last bit,
// with either mass matrix.
TEST(PicardAssembly, ElementMeansFormedInTheLoopGiveTheSameSystemToTheBit) {
  Layering L;
  L.nx = 5;
  L.ny = 4;
  L.depth = 2.0;
  L.zratio = {0.3, 0.3, 0.4};
  L.kx = {1.0, 3.0, 0.5};
  L.kz = {0.3, 7.0, 1.0};
  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP " + std::to_string(lump));
    FlowCase c(L, lump);
    c.set_heads([&](int i) { return -0.8 - c.m.Z(i) + 0.3 * std::sin(0.7 * i); });
    picuns(c.N(), c.m.NT, c.p.KSLOPE, c.m.NTRI, c.m.TP, c.m.TETRA, c.h.PNEW, c.h.PTIMEP, c.h.PTNEW, c.h.PTOLD,
           c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, c.sc, c.mat.PEL);
    ASSERT_TRUE(element_means_of_nodes(c.soil));
    element_stiffness(c.m, c.g, c.soil, c.sys.STIFE);
    FlowSystem a = c.sys, b = c.sys;
    for (FlowSystem* s : {&a, &b}) {
      for (RArray1* v : {&s->COEF1, &s->MED, &s->MPD, &s->XT5}) v->fill(0.0);
      if (lump == 0)
        for (RArray1* v : {&s->COEF2, &s->COEF4}) v->fill(0.0);
    }
    asspic(c.m, c.g, c.pat, c.sys.STIFE, c.sc, c.mat.PEL, c.sys.LMASS, a.COEF1, a.COEF2, a.COEF4, a.MED, a.MPD, a.XT5);
    SoilChar stale = c.sc;  // the element arrays are not read
    for (RArray1* v : {&stale.CKRWE, &stale.ET1E}) v->fill(-1.0);
    const RArray1 no_pel(c.m.NT, -1.0);
    asspic(c.m, c.g, c.pat, c.sys.STIFE, stale, no_pel, c.sys.LMASS, b.COEF1, b.COEF2, b.COEF4, b.MED, b.MPD, b.XT5,
           &c.mat.PNODI);
    const auto same = [](const RArray1& x, const RArray1& y) {
      return x.size() == y.size() && std::equal(x.vec().begin(), x.vec().end(), y.vec().begin());
    };
    EXPECT_TRUE(same(a.COEF1, b.COEF1));
    EXPECT_TRUE(same(a.MED, b.MED));
    EXPECT_TRUE(same(a.MPD, b.MPD));
    EXPECT_TRUE(same(a.XT5, b.XT5));
    if (lump == 0) {
      EXPECT_TRUE(same(a.COEF2, b.COEF2));
      EXPECT_TRUE(same(a.COEF4, b.COEF4));
    }
  }
}

// The porosity mass of fixed nodal porosities is summed at the first
// iteration and kept: after iterations at other heads it is still that of a
// fresh assembly, to the last bit, under either mass matrix.
TEST(PicardAssembly, KeptPorosityMassIsThatOfAFreshAssembly) {
  Layering L;
  L.nx = 4;
  L.ny = 4;
  L.zratio = {0.5, 0.5};
  for (int lump : {0, 1}) {
    SCOPED_TRACE("LUMP " + std::to_string(lump));
    FlowCase c(L, lump);
    c.set_heads([&](int i) { return -0.5 - c.m.Z(i); });
    c.picard_once(2.0);
    EXPECT_TRUE(c.sys.porosity_mass_kept);
    c.set_heads([&](int i) { return -2.0 - 0.5 * c.m.Z(i) + 0.1 * c.m.X(i); });
    c.picard_once(0.5);
    FlowSystem fresh = c.sys;
    for (RArray1* v : {&fresh.COEF1, &fresh.COEF2, &fresh.MED, &fresh.MPD, &fresh.XT5}) v->fill(0.0);
    if (lump == 0) fresh.COEF4.fill(0.0);
    asspic(c.m, c.g, c.pat, c.sys.STIFE, c.sc, c.mat.PEL, c.sys.LMASS, fresh.COEF1, fresh.COEF2, fresh.COEF4,
           fresh.MED, fresh.MPD, fresh.XT5, &c.mat.PNODI);
    const auto same = [](const RArray1& x, const RArray1& y) {
      return x.size() == y.size() && std::equal(x.vec().begin(), x.vec().end(), y.vec().begin());
    };
    EXPECT_TRUE(same(c.sys.MPD, fresh.MPD));
    if (lump == 0) {
      EXPECT_TRUE(same(c.sys.COEF4, fresh.COEF4));
    }
  }
}

// ------------------------------------------------------------ residual

// A hydrostatic column (psi + z constant), partly saturated: conduction and
// gravity balance element by element, so with no flux through any boundary
// the residual vanishes at every node and the iteration changes nothing.
TEST(PicardResidual, HydrostaticColumnIsInEquilibriumEverywhere) {
  Layering L;
  L.depth = 3.0;
  L.zratio = {0.25, 0.25, 0.25, 0.25};
  L.kx = {1.0, 0.2, 5.0, 1.0};
  L.ky = L.kx;
  L.kz = {0.5, 0.05, 2.0, 1.0};
  L.storage = 1e-4;
  FlowCase c(L);
  const double water_table = -1.7;  // elevation; the surface is at 0
  c.set_heads([&](int i) { return water_table - c.m.Z(i); });

  c.picard_once(5.0);
  c.element_values();
  RArray1 g2(c.N());  // the scale: the gravity term alone
  rhsgrv(c.m, c.g, c.soil, c.sc.CKRWE, g2);
  double gmax = 0.0, rmax = 0.0, dmax = 0.0;
  for (int i = 1; i <= c.N(); ++i) {
    gmax = std::max(gmax, std::fabs(g2(i)));
    rmax = std::max(rmax, std::fabs(c.sys.TNOTI(i)));
    dmax = std::max(dmax, std::fabs(c.h.PNEW(i) - c.h.PTIMEP(i)));
  }
  ASSERT_GT(gmax, 0.01);
  EXPECT_LT(rmax, 1e-13 * gmax);
  EXPECT_LT(dmax, 1e-13);
}

// With no conduction (zero conductivity), no elastic storage and lumped
// masses the system of a step is the saturation balance SW(psi) = SW(PTIMEP)
// node by node, and the Picard matrix is its exact Jacobian: the iterates
// return to PTIMEP quadratically, from both the wet and the dry side.
TEST(PicardResidual, StorageTermsAreANewtonIterationOnTheSaturation) {
  Layering L;
  L.zratio = {0.5, 0.5};
  L.kx = L.ky = L.kz = {0.0};
  L.storage = 0.0;
  FlowCase c(L, /*LUMP=*/1);
  c.set_heads([&](int i) { return -0.8 - 0.5 * std::sin(1.0 * i); });
  for (int i = 1; i <= c.N(); ++i) c.h.PNEW(i) = c.h.PTIMEP(i) + 0.3 * std::cos(2.0 * i);
  c.start_step();
  std::vector<double> err;
  for (int k = 0; k < 8; ++k) {
    double e = 0.0;
    for (int i = 1; i <= c.N(); ++i) e = std::max(e, std::fabs(c.h.PNEW(i) - c.h.PTIMEP(i)));
    err.push_back(e);
    if (e < 1e-13) break;
    c.picard_once(0.01);
    c.start_step();  // POLD, PTNEW, PTOLD of the next iterate
  }
  ASSERT_GE(err.size(), 4u);
  EXPECT_LT(err.back(), 1e-13);
  // quadratic: e(k+1) <= C e(k)^2 with a modest C while the error is large
  for (std::size_t k = 0; k + 1 < err.size() && err[k + 1] > 1e-12; ++k)
    EXPECT_LT(err[k + 1], 5.0 * err[k] * err[k]) << "iteration " << k + 1;
}

// ------------------------------------------------------------ boundary rows

// Prescribed rows: the Dirichlet nodes end with exactly their heads (a node
// listed twice with its later head), the head-controlled surface nodes with
// the head they entered with (POLD), and after the restore the matrix is the
// one of the same iterate without any prescribed row.
TEST(PicardBoundary, PrescribedRowsEndAtTheirHeadsAndTheMatrixIsRestored) {
  Layering L;
  L.zratio = {0.5, 0.5};
  L.kz = {2.0};
  auto heads = [](const FlowCase& c) {
    return [&c](int i) { return -0.4 - c.m.Z(i) * 0.5 + 0.05 * i; };
  };
  FlowCase ref(L), c(L);
  ref.set_heads(heads(ref));
  c.set_heads(heads(c));
  const int base1 = c.node(1, 2), base5 = c.node(5, 2), mid = c.node(3, 1);
  c.add_dirichlet(base1, -0.25);
  c.add_dirichlet(mid, 0.125);
  c.add_dirichlet(base5, 1.0);
  c.add_dirichlet(mid, -0.375);  // listed twice: the later head holds
  c.atm.IFATM(2) = ATM_HEAD;
  c.atm.IFATM(4) = ATM_PONDED;
  c.atm.IFATM(6) = ATM_FLUX;
  c.h.PNEW(2) = 0.3;  // switched to head control at 0 before the iteration
  c.h.POLD(2) = 0.0;
  c.h.POLD(4) = c.h.PNEW(4) = 0.02;
  ref.h.PNEW(2) = 0.3;
  ref.h.POLD(4) = ref.h.PNEW(4) = 0.02;
  ref.h.POLD(2) = 0.0;
  c.picard_once(1.0);
  ref.picard_once(1.0);

  EXPECT_EQ(c.h.PNEW(base1), -0.25);
  EXPECT_EQ(c.h.PNEW(base5), 1.0);
  EXPECT_EQ(c.h.PNEW(mid), -0.375);
  EXPECT_EQ(c.h.PNEW(2), 0.0);
  EXPECT_EQ(c.h.PNEW(4), 0.02);
  EXPECT_NE(c.h.PNEW(6), ref.h.PTIMEP(6));  // a flux node moves with the solution
  EXPECT_EQ(c.sys.NUMDIR, 6);
  const std::vector<int> rows(c.sys.NODDIR.data(), c.sys.NODDIR.data() + 6);
  EXPECT_EQ(rows, (std::vector<int>{base1, mid, base5, mid, 2, 4}));
  for (int p = 1; p <= c.pat.NTERM; ++p) ASSERT_EQ(c.sys.COEF1(p), ref.sys.COEF1(p)) << "position " << p;
}

// The boundary terms of the right-hand side, as the difference between the
// system's right-hand side and its copy XT5 taken before them.
TEST(PicardBoundary, RightHandSideTakesFluxesTimeWeightedAndZeroAtHeldRows) {
  Layering L;
  FlowCase c(L);
  c.p.TETAF = 0.5;
  c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });
  const int base = c.node(9, 1);
  c.add_neumann(c.node(5, 1), 0.75);
  c.add_dirichlet(base, -1.0);
  c.atm.IFATM(1) = ATM_FLUX;
  c.atm.ATMACT(1) = 2.0;
  c.atm.ATMOLD(1) = -1.0;
  c.atm.IFATM(2) = ATM_HEAD;
  c.atm.ATMACT(2) = 5.0;  // a head-controlled node takes no flux term
  c.atm.IFATM(3) = ATM_NONE;
  c.atm.ATMACT(3) = 5.0;
  c.sys.QTRANIE(c.node(7, 1)) = 0.125;
  c.picard_once(1.0);

  struct Case {
    int node;
    double rhs_minus_xt5;
  };
  const Case cases[] = {
      {c.node(5, 1), 0.75},       // prescribed flux, not time-weighted
      {1, 0.5 * 2.0 + 0.5 * -1.0},  // flux-controlled surface node
      {3, 0.0},                   // not atmospheric
      {c.node(7, 1), -0.125},     // root uptake
      {c.node(8, 1), 0.0},        // nothing
  };
  for (const Case& k : cases) EXPECT_NEAR(c.sys.TNOTI(k.node) - c.sys.XT5(k.node), k.rhs_minus_xt5, 1e-15) << k.node;
  EXPECT_EQ(c.sys.TNOTI(base), 0.0);
  EXPECT_EQ(c.sys.TNOTI(2), 0.0);
}

TEST(PicardBoundary, MorePrescribedRowsThanTheSystemHoldsStopTheRun) {
  Layering L;
  FlowCase c(L);
  c.set_heads([&](int i) { return -1.0 - c.m.Z(i); });
  size_flow_system(c.sys, c.N(), c.m.NNOD, c.pat.NTERM, 1, 0);
  c.add_dirichlet(c.node(1, 1), 0.0);
  c.add_dirichlet(c.node(2, 1), 0.0);
  EXPECT_THROW(c.picard_once(1.0), RunStop);
}

}  // namespace
}  // namespace quelm
