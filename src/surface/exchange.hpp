// The exchange of water between the surface nodes of the subsurface mesh and
// the routing cells of the DEM: exchange fluxes from the nodes to the cells,
// the routing sub-steps over a subsurface step, the water depths from the
// cells back to the nodes, and the ponding heads handed to the next
// subsurface solution.
//
// Numberings: surface nodes 1..NNOD; blocks are the used DOSTEP x DOSTEP
// blocks of the DEM in triangulation order (block-row by block-row from the
// north, west to east), block b owning the surface triangles 2b - 1 and 2b
// and the corner row CELL(1..4, b) = TL, BL, BR, TR; raster cells (row i
// from the north, column j) carry the row-major numbers INDCEL (lakes
// excluded) and INDCELWL (lakes included); the routing arrays are indexed by
// the routing number of routing_state.hpp.
#pragma once

#include "boundary/atmospheric.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "surface/routing_state.hpp"
#include "surface/transpsurf.hpp"

namespace quelm {

// Node weights of the exchange: for each surface node, a quarter of the area
// of every used block it is a corner of (DOSTEP^2 * DELTA_X * DELTA_Y / 4 per
// block).  nod_cell turns a node's exchange volume rate into a rate per unit
// area with it, so that the volume the cells receive is exactly the volume
// the nodes give: a block takes the mean of its four corner rates times its
// area, and a node's four quarters add up to its weight.  At an interior
// node of the DEM this weight is the node's ARENOD; at the edge of the
// catchment ARENOD (a third of the triangles around the node) would give
// the cells more or less water than the nodes gave.
void exchange_weights(int NROW, int NCOL, int DOSTEP, int NBLOCK, int NNOD, const IArray2& CELL,
                      double DELTA_X, double DELTA_Y, RArray1& QAREA);

// Nodes to cells.  Each used block gets the mean of OVFLNOD / QAREA over its
// four corners (BLOCK(b)); the k > 0 cells of the block with a nonzero
// DEM_MAP value share the block's volume rate DOSTEP^2 * DELTA_X * DELTA_Y *
// BLOCK(b) equally: OVFLCEL(INDCELWL(i, j)) := that / k (cells without a
// number are skipped).  OVFLNOD is left as it is (ARENOD and NCELL are part
// of the interface and not needed).
void nod_cell(int NCELL, int NROW, int NCOL, int DOSTEP, int NBLOCK, int NNOD, const IArray2& CELL,
              const RArray2& DEM_MAP, const IArray2& INDCELWL, RArray1& BLOCK, const RArray1& OVFLNOD,
              RArray1& OVFLCEL, const RArray1& ARENOD, const RArray1& QAREA, double DELTA_X, double DELTA_Y);

// Cells to the routing numbering: for every raster cell with INDCEL /= 0,
// QLAT(routing number) := OVFLCEL(INDCEL); a cell carrying reservoir
// r = RESERVR(routing number) /= 0 also gathers OVFLCEL of every raster cell
// whose LAKES_MAP value is r (the lake's inflow enters at its reservoir cell).
void transfer_f3d_surf(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, RArray1& QLAT,
                       const RArray1& OVFLCEL, const IArray1& RESERVR, const IArray2& LAKES_MAP);

// Depths back to the raster numbering: PONDCEL(INDCEL) := H_CELL(routing
// number) for the catchment cells off the lakes; a lake cell (LAKES_MAP = r
// > 0) gets max(0, level of reservoir r - ELEV_CELLWL(INDCELWL)).
void transfer_surf_f3d(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, int NCELL,
                       const RArray1& H_CELL, RArray1& PONDCEL, const RArray1& H_RES, const IArray2& LAKES_MAP,
                       const RArray1& ELEV_CELLWL);

// The reservoir cell of a lake with lake cells holds the whole lake's water
// in its storage, so its storage over its own area is no depth: its PONDCEL
// is at most the lake's level above the cell, max(0, level of its reservoir -
// its ELEV_CELLWL), like the lake cells around it.  Reservoir cells without
// lake cells keep their storage depth.  After transfer_surf_f3d.
void reservoir_cell_ponding(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL,
                            const IArray1& RESERVR, const RArray1& H_RES, const IArray2& LAKES_MAP,
                            const RArray1& ELEV_CELLWL, RArray1& PONDCEL);

// Cells to nodes: BLOCK(b) := (sum of PONDCEL over the block's cells with a
// nonzero DEM_MAP and a number) / (number of its cells with a nonzero
// DEM_MAP); PONDNOD(n) := the mean of BLOCK over the TP2D(n) triangles at n.
void cell_nod(int NCELL, int NROW, int NCOL, int NNOD, int NTRI, int DOSTEP, const IArray1& TP2D,
              const IArray2& TRIANG, const IArray2& INDCELWL, const RArray2& DEM_MAP, const RArray1& PONDCEL,
              RArray1& BLOCK, RArray1& PONDNOD);

// The surface tables the exchange reads: the DEM's raster and cell tables
// and the surface triangulation.  All by reference, owned by the driver.
struct SurfaceTables {
  int NROW = 0, NCOL = 0, DOSTEP = 1, NBLOCK = 0, NCELL = 0, NNOD = 0, NTRI = 0;
  double DELTA_X = 0.0, DELTA_Y = 0.0;
  const IArray2* CELL = nullptr;       // (5, >= NBLOCK) block corners
  const RArray2* DEM_MAP = nullptr;    // (NROW, NCOL)
  const IArray2* INDCEL = nullptr;     // (NROW, NCOL)
  const IArray2* INDCELWL = nullptr;   // (NROW, NCOL)
  const IArray2* LAKES_MAP = nullptr;  // (NROW, NCOL)
  const RArray1* ELEV_CELLWL = nullptr;  // by INDCELWL number
  const IArray1* TP2D = nullptr;       // triangles at each surface node
  const IArray2* TRIANG = nullptr;     // (4, NTRI)
  const RArray1* ARENOD = nullptr;     // 1..NNOD
};

// The exchange's own arrays, sized once by size_exchange.
struct ExchangeState {
  RArray1 OVFLCEL;  // volume rate received by each raster cell (INDCELWL number)
  RArray1 PONDCEL;  // water depth on each raster cell (INDCELWL number)
  RArray1 BLOCK;    // scratch per used block
  RArray1 QAREA;    // node weights of nod_cell (exchange_weights)
  int NSUB = 0;     // surface sub-steps of the last exchange ("Sdt-l")
};

// Sizes the exchange arrays for the tables and forms the node weights.
void size_exchange(const SurfaceTables& t, ExchangeState& ex);

// One coupled exchange over a subsurface step of DELTAT at time TIME, in
// this order: nod_cell (OVFLNOD of the last subsurface solution),
// transfer_f3d_surf, the sub-steps of the routing (surface_substeps; route
// and altezze in each, the discharges, storages and levels rotated between
// two sub-steps), transfer_surf_f3d and cell_nod (PONDNOD).  ex.NSUB gets
// the number of sub-steps.  The arrays of the last sub-step are left as
// "new": the driver rotates them once the step is accepted.
//
// With the surface solute state ts (transport on), the solute goes along:
// the nodes' solute rates ts->OVFLNOD to the cells as the water, in every
// sub-step route_tra and masbil after the water's route and altezze (the
// masses a cell cannot keep summed in ts->MIX_ACC, the outlet's solute in
// ts->OUTLET_TOTAL), and the cells' concentrations back to the nodes
// (cell_nod_tra into CONCNOD).
void surf_flowtra(Channels& io, const SurfaceTables& t, const rivernetwork& rn, surfwater& sw, ExchangeState& ex,
                  const RArray1& OVFLNOD, RArray1& PONDNOD, double DELTAT, double TIME, transpsurf* ts = nullptr,
                  RArray1* CONCNOD = nullptr);

// Cells to nodes for the solute: each used block gathers the solute and
// the water depth of its own cells (PONDCEL, as cell_nod; a lake cell at the
// concentration of its reservoir's tank), and a surface node with ponding
// (PONDNOD /= 0) takes the water-weighted concentration of the blocks of
// the triangles around it; other nodes get 0.
void cell_nod_tra(const SurfaceTables& t, const surfwater& sw, const RArray1& PONDCEL, const RArray1& PONDNOD,
                  transpsurf& ts, RArray1& CONCNOD);

// The masses the cells could not keep (ts.MIX_ACC) handed to the surface
// nodes: each cell's mass a quarter to each corner of its block.
void mixing_gather(const SurfaceTables& t, const transpsurf& ts, RArray1& NODMASS);

// Ponding heads of the coming subsurface solution from the depths the
// routing left on the nodes (PONDNOD), with H = PONDH_MIN:
//   ponded nodes (IFATM = 2) are held at PNEW := PONDNOD, the water they
//   now have;
//   head-controlled nodes (IFATM = 1) that the routing floods
//   (PONDNOD >= H) are held at PNEW := PONDNOD;
//   flux-controlled nodes (IFATM = 0) with water on them take it into the
//   soil with the rain: ATMACT := PONDNOD * ARENOD / DELTAT + ATMPOT, as
//   the switching expects when it hands that water back (OVFLNOD =
//   -PONDNOD * ARENOD / DELTAT).
// Returns the ponding flag: some atmospheric node with PONDNOD >= H.
bool pondupd(int NNOD, double PONDH_MIN, double DELTAT, const RArray1& ARENOD, RArray1& PNEW,
             AtmosphericState& atm);

// True when the surface holds or receives water: a nonzero exchange flux at
// some node, or water stored on or flowing out of some cell.
bool surface_has_water(int NNOD, const RArray1& OVFLNOD, const surfwater& sw);

}  // namespace quelm
