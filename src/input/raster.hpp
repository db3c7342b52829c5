// Raster files: a six-line header (north, south, east, west edges, then the
// numbers of rows and columns), followed by the cell values row by row from
// the north, west to east within a row.  Header labels are skipped by
// position: seven characters before an edge, six before a count; the value
// is read free-format from the rest of the line.  A value of exactly 0 marks
// a cell outside the catchment to the triangulation; there is no no-data code.
//
// Each reader returns the header and resizes the destination to the raster's
// size before storing.  A raster larger than the capacities is refused with
// the capacity message as soon as its size is read.
#pragma once

#include <string_view>

#include "common/farray.hpp"
#include "common/iounit.hpp"

namespace quelm {

struct RasterHeader {
  double north = 0, south = 0, east = 0, west = 0;
  int NROW = 0, NCOL = 0;
};

// a(row, col), row 1 the first (northmost) data record.
RasterHeader rast_input_dem(Channels& io, int channel, RArray2& a);
// a(row, col), row 1 the first (northmost) data record.
RasterHeader rast_input_lz(Channels& io, int channel, IArray2& a);
// a(col, row), row NROW-k+1 for data record k (row 1 the southmost).
RasterHeader rast_input_real(Channels& io, int channel, RArray2& a);
// a(col, row), row NROW-k+1 for data record k (row 1 the southmost).
RasterHeader rast_input_int(Channels& io, int channel, IArray2& a);

// The six header lines alone, leaving the reader at the first data record.
RasterHeader read_raster_header(Channels& io, int channel);

// All rasters of a run describe one grid: a raster whose header differs from
// the DEM's (rows, columns, or an edge by more than a rounding of its text)
// is a fatal input error naming the raster (e.g. "zone raster") and the field.
void check_raster_header(const RasterHeader& dem, const RasterHeader& other, std::string_view which);

}  // namespace quelm
