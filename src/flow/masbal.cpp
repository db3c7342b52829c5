#include "flow/masbal.hpp"

#include "flow/lower_rows.hpp"
#include "flow/newton.hpp"
#include "flow/peat.hpp"
#include "flow/slopes.hpp"
#include "solvers/symslv.hpp"

namespace quelm {

namespace {

constexpr double STEADY_DELTAT = 1.0e+15;

inline void split(double x, FluxGroup& in, FluxGroup& out) {
  if (x > 0.0)
    in.cur += x;
  else
    out.cur += x;
}

inline bool head_controlled(int ifatm) { return ifatm == ATM_HEAD || ifatm == ATM_PONDED; }

}  // namespace

void size_nodal_fluxes(NodalFluxes& q, int N, int max_dir) {
  q.QPNEW.resize(max_dir);
  q.QPOLD.resize(max_dir);
  q.BKCFLOW_NODE.resize(N);
}

void bkpic(int N, int NNOD, double TETAF, const Pattern& pat, const RArray1& COEF1, const RArray1& PDIFF,
           const RArray1& XT5, const Prescribed& bc, Seepage& sf, AtmosphericState& atm, NodalFluxes& q,
           RArray1& SCR) {
  symmv(SCR.span(N), PDIFF.span(N), N, pat.TOPOL.span(N + 1), pat.JA.span(pat.NTERM), COEF1.span(pat.NTERM),
        lower_rows(pat));
  for (int i = 1; i <= N; ++i) {
    SCR(i) -= XT5(i);
    q.BKCFLOW_NODE(i) = SCR(i);
  }
  const double w = 1.0 - TETAF;
  for (int k = 1; k <= bc.NDIR; ++k) q.QPNEW(k) = (SCR(bc.DIRNOD(k)) - w * q.QPOLD(k)) / TETAF;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) sf.SFQ(k, f) = (SCR(sf.SFNOD(k, f)) - w * sf.SFQP(k, f)) / TETAF;
  for (int i = 1; i <= NNOD; ++i)
    if (head_controlled(atm.IFATM(i))) atm.ATMACT(i) = (SCR(i) - w * atm.ATMOLD(i)) / TETAF;
}

void stormb(int N, double DELTAT, const RArray1& PNEW, const RArray1& PTIMEP, const RArray1& SWNEW,
            const RArray1& SWP, const RArray1& SNODI, const RArray1& PNODI, const RArray1& VOLNOD, double& DSTORE,
            double& factor) {
  if (!(DELTAT < STEADY_DELTAT)) {
    DSTORE = 0.0;
    factor = 1.0;
    return;
  }
  double s = 0.0;
  for (int i = 1; i <= N; ++i)
    s += VOLNOD(i) * (PNODI(i) * (SWNEW(i) - SWP(i)) +
                      SNODI(i) * 0.5 * (SWNEW(i) + SWP(i)) * (PNEW(i) - PTIMEP(i)));
  DSTORE = s;
  factor = 0.5 * DELTAT;
}

void fluxmb(int NNOD, const Prescribed& bc, const NodalFluxes& q, const Seepage& sf, const AtmosphericState& atm,
            FlowSystem& sys, mb_hgraph& mb, const RArray1* NUDNOD) {
  for (FluxGroup* g : {&mb.IA_DIRIC, &mb.OA_DIRIC, &mb.IN_DIRIC, &mb.ON_DIRIC, &mb.IA_NEUMN, &mb.OA_NEUMN,
                       &mb.IN_NEUMN, &mb.ON_NEUMN, &mb.SEEPAGE, &mb.NUD_IN, &mb.NUD_OUT, &mb.TRANSP})
    g->cur = 0.0;
  mb.NSEEP_NONNEG = 0;
  for (int k = 1; k <= bc.NDIR; ++k) split(q.QPNEW(k), mb.IN_DIRIC, mb.ON_DIRIC);

  // A row held at a head takes no prescribed flux and no root uptake: the
  // back-calculated flux of the row is the whole exchange there, so a flux
  // given for such a node (a free-drainage base node under a prescribed
  // head, say) must not be counted a second time.
  IArray1& held = sys.HELD;
  for (int k = 1; k <= sys.NUMDIR; ++k) held(sys.NODDIR(k)) = 1;
  for (int k = 1; k <= bc.NQ; ++k)
    if (held(bc.NEUNOD(k)) == 0) split(bc.NEUVAL(k), mb.IN_NEUMN, mb.ON_NEUMN);
  const int N = sys.QTRANIE.size();
  double uptake = 0.0;
  for (int i = 1; i <= N; ++i)
    if (held(i) == 0) uptake += sys.QTRANIE(i);
  mb.TRANSP.cur = -uptake;
  for (int k = 1; k <= sys.NUMDIR; ++k) held(sys.NODDIR(k)) = 0;

  for (int i = 1; i <= NNOD; ++i) {
    const int s = atm.IFATM(i);
    if (head_controlled(s))
      split(atm.ATMACT(i), mb.IA_DIRIC, mb.OA_DIRIC);
    else if (s == ATM_FLUX)
      split(atm.ATMACT(i), mb.IA_NEUMN, mb.OA_NEUMN);
  }
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      if (sf.SFFLAG(k, f) != 1) continue;
      mb.SEEPAGE.cur += sf.SFQ(k, f);
      if (sf.SFQ(k, f) >= 0.0) ++mb.NSEEP_NONNEG;
    }
  if (NUDNOD != nullptr)
    for (int i = 1; i <= NUDNOD->size(); ++i) split((*NUDNOD)(i), mb.NUD_IN, mb.NUD_OUT);
}

void step_volumes(double TETAF, double DELTAT, mb_hgraph& mb) {
  // The step length the fluxes act over: a steady-state step has none.
  const double span = DELTAT < STEADY_DELTAT ? DELTAT : 1.0;
  const double wcur = DELTAT < STEADY_DELTAT ? TETAF : 1.0;
  for (FluxGroup* gr : {&mb.IA_DIRIC, &mb.OA_DIRIC, &mb.IN_DIRIC, &mb.ON_DIRIC, &mb.IA_NEUMN, &mb.OA_NEUMN,
                        &mb.SEEPAGE})
    gr->vol = (wcur * gr->cur + (1.0 - wcur) * gr->prev) * span;
  // Prescribed nodal fluxes, root uptake and the nudging sources enter the
  // system at their current value alone.
  for (FluxGroup* gr : {&mb.IN_NEUMN, &mb.ON_NEUMN, &mb.TRANSP, &mb.NUD_IN, &mb.NUD_OUT}) gr->vol = gr->cur * span;
}

void masbal(double TETAF, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat, const SoilInput& soil,
            const vg& VG, const Materials& mat, const Heads& h, SoilChar& sc, FlowSystem& sys, const Prescribed& bc,
            Seepage& sf, AtmosphericState& atm, NodalFluxes& q, mb_hgraph& mb, const RArray1* NUDNOD, int IOPT) {
  const int N = m.N;
  if (IOPT == 1)
    bkpic(N, m.NNOD, TETAF, pat, sys.COEF1, sys.PDIFF, sys.XT5, bc, sf, atm, q, sys.SCR);
  else
    bknew(N, m.NNOD, TETAF, pat, sys.COEF1, sys.PDIFF, sys.XT5, bc, sf, atm, q, sys.SCR);

  // eta at the iterate, for the consumers of the nodal and element storage
  // coefficients.  (eta at the previous level is not evaluated: it went to
  // scratch storage and its element values were overwritten at once, so no
  // routine ever read it.)
  // The storage change of the iterate is that of the heads just solved:
  // the saturations the last characteristics pass left in SWNEW belong to
  // the heads before the update (for a step accepted after one iteration,
  // the heads of the previous level), and with them a step's storage change
  // missed the change of the unsaturated water that the total storage
  // counts.  The next characteristics pass computes SWNEW afresh.
  // The chord of the update at every node is kept for the next iteration
  // matrix (flow/slopes.hpp).  Both at the new heads in one pass: chmass
  // and chsw.
  chmass_sw(N, m.NT, m.NTRI, m.TP, m.TETRA, h.PNEW, mat.SNODI, mat.PNODI, soil, VG, sc, sc.ETAI, sc.ETAE, sc.SWUPD);
  update_chords(N, h.PNEW, h.POLD, sc.SWNEW, sc.SWUPD);
  // chsw left the element saturations at the new heads in work_e1; the
  // characteristics pass those at the heads before the update in work_e2.
  if (soil.IVGHU == -1 && !soil.tblkup_rec.NODAL) update_element_chords(m, h.PNEW, h.POLD, sc.work_e1, sc.work_e2, sc.SWUPDE);
  double factor = 1.0;
  stormb(N, DELTAT, h.PNEW, h.PTIMEP, sc.SWNEW, sc.SWP, mat.SNODI, mat.PNODI, g.VOLNOD, mb.DSTORE, factor);
  if (soil.IPEAT != 0) {
    // Peat: eta with the deformation, and the water content theta = PORE SW
    // of both levels (the porosity of each level belongs to its heads),
    // whose change is the storage change.
    chmaspt(m, h.PTIMEP, soil, VG, mat, sc, sys.SCR, sc.ETAE, sc.SWP);
    chmaspt(m, h.PNEW, soil, VG, mat, sc, sc.ETAI, sc.ETAE, sc.SWNEW);
    stormbpt(N, DELTAT, sc.SWNEW, sc.SWP, g.VOLNOD, mb.DSTORE, factor);
  }
  fluxmb(m.NNOD, bc, q, sf, atm, sys, mb, NUDNOD);
  step_volumes(TETAF, DELTAT, mb);

  mb.VIN = mb.IN_NEUMN.vol + mb.IA_NEUMN.vol + mb.IN_DIRIC.vol + mb.IA_DIRIC.vol + mb.NUD_IN.vol;
  mb.VOUT = mb.OA_DIRIC.vol + mb.ON_DIRIC.vol + mb.OA_NEUMN.vol + mb.ON_NEUMN.vol + mb.SEEPAGE.vol + mb.NUD_OUT.vol +
            mb.TRANSP.vol;
  mb.MBE = mb.VIN + mb.VOUT - mb.DSTORE;
  const double divisor = DELTAT < STEADY_DELTAT ? mb.VIN + mb.VOUT : mb.VIN;
  mb.REL_MBE = divisor != 0.0 ? 100.0 * mb.MBE / divisor : 0.0;
}

void storcal(int N, double& total, double& cumulative, double DSTORE, const RArray1& SW, const RArray1& PNODI,
             const RArray1& VOLNOD) {
  double s = 0.0;
  for (int i = 1; i <= N; ++i) s += SW(i) * PNODI(i) * VOLNOD(i);
  total = s;
  cumulative += DSTORE;
}

}  // namespace quelm
