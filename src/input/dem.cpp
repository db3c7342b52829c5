/*
 * Builds the surface mesh and the cell numbering from rasters: blocks of DOSTEP by DOSTEP cells
 * become pairs of triangles, and block means become node values. read_dem_input drives the work
 * and calls triangoli for each raster that needs node values; triangoli ends in tpnodi2d, which
 * averages triangle values onto nodes. These calls rewrite the same mesh, DemState and nodal
 * arrays, so a result must be copied out before the next call. index_dem numbers the single cells,
 * and assign_dem stores elevations under those numbers, so it has to run later.
 */
#include "input/dem.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/convert.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "mesh/grid_input.hpp"

namespace quelm {

namespace {

const Format unconnected_node("(/,' ERROR IN MESH CONSTRUCTION:    NODE ',I7,' IS NOT CONNECTED TO ANY ELEMENTS')");
const Format cell_col_row("(I2,5X,I2)");
// Input errors in the layout of the grid file's messages; the offending
// value follows on its own line.
const Format size_error("(//,' INPUT ERROR : ',A,' MUST BE AT LEAST ',I1)");
const Format veg_error("(//,' INPUT ERROR : NODE ',I7,' HAS A VEG_TYPE OUTSIDE 1..NVEG =',I7)");

// The limit is printed through an I1 field, so least must be a single digit. The rejected value
// follows as a separate list record.
void require_at_least(Channels& io, const char* name, int value, int least) {
  if (value >= least) return;
  io.put(ch::listing, size_error, name, least);
  io.list(ch::listing, value);
  fatal_error("");
}

// Grows a 1-based array to n entries, keeping those it holds.
template <class T>
void grow_keep(FArray1<T>& a, int n) {
  // The array never shrinks, so its size may exceed n and loops must run to the node or cell count
  // instead of size(). Added entries start at zero.
  if (a.size() < n) a.vec().resize(static_cast<std::size_t>(n), T{});
}

// Every raster marks the catchment by its nonzero cells; the triangulations
// of the DEM, base and vegetation rasters, and the cell numbering by zone,
// only describe one set of surface nodes and cells when the patterns agree.
template <class A>
void check_pattern(const RArray2& dem, const A& other, int NROW, int NCOL, const char* which) {
  // Only zero against nonzero is compared, so the values may differ freely. The first differing
  // cell in row order stops the run.
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j)
      if ((dem(i, j) != 0) != (other(i, j) != 0))
        fatal_error(std::string("the ") + which + " and the DEM raster mark different cells as outside the catchment: at row " +
                    std::to_string(i) + ", column " + std::to_string(j) + " the " + which + " has " +
                    (other(i, j) != 0 ? "a value" : "0") + " and the DEM raster " +
                    (dem(i, j) != 0 ? "a value" : "0") + "; every raster must mark the same cells as nonzero");
}

}  // namespace

void tpnodi2d(Channels& io, int NNOD, int NTRI, const IArray2& TRIANG, const RArray1& ELTRIA, IArray1& TP2D,
              RArray1& nodal) {
  TP2D.resize(NNOD, 0);
  nodal.resize(NNOD, 0.0);
  for (int t = 1; t <= NTRI; ++t)
    for (int k = 1; k <= 3; ++k) {
      const int n = TRIANG(k, t);
      // Each triangle adds its value to its three corners with equal weight, whatever its area.
      // For two blocks side by side with values 10 and 20, the shared north node touches one
      // triangle of the left block and two of the right, giving 50 / 3 = 16.67; the shared south
      // node has the reverse and gets 40 / 3 = 13.33.
      nodal(n) += ELTRIA(t);
      TP2D(n) += 1;
    }
  bool unconnected = false;
  for (int n = 1; n <= NNOD; ++n) {
    // Skipping the division avoids a zero divisor, and the stop is delayed until after the loop so
    // that every unconnected node is reported in one run.
    if (TP2D(n) == 0) {
      io.put(ch::console, unconnected_node, n);
      unconnected = true;
    } else {
      nodal(n) /= TP2D(n);
    }
  }
  if (unconnected) fatal_error("");
}

void triangoli(Channels& io, int NROW, int NCOL, double DELTA_X, double DELTA_Y, double west, double south,
               const RArray2& raster, const IArray2& ZONE, double FACTOR, int& NNOD, int& NTRI, int DOSTEP,
               int& NBLOCK, IArray2& NODI, IArray2& TRIANG, IArray1& TP2D, RArray1& X, RArray1& Y,
               RArray1& nodal, RArray1& ELTRIA, IArray2& CELL) {
  const int D = DOSTEP;
  // Integer division drops the remainder at the south and east edges. With NROW = 10 and DOSTEP =
  // 3 there are 3 block rows, and the cells of row 10 belong to no block.
  const int nbr = NROW / D, nbc = NCOL / D;  // whole blocks only
  NODI.resize(NROW + 1, NCOL + 1, 0);

  // Used blocks, block-row by block-row from the north.
  std::vector<char> used(static_cast<std::size_t>(nbr) * static_cast<std::size_t>(nbc), 0);
  NBLOCK = 0;
  for (int a = 0; a < nbr; ++a)
    for (int b = 0; b < nbc; ++b) {
      bool any = false;
      // One nonzero cell is enough to use the block. The break leaves the column loop and the !any
      // test ends the row loop.
      for (int i = 1 + a * D; i <= (a + 1) * D && !any; ++i)
        for (int j = 1 + b * D; j <= (b + 1) * D; ++j)
          if (raster(i, j) != 0) {
            any = true;
            break;
          }
      if (!any) continue;
      used[static_cast<std::size_t>(a) * nbc + b] = 1;
      ++NBLOCK;
      const int r0 = 1 + a * D, r1 = 1 + (a + 1) * D, c0 = 1 + b * D, c1 = 1 + (b + 1) * D;
      // The value 1 is only a mark here. Neighbouring blocks mark the same corner again without
      // harm, which is how a shared corner later receives a single node number.
      NODI(r0, c0) = NODI(r0, c1) = NODI(r1, c0) = NODI(r1, c1) = 1;
    }

  // Corner nodes, corner row by corner row from the north, west to east.
  NNOD = 0;
  // The marks are counted first so that X and Y have room before the second pass fills them.
  for (int p = 1; p <= NROW + 1; ++p)
    for (int q = 1; q <= NCOL + 1; ++q)
      if (NODI(p, q) != 0) ++NNOD;
  grow_keep(X, NNOD);
  grow_keep(Y, NNOD);
  int n = 0;
  for (int p = 1; p <= NROW + 1; ++p)
    for (int q = 1; q <= NCOL + 1; ++q)
      if (NODI(p, q) != 0) {
        // The mark is replaced by the node number, so from here on NODI maps a corner position to
        // its node, with 0 where no used block touches the corner.
        NODI(p, q) = ++n;
        X(n) = west + (q - 1) * DELTA_X;
        // Corner row 1 is the north edge, while Y grows northward from the raster's south edge.
        // With NROW = 4, DELTA_Y = 10 and south = 0, row 1 lies at 40 and row 5 at 0.
        Y(n) = south + (NROW + 1 - p) * DELTA_Y;
      }

  // Two counter-clockwise triangles and one cell record per used block.
  NTRI = 2 * NBLOCK;
  TRIANG.resize(4, NTRI, 0);
  ELTRIA.resize(NTRI, 0.0);
  CELL.resize(5, NBLOCK, 0);
  int t = 0, c = 0;
  for (int a = 0; a < nbr; ++a)
    for (int b = 0; b < nbc; ++b) {
      // This loop visits the blocks in the same order as the counting loop, so block c owns
      // triangles 2c - 1 and 2c; block 3 has triangles 5 and 6.
      if (!used[static_cast<std::size_t>(a) * nbc + b]) continue;
      const int r0 = 1 + a * D, r1 = 1 + (a + 1) * D, c0 = 1 + b * D, c1 = 1 + (b + 1) * D;
      const int TL = NODI(r0, c0), BL = NODI(r1, c0), BR = NODI(r1, c1), TR = NODI(r0, c1);
      int z = 0, count = 0;
      double sum = 0.0;
      for (int i = r0; i < r1; ++i)
        for (int j = c0; j < c1; ++j)
          if (raster(i, j) != 0) {
            // Both triangles take the zone of the first nonzero cell in row order; other zones
            // within the block have no effect on them.
            if (count == 0) z = ZONE(i, j);
            sum += raster(i, j);
            ++count;
          }
      // The mean covers only cells inside the catchment: a 2 by 2 block with 10, 20, 0 and 0 gives
      // 15, not 7.5. count is at least 1 because the block is marked as used.
      const double value = FACTOR * sum / count;
      ++t;
      // The block is split along its diagonal from north-west to south-east, so both triangles
      // contain TL and BR. Row 4 of TRIANG holds the zone, not a node.
      TRIANG(1, t) = TL, TRIANG(2, t) = BL, TRIANG(3, t) = BR, TRIANG(4, t) = z;
      ELTRIA(t) = value;
      ++t;
      TRIANG(1, t) = TL, TRIANG(2, t) = BR, TRIANG(3, t) = TR, TRIANG(4, t) = z;
      ELTRIA(t) = value;
      ++c;
      CELL(1, c) = TL, CELL(2, c) = BL, CELL(3, c) = BR, CELL(4, c) = TR, CELL(5, c) = ZONE(r0, c0);
    }

  tpnodi2d(io, NNOD, NTRI, TRIANG, ELTRIA, TP2D, nodal);
}

void index_dem(Channels& io, int NROW, int NCOL, int& NCELNL, int& NCELL, const IArray2& ZONE, IArray2& INDCEL,
               IArray1& CELLCOL, IArray1& CELLROW, const IArray2& LAKES_MAP, IArray2& INDCELWL,
               IArray1& CELLCOL_WL, IArray1& CELLROW_WL) {
  // The first pass only counts, so that the capacity check and the exact list sizes come before
  // anything is stored.
  NCELNL = 0;
  NCELL = 0;
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j)
      if (ZONE(i, j) != 0) {
        ++NCELL;
        if (LAKES_MAP(i, j) <= 0) ++NCELNL;
      }
  check_capacity(io, Capacity::MAXCEL, NCELL, cap::MAXCEL);

  INDCEL.resize(NROW, NCOL, 0);
  INDCELWL.resize(NROW, NCOL, 0);
  CELLROW.resize(NCELNL);
  CELLCOL.resize(NCELNL);
  CELLROW_WL.resize(NCELL);
  CELLCOL_WL.resize(NCELL);
  int nl = 0, wl = 0;
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      if (ZONE(i, j) == 0) continue;
      // The number is the cell's position in the full raster, so numbers have gaps where cells lie
      // outside: with NCOL = 5, row 2, column 3 is cell 8. The row and column lists are packed
      // instead and run without gaps up to NCELNL or NCELL.
      const int number = (i - 1) * NCOL + j;
      INDCELWL(i, j) = number;
      ++wl;
      CELLROW_WL(wl) = i;
      CELLCOL_WL(wl) = j;
      // A cell with a positive lake value keeps 0 in INDCEL but has its number in INDCELWL, so a 0
      // in INDCEL means either outside the catchment or lake.
      if (LAKES_MAP(i, j) <= 0) {
        INDCEL(i, j) = number;
        ++nl;
        CELLROW(nl) = i;
        CELLCOL(nl) = j;
      }
    }

  io.list(ch::dem_log, "NCELL_NO_LAKES=", NCELNL);
  io.list(ch::dem_log, "NCELL_WITH_LAKES=", NCELL);
  std::vector<int> row(static_cast<std::size_t>(NCOL));
  auto log_rows = [&](const IArray2& a) {
    for (int i = 1; i <= NROW; ++i) {
      for (int j = 1; j <= NCOL; ++j) row[static_cast<std::size_t>(j - 1)] = a(i, j);
      io.list(ch::dem_log, std::span<const int>(row));
    }
  };
  io.list(ch::dem_log, "INDCELL(IROW,ICOL)");
  log_rows(INDCEL);
  io.list(ch::dem_log, "INDCELL_WITH_LAKES(IROW,ICOL)");
  log_rows(INDCELWL);
  io.list(ch::dem_log, "CELLCOL   CELLROW");
  for (int k = 1; k <= NCELNL; ++k) io.put(ch::dem_log, cell_col_row, CELLCOL(k), CELLROW(k));
}

void assign_dem(int NROW, int NCOL, const RArray2& DEM_MAP, double FACTOR, const IArray2& INDCEL,
                const IArray2& INDCELWL, RArray1& ELEV_CELL, RArray1& ELEV_CELLWL) {
  // Cell numbers are raster positions and can reach NROW * NCOL, so the arrays need that length
  // and not the number of catchment cells. Entries of cells outside the catchment are not written.
  grow_keep(ELEV_CELL, NROW * NCOL);
  grow_keep(ELEV_CELLWL, NROW * NCOL);
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      if (DEM_MAP(i, j) == 0) continue;
      if (INDCEL(i, j) != 0) ELEV_CELL(INDCEL(i, j)) = DEM_MAP(i, j) * FACTOR;
      if (INDCELWL(i, j) != 0) ELEV_CELLWL(INDCELWL(i, j)) = DEM_MAP(i, j) * FACTOR;
    }
}

void read_dem_input(Channels& io, const RunParams& par, Mesh& mesh, DemState& dem) {
  const bool subsurface = par.subsurface_active;

  // The DEM raster comes first because its header is the reference for every other raster.
  dem.header = rast_input_dem(io, ch::dem_raster, dem.DEM_MAP);
  dem.NROW = dem.header.NROW;
  dem.NCOL = dem.header.NCOL;
  const int NROW = dem.NROW, NCOL = dem.NCOL;
  const double west = dem.header.west, south = dem.header.south;

  check_raster_header(dem.header, rast_input_lz(io, ch::zone_raster, dem.ZONE), "zone raster");
  check_pattern(dem.DEM_MAP, dem.ZONE, NROW, NCOL, "zone raster");

  // DEM parameter file, records 1 to 5.
  FreeReader& rd = io.in(ch::dem_parameter);
  rd.read("record 1 of the DEM parameter file (DELTA_X, DELTA_Y)", dem.DELTA_X, dem.DELTA_Y);
  io.list(ch::dem_log, "DELTA_X=", dem.DELTA_X, "DELTA_Y=", dem.DELTA_Y);
  // The negated comparison also rejects NaN, which would pass a test for values at or below zero.
  if (!(dem.DELTA_X > 0) || !(dem.DELTA_Y > 0))
    fatal_error("the cell sizes DELTA_X and DELTA_Y of the DEM parameter file must be positive");
  rd.read("record 2 of the DEM parameter file (FACTOR)", dem.FACTOR);
  io.list(ch::dem_log, "FACTOR=", dem.FACTOR);
  rd.read("record 3 of the DEM parameter file (DOSTEP)", dem.DOSTEP);
  io.list(ch::dem_log, "DOSTEP=", dem.DOSTEP);
  if (dem.DOSTEP < 1)
    fatal_error("DOSTEP of the DEM parameter file is " + std::to_string(dem.DOSTEP) +
                "; a block needs at least one cell per side");
  // A larger step would leave no whole block in one direction: 8 rows by 3 columns with DOSTEP = 4
  // gives nbc = 0, hence no nodes and no triangles.
  if (dem.DOSTEP > std::min(NROW, NCOL))
    fatal_error("DOSTEP = " + std::to_string(dem.DOSTEP) + " (record 3 of the DEM parameter file) is larger than the " +
                std::to_string(NROW) + " rows or " + std::to_string(NCOL) +
                " columns of the DEM raster; not one block of DOSTEP by DOSTEP cells fits in it");
  // Records 4 to 6 of this file describe the layers and are read only when the subsurface is
  // active.
  if (subsurface) {
    rd.read("record 4 of the DEM parameter file (NZONE, NSTR, N1)", mesh.NZONE, mesh.NSTR, mesh.N1);
    require_at_least(io, "NZONE", mesh.NZONE, 1);
    require_at_least(io, "NSTR", mesh.NSTR, 1);
    require_at_least(io, "N1", mesh.N1, 1);
    check_capacity(io, Capacity::MAXZON, mesh.NZONE, cap::MAXZON);
    check_capacity(io, Capacity::MAXSTR, mesh.NSTR, cap::MAXSTR);
    rd.read("record 5 of the DEM parameter file (IVERT, ISP, BASE)", mesh.IVERT, mesh.ISP, mesh.BASE);
    check_ivert(io, mesh);
  }

  RArray1 nodal;  // nodal value of each triangulation
  // Only the raster and the scale factor vary between calls. The checked patterns agree, so each
  // call produces the same nodes and triangles and changes only nodal and ELTRIA.
  auto triangulate = [&](const RArray2& raster, double factor) {
    triangoli(io, NROW, NCOL, dem.DELTA_X, dem.DELTA_Y, west, south, raster, dem.ZONE, factor, mesh.NNOD,
              mesh.NTRI, dem.DOSTEP, dem.NBLOCK, dem.NODI, mesh.TRIANG, dem.TP2D, mesh.X, mesh.Y, nodal,
              dem.ELTRIA, dem.CELL);
  };

  // Local mesh thickness from the base raster, scaled like the elevations.
  mesh.DEPTH.resize(0);  // zeros unless IVERT = 3 (sized with the mesh)
  if (subsurface && mesh.IVERT == 3) {
    check_raster_header(dem.header, rast_input_dem(io, ch::base_raster, dem.BASE_MAP), "base raster");
    check_pattern(dem.DEM_MAP, dem.BASE_MAP, NROW, NCOL, "base raster");
    triangulate(dem.BASE_MAP, dem.FACTOR);
    // The copy is needed because the vegetation triangulation overwrites nodal.
    mesh.DEPTH = nodal;
    for (int i = 1; i <= mesh.NNOD; ++i)
      if (!(mesh.DEPTH(i) > 0.0))
        fatal_error("the mesh thickness under surface node " + std::to_string(i) + " from the base raster is " +
                    full_number(mesh.DEPTH(i)) + "; with IVERT = 3 every thickness must be positive");
  }

  // The lakes raster gets no pattern check, since a zero there marks an ordinary cell without a
  // lake and not one outside the catchment.
  check_raster_header(dem.header, rast_input_lz(io, ch::lakes_raster, dem.LAKES_MAP), "lakes raster");

  // Vegetation types are class numbers: their triangulation is not scaled by
  // the elevation factor.
  check_raster_header(dem.header, rast_input_dem(io, ch::vegetation_raster, dem.VEG_MAP), "vegetation raster");
  check_pattern(dem.DEM_MAP, dem.VEG_MAP, NROW, NCOL, "vegetation raster");
  triangulate(dem.VEG_MAP, 1.0);
  mesh.VEG_TYPE.resize(mesh.NNOD);
  mesh.NVEG = 0;
  for (int i = 1; i <= mesh.NNOD; ++i) {
    // A node between blocks of type 1 and type 2 has a mean of 1.33 or 1.67 before the conversion,
    // depending on how many triangles of each block meet there.
    mesh.VEG_TYPE(i) = checked_int(nodal(i), "the vegetation type of surface node " + std::to_string(i) +
                                                  " (the mean of the vegetation raster's cells around it)");
    mesh.NVEG = std::max(mesh.NVEG, mesh.VEG_TYPE(i));
  }
  if (mesh.NVEG > 3) {
    io.list(ch::listing, "Error: NVEG is too large", mesh.NVEG);
    fatal_error("");
  }
  // Types index the root-uptake tables from 1.
  for (int i = 1; i <= mesh.NNOD; ++i)
    if (mesh.VEG_TYPE(i) < 1) {
      io.put(ch::listing, veg_error, i, mesh.NVEG);
      io.list(ch::listing, mesh.VEG_TYPE(i));
      fatal_error("");
    }

  index_dem(io, NROW, NCOL, dem.NCELNL, dem.NCELL, dem.ZONE, dem.INDCEL, dem.CELLCOL, dem.CELLROW, dem.LAKES_MAP,
            dem.INDCELWL, dem.CELLCOL_WL, dem.CELLROW_WL);
  io.list(ch::dem_log, "NCELNL=", dem.NCELNL);
  io.list(ch::dem_log, "NCELL=", dem.NCELL);

  if (subsurface) {
    assign_dem(NROW, NCOL, dem.DEM_MAP, dem.FACTOR, dem.INDCEL, dem.INDCELWL, dem.ELEV_CELL, dem.ELEV_CELLWL);
    // This is the last triangulation in a subsurface run, so ELTRIA is left holding the scaled
    // elevations; without the subsurface it keeps the vegetation values.
    triangulate(dem.DEM_MAP, dem.FACTOR);
    mesh.Z = nodal;
    // The zone of a triangle selects its material.
    check_triang(io, mesh);
    echo_grid_sizes(io, ch::dem_log, mesh);
    echo_grid_vertical(io, ch::dem_log, mesh);
    // The span passed to the read sets how many ratios are expected, so the array must have NSTR
    // entries first.
    mesh.ZRATIO.resize(mesh.NSTR);
    rd.read("record 6 of the DEM parameter file (ZRATIO(1..NSTR))", mesh.ZRATIO.span());
    echo_grid_zratio(io, ch::dem_log, mesh);
    check_zratio(io, mesh);
    check_layering(mesh, "record 6 of the DEM parameter file", "record 5 of the DEM parameter file");
    // The mesh arrays are sized from these next.
    check_capacity(io, Capacity::NODMAX, mesh.NNOD, cap::NODMAX);
    check_capacity(io, Capacity::NTRMAX, mesh.NTRI, cap::NTRMAX);
    check_capacity(io, Capacity::NMAX, static_cast<long long>(mesh.NNOD) * (mesh.NSTR + 1), cap::NMAX);
    check_capacity(io, Capacity::NTEMAX, 3LL * mesh.NSTR * mesh.NTRI, cap::NTEMAX);
  } else {
    mesh.Z.resize(mesh.NNOD);
  }

  // The routing side reads CELL by cell number up to NCELL, which exceeds
  // NBLOCK when blocks hold several cells: the rows past NBLOCK stay zero.
  if (dem.CELL.size2() < dem.NCELL) {
    IArray2 cell(5, dem.NCELL, 0);
    for (int c = 1; c <= dem.NBLOCK; ++c)
      for (int k = 1; k <= 5; ++k) cell(k, c) = dem.CELL(k, c);
    dem.CELL = std::move(cell);
  }

  // N, NT and room for the buried nodes and the tetrahedra, surface nodes first.
  size_mesh(mesh);
}

}  // namespace quelm
