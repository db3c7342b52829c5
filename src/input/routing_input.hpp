// The routing input of the routing modes: the reservoir file, the
// reservoir-characteristics file, the cell sequence and the fifteen routing
// rasters, read in this order after the DEM triangulation and cell numbering.
#pragma once

#include "capacities.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "input/dem.hpp"
#include "input/raster.hpp"
#include "surface/routing_state.hpp"

namespace quelm {

// The names of the routing rasters in reading order (channels
// ch::routing_raster_first + 0 .. 14).
inline constexpr const char* routing_raster_names[15] = {
    "CARFRAC", "DIAFRAC", "CARDIR", "DIADIR", "CARSLOPE", "DIASLOPE", "CARLEN", "DIALEN",
    "CARKS",   "DIAKS",   "CARWID", "DIAWID", "HGEXP1",   "HGEXP2",   "QSCALE"};

// Reads the whole routing input into rn and sw, sizing every per-cell array
// to the raster (NROW * NCOL slots) and the reservoir arrays to NUMRES.
//   grid      the DEM's raster header: every routing raster must share it
//   NCELL     catchment cells (lakes included): the length of the cell sequence
//   NCELNL    catchment cells without lakes: the records of the reservoir file
//   INDCELWL  (row from the north, column): nonzero on the catchment cells
//   maxres    the reservoir capacity (cap::MAXRES in a run)
// Echoes the reservoir data on the DEM log.  Refuses, as fatal input errors:
// NUMRES beyond the capacity (capacity message), a reservoir cell outside the
// raster, a reservoir number outside 1..NUMRES, a reservoir table given twice,
// with fewer than 2 or more than 30 points or with levels not ascending, a
// cell sequence entry outside the catchment or repeated, a routing raster
// whose header differs from the DEM's, a direction code that is not 1..9,
// leads outside the raster or the sequence, points to the cell itself away
// from the outlet or to a cell visited before it, and a non-positive scale, length, width, Strickler coefficient or
// slope of a part that routes water.
void read_routing_input(Channels& io, const RasterHeader& grid, int NCELL, int NCELNL, const IArray2& INDCELWL,
                        double DELTA_X, double DELTA_Y, rivernetwork& rn, surfwater& sw,
                        int maxres = cap::MAXRES);

// The same, taking the grid and the cell tables from the DEM state, then
// check_lakes.
void read_routing_input(Channels& io, const DemState& dem, rivernetwork& rn, surfwater& sw);

// The lakes against the reservoirs: the exchange gathers the water of every
// catchment cell of lake r (LAKES_MAP = r > 0) at the one cell off the lakes
// that carries reservoir r (RESERVR, by routing number), and gives the lake
// cells the level of reservoir r.  A lake number above NUMRES, or one that no
// such cell or more than one carries, is a fatal input error.
// sw.INPUT_CELL from the cell sequence, the lakes raster (row from the
// north, column) and the reservoir cells: after check_lakes.
void input_cells(int NROW, int NCOL, const IArray2& LAKES_MAP, const rivernetwork& rn, surfwater& sw);

void check_lakes(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, const IArray2& LAKES_MAP,
                 const surfwater& sw);

// The checks of the network once everything is read: the direction codes and
// the part parameters of every cell of the sequence (the hydraulic ones only
// where the part is routed by Muskingum-Cunge, TIPO_R = 0).  Away from the
// outlet every routed part must lead to a cell of the sequence that comes
// later in it.
void check_routing_network(int NROW, int NCOL, int NCELL, const rivernetwork& rn, const IArray1& TIPO_R);

}  // namespace quelm
