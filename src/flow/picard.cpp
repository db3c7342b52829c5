#include "flow/picard.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/threads.hpp"
#include "flow/held_rows.hpp"
#include "flow/iteration_phases.hpp"
#include "flow/lower_rows.hpp"
#include "flow/peat.hpp"
#include "flow/slopes.hpp"
#include "mesh/geometry.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

using namespace iteration_phases;

void size_heads(Heads& h, int N) {
  h.PNEW.resize(N);
  h.POLD.resize(N);
  h.PTIMEP.resize(N);
  h.PTNEW.resize(N);
  h.PTOLD.resize(N);
}

void size_flow_system(FlowSystem& sys, int N, int NNOD, int NTERM, int max_fixed, int LUMP) {
  sys.COEF1.resize(NTERM);
  sys.COEF2.resize(NTERM);
  // Lumped storage lives in MED and MPD; only the consistent mass needs its
  // porosity matrix on the pattern.
  if (LUMP == 0) sys.COEF4.resize(NTERM);
  sys.COEF5.resize(N);
  sys.MED.resize(N);
  sys.MPD.resize(N);
  sys.TNOTI.resize(N);
  sys.XT5.resize(N);
  sys.PDIFF.resize(N);
  sys.QTRANIE.resize(N);
  sys.SCR.resize(11 * N);
  sys.NUMDIR = 0;
  sys.NODDIR.resize(max_fixed + NNOD);
  sys.LHSDIR.resize(max_fixed);
  sys.LHSATM.resize(NNOD);
  sys.HELD.resize(N);
  locmas(LUMP, sys.LMASS);
}

void locmas(int LUMP, RArray2& LMASS) {
  LMASS.resize(4, 4);
  const double diag = LUMP != 0 ? 0.25 : 0.1;
  const double off = LUMP != 0 ? 0.0 : 0.05;
  for (int j = 1; j <= 4; ++j)
    for (int k = 1; k <= 4; ++k) LMASS(j, k) = j == k ? diag : off;
}

bool lumped_mass(const RArray2& LMASS) {
  for (int j = 1; j <= 4; ++j)
    for (int k = 1; k <= 4; ++k)
      if (j != k && LMASS(j, k) != 0.0) return false;
  return true;
}

void element_stiffness(const Mesh& m, const Geometry& g, const SoilInput& soil, RArray2& STIFE) {
  STIFE.resize(6, m.NT);
  const int per_layer = 3 * m.NTRI;
  Basis bs;
  for (int e = 1; e <= m.NT; ++e) {
    const int layer = (e - 1) / per_layer + 1, zone = m.TETRA(5, e);
    basis6(m.TETRA, e, m.X, m.Y, m.Z, bs);
    const double vr = g.VOLUR(e);
    const double kx = soil.PERMX(layer, zone) * vr, ky = soil.PERMY(layer, zone) * vr,
                 kz = soil.PERMZ(layer, zone) * vr;
    for (int j = 0, s = 1; j < 4; ++j) {
      const double kb = kx * bs.BI[j], kc = ky * bs.CI[j], kd = kz * bs.DI[j];
      for (int k = j + 1; k < 4; ++k, ++s) STIFE(s, e) = kb * bs.BI[k] + kc * bs.CI[k] + kd * bs.DI[k];
    }
  }
}

namespace {

// The element loop of asspic over the elements e0 .. e1-1 (0-based): the
// stored stiffness scaled by the element's relative conductivity, the
// gravity it gives, and the storage.
// LUMPED: the storage goes to the node diagonals MED and MPD only; otherwise
// the consistent matrices COEF2 and COEF4 get every pair and MED, MPD their
// diagonals.
// NODAL: the element values are the means of the nodal CKRW, ET1 and PNODI,
// formed here as the characteristics would form them.  PORE: the porosity
// mass (MPD, COEF4) is summed; otherwise it is left as it is.
template <bool LUMPED, bool NODAL, bool PORE>
void element_loop(int e0, int e1, const Mesh& m, const Geometry& g, const Pattern& pat, const RArray2& STIFE,
                  const SoilChar& sc, const RArray1& PEL, const RArray1* PNODI, const RArray2& LMASS,
                  RArray1& COEF1, RArray1& COEF2, RArray1& COEF4, RArray1& MED, RArray1& MPD, RArray1& GRAV) {
  if (m.NT < 1) return;
  double* c1 = COEF1.data();
  double* c2 = LUMPED ? nullptr : COEF2.data();
  double* c4 = LUMPED ? nullptr : COEF4.data();
  double* med = MED.data();
  double* mpd = MPD.data();
  double* grav = GRAV.data();
  double lm[4][4];
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) lm[j][k] = LMASS(j + 1, k + 1);
  const double* volu = g.VOLU.data();
  const double* ckrwe = NODAL ? sc.CKRW.data() : sc.CKRWE.data();
  const double* et1e = NODAL ? sc.ET1.data() : sc.ET1E.data();
  const double* pel = !PORE ? nullptr : NODAL ? PNODI->data() : PEL.data();
  const double* z = m.Z.data();
  const int* tetra = m.TETRA.data();
  const int ts = m.TETRA.size1();
  const double* st = STIFE.data() + 6 * static_cast<std::ptrdiff_t>(e0);
  // 10 positions per element, the upper triangle row by row
  const int* pos = pat.TETJA.element(1) + 10 * static_cast<std::ptrdiff_t>(e0);
  for (int e = e0; e < e1; ++e, pos += 10, st += 6) {
    const int* t = tetra + static_cast<std::ptrdiff_t>(ts) * e;
    double kr, et1, pe;
    if constexpr (NODAL) {
      const int n1 = t[0] - 1, n2 = t[1] - 1, n3 = t[2] - 1, n4 = t[3] - 1;
      kr = (ckrwe[n1] + ckrwe[n2] + ckrwe[n3] + ckrwe[n4]) * 0.25;
      et1 = (et1e[n1] + et1e[n2] + et1e[n3] + et1e[n4]) * 0.25;
      pe = PORE ? (pel[n1] + pel[n2] + pel[n3] + pel[n4]) * 0.25 : 0.0;
    } else {
      kr = ckrwe[e];
      et1 = et1e[e];
      pe = PORE ? pel[e] : 0.0;
    }
    // The upper triangle row by row, the diagonal from the rows' zero sums.
    const double s01 = st[0], s02 = st[1], s03 = st[2], s12 = st[3], s13 = st[4], s23 = st[5];
    const double v[10] = {-(s01 + s02 + s03), s01, s02, s03, -(s01 + s12 + s13), s12, s13,
                          -(s02 + s12 + s23), s23, -(s03 + s13 + s23)};
    for (int s = 0; s < 10; ++s) c1[pos[s] - 1] += kr * v[s];
    // S (Z - Z(1)), slots: (1,1) 0, (1,2) 1, (1,3) 2, (1,4) 3, (2,2) 4, (2,3) 5, (2,4) 6, (3,3) 7, (3,4) 8, (4,4) 9
    const double z0 = z[t[0] - 1];
    const double d1 = z[t[1] - 1] - z0, d2 = z[t[2] - 1] - z0, d3 = z[t[3] - 1] - z0;
    const double gr[4] = {v[1] * d1 + v[2] * d2 + v[3] * d3, v[4] * d1 + v[5] * d2 + v[6] * d3,
                          v[5] * d1 + v[7] * d2 + v[8] * d3, v[6] * d1 + v[8] * d2 + v[9] * d3};
    const double et1v = et1 * volu[e], pelv = pe * volu[e];
    for (int j = 0; j < 4; ++j) {
      const int node = t[j] - 1;
      grav[node] += kr * gr[j];
      med[node] += et1v * lm[j][j];
      if constexpr (PORE) mpd[node] += pelv * lm[j][j];
    }
    if constexpr (!LUMPED) {
      for (int j = 0, s = 0; j < 4; ++j)
        for (int k = j; k < 4; ++k, ++s) {
          c2[pos[s] - 1] += et1v * lm[j][k];
          if constexpr (PORE) c4[pos[s] - 1] += pelv * lm[j][k];
        }
    }
  }
}

}  // namespace

void asspic(const Mesh& m, const Geometry& g, const Pattern& pat, const RArray2& STIFE, const SoilChar& sc,
            const RArray1& PEL, const RArray2& LMASS, RArray1& COEF1, RArray1& COEF2, RArray1& COEF4, RArray1& MED,
            RArray1& MPD, RArray1& GRAV, const RArray1* PNODI, bool porosity_mass) {
  const bool lumped = lumped_mass(LMASS);
  const auto range = [&](int e0, int e1) {
    const auto run = [&](auto lumped_c, auto nodal_c, auto pore_c) {
      element_loop<decltype(lumped_c)::value, decltype(nodal_c)::value, decltype(pore_c)::value>(
          e0, e1, m, g, pat, STIFE, sc, PEL, PNODI, LMASS, COEF1, COEF2, COEF4, MED, MPD, GRAV);
    };
    using T = std::true_type;
    using F = std::false_type;
    const bool nodal = PNODI != nullptr;
    if (lumped) {
      if (nodal)
        porosity_mass ? run(T{}, T{}, T{}) : run(T{}, T{}, F{});
      else
        porosity_mass ? run(T{}, F{}, T{}) : run(T{}, F{}, F{});
    } else {
      if (nodal)
        porosity_mass ? run(F{}, T{}, T{}) : run(F{}, T{}, F{});
      else
        porosity_mass ? run(F{}, F{}, T{}) : run(F{}, F{}, F{});
    }
  };
  if (m.colours.built())
    for_each_block(m.colours, range);  // on the threads, in the order of the colours
  else
    range(0, m.NT);
}

void rhspic(int N, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF1, const RArray1& COEF2,
            const RArray1& COEF4, const RArray1& MED, const RArray1& MPD, const Heads& h, const SoilChar& sc,
            RArray1& TNOTI) {
  const double rdt = 1.0 / DELTAT;
  const int* topol = pat.TOPOL.data();
  const int* ja = pat.JA.data();
  const double* k = COEF1.data();
  const double *pt = h.PTNEW.data(), *pn = h.PNEW.data(), *pp = h.PTIMEP.data();
  const double *sn = sc.SWNEW.data(), *sp = sc.SWP.data();
  double* t = TNOTI.data();
  if (pat.LSTART.size() == N + 1 && thread_count() > 1 && N >= THREAD_MIN_LOOP) {
    // Each row gathers what the rows above it give it, in their order, then
    // subtracts its own sum: the loops below, row by row on the threads, to
    // the same values (on one thread the loops below are faster).
    const int* lstart = pat.LSTART.data();
    const int* lpos = pat.LPOS.data();
    const int* lrow = pat.LROW.data();
    if (lumped) {
      const double *me = MED.data(), *mp = MPD.data();
      parallel_for(N, [&](int i) {
        double ti = 0.0;
        for (int q = lstart[i]; q < lstart[i + 1]; ++q) ti -= k[lpos[q]] * pt[lrow[q]];
        const double dpi = (pn[i] - pp[i]) * rdt, dsi = (sn[i] - sp[i]) * rdt;
        const int d = topol[i] - 1;
        double row = k[d] * pt[i] + me[i] * dpi + mp[i] * dsi;
        for (int q = d + 1; q < topol[i + 1] - 1; ++q) row += k[q] * pt[ja[q] - 1];
        t[i] = ti - row;
      });
      return;
    }
    const double *me = COEF2.data(), *mp = COEF4.data();
    parallel_for(N, [&](int i) {
      double ti = 0.0;
      for (int q = lstart[i]; q < lstart[i + 1]; ++q) {
        const int r = lrow[q], p = lpos[q];
        const double dpr = (pn[r] - pp[r]) * rdt, dsr = (sn[r] - sp[r]) * rdt;
        ti -= k[p] * pt[r] + me[p] * dpr + mp[p] * dsr;
      }
      const double dpi = (pn[i] - pp[i]) * rdt, dsi = (sn[i] - sp[i]) * rdt;
      const int d = topol[i] - 1;
      double row = k[d] * pt[i] + me[d] * dpi + mp[d] * dsi;
      for (int q = d + 1; q < topol[i + 1] - 1; ++q) {
        const int j = ja[q] - 1;
        row += k[q] * pt[j] + me[q] * (pn[j] - pp[j]) * rdt + mp[q] * (sn[j] - sp[j]) * rdt;
      }
      t[i] = ti - row;
    });
    return;
  }
  for (int i = 0; i < N; ++i) t[i] = 0.0;
  if (lumped) {
    // Diagonal storage: only the stiffness couples the rows.
    const double *me = MED.data(), *mp = MPD.data();
    for (int i = 0; i < N; ++i) {
      const double dpi = (pn[i] - pp[i]) * rdt, dsi = (sn[i] - sp[i]) * rdt;
      const int d = topol[i] - 1;
      double row = k[d] * pt[i] + me[i] * dpi + mp[i] * dsi;
      const double pti = pt[i];
      for (int q = d + 1; q < topol[i + 1] - 1; ++q) {
        const int j = ja[q] - 1;
        row += k[q] * pt[j];
        t[j] -= k[q] * pti;
      }
      t[i] -= row;
    }
    return;
  }
  const double *me = COEF2.data(), *mp = COEF4.data();
  // Each stored position (i, j), j > i, acts on row i with column j and on
  // row j with column i; the storage terms carry 1/DELTAT.
  for (int i = 0; i < N; ++i) {
    const double dpi = (pn[i] - pp[i]) * rdt, dsi = (sn[i] - sp[i]) * rdt;
    const int d = topol[i] - 1;
    double row = k[d] * pt[i] + me[d] * dpi + mp[d] * dsi;
    for (int q = d + 1; q < topol[i + 1] - 1; ++q) {
      const int j = ja[q] - 1;
      row += k[q] * pt[j] + me[q] * (pn[j] - pp[j]) * rdt + mp[q] * (sn[j] - sp[j]) * rdt;
      t[j] -= k[q] * pt[i] + me[q] * dpi + mp[q] * dsi;
    }
    t[i] -= row;
  }
}

void cfmatp(int N, int NTERM, double TETAF, double DELTAT, const IArray1& TOPOL, bool lumped, const RArray1& ET2,
            const RArray1& COEF2, const RArray1& MED, const RArray1& MPD, RArray1& COEF5, RArray1& COEF1) {
  const double rdt = 1.0 / DELTAT;
  double* c1 = COEF1.data();
  double* c5 = COEF5.data();
  const int* topol = TOPOL.data();
  const double *et2 = ET2.data(), *mpd = MPD.data();
  for (int i = 0; i < N; ++i) c5[i] = mpd[i] * et2[i];
  if (lumped) {
    // Off the diagonal A is TETAF*K: nothing to do when TETAF is 1.
    if (TETAF != 1.0)
      for (int p = 0; p < NTERM; ++p) c1[p] *= TETAF;
    const double* med = MED.data();
    for (int i = 0; i < N; ++i) {
      const int d = topol[i] - 1;
      c1[d] = c1[d] + med[i] * rdt + c5[i] * rdt;
    }
    return;
  }
  const double* c2 = COEF2.data();
  for (int p = 0; p < NTERM; ++p) c1[p] = TETAF * c1[p] + c2[p] * rdt;
  for (int i = 0; i < N; ++i) c1[topol[i] - 1] += c5[i] * rdt;
}

void rhsgrv(const Mesh& m, const Geometry& g, const SoilInput& soil, const RArray1& CKRWE, RArray1& TNOTI) {
  const int per_layer = 3 * m.NTRI;
  const int* tet = m.TETRA.data();
  const int ld5 = m.TETRA.size1();
  const int ldk = soil.PERMZ.size1();
  const double* kz = soil.PERMZ.data();
  const double* kr = CKRWE.data();
  const int* iv = g.IVOL.data();
  const double* di = g.DI.data();
  double* t = TNOTI.data();
  const auto range = [&](int e0, int e1) {
    int layer = e0 / per_layer, next = (layer + 1) * per_layer;  // 0-based
    for (int e = e0; e < e1; ++e) {
      if (e == next) {
        ++layer;
        next += per_layer;
      }
      const int* nodes = tet + static_cast<std::size_t>(e) * ld5;
      const double w = kz[static_cast<std::size_t>(nodes[4] - 1) * ldk + layer] * kr[e] * iv[e];
      for (int j = 0; j < 4; ++j) t[nodes[j] - 1] -= w * di[4 * static_cast<std::size_t>(e) + j];
    }
  };
  if (m.colours.built())
    for_each_block(m.colours, range);  // on the threads, in the order of the colours
  else
    range(0, m.NT);
}

void bcpic(int NNOD, double TETAF, const IArray1& TOPOL, const Prescribed& bc, const Seepage& sf,
           const AtmosphericState& atm, FlowSystem& sys) {
  held_rows::hold_rows_and_add_fluxes(NNOD, TETAF, [&TOPOL](int i) { return TOPOL(i); }, bc, sf, atm, sys);
}

void shlpic(int NNOD, const IArray1& TOPOL, const Prescribed& bc, const Seepage& sf, const AtmosphericState& atm,
            Heads& h, FlowSystem& sys) {
  held_rows::restore_held_rows(NNOD, [&TOPOL](int i) { return TOPOL(i); }, bc, sf, atm, h, sys);
}

bool use_multigrid(const RunParams& p, double DELTAT) {
  using M = RunParams::Multigrid;
  return p.multigrid == M::every_step || (p.multigrid == M::steady_steps && DELTAT >= 1.0e+15 && amg_available());
}

void picard(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            const Prescribed& bc, const AtmosphericState& atm, const Seepage& sf, RunStats& stats, int& ITLIN,
            int& lsfail, Nudging* nud, double TIME) {
  const int N = m.N, NTERM = pat.NTERM;
  PhaseClock clock(stats);

  // The element means of the nodal characteristics are formed by the
  // assembly (one pass over the elements instead of two).
  const bool nodal_means = soil.IPEAT == 0 && element_means_of_nodes(soil);
  clock.start();
  if (soil.IPEAT != 0)
    peatch(m, h, soil, VG, mat, sc);
  else
    picuns(N, m.NT, p.KSLOPE, m.NTRI, m.TP, m.TETRA, h.PNEW, h.PTIMEP, h.PTNEW, h.PTOLD, mat.SNODI, mat.PNODI, soil,
           VG, sc, mat.PEL, !nodal_means);
  clock.stop(CHARACTERISTICS);

  if (sys.STIFE.size2() != m.NT) element_stiffness(m, g, soil, sys.STIFE);
  const bool lumped = lumped_mass(sys.LMASS);
  // With the element porosities the means of the fixed nodal ones the
  // porosity mass is the same at every iteration: summed once, then kept.
  if (!nodal_means) sys.porosity_mass_kept = false;
  const bool porosity_mass = !sys.porosity_mass_kept;
  clock.start();
  init0r(NTERM, sys.COEF1);
  init0r(N, sys.MED);
  if (porosity_mass) init0r(N, sys.MPD);
  init0r(N, sys.XT5);  // the gravity sums until the copy of the residual below
  if (!lumped) {
    init0r(NTERM, sys.COEF2);
    if (porosity_mass) init0r(NTERM, sys.COEF4);
  }
  clock.stop(MATRIX_INIT);

  clock.start();
  asspic(m, g, pat, sys.STIFE, sc, mat.PEL, sys.LMASS, sys.COEF1, sys.COEF2, sys.COEF4, sys.MED, sys.MPD, sys.XT5,
         nodal_means ? &mat.PNODI : nullptr, porosity_mass);
  sys.porosity_mass_kept = nodal_means;
  clock.stop(LOCAL_ASSEMBLY);

  clock.start();
  rhspic(N, DELTAT, pat, lumped, sys.COEF1, sys.COEF2, sys.COEF4, sys.MED, sys.MPD, h, sc, sys.TNOTI);
  clock.stop(RHS);

  clock.start();
  // The storage slopes of the matrix: ET2 with the chord safeguard, and
  // with tables the element part (flow/slopes.hpp); with peat those of the
  // water content.  Tables at the nodes' own heads (not with peat) have the
  // diagonal slope of the closed forms.
  const bool tables = soil.IVGHU == -1 && (soil.IPEAT != 0 || !soil.tblkup_rec.NODAL);
  if (soil.IPEAT != 0)
    peat_matrix_slopes(m, soil, mat, sc);
  else
    matrix_slopes(N, tables, tables || (soil.IVGHU != -1 && p.KSLOPE != 0), sc.ET2, sc.SWUPD);
  cfmatp(N, NTERM, p.TETAF, DELTAT, pat.TOPOL, lumped, sc.SWUPD, sys.COEF2, sys.MED, sys.MPD, sys.COEF5, sys.COEF1);
  if (tables) tabjac(m, pat, soil.tblkup_rec, h.PTNEW, p.LUMP, DELTAT, sys.MPD, sc.work_e1, sc.SWUPDE, sys.COEF1);
  forget_chords(sc.SWUPD);  // consumed: a matrix without a measured update next has none
  clock.stop(GLOBAL_LHS);

  clock.start();
  {
    double* t = sys.TNOTI.data();
    const double* gr = sys.XT5.data();
    for (int i = 0; i < N; ++i) t[i] -= gr[i];
  }
  if (nud != nullptr)
    nudpic(m, g, TIME, h.PTNEW, sc.SW, soil.IPEAT != 0 ? mat.PORE : mat.PNODI, *nud, sys.TNOTI);
  vcopyr(N, sys.XT5, sys.TNOTI);
  bcpic(m.NNOD, p.TETAF, pat.TOPOL, bc, sf, atm, sys);
  clock.stop(BC);

  clock.start();
  if (pat.order.built() && sys.LFACT.size() < pat.LPOS.size()) sys.LFACT.resize(pat.LPOS.size());  // once a run
  const SymslvEnd how =
      use_multigrid(p, DELTAT)
          ? amgslv(io, ch::listing, sys.amg, N, NTERM, sys.NUMDIR, ITLIN, p.ITMXCG, p.TOLCG, RMIN,
                   sys.NODDIR.span(sys.NUMDIR), pat.JA.span(NTERM), pat.TOPOL.span(N + 1), sys.PDIFF.span(N),
                   sys.TNOTI.span(N), sys.COEF1.span(NTERM), sys.SCR.span(5 * N))
      : pat.order.built()  // more than one thread on a large mesh: the factor and solves on the threads
          ? symslv_parts(io, ch::listing, N, NTERM, sys.NUMDIR, ITLIN, p.ITMXCG, p.TOLCG, RMIN,
                         sys.NODDIR.span(sys.NUMDIR), pat.JA.span(NTERM), pat.TOPOL.span(N + 1), sys.PDIFF.span(N),
                         sys.TNOTI.span(N), sys.COEF1.span(NTERM), sys.COEF2.span(NTERM), sys.LFACT.span(),
                         sys.SCR.span(5 * N), lower_rows(pat), parts_order(pat))
          : symslv(io, ch::listing, N, NTERM, sys.NUMDIR, ITLIN, p.ITMXCG, p.TOLCG, RMIN, sys.NODDIR.span(sys.NUMDIR),
                   pat.JA.span(NTERM), pat.TOPOL.span(N + 1), sys.PDIFF.span(N), sys.TNOTI.span(N),
                   sys.COEF1.span(NTERM), sys.COEF2.span(NTERM), sys.SCR.span(5 * N), lower_rows(pat));
  clock.stop(SOLVER);
  stats.ITLIN_STEP += ITLIN;
  stats.ITLIN_TOTAL += ITLIN;
  // A solve fails when it ends without convergence; one converging at its
  // last allowed iteration (every solve when ITMXCG = 1) has not failed.
  lsfail = how == SymslvEnd::iteration_limit || how == SymslvEnd::not_a_number ? 1 : 0;
  stats.NLSFAIL += lsfail;

  clock.start();
  double* pn = h.PNEW.data();
  const double* pd = sys.PDIFF.data();
  for (int i = 0; i < N; ++i) pn[i] += pd[i];
  shlpic(m.NNOD, pat.TOPOL, bc, sf, atm, h, sys);
  clock.stop(RESTORE);
}

}  // namespace quelm
