#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>

#include "capacities.hpp"
#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/threads.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

const Format outlet_record("(1PE16.8,2(2X,I4),4(2X,E15.7))");

// x / QSCALE: the same bits, and no division at the usual scale of 1.
inline double unscaled(double x, double qscale) { return qscale == 1.0 ? x : x / qscale; }

// The Muskingum-Cunge outflow of part p of the ordinary cell c at position k
// (clipped at 0, at the cell's discharge scale), from the cell's old and new
// inflows, the lateral input er (unscaled) and the part's old outflow; keeps
// the coefficients for the solute routing.  m gets the part's coefficients.
inline double mc_part(const rivernetwork::SweepCell& c, int k, int p, double qin_old, double qin_new, double er,
                      double q_out_old, double DT, double* MCC, McCoef& m) {
  const double f = c.frac[p];
  const double qo_in = unscaled(qin_old * f, c.qscale);
  const double qn_in = unscaled(qin_new * f, c.qscale);
  const double qo_out = unscaled(q_out_old, c.qscale);
  const double len = c.len[p];
  m = mc_coef_from(c.ck_factor[p], c.ck_exp, c.d_denom[p], c.d_exp, c.omega, len, DT, qo_in, qn_in, qo_out);
  const double qn_out = m.c0 * qo_in + m.c1 * qn_in + m.c2 * qo_out + m.c3 * (er * f / len);
  if (MCC != nullptr) {
    double* cc = MCC + 8 * (k - 1) + 4 * p;
    cc[0] = m.c0;
    cc[1] = m.c1;
    cc[2] = m.c2;
    cc[3] = m.c3;
  }
  return std::max(qn_out, 0.0) * c.qscale;
}

// Routes part p (0 cardinal, 1 diagonal) of cell c; returns its new outflow
// (unscaled, clipped at 0) and adds it to the downstream cell's inflow.
double route_part(Channels& io, const rivernetwork::SweepCell& c, int k, int p, bool outlet, double er,
                  double q_out_old, surfwater& sw, double TIME, double DT) {
  const int l = c.l;
  const int tipo = sw.TIPO_R(l);
  if (tipo > 999) {
    io.list(ch::console, "INCOMPRENSIBILE CASE!");
    fatal_error("");
  }
  double q_out = 0.0;
  if (tipo != 0) {
    // Level pool.  The part's share of the lateral input enters the reservoir,
    // and its release is brought back to the cell's discharge scale.
    const double f = c.frac[p];
    const double qo_in = sw.QIN_OLD(l) * f / c.qscale;
    const double qn_in = sw.QIN_NEW(l) * f / c.qscale;
    const int res = sw.RESERVR(l);
    double release = 0.0, h_new = 0.0;
    serbatoio(io, sw, res, qo_in, qn_in, er * f, sw.H_RES_OLD(res), DT, release, h_new);
    q_out = std::max(release, 0.0) * c.qscale;
    sw.H_RES_NEW(res) = h_new;
  } else {
    McCoef m;
    q_out = mc_part(c, k, p, sw.QIN_OLD(l), sw.QIN_NEW(l), er, q_out_old, DT,
                    sw.MCC.size() > 0 ? sw.MCC.data() : nullptr, m);
    const double len = c.len[p];
    if (m.Cr >= sw.COURANT_MAX) {
      sw.COURANT_MAX = m.Cr;
      sw.CKDX_MAX = m.ck / len;
    }
    if (outlet) {
      FArgs& a = sw.outlet_args;
      a.clear();
      a.add(TIME).add(c.col).add(c.row).add(m.Cr).add(m.ck * len / m.D).add(m.X).add(m.c1);
      io.put_args(ch::dem_log, outlet_record, a);
    }
  }
  if (!outlet) sw.QIN_NEW(c.down[p]) += q_out;
  return q_out;
}

// Waits until position k has been routed in sweep `sweep`.
inline void wait_routed(int& done, int sweep) {
  const std::atomic_ref<int> a(done);
  await_value(a, [sweep](int v) { return v == sweep; });
}

// One part of a cell in a batch of the sweep: what the Muskingum-Cunge step
// reads (unscaled) and what it gives.
struct BatchPart {
  const rivernetwork::SweepCell* c;
  int k, p;
  double qo_in, qn_in, qo_out, lat;
  double Qbar, ck, Cr, D, X, c0, c1, c2, c3, q_out;
};

// mc_coef_from and mc_part for the parts of a batch, stage by stage over the
// parts (they share no water, so the stages of different parts overlap):
// the same operations in the same order as for one part, so the same bits.
void batch_parts(BatchPart* b, int n, double DT) {
  for (int i = 0; i < n; ++i) b[i].Qbar = std::max((b[i].qo_in + b[i].qn_in + b[i].qo_out) / 3.0, 1.0e-05);
  for (int i = 0; i < n; ++i) b[i].ck = b[i].c->ck_factor[b[i].p] * std::pow(b[i].Qbar, b[i].c->ck_exp);
  for (int i = 0; i < n; ++i) {
    const rivernetwork::SweepCell& c = *b[i].c;
    const double len = c.len[b[i].p];
    const double ck = b[i].ck;
    const double Cr = ck * DT / len;
    const double q_d = c.d_exp == 1.0 ? b[i].Qbar : std::pow(b[i].Qbar, c.d_exp);
    const double D = std::max(1.0 - Cr, q_d / c.d_denom[b[i].p]);
    b[i].Cr = Cr;
    b[i].D = D;
    b[i].X = 0.5 - D / (ck * len);
  }
  for (int i = 0; i < n; ++i) {
    const double Cr = b[i].Cr, X = b[i].X;
    const double den = Cr + 2.0 * (1.0 - X);
    b[i].c0 = (Cr + 2.0 * X) / den;
    b[i].c1 = (Cr - 2.0 * X) / den;
    b[i].c2 = (2.0 * (1.0 - X) - Cr) / den;
    b[i].c3 = 2.0 * b[i].ck * DT / den;
  }
  for (int i = 0; i < n; ++i) {
    const double qn_out = b[i].c0 * b[i].qo_in + b[i].c1 * b[i].qn_in + b[i].c2 * b[i].qo_out + b[i].c3 * b[i].lat;
    b[i].q_out = std::max(qn_out, 0.0) * b[i].c->qscale;
  }
}

// The cells of one list of rn.PLAN (positions cells[0..n), ascending, cut
// into batches where brk is set): each gathers its inflow from the parts
// draining into it, in the order of the sequence (waiting, on several
// threads, for those of other threads), then the batch's parts are routed.
void sweep_cells(const rivernetwork& rn, surfwater& sw, const int* cells, const char* brk, int n, int sweep,
                 double DT, SweepPlan::Courant& best, bool threads) {
  const SweepPlan& pl = rn.PLAN;
  int* done = pl.DONE.data();
  double* MCC = sw.MCC.size() > 0 ? sw.MCC.data() : nullptr;
  const double* q_car = sw.QOUT_CAR_NEW.data() - 1;  // 1-based
  const double* q_dia = sw.QOUT_DIA_NEW.data() - 1;
  BatchPart part[2 * SweepPlan::BATCH];
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && !brk[j]) ++j;
    int m = 0;
    for (int e = i; e < j; ++e) {
      const int k = cells[e];
      const rivernetwork::SweepCell& c = rn.SWEEP(k);
      const int l = c.l;
      double qin = sw.QIN_NEW(l);
      for (int u = pl.UP_START[k]; u < pl.UP_START[k + 1]; ++u) {
        const int ku = pl.UP[u] >> 1;
        if (threads) wait_routed(done[ku], sweep);
        const int lu = rn.SWEEP(ku).l;
        qin += (pl.UP[u] & 1) ? q_dia[lu] : q_car[lu];
      }
      sw.QIN_NEW(l) = qin;
      const double er = unscaled(sw.QLAT(l), c.qscale);
      for (int p = 0; p < 2; ++p) {
        if (c.frac[p] == 0.0) continue;
        const double f = c.frac[p];
        BatchPart& b = part[m++];
        b.c = &c;
        b.k = k;
        b.p = p;
        b.qo_in = unscaled(sw.QIN_OLD(l) * f, c.qscale);
        b.qn_in = unscaled(qin * f, c.qscale);
        b.qo_out = unscaled(p == 0 ? sw.QOUT_CAR_OLD(l) : sw.QOUT_DIA_OLD(l), c.qscale);
        b.lat = er * f / c.len[p];
      }
    }
    batch_parts(part, m, DT);
    for (int q = 0; q < m; ++q) {
      const BatchPart& b = part[q];
      (b.p == 0 ? sw.QOUT_CAR_NEW(b.c->l) : sw.QOUT_DIA_NEW(b.c->l)) = b.q_out;
      if (MCC != nullptr) {
        double* cc = MCC + 8 * (b.k - 1) + 4 * b.p;
        cc[0] = b.c0;
        cc[1] = b.c1;
        cc[2] = b.c2;
        cc[3] = b.c3;
      }
      if (b.Cr >= best.cr) {
        best.cr = b.Cr;
        best.ckdx = b.ck / b.c->len[b.p];
        best.k = b.k;
      }
    }
    if (threads)
      for (int e = i; e < j; ++e) {
        std::atomic_ref<int> a(done[cells[e]]);
        a.store(sweep, std::memory_order_release);
        if (pl.AWAITED[cells[e]]) a.notify_all();
      }
    i = j;
  }
}

// The sweep by rn.PLAN, the same numbers as the plain loop: every cell but
// the outlet (on the plan's threads), then the outlet on this thread, then
// the parts that drain to cells visited before them.
void route_planned(Channels& io, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT) {
  const SweepPlan& pl = rn.PLAN;
  const int sweep = ++pl.sweeps;
  for (SweepPlan::Courant& b : pl.COURANT) b = SweepPlan::Courant{};
  if (pl.threads == 1) {
    sweep_cells(rn, sw, pl.CELLS.data(), pl.BREAK.data(), NCELL - 1, sweep, DT, pl.COURANT[0], false);
  } else {
    QUELM_OMP(parallel num_threads(pl.threads))
    {
      const int t = team_member(), nt = team_size();
      if (nt == pl.threads) {
        sweep_cells(rn, sw, pl.CELLS.data() + pl.START[t], pl.BREAK.data() + pl.START[t],
                    pl.START[t + 1] - pl.START[t], sweep, DT, pl.COURANT[t], true);
      } else if (t == 0) {
        // Fewer threads than planned: one takes every cell in the order of
        // the sequence (each thread's list is in that order, so their merge is).
        const char one = 1;
        for (int k = 1; k < NCELL; ++k) sweep_cells(rn, sw, &k, &one, 1, sweep, DT, pl.COURANT[0], true);
      }
    }
  }
  // The largest Courant number and the last position that reached it, as the
  // plain loop keeps them.
  SweepPlan::Courant g;
  for (const SweepPlan::Courant& b : pl.COURANT)
    if (b.k != 0 && (g.k == 0 || b.cr > g.cr || (b.cr == g.cr && b.k > g.k))) g = b;
  if (g.k != 0 && g.cr >= sw.COURANT_MAX) {
    sw.COURANT_MAX = g.cr;
    sw.CKDX_MAX = g.ckdx;
  }
  // The outlet, with its record in the DEM log.
  const rivernetwork::SweepCell& c = rn.SWEEP(NCELL);
  for (int u = pl.UP_START[NCELL]; u < pl.UP_START[NCELL + 1]; ++u) {
    const rivernetwork::SweepCell& cu = rn.SWEEP(pl.UP[u] >> 1);
    sw.QIN_NEW(c.l) += (pl.UP[u] & 1) ? sw.QOUT_DIA_NEW(cu.l) : sw.QOUT_CAR_NEW(cu.l);
  }
  const double er = sw.QLAT(c.l) / c.qscale;
  if (c.frac[0] != 0.0) sw.QOUT_CAR_NEW(c.l) = route_part(io, c, NCELL, 0, true, er, sw.QOUT_CAR_OLD(c.l), sw, TIME, DT);
  if (c.frac[1] != 0.0) sw.QOUT_DIA_NEW(c.l) = route_part(io, c, NCELL, 1, true, er, sw.QOUT_DIA_OLD(c.l), sw, TIME, DT);
  for (int v : pl.LATE) {
    const rivernetwork::SweepCell& cu = rn.SWEEP(v >> 1);
    sw.QIN_NEW(cu.down[v & 1]) += (v & 1) ? sw.QOUT_DIA_NEW(cu.l) : sw.QOUT_CAR_NEW(cu.l);
  }
}

}  // namespace

void prepare_sweep(int NROW, int NCELL, rivernetwork& rn) {
  rn.SWEEP.resize(NCELL);
  for (int k = 1; k <= NCELL; ++k) {
    rivernetwork::SweepCell& c = rn.SWEEP(k);
    c.l = rn.CELLSEQ(k);
    routing_position(NROW, c.l, c.col, c.row);
    const int col = c.col, row = c.row;
    const double e1 = rn.HGEXP1(col, row), e2 = rn.HGEXP2(col, row);
    c.omega = 1.0 - e2 + (2.0 / 3.0) * e1;
    c.ck_exp = 1.0 - 3.0 * c.omega / 5.0;
    c.d_exp = 1.0 - e1;
    c.qscale = rn.QSCALE(col, row);
    const double slope[2] = {rn.CARSLOPE(col, row), rn.DIASLOPE(col, row)};
    const double ks[2] = {rn.CARKS(col, row), rn.DIAKS(col, row)};
    const double w[2] = {rn.CARWID(col, row), rn.DIAWID(col, row)};
    const int dir[2] = {rn.CARDIR(col, row), rn.DIADIR(col, row)};
    c.frac[0] = rn.CARFRAC(col, row);
    c.frac[1] = rn.DIAFRAC(col, row);
    c.len[0] = rn.CARLEN(col, row);
    c.len[1] = rn.DIALEN(col, row);
    for (int p = 0; p < 2; ++p) {
      const double theta = std::atan(slope[p]);
      c.ck_factor[p] =
          5.0 / (3.0 * c.omega) * std::pow(ks[p], 0.6) * std::pow(w[p], -0.4) * std::pow(std::sin(theta), 0.3);
      c.d_denom[p] = 2.0 * c.omega * w[p] * slope[p];
      c.down[p] = (k < NCELL && c.frac[p] != 0.0) ? downstream_cell(NROW, c.l, dir[p]) : 0;
    }
  }
  plan_sweep(NCELL, routing_slots(NROW, rn.CARFRAC.size1()), thread_count(), rn);
}

// NROW is not needed here: the sweep table was formed with it.
void route(Channels& io, int /*NROW*/, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT) {
  sw.COURANT_MAX = 0.0;
  sw.CKDX_MAX = 0.0;
  if (rn.SWEEP.size() != NCELL)
    fatal_error("the routing network was not prepared for " + std::to_string(NCELL) +
                " cells: prepare_sweep must follow the routing rasters and the cell sequence");
  if (rn.PLAN.threads > 0 && sw.NUMRES == 0 && (rn.PLAN.threads == 1 || rn.PLAN.threads == thread_count())) {
    route_planned(io, NCELL, rn, sw, TIME, DT);
    return;
  }
  for (int k = 1; k <= NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    const bool outlet = k == NCELL;
    const double er = unscaled(sw.QLAT(c.l), c.qscale);
    if (c.frac[0] != 0.0) sw.QOUT_CAR_NEW(c.l) = route_part(io, c, k, 0, outlet, er, sw.QOUT_CAR_OLD(c.l), sw, TIME, DT);
    if (c.frac[1] != 0.0) sw.QOUT_DIA_NEW(c.l) = route_part(io, c, k, 1, outlet, er, sw.QOUT_DIA_OLD(c.l), sw, TIME, DT);
  }
}

void altezze(const rivernetwork& rn, surfwater& sw, double DT) {
  const int n = sw.VOL_NEW.size();
  const double cell_area = rn.DELTA_X * rn.DELTA_Y;
  const double* qlat = sw.QLAT.data();
  const double* qi_old = sw.QIN_OLD.data();
  const double* qi_new = sw.QIN_NEW.data();
  const double* qc_old = sw.QOUT_CAR_OLD.data();
  const double* qc_new = sw.QOUT_CAR_NEW.data();
  const double* qd_old = sw.QOUT_DIA_OLD.data();
  const double* qd_new = sw.QOUT_DIA_NEW.data();
  const double* v_old = sw.VOL_OLD.data();
  double* v_new = sw.VOL_NEW.data();
  double* depth = sw.H_CELL.data();
  parallel_for(n, [&](int i) {
    const double v = v_old[i] + DT * ((qi_old[i] + qi_new[i]) / 2.0 + qlat[i] - (qc_old[i] + qd_old[i]) / 2.0 -
                                      (qc_new[i] + qd_new[i]) / 2.0);
    if (v < 0.0) {
      v_new[i] = 0.0;
      depth[i] = 0.0;
    } else {
      v_new[i] = v;
      depth[i] = v / cell_area;
    }
  });
}

int surface_substeps(double DELTAT, const surfwater& sw, double& DT_SUB) {
  const double r = DELTAT * sw.CKDX_MAX;
  int n = 1;
  if (!(r <= 1.0)) {
    // A count beyond the capacity (or no count at all, when the celerity
    // overflowed) would leave the step without its sweeps or never end it.
    const std::optional<int> k = int_part(r);
    if (!k || *k >= cap::MAXSUB)
      end_run_early("the surface routing of this step would need more sub-steps than the MAXSUB = " + std::to_string(cap::MAXSUB) +
                    " this build allows: DELTAT = " + full_number(DELTAT) +
                    " times the largest celerity over cell length of the last sweep, " + full_number(sw.CKDX_MAX) +
                    ", is " + full_number(r) +
                    "; check the routing rasters (a very short CARLEN or DIALEN, a large CARKS or DIAKS) or take a "
                    "smaller DTMAX");
    n = *k + 1;
  }
  DT_SUB = DELTAT / n;
  return n;
}

void shift_surface_step(surfwater& sw) {
  // The new discharges become the old ones by exchanging the arrays (the new
  // ones are cleared below); the storages are copied, since the new one is
  // read before the next sweep rewrites it.
  sw.QIN_OLD.vec().swap(sw.QIN_NEW.vec());
  sw.QOUT_CAR_OLD.vec().swap(sw.QOUT_CAR_NEW.vec());
  sw.QOUT_DIA_OLD.vec().swap(sw.QOUT_DIA_NEW.vec());
  sw.VOL_OLD.vec() = sw.VOL_NEW.vec();
  accept_reservoir_levels(sw);
  sw.QIN_NEW.fill(0.0);
  sw.QOUT_CAR_NEW.fill(0.0);
  sw.QOUT_DIA_NEW.fill(0.0);
}

void accept_reservoir_levels(surfwater& sw) {
  for (int r = 1; r <= sw.NUMRES; ++r) sw.H_RES_OLD(r) = sw.H_RES_NEW(r);
}

void size_surfwater(surfwater& sw, int slots, int NUMRES) {
  for (RArray1* a : {&sw.QLAT, &sw.QIN_OLD, &sw.QIN_NEW, &sw.QOUT_CAR_OLD, &sw.QOUT_CAR_NEW, &sw.QOUT_DIA_OLD,
                     &sw.QOUT_DIA_NEW, &sw.VOL_OLD, &sw.VOL_NEW, &sw.H_CELL})
    a->resize(slots, 0.0);
  sw.TIPO_R.resize(slots, 0);
  sw.RESERVR.resize(slots, 0);
  sw.NUMRES = NUMRES;
  sw.N_HA.resize(NUMRES, 0);
  sw.HA_LEVEL.resize(MAX_HA_POINTS, NUMRES, 0.0);
  sw.HA_AREA.resize(MAX_HA_POINTS, NUMRES, 0.0);
  for (RArray1* a : {&sw.H_SOGLIA, &sw.H_FONDO, &sw.H_RES_OLD, &sw.H_RES_NEW}) a->resize(NUMRES, 0.0);
  sw.COURANT_MAX = 0.0;
  sw.CKDX_MAX = 0.0;
}

}  // namespace quelm
