#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "capacities.hpp"
#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

const Format outlet_record("(1PE16.8,2(2X,I4),4(2X,E15.7))");

// Routes part p (0 cardinal, 1 diagonal) of cell c; returns its new outflow
// (unscaled, clipped at 0) and adds it to the downstream cell's inflow.
double route_part(Channels& io, const rivernetwork::SweepCell& c, int k, int p, bool outlet, double er,
                  double q_out_old, surfwater& sw, double TIME, double DT) {
  const int l = c.l;
  const double f = c.frac[p];
  const double qo_in = sw.QIN_OLD(l) * f / c.qscale;
  const double qn_in = sw.QIN_NEW(l) * f / c.qscale;
  const double qo_out = q_out_old / c.qscale;
  const int tipo = sw.TIPO_R(l);
  if (tipo > 999) {
    io.list(ch::console, "INCOMPRENSIBILE CASE!");
    fatal_error("");
  }
  double q_out = 0.0;
  if (tipo != 0) {
    // Level pool.  The part's share of the lateral input enters the reservoir,
    // and its release is brought back to the cell's discharge scale.
    const int res = sw.RESERVR(l);
    double release = 0.0, h_new = 0.0;
    serbatoio(io, sw, res, qo_in, qn_in, er * f, sw.H_RES_OLD(res), DT, release, h_new);
    q_out = std::max(release, 0.0) * c.qscale;
    sw.H_RES_NEW(res) = h_new;
  } else {
    // mc() with the raster factors of the sweep table.
    const double len = c.len[p];
    const McCoef m =
        mc_coef_from(c.ck_factor[p], c.ck_exp, c.d_denom[p], c.d_exp, c.omega, len, DT, qo_in, qn_in, qo_out);
    const double qn_out = m.c0 * qo_in + m.c1 * qn_in + m.c2 * qo_out + m.c3 * (er * f / len);
    q_out = std::max(qn_out, 0.0) * c.qscale;
    if (sw.MCC.size() > 0) {
      double* cc = sw.MCC.data() + 8 * (k - 1) + 4 * p;
      cc[0] = m.c0;
      cc[1] = m.c1;
      cc[2] = m.c2;
      cc[3] = m.c3;
    }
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
}

// NROW is not needed here: the sweep table was formed with it.
void route(Channels& io, int /*NROW*/, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT) {
  sw.COURANT_MAX = 0.0;
  sw.CKDX_MAX = 0.0;
  if (rn.SWEEP.size() != NCELL)
    fatal_error("the routing network was not prepared for " + std::to_string(NCELL) +
                " cells: prepare_sweep must follow the routing rasters and the cell sequence");
  for (int k = 1; k <= NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    const bool outlet = k == NCELL;
    const double er = sw.QLAT(c.l) / c.qscale;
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
  for (int i = 0; i < n; ++i) {
    const double v = v_old[i] + DT * ((qi_old[i] + qi_new[i]) / 2.0 + qlat[i] - (qc_old[i] + qd_old[i]) / 2.0 -
                                      (qc_new[i] + qd_new[i]) / 2.0);
    if (v < 0.0) {
      v_new[i] = 0.0;
      depth[i] = 0.0;
    } else {
      v_new[i] = v;
      depth[i] = v / cell_area;
    }
  }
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
  sw.QIN_OLD.vec() = sw.QIN_NEW.vec();
  sw.QOUT_CAR_OLD.vec() = sw.QOUT_CAR_NEW.vec();
  sw.QOUT_DIA_OLD.vec() = sw.QOUT_DIA_NEW.vec();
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
