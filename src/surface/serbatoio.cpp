/*
 * Steps the level of a lake or reservoir through one surface step and converts levels into stored
 * water. serbatoio runs four Runge-Kutta stages, with calcoli giving the level rate at each from
 * the inflow and the level-area table. lake_volume integrates that same table, and
 * store_lake_water uses it to fill the storage of the reservoir cells from the old levels.
 */
#include <algorithm>

#include "common/fatal.hpp"
#include "surface/routing.hpp"

namespace quelm {

void calcoli(Channels& io, const surfwater& sw, int res, double h, double& rate, double DT, double Q_in_old,
             double tau, double Q_in_new, double& Q_out, double& area, double& q_tau, double q_lat) {
  q_tau = Q_in_old + (Q_in_new - Q_in_old) * tau / DT + q_lat;
  Q_out = 0.0;
  // The exact comparison works because serbatoio sets a level that fell too low to the bottom
  // value itself. This return leaves area unset.
  if (h == sw.H_FONDO(res) && q_tau < 0.0) {
    // An empty reservoir cannot drain below its bottom.
    rate = 0.0;
    io.list(ch::console, "hh=fondo serb=", h, "Q_in=", q_tau, "dd=0");
    return;
  }
  const int n = sw.N_HA(res);
  if (h <= sw.HA_LEVEL(1, res)) {
    io.list(ch::console, "hA fuori campo");
    fatal_error("");
  }
  if (h > sw.HA_LEVEL(n, res)) {
    io.list(ch::console, "fuori tab. in alto!");
    area = sw.HA_AREA(n, res);
  } else {
    int i = 1;
    while (i < n - 1 && h > sw.HA_LEVEL(i + 1, res)) ++i;
    const double l0 = sw.HA_LEVEL(i, res), l1 = sw.HA_LEVEL(i + 1, res);
    const double a0 = sw.HA_AREA(i, res), a1 = sw.HA_AREA(i + 1, res);
    area = a0 + (a1 - a0) * (h - l0) / (l1 - l0);
  }
  if (h > sw.H_SOGLIA(res) && q_tau >= 0.0) Q_out = q_tau;
  rate = (q_tau - Q_out) / area;
}

void serbatoio(Channels& io, const surfwater& sw, int res, double Q_in_old, double Q_in_new, double q_lat,
               double h_old, double DT, double& Q_out, double& h_new) {
  const double bottom = sw.H_FONDO(res);
  double q_stage = 0.0, area = 0.0, q_tau = 0.0;
  // The bottom is the table's second level, so a clamped level still lies above the first one and
  // passes the range check in calcoli.
  auto stage_level = [&](double h) {
    if (h < bottom) {
      io.list(ch::console, "errore tipo aaaa");
      return bottom;
    }
    return h;
  };
  double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
  calcoli(io, sw, res, h_old, k1, DT, Q_in_old, 0.0, Q_in_new, q_stage, area, q_tau, q_lat);
  double h = stage_level(h_old + k1 * DT / 2.0);
  calcoli(io, sw, res, h, k2, DT, Q_in_old, DT / 2.0, Q_in_new, q_stage, area, q_tau, q_lat);
  h = stage_level(h_old + k2 * DT / 2.0);
  calcoli(io, sw, res, h, k3, DT, Q_in_old, DT / 2.0, Q_in_new, q_stage, area, q_tau, q_lat);
  h = stage_level(h_old + k3 * DT);
  calcoli(io, sw, res, h, k4, DT, Q_in_old, DT, Q_in_new, q_stage, area, q_tau, q_lat);
  h_new = std::max(bottom, h_old + DT * (k1 / 6.0 + k2 / 3.0 + k3 / 3.0 + k4 / 6.0));
  // The outflow is formed anew from the inflow at the end of the step and the final level; the
  // stage values in q_stage are dropped.
  const double released = Q_in_new + q_lat;
  Q_out = (h_new > sw.H_SOGLIA(res) && released >= 0.0) ? released : 0.0;
}

double lake_volume(const surfwater& sw, int res, double h) {
  // The area is linear between the table's points and keeps the top area
  // above the table, as in calcoli.
  const double bottom = sw.H_FONDO(res);
  if (!(h > bottom)) return 0.0;
  const int n = sw.N_HA(res);
  double v = 0.0;
  for (int i = 1; i < n; ++i) {
    const double l0 = sw.HA_LEVEL(i, res), l1 = sw.HA_LEVEL(i + 1, res);
    // Clips the interval to the span from bottom to h. With levels 0, 1, 3, areas 0, 10, 30,
    // bottom 1 and h = 2, the first interval is empty and the second gives 1 * (10 + 20) / 2 = 15.
    const double lo = std::max(l0, bottom), hi = std::min(l1, h);
    if (hi <= lo) continue;
    const double a0 = sw.HA_AREA(i, res), a1 = sw.HA_AREA(i + 1, res);
    const double alo = a0 + (a1 - a0) * (lo - l0) / (l1 - l0), ahi = a0 + (a1 - a0) * (hi - l0) / (l1 - l0);
    v += (hi - lo) * (alo + ahi) / 2.0;
  }
  const double top = std::max(sw.HA_LEVEL(n, res), bottom);
  if (h > top) v += (h - top) * sw.HA_AREA(n, res);
  return v;
}

void store_lake_water(const rivernetwork& rn, surfwater& sw) {
  const double cell_area = rn.DELTA_X * rn.DELTA_Y;
  const int n = sw.VOL_NEW.size();
  for (int l = 1; l <= n; ++l) {
    const int r = sw.RESERVR(l);
    if (r == 0 || sw.TIPO_R(l) == 0) continue;
    const double v = lake_volume(sw, r, sw.H_RES_OLD(r));
    sw.VOL_OLD(l) = sw.VOL_NEW(l) = v;
    // An equivalent depth over one raster cell, not the depth of the lake.
    sw.H_CELL(l) = v / cell_area;
  }
}

}  // namespace quelm
