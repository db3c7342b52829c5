/*
 * Builds and solves one linearised system for the change in pressure head, then applies it. The
 * element loop fills zeroed matrices, and the residual is formed from the stiffness in COEF1
 * before cfmatn turns that same array into the Jacobian, so the two steps cannot be swapped. The
 * right-hand side is copied to XT5 before the boundary conditions alter it, because the
 * back-calculation of the fluxes needs the unaltered one. The driver runs these stages in order,
 * and its increment PDIFF stays in the system for that later back-calculation.
 */
#include "flow/newton.hpp"

#include <span>
#include <string>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "flow/held_rows.hpp"
#include "flow/iteration_phases.hpp"
#include "common/threads.hpp"
#include "mesh/element_colours.hpp"
#include "solvers/nsyslv.hpp"

namespace quelm {

namespace {

using namespace iteration_phases;

using held_rows::head_controlled;

// Array positions start at 1, so a 0 from the search would index in front of the matrix; the run
// stops here with the row number instead.
int diagonal_or_stop(const Pattern& pat, int i) {
  const int d = diagonal_position(pat, i);
  if (d == 0) fatal_error("row " + std::to_string(i) + " of the Newton system stores no diagonal");
  return d;
}

}  // namespace

void size_newton_system(Channels& io, const Pattern& pat, int N, int ISOLV, FlowSystem& sys) {
  sys.COEF3.resize(pat.NTERM);
  // SCR only grows, so a longer buffer already in place is kept; the solver gets its first 11*N
  // entries.
  if (sys.SCR.size() < 11 * N) sys.SCR.resize(11 * N);
  size_nsy_work(io, ch::listing, ISOLV, N, pat.TOPOL.span(N + 1), pat.JA.span(pat.NTERM), sys.nsy);
}

int diagonal_position(const Pattern& pat, int i) {
  // Row i owns the positions TOPOL(i) up to but not including TOPOL(i + 1): with TOPOL(3) = 7 and
  // TOPOL(4) = 11, row 3 is searched at 7 to 10.
  for (int p = pat.TOPOL(i); p < pat.TOPOL(i + 1); ++p)
    if (pat.JA(p) == i) return p;
  return 0;
}

void assnew(const Mesh& m, const Geometry& g, const Pattern& pat, const SoilInput& soil, const SoilChar& sc,
            const Heads& h, const RArray2& LMASS, double TETAF, double DELTAT, bool exact, RArray1& COEF1,
            RArray1& COEF2, RArray1& COEF3, RArray1& MED) {
  const int per_layer = 3 * m.NTRI;
  const bool tables = soil.IVGHU == -1;
  const bool lumped = lumped_mass(LMASS);
  // This factor enters COEF3 alone, so it changes the Jacobian but not the residual that rhsnew
  // forms.
  const double share = exact ? 0.25 : 1.0;
  double* c1 = COEF1.data();
  // Null with a lumped mass matrix; the one write through c2 is guarded by the same flag.
  double* c2 = lumped ? nullptr : COEF2.data();
  double* c3 = COEF3.data();
  double* med = MED.data();
  double lm[4][4];
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) lm[j][k] = LMASS(j + 1, k + 1);
  const double rdt = 1.0 / DELTAT;
  // Takes a half-open range counted from 0 and visits elements e0 + 1 to e1, so range(0, NT)
  // covers the whole mesh.
  const auto range = [&](int e0, int e1) {
    for (int e = e0 + 1; e <= e1; ++e) {
      // Elements are numbered layer by layer, three per surface triangle: with NTRI = 2, elements
      // 1 to 6 give layer 1 and element 7 gives layer 2.
      const int layer = (e - 1) / per_layer + 1;
      const int zone = m.TETRA(5, e);
      const double Kx = soil.PERMX(layer, zone), Ky = soil.PERMY(layer, zone), Kz = soil.PERMZ(layer, zone);
      const double volur = g.VOLUR(e), volu = g.VOLU(e);
      const double kr = sc.CKRWE(e), etav = sc.ETAE(e) * volu;
      const std::span<const double> b = g.BI.column(e), c = g.CI.column(e), d = g.DI.column(e);
      int n[4];
      double pt[4], dp[4], dk[4], de[4];
      for (int j = 0; j < 4; ++j) {
        n[j] = m.TETRA(j + 1, e);
        pt[j] = h.PTNEW(n[j]);
        dp[j] = h.PNEW(n[j]) - h.PTIMEP(n[j]);
        dk[j] = share * (tables ? sc.DCKRWE(e) : sc.DCKRW(n[j]));
        de[j] = share * (tables ? sc.DETAIE(e) : sc.DETAI(n[j]));
      }
      double kl[4][4];
      // Kr is left out here because gj, the factor of its derivative, needs the stiffness without
      // it; COEF1 gets it at the addition below.
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) kl[j][k] = volur * (Kx * b[j] * b[k] + Ky * c[j] * c[k] + Kz * d[j] * d[k]);
      const int* pos = pat.TETJA.element(e);  // all 16 pairs, (j, k) at slot 4 (k - 1) + j - 1
      for (int j = 0; j < 4; ++j) {
        double aj = 0.0, gj = 0.0;
        for (int mm = 0; mm < 4; ++mm) {
          aj += lm[j][mm] * dp[mm];
          gj += kl[j][mm] * pt[mm];
        }
        // After scaling, aj is what row j of the residual gains per unit of eta and gj what it
        // gains per unit of Kr, both times TETAF; the products with de and dk below complete the
        // chain rule.
        aj *= TETAF * volu * rdt;
        gj = TETAF * (g.IVOL(e) * Kz * d[j] + gj);
        // Filled for a full mass matrix too, though rhsnew and cfmatn then read COEF2 instead.
        med[n[j] - 1] += etav * lm[j][j];
        for (int k = 0; k < 4; ++k) {
          // Row n[j], column n[k]: local j = 1, k = 2 reads slot 9, and the stored position is
          // shifted from 1-based to 0-based.
          const int p = pos[4 * k + j] - 1;
          c1[p] += kr * kl[j][k];
          if (!lumped) c2[p] += etav * lm[j][k];
          c3[p] += aj * de[k] + gj * dk[k];
        }
      }
    }
  };
  // Elements that share nodes add to the same matrix entries, so the loop goes to the threads only
  // when a colouring exists and otherwise runs serially.
  if (m.colours.built())
    for_each_block(m.colours, range);  // on the threads, in the order of the colours
  else
    range(0, m.NT);
}

void rhsnew(int N, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF1, const RArray1& COEF2,
            const RArray1& MED, const Heads& h, RArray1& TNOTI) {
  const double rdt = 1.0 / DELTAT;
  const int* topol = pat.TOPOL.data();
  const int* ja = pat.JA.data();
  const double* k = COEF1.data();
  const double *pt = h.PTNEW.data(), *pn = h.PNEW.data(), *pp = h.PTIMEP.data();
  double* t = TNOTI.data();
  if (lumped) {
    // The storage is on the diagonal only, added where the row stores it.
    const double* me = MED.data();
    parallel_for(N, [&](int i) {
      double s = 0.0;
      for (int q = topol[i] - 1; q < topol[i + 1] - 1; ++q) {
        const int j = ja[q] - 1;
        s += j == i ? k[q] * pt[j] + me[i] * (pn[i] - pp[i]) * rdt : k[q] * pt[j];
      }
      t[i] = -s;
    });
    return;
  }
  // One value per matrix position here, hence the index q and the head change of column j, where
  // the lumped branch uses row i for both.
  const double* me = COEF2.data();
  parallel_for(N, [&](int i) {
    double s = 0.0;
    for (int q = topol[i] - 1; q < topol[i + 1] - 1; ++q) {
      const int j = ja[q] - 1;
      s += k[q] * pt[j] + me[q] * (pn[j] - pp[j]) * rdt;
    }
    // The sign is turned because the solve yields an increment: Jacobian times PDIFF equals minus
    // the residual. Each row writes its own entry only, so the rows need no locking.
    t[i] = -s;
  });
}

// Works in place, so it may run only once per assembly; a second call would scale the stiffness by
// TETAF again. With TETAF = 0.5, DELTAT = 2, stiffness 4, mass 3 and correction 1 an entry becomes
// 2 + 1.5 + 1 = 4.5.
void cfmatn(int N, double TETAF, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF2,
            const RArray1& MED, const RArray1& COEF3, RArray1& COEF1) {
  const double rdt = 1.0 / DELTAT;
  const int NTERM = pat.NTERM;
  double* c1 = COEF1.data();
  const double* c3 = COEF3.data();
  if (lumped) {
    const int* topol = pat.TOPOL.data();
    const int* ja = pat.JA.data();
    const double* me = MED.data();
    parallel_for(N, [&](int i) {
      for (int q = topol[i] - 1; q < topol[i + 1] - 1; ++q)
        c1[q] = ja[q] - 1 == i ? TETAF * c1[q] + me[i] * rdt + c3[q] : TETAF * c1[q] + c3[q];
    });
    return;
  }
  const double* c2 = COEF2.data();
  // No entry depends on its row here, so the loop runs straight over the positions; the lumped
  // branch must go by rows to recognise the diagonal.
  parallel_for(NTERM, [&](int p) { c1[p] = TETAF * c1[p] + c2[p] * rdt + c3[p]; });
}

void bcnew(int NNOD, double TETAF, const Pattern& pat, const Prescribed& bc, const Seepage& sf,
           const AtmosphericState& atm, FlowSystem& sys) {
  // The handling of the rows is left to held_rows; this scheme contributes only its way of finding
  // a diagonal.
  held_rows::hold_rows_and_add_fluxes(NNOD, TETAF, [&pat](int i) { return diagonal_or_stop(pat, i); }, bc, sf, atm,
                                      sys);
}

void shlnew(int NNOD, const Pattern& pat, const Prescribed& bc, const Seepage& sf, const AtmosphericState& atm,
            Heads& h, FlowSystem& sys) {
  // Needs the same bc, sf and atm states as the bcnew call before it, so that the rows restored
  // are the rows that were held.
  held_rows::restore_held_rows(NNOD, [&pat](int i) { return diagonal_position(pat, i); }, bc, sf, atm, h, sys);
}

// Call it after shlnew, when COEF1 has its own diagonals back; a penalty diagonal would swamp the
// row sums.
void bknew(int N, int NNOD, double TETAF, const Pattern& pat, const RArray1& COEF1, const RArray1& PDIFF,
           const RArray1& XT5, const Prescribed& bc, Seepage& sf, AtmosphericState& atm, NodalFluxes& q,
           RArray1& SCR) {
  const int* topol = pat.TOPOL.data();
  const int* ja = pat.JA.data();
  const double* a = COEF1.data();
  const double* x = PDIFF.data();
  double* scr = SCR.data();
  double* bk = q.BKCFLOW_NODE.data();
  const double* xt5 = XT5.data();
  parallel_for(N, [&](int i) {
    double s = 0.0;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) s += a[p] * x[ja[p] - 1];
    scr[i] = s - xt5[i];
    bk[i] = scr[i];
  });
  const double w = 1.0 - TETAF;
  // The balance is TETAF times the new flux plus w times the old one, solved for the new: with
  // TETAF = 0.5, a balance of 3 and an old flux of 2 it is (3 - 1)/0.5 = 4. TETAF must not be
  // zero.
  for (int k = 1; k <= bc.NDIR; ++k) q.QPNEW(k) = (SCR(bc.DIRNOD(k)) - w * q.QPOLD(k)) / TETAF;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) sf.SFQ(k, f) = (SCR(sf.SFNOD(k, f)) - w * sf.SFQP(k, f)) / TETAF;
  // Nodes that are not head-controlled keep the ATMACT they had.
  for (int i = 1; i <= NNOD; ++i)
    if (head_controlled(atm.IFATM(i))) atm.ATMACT(i) = (SCR(i) - w * atm.ATMOLD(i)) / TETAF;
}

void newton(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            const Prescribed& bc, const AtmosphericState& atm, const Seepage& sf, RunStats& stats, int& ITLIN,
            int& lsfail) {
  (void)mat;
  const int N = m.N, NTERM = pat.NTERM;
  PhaseClock clock(stats);
  if (soil.IPEAT != 0) fatal_error("peat soil deformation is not available with the Newton scheme");
  // True on the first call; later calls find COEF3 long enough and skip the sizing.
  if (sys.COEF3.size() < NTERM) size_newton_system(io, pat, N, p.ISOLV, sys);

  clock.start();
  newuns(N, m.NT, p.KSLOPE, m.NTRI, m.TP, m.TETRA, h.PNEW, h.PTIMEP, h.PTNEW, h.PTOLD, mat.SNODI, mat.PNODI, soil, VG,
         sc);
  clock.stop(CHARACTERISTICS);

  const bool lumped = lumped_mass(sys.LMASS);
  clock.start();
  // assnew only adds to these arrays, so values left from the last iteration would be counted
  // again.
  init0r(NTERM, sys.COEF1);
  if (!lumped) init0r(NTERM, sys.COEF2);
  init0r(NTERM, sys.COEF3);
  init0r(N, sys.MED);
  clock.stop(MATRIX_INIT);

  clock.start();
  assnew(m, g, pat, soil, sc, h, sys.LMASS, p.TETAF, DELTAT, p.exact_derivative, sys.COEF1, sys.COEF2, sys.COEF3,
         sys.MED);
  clock.stop(LOCAL_ASSEMBLY);

  clock.start();
  rhsnew(N, DELTAT, pat, lumped, sys.COEF1, sys.COEF2, sys.MED, h, sys.TNOTI);
  clock.stop(RHS);

  clock.start();
  cfmatn(N, p.TETAF, DELTAT, pat, lumped, sys.COEF2, sys.MED, sys.COEF3, sys.COEF1);
  clock.stop(GLOBAL_LHS);

  clock.start();
  // The gravity term goes in before the copy, so XT5 holds the complete residual, still without
  // boundary fluxes or held rows.
  rhsgrv(m, g, soil, sc.CKRWE, sys.TNOTI);
  vcopyr(N, sys.XT5, sys.TNOTI);
  bcnew(m.NNOD, p.TETAF, pat, bc, sf, atm, sys);
  clock.stop(BC);

  clock.start();
  int ierr = 0;
  nsyslv(io, p.ISOLV, ch::listing, N, NTERM, sys.NUMDIR, sys.NODDIR.span(sys.NUMDIR), p.ITMXCG, ierr, ITLIN,
         pat.IA.span(NTERM), pat.JA.span(NTERM), pat.TOPOL.span(N + 1), p.TOLCG, RMIN, sys.COEF1.span(NTERM),
         sys.COEF2.span(NTERM), sys.COEF3.span(NTERM), sys.SCR.span(11 * N), sys.nsy, sys.PDIFF.span(N),
         sys.TNOTI.span(N));
  clock.stop(SOLVER);
  if (p.ISOLV == 3) stats.IBOT_MIN = sys.nsy.direct.IBOT1;
  stats.ITLIN_STEP += ITLIN;
  stats.ITLIN_TOTAL += ITLIN;
  // ierr counts for the direct solver only. With ITMXCG = 500, a solve reporting 500 iterations
  // passes and one reporting 501 fails; an iterative failure still has its PDIFF added to the
  // heads.
  lsfail = (p.ISOLV == 3 && ierr != 0) || ITLIN > p.ITMXCG ? 1 : 0;
  // A failed direct solve has no solution: the heads stay as they are.
  if (p.ISOLV == 3 && ierr != 0) init0r(N, sys.PDIFF);
  stats.NLSFAIL += lsfail;

  clock.start();
  double* pn = h.PNEW.data();
  const double* pd = sys.PDIFF.data();
  parallel_for(N, [&](int i) { pn[i] += pd[i]; });
  // Must follow the update, which also moves the held nodes by whatever small increment the
  // penalty rows left them.
  shlnew(m.NNOD, pat, bc, sf, atm, h, sys);
  clock.stop(RESTORE);
}

}  // namespace quelm
