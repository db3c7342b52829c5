/*
 * Carries solute mass down the drainage network on top of a finished water sweep, then closes the
 * mass balance of each cell to get its concentration. route_tra reuses the sweep table, the kept
 * Muskingum-Cunge coefficients and the new water volumes and outflows, so the water must be routed
 * first. masbil then needs the solute fluxes of route_tra, and shift_surface_tra makes the new
 * values old for the next step.
 */
#include <algorithm>
#include <string>

#include "common/fatal.hpp"
#include "surface/routing.hpp"
#include "surface/transpsurf.hpp"

namespace quelm {

void size_transpsurf(transpsurf& ts, int slots, int raster, int NBLOCK, int NNOD, int N) {
  for (RArray1* a : {&ts.QLAT, &ts.QIN_OLD, &ts.QIN_NEW, &ts.QOUT_CAR_OLD, &ts.QOUT_CAR_NEW, &ts.QOUT_DIA_OLD,
                     &ts.QOUT_DIA_NEW, &ts.MASS_OLD, &ts.MASS_NEW, &ts.CONCCEL, &ts.MIX_CORRECT, &ts.MIX_ACC})
    a->resize(slots, 0.0);
  ts.OVFLCEL.resize(raster, 0.0);
  ts.CONC_RASTER.resize(raster, 0.0);
  ts.BLOCK_M.resize(NBLOCK, 0.0);
  ts.BLOCK_W.resize(NBLOCK, 0.0);
  for (RArray1* a : {&ts.SOURCE, &ts.MIXSOURCE, &ts.POND_LEFT, &ts.OVFLNOD, &ts.NODMASS}) a->resize(NNOD, 0.0);
  ts.DCN.resize(N, 0.0);
  ts.OUTLET_TOTAL = 0.0;
  ts.DT_SOURCE = 0.0;
}

// Clears values but keeps sizes; RES_CELL is left alone.
void init_sr_tra(transpsurf& ts) {
  for (RArray1* a : {&ts.QLAT, &ts.QIN_OLD, &ts.QIN_NEW, &ts.QOUT_CAR_OLD, &ts.QOUT_CAR_NEW, &ts.QOUT_DIA_OLD,
                     &ts.QOUT_DIA_NEW, &ts.MASS_OLD, &ts.MASS_NEW, &ts.CONCCEL, &ts.MIX_CORRECT, &ts.MIX_ACC,
                     &ts.OVFLCEL, &ts.CONC_RASTER, &ts.BLOCK_M, &ts.BLOCK_W, &ts.SOURCE, &ts.MIXSOURCE,
                     &ts.POND_LEFT, &ts.OVFLNOD, &ts.NODMASS, &ts.DCN})
    a->fill(0.0);
  ts.OUTLET_TOTAL = 0.0;
  ts.DT_SOURCE = 0.0;
}

void reservoir_cells(const surfwater& sw, transpsurf& ts) {
  ts.RES_CELL.resize(sw.NUMRES, 0);
  const int n = sw.RESERVR.size();
  for (int l = 1; l <= n; ++l) {
    const int r = sw.RESERVR(l);
    // The test for 0 keeps the lowest routing number when several cells carry the same reservoir.
    if (sw.TIPO_R(l) != 0 && r >= 1 && r <= sw.NUMRES && ts.RES_CELL(r) == 0) ts.RES_CELL(r) = l;
  }
}

void route_tra(Channels& io, int NCELL, const rivernetwork& rn, const surfwater& sw, transpsurf& ts, double DT) {
  // Each cell takes 8 values, four coefficients for each of two parts, so the diagonal part of
  // cell k = 2 starts at offset 12.
  if (rn.SWEEP.size() != NCELL || sw.MCC.size() < 8 * NCELL)
    fatal_error("the solute routing needs the sweep of the water routing over the same " + std::to_string(NCELL) +
                " cells, with its coefficients kept");
  const double* mcc = sw.MCC.data();
  for (int k = 1; k <= NCELL; ++k) {
    const rivernetwork::SweepCell& c = rn.SWEEP(k);
    const int l = c.l;
    const bool outlet = k == NCELL;
    const int tipo = sw.TIPO_R(l);
    if (tipo > 999) {
      io.list(ch::console, "INCOMPRENSIBILE CASE!");
      fatal_error("");
    }
    double out[2] = {0.0, 0.0};
    if (tipo != 0) {
      // The lake as a mixed tank: the outflow leaves at the tank's
      // concentration at the end of the sub-step (backward in time, so the
      // tank never gives more than it holds).
      const double V = sw.VOL_NEW(l);
      const double qw[2] = {sw.QOUT_CAR_NEW(l), sw.QOUT_DIA_NEW(l)};
      // Mass balance of the tank without its new outflow, which is still unknown here.
      const double base = ts.MASS_OLD(l) + DT * ((ts.QIN_OLD(l) + ts.QIN_NEW(l)) / 2.0 + ts.QLAT(l) -
                                                 (ts.QOUT_CAR_OLD(l) + ts.QOUT_DIA_OLD(l)) / 2.0);
      if (V > 9.99999993922529e-09 && base > 0.0) {
        // Solves conc * V = base - DT * conc * (qw[0] + qw[1]) / 2 for conc. With base 10, V = 4,
        // DT = 2 and a total outflow of 1, conc is 10 / 5 = 2, and the mass left, 10 - 2 = 8,
        // again gives 8 / 4 = 2.
        const double conc = base / (V + DT * (qw[0] + qw[1]) / 2.0);
        out[0] = c.frac[0] != 0.0 ? qw[0] * conc : 0.0;
        out[1] = c.frac[1] != 0.0 ? qw[1] * conc : 0.0;
      }
    } else {
      // The coefficients belong to discharges divided by QSCALE, so the solute fluxes are scaled
      // the same way and scaled back on output.
      const double er = ts.QLAT(l) / c.qscale;
      const double q_old[2] = {ts.QOUT_CAR_OLD(l), ts.QOUT_DIA_OLD(l)};
      for (int p = 0; p < 2; ++p) {
        const double f = c.frac[p];
        if (f == 0.0) continue;
        const double* cc = mcc + 8 * (k - 1) + 4 * p;
        const double qo_in = ts.QIN_OLD(l) * f / c.qscale;
        const double qn_in = ts.QIN_NEW(l) * f / c.qscale;
        const double qo_out = q_old[p] / c.qscale;
        const double qn_out = cc[0] * qo_in + cc[1] * qn_in + cc[2] * qo_out + cc[3] * (er * f / c.len[p]);
        // A negative result is cut to zero; masbil works with the cut value, so the difference
        // stays in the cell's balance.
        out[p] = std::max(qn_out, 0.0) * c.qscale;
      }
    }
    for (int p = 0; p < 2; ++p) {
      if (c.frac[p] == 0.0) continue;
      (p == 0 ? ts.QOUT_CAR_NEW : ts.QOUT_DIA_NEW)(l) = out[p];
      // Adds to the inflow of a cell visited later, so QIN_NEW must be zero before the sweep. The
      // outlet has downstream number 0, which is no valid slot.
      if (!outlet) ts.QIN_NEW(c.down[p]) += out[p];
    }
  }
}

void masbil(Channels& io, int NCELL, const IArray1& CELLSEQ, const RArray1& VOL, transpsurf& ts, double DT) {
  for (int k = 1; k <= NCELL; ++k) ts.MIX_CORRECT(CELLSEQ(k)) = 0.0;
  for (int k = 1; k <= NCELL; ++k) {
    const int l = CELLSEQ(k);
    const double m = ts.MASS_OLD(l) + DT * ((ts.QIN_OLD(l) + ts.QIN_NEW(l)) / 2.0 + ts.QLAT(l) -
                                            (ts.QOUT_CAR_OLD(l) + ts.QOUT_CAR_NEW(l) + ts.QOUT_DIA_OLD(l) +
                                             ts.QOUT_DIA_NEW(l)) / 2.0);
    const double V = VOL(l);
    if (m >= 0.0 && V > 9.99999993922529e-09) {
      const double conc = m / V;
      if (conc >= 1.0000000150474662e30) {
        io.list(ch::console, l, conc, m, V);
        fatal_error("");
      }
      ts.MASS_NEW(l) = m;
      ts.CONCCEL(l) = conc;
    } else {
      // Mass that is negative, or has almost no water to hold it, is moved with its sign to
      // MIX_CORRECT instead of being lost.
      ts.MIX_CORRECT(l) = m;
      ts.MASS_NEW(l) = 0.0;
      ts.CONCCEL(l) = 0.0;
    }
  }
}

void shift_surface_tra(transpsurf& ts) {
  ts.QIN_OLD.vec() = ts.QIN_NEW.vec();
  ts.QOUT_CAR_OLD.vec() = ts.QOUT_CAR_NEW.vec();
  ts.QOUT_DIA_OLD.vec() = ts.QOUT_DIA_NEW.vec();
  ts.MASS_OLD.vec() = ts.MASS_NEW.vec();
  // Cleared only after the copy above, ready for route_tra to accumulate again. MASS_NEW needs no
  // clearing because masbil assigns it for each cell of the sequence.
  ts.QIN_NEW.fill(0.0);
  ts.QOUT_CAR_NEW.fill(0.0);
  ts.QOUT_DIA_NEW.fill(0.0);
}

}  // namespace quelm
