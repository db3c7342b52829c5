// The Picard system as the iteration assembles it (asspic, rhspic, cfmatp:
// the storage kept per node when lumped, the stiffness scattered through the
// element positions) against a plain reference: every element's full 4 x 4
// matrices from the basis coefficients and LMASS, summed into dense
// matrices, then A and the residual formed from their definitions; and the
// gravity the assembly forms from the stored stiffness against its closed
// form Kz Kr DI IVOL, also at elevations far above the datum.  The mesh
// is irregular (every node moved off the grid), the conductivities
// anisotropic and different in each layer and material, the characteristics
// different in every element and node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;
using Dense = std::vector<std::vector<double>>;

// A fixed spread of values in [0, 1) (no random generator, so every run is the same).
double spread(int i, int salt) { return std::fmod(std::fabs(std::sin(12.9898 * i + 78.233 * salt)) * 43758.5453, 1.0); }

Dense zeros(int n) { return Dense(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n))); }

TEST(PicardAssembly, EqualsADenseReferenceOnAnIrregularMeshWithSeveralMaterials) {
  Layering L;
  L.nx = 4;
  L.ny = 3;
  L.dx = 1.1;
  L.dy = 0.8;
  L.depth = 1.5;
  L.zratio = {0.3, 0.3, 0.4};
  constexpr int ZONES = 3;
  struct Case {
    int lump;
    double tetaf;
    double elevation;  // added to every node
  };
  for (const Case cs : {Case{0, 1.0, 0.0}, Case{1, 1.0, 0.0}, Case{0, 0.6, 0.0}, Case{1, 0.6, 2500.0}}) {
    SCOPED_TRACE("LUMP " + std::to_string(cs.lump) + ", TETAF " + std::to_string(cs.tetaf) + ", elevation " +
                 std::to_string(cs.elevation));
    FlowCase c(L, cs.lump);
    const int N = c.N(), NT = c.m.NT;
    // Irregular: every node moved by up to a fifth of the spacing.
    for (int i = 1; i <= N; ++i) {
      c.m.X(i) += 0.2 * L.dx * (spread(i, 1) - 0.5);
      c.m.Y(i) += 0.2 * L.dy * (spread(i, 2) - 0.5);
      c.m.Z(i) += 0.05 * (spread(i, 3) - 0.5) + cs.elevation;
    }
    volbas(c.io, c.m, c.g);
    // Materials and anisotropic conductivities per (layer, material).
    c.soil.PERMX.resize(c.m.NSTR, ZONES);
    c.soil.PERMY.resize(c.m.NSTR, ZONES);
    c.soil.PERMZ.resize(c.m.NSTR, ZONES);
    for (int l = 1; l <= c.m.NSTR; ++l)
      for (int z = 1; z <= ZONES; ++z) {
        c.soil.PERMX(l, z) = 0.5 + l + 2.0 * z;
        c.soil.PERMY(l, z) = 3.0 / (l + z);
        c.soil.PERMZ(l, z) = 0.1 * l * z * z;
      }
    for (int e = 1; e <= NT; ++e) {
      c.m.TETRA(5, e) = 1 + (e * 7) % ZONES;
      c.sc.CKRWE(e) = 0.05 + spread(e, 4);
      c.sc.ET1E(e) = 1e-3 * (0.5 + spread(e, 5));
      c.mat.PEL(e) = 0.3 + 0.2 * spread(e, 6);
    }
    for (int i = 1; i <= N; ++i) {
      c.h.PTNEW(i) = -1.0 + spread(i, 7);
      c.h.PNEW(i) = -1.0 + spread(i, 8);
      c.h.PTIMEP(i) = -1.0 + spread(i, 9);
      c.sc.SWNEW(i) = 0.4 + 0.5 * spread(i, 10);
      c.sc.SWP(i) = 0.4 + 0.5 * spread(i, 11);
      c.sc.ET2(i) = 0.1 * spread(i, 12);
    }
    const double DT = 0.37;

    // The iteration's assembly, as picard does it.
    FlowSystem& s = c.sys;
    const bool lumped = lumped_mass(s.LMASS);
    ASSERT_EQ(lumped, cs.lump != 0);
    for (RArray1* a : {&s.COEF1, &s.MED, &s.MPD}) a->fill(0.0);
    if (!lumped)
      for (RArray1* a : {&s.COEF2, &s.COEF4}) a->fill(0.0);
    element_stiffness(c.m, c.g, c.soil, s.STIFE);
    RArray1 grav(N);
    asspic(c.m, c.g, c.pat, s.STIFE, c.sc, c.mat.PEL, s.LMASS, s.COEF1, s.COEF2, s.COEF4, s.MED, s.MPD, grav);
    const Dense K = test::dense(c.pat, N, s.COEF1);
    rhspic(N, DT, c.pat, lumped, s.COEF1, s.COEF2, s.COEF4, s.MED, s.MPD, c.h, c.sc, s.TNOTI);
    cfmatp(N, c.pat.NTERM, cs.tetaf, DT, c.pat.TOPOL, lumped, c.sc.ET2, s.COEF2, s.MED, s.MPD, s.COEF5, s.COEF1);
    const Dense A = test::dense(c.pat, N, s.COEF1);

    // The reference, element by element over all sixteen local pairs.
    Dense Kr = zeros(N), Me = zeros(N), Mp = zeros(N);
    std::vector<double> gref(static_cast<std::size_t>(N));
    const int per_layer = 3 * c.m.NTRI;
    for (int e = 1; e <= NT; ++e) {
      const int layer = (e - 1) / per_layer + 1, zone = c.m.TETRA(5, e);
      const double kx = c.soil.PERMX(layer, zone), ky = c.soil.PERMY(layer, zone), kz = c.soil.PERMZ(layer, zone);
      for (int j = 1; j <= 4; ++j)
        gref[static_cast<std::size_t>(c.m.TETRA(j, e) - 1)] += kz * c.sc.CKRWE(e) * c.g.DI(j, e) * c.g.IVOL(e);
      for (int j = 1; j <= 4; ++j)
        for (int k = 1; k <= 4; ++k) {
          const auto a = static_cast<std::size_t>(c.m.TETRA(j, e) - 1), b = static_cast<std::size_t>(c.m.TETRA(k, e) - 1);
          Kr[a][b] += c.sc.CKRWE(e) / c.g.VOLU(e) *
                      (kx * c.g.BI(j, e) * c.g.BI(k, e) + ky * c.g.CI(j, e) * c.g.CI(k, e) +
                       kz * c.g.DI(j, e) * c.g.DI(k, e));
          Me[a][b] += c.sc.ET1E(e) * c.g.VOLU(e) * s.LMASS(j, k);
          Mp[a][b] += c.mat.PEL(e) * c.g.VOLU(e) * s.LMASS(j, k);
        }
    }
    double kmax = 0.0, rmax = 0.0;
    for (const auto& row : Kr)
      for (const double v : row) kmax = std::max(kmax, std::fabs(v));
    ASSERT_GT(kmax, 0.0);
    std::vector<double> rhs(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
      const auto u = static_cast<std::size_t>(i);
      double r = 0.0;
      for (int j = 0; j < N; ++j) {
        const auto v = static_cast<std::size_t>(j);
        r += Kr[u][v] * c.h.PTNEW(j + 1) + Me[u][v] * (c.h.PNEW(j + 1) - c.h.PTIMEP(j + 1)) / DT +
             Mp[u][v] * (c.sc.SWNEW(j + 1) - c.sc.SWP(j + 1)) / DT;
      }
      rhs[u] = -r;
      rmax = std::max(rmax, std::fabs(r));
    }
    double gmax = 0.0;
    for (const double v : gref) gmax = std::max(gmax, std::fabs(v));
    ASSERT_GT(gmax, 0.0);
    for (int i = 0; i < N; ++i) {
      const auto u = static_cast<std::size_t>(i);
      EXPECT_NEAR(grav(i + 1), gref[u], 1e-14 * gmax) << "row " << i + 1;
      EXPECT_NEAR(s.TNOTI(i + 1), rhs[u], 1e-14 * rmax) << "row " << i + 1;
      EXPECT_NEAR(s.MPD(i + 1), Mp[u][u], 1e-15) << "row " << i + 1;
      for (int j = 0; j < N; ++j) {
        const auto v = static_cast<std::size_t>(j);
        EXPECT_NEAR(K[u][v], Kr[u][v], 1e-14 * kmax) << i + 1 << "," << j + 1;
        const double ref = cs.tetaf * Kr[u][v] + Me[u][v] / DT + (i == j ? Mp[u][u] * c.sc.ET2(i + 1) / DT : 0.0);
        EXPECT_NEAR(A[u][v], ref, 1e-14 * kmax) << i + 1 << "," << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace quelm
