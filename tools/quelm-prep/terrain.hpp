// Terrain processing of quelm-prep: depression filling, flow directions split
// into a cardinal and a diagonal part, contributing areas, the catchment of
// an outlet, aggregation to coarser cells and the visit order of the routing
// network.  Everything works on one square-cell raster held row-major from
// the north (index = row * ncol + col, row 0 the northmost); a cell without
// data holds NaN.
#pragma once

#include <cstdint>
#include <vector>

namespace quelm::prep {

struct Grid {
  int nrow = 0, ncol = 0;
  double west = 0.0, north = 0.0;  // edges of the raster, metres
  double cell = 1.0;               // side of a square cell, metres
  std::vector<double> z;           // elevation; NaN where there are no data

  std::int64_t size() const { return static_cast<std::int64_t>(nrow) * ncol; }
  bool valid(int r, int c) const;
};

// The eight neighbours, by index d = 0..7: N, NE, E, SE, S, SW, W, NW
// (even d cardinal, odd d diagonal).  Row steps count southwards as the
// raster is stored, column steps eastwards.
inline constexpr int kRowStep[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr int kColStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// The direction code of the routing rasters: 5 + 3 x (column step) + (row
// step counted northwards).  Code 5 is the cell itself.
int direction_code(int d);
inline constexpr int kNoDir = -1;

// The outflow of one cell: a cardinal part (share card_frac, towards
// neighbour card_dir, even) and a diagonal part (share diag_frac, towards
// neighbour diag_dir, odd); shares add up to 1 for a cell that drains and
// are both 0 for a sink.  slope is the bed slope of the flow (tangent),
// before any lower bound is applied.
struct Outflow {
  float card_frac = 0.0f, diag_frac = 0.0f;
  std::int8_t card_dir = kNoDir, diag_dir = kNoDir;
  float slope = 0.0f;
};

// The flood of a raster from its seeds (priority-flood, Barnes, Lehman and
// Mulla 2014, with a first-in first-out queue for the cells it raises or
// meets at the current level): filled holds the elevations with every
// depression filled to its spill level, order the cells in the order the
// flood reached them (never decreasing in filled elevation, so a cell comes
// after every cell it can drain into), parent the neighbour each cell was
// reached from (kNoDir for a seed).  Cells outside in_mask (when given) and
// cells without data are never entered.
struct Flood {
  std::vector<double> filled;
  std::vector<std::int32_t> order;
  std::vector<std::int8_t> parent;
};

// Seeds: every cell with data on the raster's border or next to a cell
// without data (water leaves the terrain there).
Flood flood_from_edges(const Grid& g);
// One seed, the outlet; only cells of mask are entered (mask 1 = inside).
Flood flood_from_outlet(const Grid& g, const std::vector<std::uint8_t>& mask, std::int64_t outlet);

// The flow of every cell over the filled surface by the D-infinity method
// (Tarboton 1997): the steepest of the eight triangular facets around the
// cell, each spanned by one cardinal and one diagonal neighbour, gives the
// flow angle; the flow is shared between the facet's two neighbours in
// proportion to the angle (all to the cardinal one along a cardinal
// direction, all to the diagonal one along a diagonal).  Cells without a
// lower neighbour (flats and filled depressions) drain to the neighbour the
// flood reached them from, so every flat leads out to its spill point.
// Neighbours outside mask (when not empty) are not used.
std::vector<Outflow> flow_directions(const Grid& g, const Flood& f, const std::vector<std::uint8_t>& mask = {});

// Contributing area of every cell, in cells (the cell itself included),
// accumulated along the shares in the reverse of the flood order.
std::vector<double> contributing_area(const Grid& g, const Flood& f, const std::vector<Outflow>& flow);

// The catchment of an outlet: the cells of which at least half the water
// reaches it along the shares (the outlet included).
std::vector<std::uint8_t> catchment_of(const Grid& g, const Flood& f, const std::vector<Outflow>& flow,
                                       std::int64_t outlet);

// The catchment cut out of its raster: the smallest window of whole blocks
// of k x k cells (anchored at the catchment's north-west corner) that holds
// it, each block one cell of the result.  Its elevation is the mean filled
// elevation of its catchment cells; it belongs to the result when at least
// half of its cells belong to the catchment, or when it holds the outlet.
// With k = 1 this is the clipping alone.
struct Clipped {
  Grid grid;                       // NaN outside the catchment
  std::vector<std::uint8_t> mask;  // 1 inside
  std::int64_t outlet = -1;        // index in grid
  int row0 = 0, col0 = 0;          // the window's first row and column in the source raster
};
Clipped clip_and_aggregate(const Grid& g, const std::vector<double>& filled, const std::vector<std::uint8_t>& mask,
                           std::int64_t outlet, int k);

// The routing network of a clipped catchment: every cell drains, through
// cells of the catchment only, to the outlet.
struct Network {
  Flood flood;
  std::vector<Outflow> flow;    // the outlet has no outflow parts here
  std::vector<double> area;     // contributing area in cells
  std::vector<std::int32_t> sequence;  // every cell after all cells that drain into it; the outlet last
  std::int64_t dropped = 0;     // cells of the mask the outlet could not be reached from
};
Network build_network(Grid& g, std::vector<std::uint8_t>& mask, std::int64_t outlet);

// Lakes of a network.  Each 8-connected group of lake cells of the mask is
// one lake; it drains into one cell off the lake, its reservoir cell: the
// cell from which the flood from the outlet entered the lake (its spill
// point).  Every lake cell drains along a shortest path through the lake
// to the reservoir cell, which routes all its water along one part (its
// larger one); the sequence and areas of net are rebuilt.  lake is cleared
// outside the mask.  The outlet must not be a lake cell.
struct Lake {
  std::vector<std::int32_t> cells;
  std::int32_t reservoir = -1;
};
std::vector<Lake> route_lakes(const Grid& g, const std::vector<std::uint8_t>& mask, std::vector<std::uint8_t>& lake,
                              Network& net, std::int64_t outlet);

// A flag raster of the source (lake cells) on the cells of a clipped and
// aggregated catchment: a coarse cell is flagged when at least half of its
// catchment cells are.
std::vector<std::uint8_t> aggregate_flags(const Grid& g, const std::vector<std::uint8_t>& flags,
                                          const std::vector<std::uint8_t>& mask, const Clipped& c, int k);

// A value raster of the source on the cells of a clipped and aggregated
// catchment: the mean over each coarse cell's catchment cells (NaN off the
// catchment).
std::vector<double> aggregate_mean(const Grid& g, const std::vector<double>& values,
                                   const std::vector<std::uint8_t>& mask, const Clipped& c, int k);

// The cells of mask ordered so that every cell comes after all cells that
// drain into it (Kahn's topological sort of the network).  Empty when the
// network has a cycle or a part leads outside mask.
std::vector<std::int32_t> topological_order(const Grid& g, const std::vector<std::uint8_t>& mask,
                                            const std::vector<Outflow>& flow);

}  // namespace quelm::prep
