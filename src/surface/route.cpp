#include <algorithm>
#include <cmath>

#include "common/fatal.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

const Format outlet_record("(1PE16.8,2(2X,I4),4(2X,E15.7))");

// The hydraulic parameters of one part of a cell.
struct PartParams {
  double frac, slope, len, ks, wid;
  int dir;
};

// Routes one part (cardinal or diagonal) of cell l; returns its new outflow
// (unscaled, clipped at 0) and adds it to the downstream cell's inflow.
double route_part(Channels& io, int NROW, int l, int col, int row, bool outlet, const PartParams& p, double e1,
                  double e2, double qscale, double er, double q_out_old, surfwater& sw, double TIME, double DT) {
  const double f = p.frac;
  const double qo_in = sw.QIN_OLD(l) * f / qscale;
  const double qn_in = sw.QIN_NEW(l) * f / qscale;
  const double qo_out = q_out_old / qscale;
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
    q_out = std::max(release, 0.0) * qscale;
    sw.H_RES_NEW(res) = h_new;
  } else {
    double cr = 0.0, ckdx_d = 0.0, x = 0.0, c1 = 0.0, ck_dx = 0.0, qn_out = 0.0;
    mc(p.slope, p.len, p.ks, p.wid, e1, e2, DT, cr, ckdx_d, x, c1, ck_dx, qo_in, qn_in, qo_out, er * f / p.len,
       qn_out);
    q_out = std::max(qn_out, 0.0) * qscale;
    if (cr >= sw.COURANT_MAX) {
      sw.COURANT_MAX = cr;
      sw.CKDX_MAX = ck_dx;
    }
    if (outlet) {
      FArgs& a = sw.outlet_args;
      a.clear();
      a.add(TIME).add(col).add(row).add(cr).add(ckdx_d).add(x).add(c1);
      io.put_args(ch::dem_log, outlet_record, a);
    }
  }
  if (!outlet) sw.QIN_NEW(downstream_cell(NROW, l, p.dir)) += q_out;
  return q_out;
}

}  // namespace

void route(Channels& io, int NROW, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT) {
  sw.COURANT_MAX = 0.0;
  sw.CKDX_MAX = 0.0;
  for (int k = 1; k <= NCELL; ++k) {
    const int l = rn.CELLSEQ(k);
    const bool outlet = k == NCELL;
    int col = 0, row = 0;
    routing_position(NROW, l, col, row);
    const double qscale = rn.QSCALE(col, row);
    const double e1 = rn.HGEXP1(col, row), e2 = rn.HGEXP2(col, row);
    const double er = sw.QLAT(l) / qscale;
    const double carfrac = rn.CARFRAC(col, row);
    if (carfrac != 0.0) {
      const PartParams p{carfrac, rn.CARSLOPE(col, row), rn.CARLEN(col, row), rn.CARKS(col, row),
                         rn.CARWID(col, row), rn.CARDIR(col, row)};
      sw.QOUT_CAR_NEW(l) =
          route_part(io, NROW, l, col, row, outlet, p, e1, e2, qscale, er, sw.QOUT_CAR_OLD(l), sw, TIME, DT);
    }
    const double diafrac = rn.DIAFRAC(col, row);
    if (diafrac != 0.0) {
      const PartParams p{diafrac, rn.DIASLOPE(col, row), rn.DIALEN(col, row), rn.DIAKS(col, row),
                         rn.DIAWID(col, row), rn.DIADIR(col, row)};
      sw.QOUT_DIA_NEW(l) =
          route_part(io, NROW, l, col, row, outlet, p, e1, e2, qscale, er, sw.QOUT_DIA_OLD(l), sw, TIME, DT);
    }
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
  if (r > 1.0) n = static_cast<int>(std::floor(r)) + 1;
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
