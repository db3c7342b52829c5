// The solute on the surface: solute routed with the water over the DEM
// cells, the cell solute balance, and the transfers between the cells and
// the surface nodes.
//
// Solute quantities are masses (volume x concentration) and mass rates.
// The per-cell arrays are indexed by the routing number, like those of
// surfwater; the solute sweep follows the water sweep of the same sub-step
// and reuses its Muskingum-Cunge coefficients (surfwater::MCC), so the
// solute rides the water: a solute input c times the water input gives a
// solute flux c times the discharge everywhere.  A reservoir cell is a mixed
// tank holding the solute of its lake: its mass M with the water stored in
// the cell V, concentration M / V, and outflow of every part its water
// outflow times that concentration.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "surface/routing_state.hpp"

namespace quelm {

struct transpsurf {
  // Per cell slot (routing number).
  RArray1 QLAT;          // lateral solute input (mass per time)
  RArray1 QIN_OLD, QIN_NEW;
  RArray1 QOUT_CAR_OLD, QOUT_CAR_NEW;
  RArray1 QOUT_DIA_OLD, QOUT_DIA_NEW;
  RArray1 MASS_OLD, MASS_NEW;  // solute mass in the cell (a reservoir cell: its lake)
  RArray1 CONCCEL;             // concentration of the cell's water
  RArray1 MIX_CORRECT;         // mass of the last sub-step a cell could not keep
  RArray1 MIX_ACC;             // the same, summed over the sub-steps of the attempt

  // Per raster cell (INDCELWL number).
  RArray1 OVFLCEL;       // solute rate received by the cell
  RArray1 CONC_RASTER;   // concentration of the cell's water (lake cells: their tank's)
  // Per reservoir: the routing number of the cell that holds its tank
  // (reservoir_cells; empty until formed).
  IArray1 RES_CELL;
  // Per used block: scratch of the transfers.
  RArray1 BLOCK_M, BLOCK_W;

  // Per surface node.
  RArray1 SOURCE;     // solute rate handed to the surface water (source_trasur)
  RArray1 MIXSOURCE;  // solute mass the mixing moved into the pond
  RArray1 POND_LEFT;  // solute of a pond that evaporation took whole, for the top soil
  RArray1 OVFLNOD;    // solute rate leaving the nodes for the cells in the attempt
  RArray1 NODMASS;    // mass handed back to the nodes by the mixing correction

  // Per 3-D node: scratch of the nodal concentration changes carried to the
  // elements (zero outside the surface nodes between uses).
  RArray1 DCN;

  // The step length of the transport stage that set SOURCE: the next
  // routing hands the cells SOURCE * DT_SOURCE, the mass the soil released.
  double DT_SOURCE = 0.0;

  // Cumulative solute that left through the outlet.
  double OUTLET_TOTAL = 0.0;
};

// Sizes every array for `slots` cell slots, `raster` raster cell numbers,
// NBLOCK blocks, NNOD surface nodes and N nodes, all cleared.
void size_transpsurf(transpsurf& ts, int slots, int raster, int NBLOCK, int NNOD, int N);

// Clears the surface solute state.
void init_sr_tra(transpsurf& ts);

// ts.RES_CELL from the reservoir cells of sw (once, after the reservoirs are read).
void reservoir_cells(const surfwater& sw, transpsurf& ts);

// One solute sweep over CELLSEQ(1..NCELL) after the water sweep (route) and
// the cell storages (altezze) of the same sub-step DT.  Ordinary parts use
// the coefficients the water sweep left in sw.MCC with the solute fluxes;
// the largest-Courant record and the reservoir levels are not touched.  A
// reservoir type above 999 stops the run with "INCOMPRENSIBILE CASE!".
// Allocates nothing.
void route_tra(Channels& io, int NCELL, const rivernetwork& rn, const surfwater& sw, transpsurf& ts, double DT);

// The solute balance of every cell of CELLSEQ(1..NCELL) over the sub-step
// DT: new mass := old mass + DT * (mean inflow + lateral input - mean
// outflow).  A cell with water (storage VOL above 1.0E-08 in single
// precision) and a non-negative mass keeps it at concentration mass / VOL
// (a concentration of 1.0E+30 or more stops the run); any other cell hands
// its mass to MIX_CORRECT and keeps none.  MIX_CORRECT is cleared first.
void masbil(Channels& io, int NCELL, const IArray1& CELLSEQ, const RArray1& VOL, transpsurf& ts, double DT);

// Between surface sub-steps and after an accepted step: the new solute
// fluxes and masses become the old ones, the new fluxes are cleared.
void shift_surface_tra(transpsurf& ts);

}  // namespace quelm
