// The surface-routing state: the drainage network over the DEM (rivernetwork)
// and the water on it (surfwater), with the lakes and reservoirs.
//
// Routing number of a cell: for raster column j (1..NCOL, west to east) and
// row r counted from the south (1..NROW), l = (j - 1) * NROW + r.  Every
// per-cell array below is indexed by that number and holds one slot for each
// cell of the raster (NROW * NCOL slots); slots outside the catchment stay 0.
// The routing rasters are kept as the column-first readers store them,
// a(column, row from the south), so a(j, r) is the value of cell l.
#pragma once

#include <algorithm>

#include "common/farray.hpp"
#include "common/format.hpp"
#include "surface/sweep_plan.hpp"

namespace quelm {

// Longest level-area table of a reservoir.
inline constexpr int MAX_HA_POINTS = 30;

struct rivernetwork {
  // Header of the last raster read (every raster read overwrites it).
  double north = 0.0, south = 0.0, east = 0.0, west = 0.0;
  // Cell sizes, from the DEM parameter file.
  double DELTA_X = 0.0, DELTA_Y = 0.0;

  // The fifteen routing rasters, (column, row from the south).
  RArray2 CARFRAC, DIAFRAC;    // shares of the cell's water along each part
  IArray2 CARDIR, DIADIR;      // direction codes 1..9 (5 = the cell itself)
  RArray2 CARSLOPE, DIASLOPE;  // bed slopes (tangent of the angle)
  RArray2 CARLEN, DIALEN;      // routing lengths
  RArray2 CARKS, DIAKS;        // Gauckler-Strickler coefficients
  RArray2 CARWID, DIAWID;      // flow widths
  RArray2 HGEXP1, HGEXP2;      // hydraulic-geometry exponents (both parts)
  RArray2 QSCALE;              // discharge scale: routing works on discharge / QSCALE

  // Routing numbers of the catchment cells in the order of visit; the last is the outlet.
  IArray1 CELLSEQ;  // 1..NCELL

  // The sweep table: what the sweep reads of each cell, in the order of
  // CELLSEQ, with the Muskingum-Cunge factors that depend on the rasters
  // alone.  Formed once by prepare_sweep after the rasters and the sequence.
  struct SweepCell {
    int l = 0, col = 0, row = 0;  // routing number, column, row from the south
    int down[2] = {0, 0};         // downstream routing number of each part (0 at the outlet)
    double frac[2] = {0, 0};      // CARFRAC, DIAFRAC
    double len[2] = {0, 0};       // CARLEN, DIALEN
    double ck_factor[2] = {0, 0};  // 5/(3 omega) ks^0.6 W^-0.4 (sin theta)^0.3 of each part
    double d_denom[2] = {0, 0};    // 2 omega W tan theta of each part
    double qscale = 1.0;           // QSCALE
    double omega = 1.0;            // 1 - HGEXP2 + (2/3) HGEXP1
    double ck_exp = 0.4;           // 1 - 3 omega / 5
    double d_exp = 1.0;            // 1 - HGEXP1
  };
  FArray1<SweepCell> SWEEP;  // 1..NCELL
  // How the sweep is shared among the threads the run had when SWEEP was
  // formed (prepare_sweep).
  SweepPlan PLAN;
};

struct surfwater {
  // Per cell slot (routing number).  Discharges are volumes per time.
  RArray1 QLAT;          // lateral input of the step (exfiltration, rainfall excess)
  RArray1 QIN_OLD;       // inflow of the previous surface step
  RArray1 QIN_NEW;       // inflow of this step, accumulated from the cells upstream
  RArray1 QOUT_CAR_OLD;  // cardinal outflow, previous and this step
  RArray1 QOUT_CAR_NEW;
  RArray1 QOUT_DIA_OLD;  // diagonal outflow, previous and this step
  RArray1 QOUT_DIA_NEW;
  RArray1 VOL_OLD;       // stored volume at the start and at the end of the step
  RArray1 VOL_NEW;
  RArray1 H_CELL;        // water depth after the step

  // The largest Courant number of the last sweep and celerity / dx where it occurred.
  double COURANT_MAX = 0.0;
  double CKDX_MAX = 0.0;

  // Reservoirs.  TIPO_R and RESERVR per cell slot (routing number): 0 for an
  // ordinary cell, otherwise the reservoir routing type and reservoir number.
  int NUMRES = 0;
  IArray1 TIPO_R, RESERVR;
  IArray1 N_HA;              // points of each reservoir's level-area table
  RArray2 HA_LEVEL, HA_AREA;  // (point 1..N_HA, reservoir): levels strictly ascending
  RArray1 H_SOGLIA;          // sill level
  RArray1 H_FONDO;           // bottom level: the level of the table's second point
  RArray1 H_RES_OLD;         // level at the start of the step
  RArray1 H_RES_NEW;         // level at the end of the last surface step

  // Per cell slot: where the water falling on the cell enters the routing:
  // the cell itself, or for a lake cell the cell carrying its reservoir; 0
  // outside the catchment.  Formed with the routing input (input_cells).
  IArray1 INPUT_CELL;

  // Scratch for the outlet record of the routing sweep (keeps its capacity).
  FArgs outlet_args;

  // The Muskingum-Cunge coefficients c0, c1, c2, c3 of the last sweep, for
  // each position k of the sweep and part p (0 cardinal, 1 diagonal) at
  // 8 (k - 1) + 4 p; kept only when sized (solute routing reuses them).
  RArray1 MCC;
};

// Cell slots of a raster: one per raster cell.
inline int routing_slots(int NROW, int NCOL) { return NROW > 0 && NCOL > 0 ? NROW * NCOL : 0; }

// Routing number of raster cell (row i from the north, column j).
inline int routing_number(int NROW, int i, int j) { return (j - 1) * NROW + (NROW - i + 1); }

// Column and row (from the south) of routing number l.
inline void routing_position(int NROW, int l, int& col, int& row) {
  col = (l - 1) / NROW + 1;
  row = l - (col - 1) * NROW;
}

// Column and row steps of a direction code 1..9: code = 5 + 3 * dcol + drow.
inline void direction_steps(int code, int& dcol, int& drow) {
  const int c = code - 5;
  dcol = c > 1 ? 1 : (c < -1 ? -1 : 0);  // nearest integer to c / 3, halves away from zero
  drow = c - 3 * dcol;
}

// The cell that direction code `code` of cell l points to.
inline int downstream_cell(int NROW, int l, int code) {
  int dcol = 0, drow = 0;
  direction_steps(code, dcol, drow);
  return l + NROW * dcol + drow;
}

// Sizes every per-cell array to `slots` values and every reservoir array to
// NUMRES reservoirs, all cleared.  Called once at start-up.
void size_surfwater(surfwater& sw, int slots, int NUMRES);

}  // namespace quelm
