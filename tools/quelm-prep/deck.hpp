// The deck directory written from a clipped catchment and its network: the
// rasters in quelm's ASCII layout, the DEM parameter file, the fifteen
// routing rasters, the cell sequence, the reservoir file, the parameter,
// soil, initial-condition and rain files from templates, quelm.fnames and a
// README of what was done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prep.hpp"
#include "terrain.hpp"

namespace quelm::prep {

// The bound on the nodes connected to one node (N1) the deck declares.
inline constexpr int kN1 = 30;

struct DeckInput {
  const Options& opt;
  const Grid& source;          // the DEM as read
  const Clipped& clipped;      // the catchment's window, possibly aggregated
  const Network& net;          // its routing network
  const std::string& srs;      // name of the DEM's coordinate system ("" unknown)
  std::int64_t source_outlet;  // the outlet in the DEM
  int k;                       // aggregation
  const std::vector<std::uint8_t>& lake;  // lake cells of the clipped grid (empty: none)
  const std::vector<Lake>& lakes;         // each with its reservoir cell
  const std::vector<double>& base;        // mesh thickness of the clipped grid's cells (empty: IVERT 0)
};

// Writes every file into opt.out (made when missing) and fills the deck's
// sizes into rep.
void write_deck(const DeckInput& in, Report& rep);

// The routing number of raster cell (row from the north, column), both from
// 0: columns first, rows from the south, from 1.
inline int routing_number(int nrow, int r, int c) { return c * nrow + (nrow - r); }

}  // namespace quelm::prep
