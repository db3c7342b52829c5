// quelm-prep: a DEM file to a complete quelm deck directory.  The pipeline
// (read, fill, directions, accumulation, outlet, clipping, aggregation,
// network, deck) is one call, used by the command and by the tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "terrain.hpp"

namespace quelm::prep {

// A refusal of the input: the message says what is wrong and what to do.
struct PrepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The hydraulic parameters of the routing rasters, from the small parameter
// file (one "name value" per line, '#' starts a comment).
struct RoutingParams {
  double channel_area = 1.0e5;       // contributing area (m2) from which a cell is a channel
  double channel_ks = 40.0;          // Gauckler-Strickler coefficient of channel cells
  double hillslope_ks = 10.0;        // ... of hillslope cells
  double channel_width = 2.0;        // flow width of a channel cell at channel_area (m)
  double channel_width_exp = 0.0;    // width grows as (area / channel_area)^exp
  double hillslope_width = 0.0;      // flow width of a hillslope cell; 0: the cell size
  double channel_hgexp1 = 0.0, channel_hgexp2 = 0.0;    // hydraulic-geometry exponents
  double hillslope_hgexp1 = 0.0, hillslope_hgexp2 = 0.0;
  double min_slope = 1.0e-3;         // lower bound of the bed slopes (flats, filled pits)
  double qscale = 1.0;               // discharge scale
};
RoutingParams read_routing_params(const std::string& path);

struct Options {
  std::string dem;           // any raster GDAL reads
  std::string out;           // the deck directory (made when missing)
  bool has_outlet = false;   // else: the lowest cell on the edge of the data
  double outlet_x = 0.0, outlet_y = 0.0;
  double snap = 0.0;         // search distance (m) for the highest-accumulation cell
  int aggregate = 1;         // cells per side of a coarse cell; 0: the smallest that fits the capacities
  std::string params;        // routing parameter file ("" for the defaults)
  RoutingParams routing;     // filled from params by run_prep
  bool routing_only = false; // ISIMGR 3 instead of the coupled ISIMGR 2
  double tmax = 7200.0;      // end time (s)
  double rain = 5.0e-5;      // rain rate (m/s) from time 0
  double rain_end = 1800.0;  // and its end
  double dt = 10.0;          // routing step of a routing-only run
  int nstr = 3;              // layers
  double depth = 2.0;        // mesh depth below the surface (m)
  double water_table = 0.5;  // initial water-table depth below the surface (m)
  std::string template_dir;  // parm, soil, ic, atm, surfinp templates that replace the built-in ones
  std::string lakes;         // raster of the DEM's grid, nonzero on lake cells ("" none)
  double lake_depth = 2.0;   // depth of a lake's pool below its surface (m)
  std::string base;          // raster of the DEM's grid: mesh thickness of each cell (m), IVERT 3 ("" none)
};

struct StageTime {
  std::string name;
  double seconds = 0.0;
};

struct Report {
  int NROW = 0, NCOL = 0, NCELL = 0, NNOD = 0, NTRI = 0;
  int aggregate = 1;
  double cell = 0.0;
  int outlet_routing = 0;     // routing number of the outlet in the deck
  double area_m2 = 0.0;       // catchment area of the deck
  int channel_cells = 0;
  int NUMRES = 0;             // lakes, each a reservoir
  std::int64_t dropped = 0;   // cells of the clipped catchment cut off by aggregation
  double datum_shift = 0.0;   // added to every elevation so none is 0
  std::vector<StageTime> stages;
  long peak_rss_kb = 0;
};

// Runs the whole pipeline and writes the deck; throws PrepError on refusal.
Report run_prep(Options opt);

// The terrain stages alone on a raster already in memory (the benchmark):
// fill, directions, accumulation, the catchment of the lowest edge cell,
// clipping and aggregation by k, and the network of the result.
Report process_terrain(const Grid& g, int k);

}  // namespace quelm::prep
