/*
 * Carries water, and solute when ts is given, from the surface nodes to the routing cells and back
 * over one subsurface step. surf_flowtra drives it: node rates become block means, then cell
 * rates, then the lateral input QLAT, which stays fixed while the routing sub-steps run; the
 * depths return through cells, blocks and nodes. size_exchange must run first, since it sizes the
 * arrays and forms the weights nod_cell divides by. ex.BLOCK is scratch for both directions, so
 * its values last only until the next pass.
 */
#include "surface/exchange.hpp"

#include <algorithm>

#include "surface/blocks.hpp"
#include "surface/routing.hpp"
#include "surface/transpsurf.hpp"

namespace quelm {


void exchange_weights(int /*NROW*/, int /*NCOL*/, int DOSTEP, int NBLOCK, int NNOD, const IArray2& CELL,
                      double DELTA_X, double DELTA_Y, RArray1& QAREA) {
  QAREA.resize(NNOD, 0.0);
  // With DOSTEP = 2 and cells of 10 by 10, a block of area 400 gives 100 to each corner; a node
  // shared by four used blocks ends with 400, one at a lone corner with 100.
  const double quarter = DOSTEP * DOSTEP * DELTA_X * DELTA_Y / 4.0;
  for (int b = 1; b <= NBLOCK; ++b)
    for (int c = 1; c <= 4; ++c) QAREA(CELL(c, b)) += quarter;
}

void nod_cell(int /*NCELL*/, int NROW, int NCOL, int DOSTEP, int /*NBLOCK*/, int /*NNOD*/, const IArray2& CELL,
              const RArray2& DEM_MAP, const IArray2& INDCELWL, RArray1& BLOCK, const RArray1& OVFLNOD,
              RArray1& OVFLCEL, const RArray1& /*ARENOD*/, const RArray1& QAREA, double DELTA_X, double DELTA_Y) {
  const int D = DOSTEP;
  const double block_area = D * D * DELTA_X * DELTA_Y;
  for_used_blocks(NROW, NCOL, D, DEM_MAP, [&](int b, int i0, int j0) {
    double mean = 0.0;
    for (int c = 1; c <= 4; ++c) {
      const int n = CELL(c, b);
      // With nonzero cell sizes the weight cannot be 0 here, as long as exchange_weights ran over
      // the same blocks: each one added its quarter to its four corners.
      mean += OVFLNOD(n) / QAREA(n);
    }
    BLOCK(b) = mean / 4.0;
    int k = 0;
    for (int j = j0; j < j0 + D; ++j)
      for (int i = i0; i < i0 + D; ++i)
        if (DEM_MAP(i, j) != 0.0) ++k;
    // k is at least 1, because only blocks with a nonzero cell are visited. An area of 400, a mean
    // rate of 0.03 and k = 3 give each cell 4.
    const double share = block_area * BLOCK(b) / k;
    for (int j = j0; j < j0 + D; ++j)
      for (int i = i0; i < i0 + D; ++i)
        if (DEM_MAP(i, j) != 0.0 && INDCELWL(i, j) != 0) OVFLCEL(INDCELWL(i, j)) = share;
  });
}

void transfer_f3d_surf(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, RArray1& QLAT,
                       const RArray1& OVFLCEL, const IArray1& RESERVR, const IArray2& LAKES_MAP) {
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      const int c = INDCEL(i, j);
      if (c == 0) continue;
      const int l = routing_number(NROW, i, j);
      double q = OVFLCEL(c);
      const int r = RESERVR(l);
      if (r != 0)
        for (int jj = 1; jj <= NCOL; ++jj)
          for (int ii = 1; ii <= NROW; ++ii)
            if (LAKES_MAP(ii, jj) == r && INDCELWL(ii, jj) != 0) q += OVFLCEL(INDCELWL(ii, jj));
      QLAT(l) = q;
    }
}

void transfer_surf_f3d(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, int /*NCELL*/,
                       const RArray1& H_CELL, RArray1& PONDCEL, const RArray1& H_RES, const IArray2& LAKES_MAP,
                       const RArray1& ELEV_CELLWL) {
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      if (INDCEL(i, j) != 0) PONDCEL(INDCEL(i, j)) = H_CELL(routing_number(NROW, i, j));
      const int r = LAKES_MAP(i, j), c = INDCELWL(i, j);
      if (r > 0 && c != 0) PONDCEL(c) = std::max(0.0, H_RES(r) - ELEV_CELLWL(c));
    }
}

void reservoir_cell_ponding(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL,
                            const IArray1& RESERVR, const RArray1& H_RES, const IArray2& LAKES_MAP,
                            const RArray1& ELEV_CELLWL, RArray1& PONDCEL) {
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      const int c = INDCEL(i, j);
      if (c == 0) continue;
      const int r = RESERVR(routing_number(NROW, i, j));
      if (r == 0) continue;
      bool lake = false;
      for (int jj = 1; jj <= NCOL && !lake; ++jj)
        for (int ii = 1; ii <= NROW && !lake; ++ii) lake = LAKES_MAP(ii, jj) == r && INDCELWL(ii, jj) != 0;
      // The minimum can only lower the depth: with the level 0.3 above the cell, a storage depth
      // of 40 becomes 0.3 and one of 0.1 stays.
      if (lake) PONDCEL(c) = std::min(PONDCEL(c), std::max(0.0, H_RES(r) - ELEV_CELLWL(INDCELWL(i, j))));
    }
}

void cell_nod(int /*NCELL*/, int NROW, int NCOL, int NNOD, int NTRI, int DOSTEP, const IArray1& TP2D,
              const IArray2& TRIANG, const IArray2& INDCELWL, const RArray2& DEM_MAP, const RArray1& PONDCEL,
              RArray1& BLOCK, RArray1& PONDNOD) {
  const int D = DOSTEP;
  for_used_blocks(NROW, NCOL, D, DEM_MAP, [&](int b, int i0, int j0) {
    double sum = 0.0;
    int k = 0;
    for (int j = j0; j < j0 + D; ++j)
      for (int i = i0; i < i0 + D; ++i) {
        if (DEM_MAP(i, j) == 0.0) continue;
        ++k;
        if (INDCELWL(i, j) != 0) sum += PONDCEL(INDCELWL(i, j));
      }
    // Cells with a DEM value but no number count in k as dry, so three cells at 0.02 and one
    // unnumbered give 0.015.
    BLOCK(b) = sum / k;
  });
  for (int n = 1; n <= NNOD; ++n) PONDNOD(n) = 0.0;
  for (int t = 1; t <= NTRI; ++t) {
    // Triangles 5 and 6 both map to block 3. A block with both triangles at a node therefore
    // weighs twice in that node's mean.
    const double v = BLOCK((t + 1) / 2);
    for (int c = 1; c <= 3; ++c) PONDNOD(TRIANG(c, t)) += v;
  }
  for (int n = 1; n <= NNOD; ++n)
    if (TP2D(n) > 0) PONDNOD(n) /= TP2D(n);
}

void size_exchange(const SurfaceTables& t, ExchangeState& ex) {
  const int slots = routing_slots(t.NROW, t.NCOL);
  ex.OVFLCEL.resize(slots, 0.0);
  ex.PONDCEL.resize(slots, 0.0);
  ex.BLOCK.resize(t.NBLOCK, 0.0);
  exchange_weights(t.NROW, t.NCOL, t.DOSTEP, t.NBLOCK, t.NNOD, *t.CELL, t.DELTA_X, t.DELTA_Y, ex.QAREA);
  ex.NSUB = 0;
}

void surf_flowtra(Channels& io, const SurfaceTables& t, const rivernetwork& rn, surfwater& sw, ExchangeState& ex,
                  const RArray1& OVFLNOD, RArray1& PONDNOD, double DELTAT, double TIME, transpsurf* ts,
                  RArray1* CONCNOD) {
  nod_cell(t.NCELL, t.NROW, t.NCOL, t.DOSTEP, t.NBLOCK, t.NNOD, *t.CELL, *t.DEM_MAP, *t.INDCELWL, ex.BLOCK, OVFLNOD,
           ex.OVFLCEL, *t.ARENOD, ex.QAREA, t.DELTA_X, t.DELTA_Y);
  transfer_f3d_surf(t.NROW, t.NCOL, *t.INDCEL, *t.INDCELWL, sw.QLAT, ex.OVFLCEL, sw.RESERVR, *t.LAKES_MAP);
  if (ts) {
    // The solute rates of the nodes go to the cells as the water does.
    nod_cell(t.NCELL, t.NROW, t.NCOL, t.DOSTEP, t.NBLOCK, t.NNOD, *t.CELL, *t.DEM_MAP, *t.INDCELWL, ex.BLOCK,
             ts->OVFLNOD, ts->OVFLCEL, *t.ARENOD, ex.QAREA, t.DELTA_X, t.DELTA_Y);
    transfer_f3d_surf(t.NROW, t.NCOL, *t.INDCEL, *t.INDCELWL, ts->QLAT, ts->OVFLCEL, sw.RESERVR, *t.LAKES_MAP);
    // MIX_ACC collects over the sub-steps of this exchange, and mixing_gather reads the sum later,
    // so it is cleared once here and not inside the loop.
    ts->MIX_ACC.fill(0.0);
  }

  double dt = DELTAT;
  // The count comes from CKDX_MAX of the last sweep, so it is taken before route resets that
  // value. DELTAT = 100 and CKDX_MAX = 0.025 give 2.5, hence 3 sub-steps of 33.3.
  const int n = surface_substeps(DELTAT, sw, dt);
  ex.NSUB = n;
  // Each sub-step ends at its own time; the last one at TIME.
  const double start = TIME - DELTAT;
  for (int k = 1; k <= n; ++k) {
    // route adds to QIN_NEW, so between sub-steps the new discharges become the old ones and the
    // new ones are cleared. The first sub-step relies on the caller having rotated them after the
    // previous step.
    if (k > 1) shift_surface_step(sw);
    route(io, t.NROW, t.NCELL, rn, sw, start + k * dt, dt);
    altezze(rn, sw, dt);
    if (ts) {
      if (k > 1) shift_surface_tra(*ts);
      // Runs before the next route call, which overwrites the coefficients kept in sw.MCC for the
      // solute.
      route_tra(io, t.NCELL, rn, sw, *ts, dt);
      masbil(io, t.NCELL, rn.CELLSEQ, sw.VOL_NEW, *ts, dt);
      const int o = rn.CELLSEQ(t.NCELL);
      // As the cell balance counts it: the mean of the sub-step's old and new outflow.
      ts->OUTLET_TOTAL +=
          dt * 0.5 * (ts->QOUT_CAR_OLD(o) + ts->QOUT_CAR_NEW(o) + ts->QOUT_DIA_OLD(o) + ts->QOUT_DIA_NEW(o));
      for (int i = 1; i <= t.NCELL; ++i) {
        const int l = rn.CELLSEQ(i);
        ts->MIX_ACC(l) += ts->MIX_CORRECT(l);
      }
    }
  }

  // From here the order matters: cell depths first, then the cap on reservoir cells, then the
  // block means that read both results.
  transfer_surf_f3d(t.NROW, t.NCOL, *t.INDCEL, *t.INDCELWL, t.NCELL, sw.H_CELL, ex.PONDCEL, sw.H_RES_NEW,
                    *t.LAKES_MAP, *t.ELEV_CELLWL);
  reservoir_cell_ponding(t.NROW, t.NCOL, *t.INDCEL, *t.INDCELWL, sw.RESERVR, sw.H_RES_NEW, *t.LAKES_MAP,
                         *t.ELEV_CELLWL, ex.PONDCEL);
  cell_nod(t.NCELL, t.NROW, t.NCOL, t.NNOD, t.NTRI, t.DOSTEP, *t.TP2D, *t.TRIANG, *t.INDCELWL, *t.DEM_MAP,
           ex.PONDCEL, ex.BLOCK, PONDNOD);
  if (ts && CONCNOD)
    cell_nod_tra(t, sw, ex.PONDCEL, PONDNOD, *ts, *CONCNOD);
}

void cell_nod_tra(const SurfaceTables& t, const surfwater& sw, const RArray1& PONDCEL, const RArray1& PONDNOD,
                  transpsurf& ts, RArray1& CONCNOD) {
  const int NROW = t.NROW, NCOL = t.NCOL, D = t.DOSTEP;
  const IArray2& INDCEL = *t.INDCEL;
  const IArray2& INDCELWL = *t.INDCELWL;
  const IArray2& LAKES_MAP = *t.LAKES_MAP;
  const RArray2& DEM_MAP = *t.DEM_MAP;
  // The concentration of each raster cell's water: its own, or for a lake
  // cell that of the tank of its reservoir.
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      const int c = INDCELWL(i, j);
      if (c == 0) continue;
      double conc = 0.0;
      const int r = LAKES_MAP(i, j);
      if (r > 0) {
        // RES_CELL gives the tank's cell directly when it has an entry for r; otherwise the first
        // cell in routing order that carries reservoir r with a nonzero TIPO_R serves. If none is
        // found the concentration stays 0.
        if (r <= ts.RES_CELL.size() && ts.RES_CELL(r) != 0) {
          conc = ts.CONCCEL(ts.RES_CELL(r));
        } else {
          const int n = sw.RESERVR.size();
          for (int l = 1; l <= n; ++l)
            if (sw.RESERVR(l) == r && sw.TIPO_R(l) != 0) {
              conc = ts.CONCCEL(l);
              break;
            }
        }
      } else if (INDCEL(i, j) != 0) {
        conc = ts.CONCCEL(routing_number(NROW, i, j));
      }
      ts.CONC_RASTER(c) = conc;
    }
  // Each block gathers the solute and water of its own cells.
  for_used_blocks(NROW, NCOL, D, DEM_MAP, [&](int b, int i0, int j0) {
    double m = 0.0, w = 0.0;
    for (int j = j0; j < j0 + D; ++j)
      for (int i = i0; i < i0 + D; ++i) {
        const int c = INDCELWL(i, j);
        if (DEM_MAP(i, j) == 0.0 || c == 0) continue;
        // Depth stands in for water volume: the raster cells have equal area, which cancels when
        // the solute sum is divided by the water sum.
        m += ts.CONC_RASTER(c) * PONDCEL(c);
        w += PONDCEL(c);
      }
    ts.BLOCK_M(b) = m;
    ts.BLOCK_W(b) = w;
  });
  // A node takes the water-weighted concentration of the blocks around it.
  const int NNOD = t.NNOD;
  RArray1& m_nod = ts.NODMASS;  // scratch here; the mixing correction refills it
  for (int n = 1; n <= NNOD; ++n) {
    m_nod(n) = 0.0;
    CONCNOD(n) = 0.0;
  }
  const IArray2& TRIANG = *t.TRIANG;
  for (int tr = 1; tr <= t.NTRI; ++tr) {
    const int b = (tr + 1) / 2;
    for (int c = 1; c <= 3; ++c) {
      const int n = TRIANG(c, tr);
      m_nod(n) += ts.BLOCK_M(b);
      CONCNOD(n) += ts.BLOCK_W(b);
    }
  }
  for (int n = 1; n <= NNOD; ++n) {
    const double w = CONCNOD(n);
    // Blocks with water 0.1 at concentration 2 and water 0.3 at 6 give (0.2 + 1.8) / 0.4 = 5,
    // where a plain mean would give 4. The test on w also keeps a node without water from dividing
    // by 0.
    CONCNOD(n) = (PONDNOD(n) != 0.0 && w > 0.0) ? m_nod(n) / w : 0.0;
    m_nod(n) = 0.0;
  }
}

void mixing_gather(const SurfaceTables& t, const transpsurf& ts, RArray1& NODMASS) {
  const int NROW = t.NROW, D = t.DOSTEP;
  const IArray2& INDCEL = *t.INDCEL;
  const IArray2& CELL = *t.CELL;
  for (int n = 1; n <= t.NNOD; ++n) NODMASS(n) = 0.0;
  for_used_blocks(NROW, t.NCOL, D, *t.DEM_MAP, [&](int b, int i0, int j0) {
    double m = 0.0;
    for (int j = j0; j < j0 + D; ++j)
      for (int i = i0; i < i0 + D; ++i)
        if (INDCEL(i, j) != 0) m += ts.MIX_ACC(routing_number(NROW, i, j));
    if (m == 0.0) return;
    // The four quarters add up to m, so the nodes receive the whole mass of the block's cells; a
    // node shared by several blocks sums their quarters.
    for (int c = 1; c <= 4; ++c) NODMASS(CELL(c, b)) += m / 4.0;
  });
}

bool pondupd(int NNOD, double PONDH_MIN, double DELTAT, const RArray1& ARENOD, RArray1& PNEW,
             AtmosphericState& atm) {
  bool flag = false;
  for (int i = 1; i <= NNOD; ++i) {
    const int state = atm.IFATM(i);
    if (state == ATM_NONE) continue;
    const double hp = atm.PONDNOD(i);
    if (state == ATM_FLUX) {
      // A depth of 0.01 on an area of 100 over DELTAT = 50 adds 0.02 to the potential rate. A node
      // without water keeps its ATMACT.
      if (hp > 0.0) atm.ATMACT(i) = hp * ARENOD(i) / DELTAT + atm.ATMPOT(i);
    } else if (state == ATM_PONDED || hp >= PONDH_MIN) {
      PNEW(i) = hp;
    }
    // Tested for flux nodes too, so a flooded one sets the flag although its PNEW is untouched.
    if (hp >= PONDH_MIN) flag = true;
  }
  return flag;
}

bool surface_has_water(int NNOD, const RArray1& OVFLNOD, const surfwater& sw) {
  for (int i = 1; i <= NNOD; ++i)
    if (OVFLNOD(i) != 0.0) return true;
  const int n = sw.VOL_NEW.size();
  for (int l = 1; l <= n; ++l)
    if (sw.VOL_OLD(l) > 0.0 || sw.VOL_NEW(l) > 0.0 || sw.QOUT_CAR_OLD(l) > 0.0 || sw.QOUT_DIA_OLD(l) > 0.0 ||
        sw.QIN_OLD(l) > 0.0)
      return true;
  return false;
}

}  // namespace quelm
