// The surface of the DEM modes: the rasters, the DEM parameter file, the
// triangulation of the raster cells into surface triangles and nodes, and
// the two raster cell numberings shared with the routing.
//
// Rasters are stored (row, column), row 1 the northmost.  A block is a
// DOSTEP x DOSTEP square of cells whose top-left cell is (1 + a*DOSTEP,
// 1 + b*DOSTEP); a block that reaches beyond the raster is ignored, a block
// with some nonzero value is used and becomes two triangles whose corners
// are surface nodes.  Cells are numbered by their row-major raster position
// (i - 1) * NCOL + j, with lakes (INDCELWL) and without them (INDCEL).
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "input/params.hpp"
#include "input/raster.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct DemState {
  // Grid of the rasters: the DEM's header (every raster shares it) and the
  // DEM parameter file, records 1 to 3.
  RasterHeader header;  // north, south, east, west edges; NROW, NCOL
  int NROW = 0, NCOL = 0;
  double DELTA_X = 0.0, DELTA_Y = 0.0;  // cell sizes
  double FACTOR = 1.0;                  // elevation scale of the DEM
  int DOSTEP = 1;                       // cells per block side

  // Rasters (NROW, NCOL).
  RArray2 DEM_MAP;    // elevation, 0 outside the catchment
  IArray2 ZONE;       // material zone, 0 outside the catchment
  IArray2 LAKES_MAP;  // > 0 marks a lake cell
  RArray2 BASE_MAP;   // mesh thickness (IVERT = 3 only)
  RArray2 VEG_MAP;    // vegetation type

  // Triangulation (the last one done: the DEM's, or the vegetation's in the
  // routing-only mode; all share one pattern).
  IArray2 NODI;    // (NROW + 1, NCOL + 1): node number of each raster corner, 0 where none
  int NBLOCK = 0;  // used blocks
  IArray2 CELL;    // (5, max(NBLOCK, NCELL)): TL, BL, BR, TR corner nodes, zone of the top-left cell;
                   // rows past NBLOCK are zero
  IArray1 TP2D;    // triangles at each surface node
  RArray1 ELTRIA;  // per triangle: FACTOR times the mean of its block's nonzero values

  // Cell numbering.
  IArray2 INDCEL;    // (NROW, NCOL): cell number, 0 outside the catchment or on a lake
  IArray2 INDCELWL;  // (NROW, NCOL): cell number, 0 outside the catchment
  int NCELNL = 0;    // catchment cells without lakes
  int NCELL = 0;     // catchment cells with lakes
  IArray1 CELLROW, CELLCOL;        // 1..NCELNL, row-major order
  IArray1 CELLROW_WL, CELLCOL_WL;  // 1..NCELL, row-major order

  // Per-cell elevations DEM_MAP * FACTOR by cell number (1..NROW*NCOL).
  RArray1 ELEV_CELL;    // non-lake cells
  RArray1 ELEV_CELLWL;  // all catchment cells
};

// Triangulates one raster (see above).  Fills NNOD, NTRI, NBLOCK, NODI,
// TRIANG (three nodes counter-clockwise, then the zone of the first nonzero
// cell of the block), X, Y of the surface nodes, ELTRIA, CELL, and through
// tpnodi2d TP2D and the nodal mean of ELTRIA.  Output arrays are sized to
// the result; X and Y keep any entries past NNOD.
void triangoli(Channels& io, int NROW, int NCOL, double DELTA_X, double DELTA_Y, double west, double south,
               const RArray2& raster, const IArray2& ZONE, double FACTOR, int& NNOD, int& NTRI, int DOSTEP,
               int& NBLOCK, IArray2& NODI, IArray2& TRIANG, IArray1& TP2D, RArray1& X, RArray1& Y,
               RArray1& nodal, RArray1& ELTRIA, IArray2& CELL);

// Nodal value = mean of ELTRIA over the triangles at the node; TP2D = their
// count.  Every node without a triangle is reported on standard output, then
// the run stops.
void tpnodi2d(Channels& io, int NNOD, int NTRI, const IArray2& TRIANG, const RArray1& ELTRIA, IArray1& TP2D,
              RArray1& nodal);

// Both cell numberings and their (row, column) lists, logged on the DEM log.
// A catchment cell has ZONE != 0; a lake cell also has LAKES_MAP > 0.
void index_dem(Channels& io, int NROW, int NCOL, int& NCELNL, int& NCELL, const IArray2& ZONE, IArray2& INDCEL,
               IArray1& CELLCOL, IArray1& CELLROW, const IArray2& LAKES_MAP, IArray2& INDCELWL,
               IArray1& CELLCOL_WL, IArray1& CELLROW_WL);

// ELEV_CELL(INDCEL(i,j)) and ELEV_CELLWL(INDCELWL(i,j)) = DEM_MAP(i,j) * FACTOR
// for the cells with a DEM value and a number; other entries are left alone.
// Both arrays are grown to NROW*NCOL entries when shorter.
void assign_dem(int NROW, int NCOL, const RArray2& DEM_MAP, double FACTOR, const IArray2& INDCEL,
                const IArray2& INDCELWL, RArray1& ELEV_CELL, RArray1& ELEV_CELLWL);

// Everything the DEM modes read for the surface, in order: the DEM and zone
// rasters, records 1 to 5 of the DEM parameter file, the base raster
// (IVERT = 3), the lakes and vegetation rasters, the cell numbering, and with
// the subsurface active the cell elevations, the DEM triangulation and the
// layer ratios.  Fills the surface part of the mesh: NNOD, NTRI, TRIANG,
// X, Y, Z of the surface nodes, VEG_TYPE, NVEG, DEPTH, and NZONE, NSTR, N1,
// IVERT, ISP, BASE, ZRATIO from the parameter file (with the routing only,
// NSTR stays 0); then sets N, NT and sizes the mesh arrays as the grid file
// does (size_mesh), surface values kept.  Writes the DEM log; fatal input
// errors stop the run.
void read_dem_input(Channels& io, const RunParams& par, Mesh& mesh, DemState& dem);

}  // namespace quelm
