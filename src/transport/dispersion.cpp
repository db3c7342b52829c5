#include "transport/dispersion.hpp"

#include <algorithm>
#include <cmath>

#include "common/arrays.hpp"
#include "common/soil_records.hpp"
#include "common/threads.hpp"
#include "flow/iteration_phases.hpp"
#include "flow/lower_rows.hpp"
#include "mesh/element_colours.hpp"
#include "solvers/cgsolv.hpp"

namespace quelm {

namespace {

using iteration_phases::Phase;
using enum iteration_phases::Phase;

// The dispersion phases add to the categories of the flow iterations' CPU
// record; once per step, so the user-time clock, and no record without stats.
class PhaseClock {
 public:
  explicit PhaseClock(RunStats* s) : s_(s) {}
  void start() {
    if (s_) tim(t_, 1);
  }
  void stop(Phase ph) {
    if (!s_) return;
    tim(t_, 2);
    s_->CPUVEC[static_cast<std::size_t>(ph)] += t_;
  }

 private:
  RunStats* s_;
  float t_ = 0.0F;
};

}  // namespace

void assut3(const Mesh& m, const Geometry& g, const Pattern& pat, const TransportParams& tp, const RArray1& PHIEL,
            const RArray1& SWNEW, const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray2& LMASST,
            RArray1& COEF1C, RArray1& COEF2C, double& SUPDIFFUS) {
  const int per_layer = tp.NTLAY > 0 ? tp.NTLAY : 3 * m.NTRI;
  double* k1 = COEF1C.data();
  double* m2 = COEF2C.data();
  double lm[4][4];
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) lm[j][k] = LMASST(j + 1, k + 1);
  const auto range = [&](int e0, int e1) {
    double sup = 0.0;
    for (int e = e0 + 1; e <= e1; ++e) {
      const int layer = (e - 1) / per_layer + 1, zone = m.TETRA(5, e);
      const double phi = PHIEL(e), s = SWNEW(e);
      const double vx = UU(e), vy = VV(e), vz = WW(e);
      const double v2 = vx * vx + vy * vy + vz * vz, vm = std::sqrt(v2);
      const double dm = phi * s * tp.DIFFUS;
      const double DL = (tp.ALPHAL(layer, zone) * vm + dm) * g.VOLUR(e);
      const double DT = (tp.ALPHAT(layer, zone) * vm + dm) * g.VOLUR(e);
      sup = std::max({sup, std::fabs(DL), std::fabs(DT)});
      // The capacity of the dissolved solute: the reaction stage that follows
      // re-partitions between water and solid, which retards the spreading by
      // the sorption factor and keeps the mass; a sorption term here as well
      // would count the sorbed mass at the advected concentration and make or
      // lose solute at every step.
      const double R = phi * s * g.VOLU(e);
      const std::span<const double> b = g.BI.column(e), c = g.CI.column(e), d = g.DI.column(e);
      double gv[4];  // gradient . unit flow direction (times the signed volume)
      for (int j = 0; j < 4; ++j) gv[j] = vm > 0.0 ? (b[j] * vx + c[j] * vy + d[j] * vz) / vm : 0.0;
      for (int j = 0; j < 4; ++j)
        for (int k = j; k < 4; ++k) {
          const int p = pat.TETJA(j + 1, k + 1, e) - 1;
          const double gg = b[j] * b[k] + c[j] * c[k] + d[j] * d[k];
          k1[p] += DT * gg + (DL - DT) * gv[j] * gv[k];
          m2[p] += R * lm[j][k];
        }
    }
    // The largest coefficient is the same whatever order the blocks take.
    QUELM_OMP(critical(quelm_supdiffus))
    SUPDIFFUS = std::max(SUPDIFFUS, sup);
  };
  if (m.colours.built())
    for_each_block(m.colours, range);  // on the threads, in the order of the colours
  else
    range(0, m.NT);
}

void ut3d(Channels& io, const Mesh& m, const Geometry& g, const Pattern& pat, const RArray1& UU, const RArray1& VV,
          const RArray1& WW, double DELTAT, double TOLCG, TransportState& t, RunStats* stats) {
  const int N = m.N, NTERM = pat.NTERM;
  const TransportParams& tp = t.tp;
  PhaseClock clock(stats);
  double* k = t.COEF1C.data();
  double* mm = t.COEF2C.data();
  clock.start();
  std::fill(k, k + NTERM, 0.0);
  std::fill(mm, mm + NTERM, 0.0);
  clock.stop(MATRIX_INIT);
  clock.start();
  assut3(m, g, pat, tp, t.PHIEL, t.SWNEW, UU, VV, WW, t.LMASST, t.COEF1C, t.COEF2C, t.SUPDIFFUS);
  clock.stop(LOCAL_ASSEMBLY);
  clock.start();

  // rhstrn: TNOTIC = (M/dt - (1-theta) K) CNOLD, each off-diagonal entry for both rows.
  const double rdt = 1.0 / DELTAT, w = 1.0 - tp.TETAT;
  const int* topol = pat.TOPOL.data();
  const int* ja = pat.JA.data();
  const double* cold = t.CNOLD.data();
  double* rhs = t.TNOTIC.data();
  const LowerRows lower = lower_rows(pat);
  if (!lower.empty() && thread_count() > 1 && N >= THREAD_MIN_LOOP) {
    // Each row gathers what the rows above it give it, in their order, then
    // adds its own sum: the loop below, row by row on the threads, to the
    // same values (on one thread the loop below is faster).
    const int* lstart = lower.start.data();
    const int* lpos = lower.pos.data();
    const int* lrow = lower.row.data();
    parallel_for(N, [&](int i) {
      double ti = 0.0;
      for (int q = lstart[i]; q < lstart[i + 1]; ++q) {
        const int p = lpos[q];
        ti += (mm[p] * rdt - w * k[p]) * cold[lrow[q]];
      }
      const int beg = topol[i] - 1, end = topol[i + 1] - 1;
      double s = 0.0;
      for (int p = beg; p < end; ++p) s += (mm[p] * rdt - w * k[p]) * cold[ja[p] - 1];
      rhs[i] = ti + s;
    });
  } else {
    std::fill(rhs, rhs + N, 0.0);
    for (int i = 0; i < N; ++i) {
      const int beg = topol[i] - 1, end = topol[i + 1] - 1;
      double s = 0.0;
      for (int p = beg; p < end; ++p) {
        const double a = mm[p] * rdt - w * k[p];
        const int j = ja[p] - 1;
        s += a * cold[j];
        if (p != beg) rhs[j] += a * cold[i];
      }
      rhs[i] += s;
    }
  }
  clock.stop(RHS);
  // cfmat: the system matrix theta K + M/dt in place of K.
  clock.start();
  parallel_for(NTERM, [&](int p) { k[p] = tp.TETAT * k[p] + mm[p] * rdt; });
  clock.stop(GLOBAL_LHS);
  clock.start();

  // lhstrn and bctrn: the prescribed rows (each node once) saved, then held
  // by the penalty.
  int nrows = 0;
  IArray1& rows = t.DIRROWS;
  for (int q = 1; q <= t.NDIRC; ++q) {
    const int n = t.DIRNODC(q);
    if (t.MARK(n) != 0) continue;
    t.MARK(n) = 1;
    rows(++nrows) = n;
  }
  for (int q = 1; q <= nrows; ++q) {
    const int n = rows(q);
    t.MARK(n) = 0;
    t.SAVEDIAG(q) = k[topol[n - 1] - 1];
    t.SAVERHS(q) = rhs[n - 1];
    const double penalty = 1.0e-9 * 1.7e+100;
    k[topol[n - 1] - 1] = penalty;
    rhs[n - 1] = t.VALDIRC_NODE(n) * penalty;
  }

  clock.stop(BC);
  // Initial guess: the concentrations of the start of the step.
  clock.start();
  for (int i = 1; i <= N; ++i) t.CNNEW(i) = t.CNOLD(i);
  cgsolv(io, N, nrows, rows.span(nrows), t.tp.cg, pat.TOPOL.span(N + 1), pat.JA.span(NTERM), t.COEF1C.span(NTERM),
         TOLCG, t.TNOTIC.span(N), t.CNNEW.span(N), t.cgw, lower);
  clock.stop(SOLVER);
  clock.start();

  // shlsym: the saved entries back, then the mass the held rows took in.
  for (int q = nrows; q >= 1; --q) {
    const int n = rows(q);
    k[topol[n - 1] - 1] = t.SAVEDIAG(q);
    rhs[n - 1] = t.SAVERHS(q);
  }
  double added = 0.0;
  if (nrows > 0) {
    axbsym(N, pat.TOPOL.span(N + 1), pat.JA.span(NTERM), t.COEF1C.span(NTERM), t.CNNEW.span(N), t.AX.span(N), lower);
    for (int q = 1; q <= nrows; ++q) {
      const int n = rows(q);
      added += t.AX(n) - rhs[n - 1];
    }
  }
  t.mb.MASS_DIR = added * DELTAT;
  t.first_dispersion = 0;
  clock.stop(RESTORE);
}

double reaction(const Mesh& m, const Geometry& g, const Materials& mat, double RHOS, double DELTAT,
                TransportState& t) {
  double decayed = 0.0;
  for (int e = 1; e <= m.NT; ++e) {
    const double phi = t.PHIEL(e), s = t.SWNEW(e), kd = mat.KEL(e);
    const double sorb = kd * (1.0 - phi) * RHOS;
    const double mass = t.CNEW(e) * phi * s + t.COLDOLD(e) * sorb;  // per volume, before decay
    const double f = std::exp(-DELTAT * mat.LEL(e));
    const double cap = phi * s + sorb;
    t.CNEW(e) = cap > 0.0 ? f * mass / cap : t.CNEW(e);
    decayed += (1.0 - f) * mass * g.VOLU(e);
    t.COLD(e) = t.CNEW(e);
    t.COLDOLD(e) = t.CNEW(e);
  }
  return decayed;
}

}  // namespace quelm
