/*
 * Reads the routing input into a river network and a surface-water state, and stops with a fatal
 * error at the first inconsistency. Each stage relies on the one before it: the reservoir count
 * sizes the tables, the cell sequence is proved free of repeats, and only then is the network of
 * directions checked against it and handed to prepare_sweep. Cells are known by a routing number
 * that runs up a column from the south and then on to the next column, while the DEM tables count
 * rows from the north, so rows are flipped where the two meet. Lakes are tied to reservoirs last.
 */
#include "input/routing_input.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/check.hpp"
#include "common/fatal.hpp"
#include "surface/routing.hpp"

namespace quelm {

namespace {

// Six significant digits are enough for a message, and the longest such text, sign and exponent
// included, fits well within the 32 characters.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Gives a routing number together with its column and row, so that a user can find the cell in a
// raster; the row counts from the south, unlike the record order of the file.
std::string cell_text(int NROW, int l) {
  int col = 0, row = 0;
  routing_position(NROW, l, col, row);
  return "cell " + std::to_string(l) + " (column " + std::to_string(col) + ", row " + std::to_string(row) +
         " from the south)";
}

// Reservoir file: NUMRES, then with reservoirs one record per non-lake cell.
void read_reservoir_file(Channels& io, int slots, int NCELNL, int maxres, surfwater& sw) {
  FreeReader& rd = io.in(ch::reservoir);
  int numres = 0;
  rd.read("record 1 of the reservoir file (NUMRES)", numres);
  io.list(ch::dem_log, "numero serbatoi=", numres);
  if (numres < 0)
    fatal_error("the reservoir file gives a negative number of reservoirs (NUMRES = " + std::to_string(numres) +
                ")");
  // Refuses an excessive count before any array is sized from it.
  check_capacity(io, Capacity::MAXRES, numres, maxres);
  // Sized before the early return, because check_lakes reads RESERVR for the catchment cells even
  // when there are no reservoirs.
  size_surfwater(sw, slots, numres);
  if (numres == 0) return;

  io.list(ch::dem_log, "index_c  tipo_r(index_c) reservr(index_c)");
  for (int k = 1; k <= NCELNL; ++k) {
    int n = 0, tipo = 0, res = 0;
    rd.read("a cell record of the reservoir file (cell, TIPO_R, RESERVR)", n, tipo, res);
    // The number is used as an index below, so it must be inside 1..slots first. A cell named by
    // two records keeps the values of the later one.
    if (n < 1 || n > slots)
      fatal_error("cell record " + std::to_string(k) + " of the reservoir file names cell " + std::to_string(n) +
                  ", outside the raster's routing numbers 1.." + std::to_string(slots));
    // Reservoir 0 means none and is accepted only with type 0. With NUMRES = 3, the pair (type 1,
    // reservoir 0) is refused, while (type 0, reservoir 2) passes.
    if (res < 0 || res > numres || (tipo != 0 && res == 0))
      fatal_error("cell " + std::to_string(n) + " of the reservoir file carries reservoir number " +
                  std::to_string(res) + ", outside 1..NUMRES (NUMRES = " + std::to_string(numres) + ")");
    sw.TIPO_R(n) = tipo;
    sw.RESERVR(n) = res;
  }
  io.list(ch::dem_log, "livelli iniziali nei serbatoi");
  io.list(ch::dem_log, "caratteristiche", numres, " serbatoi");
}

// Reservoir-characteristics file: per reservoir its number and table, sill
// and initial level.  The initial level is stored with the reservoir whose
// record it closes, whatever the order of the records in the file.
void read_reservoir_characteristics(Channels& io, surfwater& sw) {
  FreeReader& rd = io.in(ch::reservoir_char);
  // Indexed by reservoir number, with element 0 unused. NUMRES records with distinct numbers in
  // 1..NUMRES leave no reservoir without a table.
  std::vector<bool> seen(static_cast<std::size_t>(sw.NUMRES) + 1, false);
  for (int rec = 1; rec <= sw.NUMRES; ++rec) {
    int k = 0, nha = 0;
    rd.read("a reservoir record of the reservoir-characteristics file (reservoir, N_HA)", k, nha);
    io.list(ch::dem_log, k, nha);
    io.list(ch::dem_log, "n_ha=", nha);
    if (k < 1 || k > sw.NUMRES)
      fatal_error("reservoir record " + std::to_string(rec) + " of the reservoir-characteristics file is for reservoir " +
                  std::to_string(k) + ", outside 1..NUMRES (NUMRES = " + std::to_string(sw.NUMRES) + ")");
    if (seen[static_cast<std::size_t>(k)])
      fatal_error("the reservoir-characteristics file gives reservoir " + std::to_string(k) + " twice");
    seen[static_cast<std::size_t>(k)] = true;
    // Both bounds on the table length are tested before the points are stored: the upper one
    // limits the index p, and the lower one guarantees the second point that H_FONDO is taken
    // from.
    if (nha > MAX_HA_POINTS)
      fatal_error("reservoir " + std::to_string(k) + " has a level-area table of " + std::to_string(nha) +
                  " points; at most " + std::to_string(MAX_HA_POINTS) + " are allowed");
    if (nha < 2)
      fatal_error("reservoir " + std::to_string(k) + " has a level-area table of " + std::to_string(nha) +
                  (nha == 1 ? " point" : " points") + "; at least 2 are needed (the second point is the bottom level)");
    sw.N_HA(k) = nha;
    for (int p = 1; p <= nha; ++p) {
      double level = 0.0, area = 0.0;
      rd.read("a point of a level-area table (level, area)", level, area);
      io.list(ch::dem_log, level, area);
      sw.HA_LEVEL(p, k) = level;
      sw.HA_AREA(p, k) = area;
      // Levels must rise strictly: 100, 101, 101 is refused at point 3. The comparison needs the
      // previous point already stored, and its negated form also refuses NaN.
      if (p > 1 && !(level > sw.HA_LEVEL(p - 1, k)))
        fatal_error("the level-area table of reservoir " + std::to_string(k) + " does not ascend: point " +
                    std::to_string(p) + " is not above point " + std::to_string(p - 1));
      // The area of the first point is left unchecked; from the bottom level upwards it must be
      // positive.
      if (p > 1 && !(area > 0.0))
        fatal_error("the level-area table of reservoir " + std::to_string(k) + " gives a non-positive area at point " +
                    std::to_string(p));
    }
    sw.H_FONDO(k) = sw.HA_LEVEL(2, k);
    io.list(ch::dem_log, "h_fondo=", sw.H_FONDO(k));
    rd.read("the sill level of a reservoir (H_SOGLIA)", sw.H_SOGLIA(k));
    io.list(ch::dem_log, "h_soglia=", sw.H_SOGLIA(k));
    double level0 = 0.0;
    rd.read("the initial level of a reservoir", level0);
    io.list(ch::dem_log, "liv.iniz.=", level0);
    // The old and new levels start equal, so the first step sees no change of level that the file
    // did not give.
    sw.H_RES_NEW(k) = level0;
    sw.H_RES_OLD(k) = level0;
  }
}

// Cell sequence: a header record, then NCELL routing numbers, each a
// catchment cell given once.
void read_cell_sequence(Channels& io, int NROW, int NCOL, int NCELL, const IArray2& INDCELWL, rivernetwork& rn) {
  FreeReader& rd = io.in(ch::cell_sequence);
  rd.read_line("the header record of the cell-sequence file");
  const int slots = routing_slots(NROW, NCOL);
  // One entry for each catchment cell. As repeats and outside cells are refused below, NCELL valid
  // entries cover the whole catchment when NCELL is its cell count.
  rn.CELLSEQ.resize(NCELL, 0);
  // For each routing number, the entry that first named it, or 0 while it has not been named; kept
  // as a position rather than a flag so that the message can quote it.
  std::vector<int> first(static_cast<std::size_t>(slots) + 1, 0);
  for (int k = 1; k <= NCELL; ++k) {
    int l = 0;
    rd.read("an entry of the cell sequence (CELLSEQ)", l);
    if (l < 1 || l > slots)
      fatal_error("entry " + std::to_string(k) + " of the cell sequence names routing number " + std::to_string(l) +
                  ", outside the raster (1.." + std::to_string(slots) + ")");
    int col = 0, row = 0;
    routing_position(NROW, l, col, row);
    // INDCELWL counts rows from the north, hence the flip: with NROW = 10, row 1 from the south is
    // table row 10.
    if (INDCELWL(NROW - row + 1, col) == 0)
      fatal_error("entry " + std::to_string(k) + " of the cell sequence names " + cell_text(NROW, l) +
                  ", which is outside the catchment");
    // A reference, so that storing k below marks the cell as visited.
    int& at = first[static_cast<std::size_t>(l)];
    if (at != 0)
      fatal_error("entry " + std::to_string(k) + " of the cell sequence lists " + cell_text(NROW, l) +
                  " again (first at entry " + std::to_string(at) + ")");
    at = k;
    rn.CELLSEQ(k) = l;
  }
}

// Reads the fifteen rasters from consecutive channels. For each k, exactly one of the two pointer
// tables is non-null and so selects the real or the integer reader; the order must stay the same
// as in routing_raster_names, which names the raster in messages.
void read_routing_rasters(Channels& io, const RasterHeader& grid, rivernetwork& rn) {
  RArray2* reals[15] = {&rn.CARFRAC, &rn.DIAFRAC, nullptr,    nullptr,    &rn.CARSLOPE,
                        &rn.DIASLOPE, &rn.CARLEN, &rn.DIALEN, &rn.CARKS,  &rn.DIAKS,
                        &rn.CARWID,  &rn.DIAWID, &rn.HGEXP1, &rn.HGEXP2, &rn.QSCALE};
  // The elements not listed are null, and reals supplies the raster for those.
  IArray2* ints[15] = {nullptr, nullptr, &rn.CARDIR, &rn.DIADIR};
  for (int k = 0; k < 15; ++k) {
    const int channel = ch::routing_raster_first + k;
    const RasterHeader h = reals[k] ? rast_input_real(io, channel, *reals[k]) : rast_input_int(io, channel, *ints[k]);
    check_raster_header(grid, h, std::string("routing raster ") + routing_raster_names[k]);
    // Overwritten by each raster in turn. The header check has just bounded the differences from
    // the DEM's edges, so keeping the last set is enough.
    rn.north = h.north;
    rn.south = h.south;
    rn.east = h.east;
    rn.west = h.west;
  }
}

}  // namespace

void check_routing_network(int NROW, int NCOL, int NCELL, const rivernetwork& rn, const IArray1& TIPO_R) {
  // Pointers to the rasters of one part of the flow and their names, so that a single loop body
  // checks the cardinal and the diagonal part alike.
  struct Part {
    const char* name;
    const RArray2 *frac, *slope, *len, *ks, *wid;
    const char *slope_name, *len_name, *ks_name, *wid_name;
    const IArray2* dir;
    const char* dir_name;
  };
  const Part parts[2] = {
      {"cardinal", &rn.CARFRAC, &rn.CARSLOPE, &rn.CARLEN, &rn.CARKS, &rn.CARWID, "CARSLOPE", "CARLEN", "CARKS",
       "CARWID", &rn.CARDIR, "CARDIR"},
      {"diagonal", &rn.DIAFRAC, &rn.DIASLOPE, &rn.DIALEN, &rn.DIAKS, &rn.DIAWID, "DIASLOPE", "DIALEN", "DIAKS",
       "DIAWID", &rn.DIADIR, "DIADIR"}};
  // Place of each routing number in the sequence (0: not a cell of the
  // catchment).  Every inflow must be complete before its cell is routed:
  // water sent to a cell outside the sequence never reaches the outlet, and
  // water sent to a cell already routed misses the sweep.
  std::vector<int> place(static_cast<std::size_t>(routing_slots(NROW, NCOL)) + 1, 0);
  // Uses the entries as indices without a test, which relies on read_cell_sequence having kept
  // them in 1..slots and distinct.
  for (int k = 1; k <= NCELL; ++k) place[static_cast<std::size_t>(rn.CELLSEQ(k))] = k;
  for (int k = 1; k <= NCELL; ++k) {
    const int l = rn.CELLSEQ(k);
    const bool outlet = k == NCELL;
    int col = 0, row = 0;
    routing_position(NROW, l, col, row);
    // A cell beyond the end of TIPO_R counts as having no reservoir, so a shorter array does not
    // cause a read out of range.
    const bool reservoir = l <= TIPO_R.size() && TIPO_R(l) != 0;
    for (const Part& p : parts) {
      // A part with fraction 0 carries no water, so its other rasters may hold anything at this
      // cell, even a direction code of 0.
      if ((*p.frac)(col, row) == 0.0) continue;
      // Negated so that NaN is refused along with zero and negative values.
      auto positive = [&](const RArray2& a, const char* name) {
        if (!(a(col, row) > 0.0))
          fatal_error(std::string("the routing raster ") + name + " gives " + num(a(col, row)) + " at " +
                      cell_text(NROW, l) + ", whose " + p.name + " part routes water; it must be positive");
      };
      // Required for reservoir cells too, unlike the channel parameters below.
      positive(rn.QSCALE, "QSCALE");
      if (!reservoir) {
        positive(*p.slope, p.slope_name);
        positive(*p.len, p.len_name);
        positive(*p.ks, p.ks_name);
        positive(*p.wid, p.wid_name);
        // Exponents of width and depth against discharge: beyond [0, 1] the
        // powers of the discharge in the celerity overflow to Infinity.
        for (const auto& [e, name] : {std::pair{&rn.HGEXP1, "HGEXP1"}, std::pair{&rn.HGEXP2, "HGEXP2"}})
          if (!((*e)(col, row) >= 0.0 && (*e)(col, row) <= 1.0))
            fatal_error(std::string("the routing raster ") + name + " gives " + num((*e)(col, row)) + " at " +
                        cell_text(NROW, l) + ", whose " + p.name +
                        " part routes water; a hydraulic-geometry exponent must lie in [0, 1]");
        // With both exponents in [0, 1] this can reach 0 only at HGEXP2 = 1 and HGEXP1 = 0.
        // Exponents HGEXP1 = 0.3 and HGEXP2 = 0.4 give 1 - 0.4 + 0.2 = 0.8.
        const double omega = 1.0 - rn.HGEXP2(col, row) + (2.0 / 3.0) * rn.HGEXP1(col, row);
        if (!(omega > 0.0))
          fatal_error("the hydraulic-geometry exponents HGEXP1, HGEXP2 at " + cell_text(NROW, l) +
                      " give 1 - HGEXP2 + (2/3) HGEXP1 = " + num(omega) + "; it must be positive");
      }
      if (outlet) continue;  // the outlet's outflow leaves the catchment
      const int code = (*p.dir)(col, row);
      const std::string where = std::string("the ") + p.dir_name + " direction code " + std::to_string(code) +
                                " of " + cell_text(NROW, l);
      if (code < 1 || code > 9) fatal_error(where + " is not a direction (1..9)");
      if (code == 5)
        fatal_error(where + " points to the cell itself; only the outlet (the last cell of the sequence) may");
      int dcol = 0, drow = 0;
      direction_steps(code, dcol, drow);
      // Must come before the number of the receiving cell is formed, since stepping off the end of
      // a column would yield a valid number elsewhere. With NROW = 10, cell 10 (column 1, row 10)
      // plus one row gives 11, which is column 2, row 1.
      if (col + dcol < 1 || col + dcol > NCOL || row + drow < 1 || row + drow > NROW)
        fatal_error(where + " leads outside the raster");
      const int down = l + NROW * dcol + drow;
      const int at = place[static_cast<std::size_t>(down)];
      if (at == 0)
        fatal_error(where + " leads to " + cell_text(NROW, down) + ", which is not a cell of the sequence");
      // Entry 12 may drain to entry 20 but not to entry 9. Positions therefore rise along every
      // routed path, which also rules out loops.
      if (at < k)
        fatal_error(where + " leads to " + cell_text(NROW, down) + ", visited before it (entry " +
                    std::to_string(at) + " of the cell sequence, against " + std::to_string(k) +
                    "); a cell must come after every cell that drains into it");
    }
  }
}

void read_routing_input(Channels& io, const RasterHeader& grid, int NCELL, int NCELNL, const IArray2& INDCELWL,
                        double DELTA_X, double DELTA_Y, rivernetwork& rn, surfwater& sw, int maxres) {
  const int NROW = grid.NROW, NCOL = grid.NCOL;
  check_capacity(io, Capacity::MAXCEL, NCELL, cap::MAXCEL);
  rn.DELTA_X = DELTA_X;
  rn.DELTA_Y = DELTA_Y;
  const int slots = routing_slots(NROW, NCOL);
  read_reservoir_file(io, slots, NCELNL, maxres, sw);
  // Without reservoirs the characteristics file is not read at all.
  if (sw.NUMRES != 0) read_reservoir_characteristics(io, sw);
  read_cell_sequence(io, NROW, NCOL, NCELL, INDCELWL, rn);
  read_routing_rasters(io, grid, rn);
  // Needs the sequence, the rasters and TIPO_R complete, and must pass before prepare_sweep works
  // on the network.
  check_routing_network(NROW, NCOL, NCELL, rn, sw.TIPO_R);
  prepare_sweep(NROW, NCELL, rn);
}

void check_lakes(int NROW, int NCOL, const IArray2& INDCEL, const IArray2& INDCELWL, const IArray2& LAKES_MAP,
                 const surfwater& sw) {
  // Cells off the lakes that carry each reservoir number, and the first
  // lake cell of each lake number.
  std::vector<int> carriers(static_cast<std::size_t>(sw.NUMRES) + 1, 0);
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      if (INDCEL(i, j) == 0) continue;
      // INDCEL is indexed by row from the north, so the position is converted to the routing
      // number that RESERVR uses.
      const int r = sw.RESERVR(routing_number(NROW, i, j));
      if (r >= 1 && r <= sw.NUMRES) ++carriers[static_cast<std::size_t>(r)];
    }
  auto where = [](int i, int j) {
    return "the lake cell at row " + std::to_string(i) + ", column " + std::to_string(j) + " of the lakes raster";
  };
  for (int i = 1; i <= NROW; ++i)
    for (int j = 1; j <= NCOL; ++j) {
      const int r = LAKES_MAP(i, j);
      // Lake numbers outside the catchment are ignored, since no water is gathered there.
      if (r <= 0 || INDCELWL(i, j) == 0) continue;
      if (r > sw.NUMRES)
        fatal_error(where(i, j) + " belongs to lake " + std::to_string(r) + ", but the reservoir file gives " +
                    std::to_string(sw.NUMRES) + " reservoirs (NUMRES); a lake is the reservoir of its number");
      const int n = carriers[static_cast<std::size_t>(r)];
      if (n == 0)
        fatal_error(where(i, j) + " belongs to lake " + std::to_string(r) +
                    ", but no catchment cell off the lakes carries reservoir " + std::to_string(r) +
                    " in the reservoir file: the water falling on the lake would reach no cell");
      if (n > 1)
        fatal_error(where(i, j) + " belongs to lake " + std::to_string(r) + ", and " + std::to_string(n) +
                    " cells carry reservoir " + std::to_string(r) +
                    " in the reservoir file: each would gather the lake's water, only one may");
    }
}

// Names for each cell of the sequence the cell that takes its water: the reservoir's carrier for a
// lake cell, the cell itself otherwise. If cell 37 carries reservoir 2, every sequence cell of
// lake 2 gets 37. Slots outside the sequence stay 0.
void input_cells(int NROW, int NCOL, const IArray2& LAKES_MAP, const rivernetwork& rn, surfwater& sw) {
  const int slots = routing_slots(NROW, NCOL);
  sw.INPUT_CELL.resize(slots, 0);
  sw.INPUT_CELL.fill(0);
  // The cell carrying each reservoir (check_lakes made it one per lake).
  std::vector<int> carrier(static_cast<std::size_t>(std::max(sw.NUMRES, 0)) + 1, 0);
  for (int l = 1; l <= slots && l <= sw.RESERVR.size(); ++l) {
    const int r = sw.RESERVR(l);
    if (r >= 1 && r <= sw.NUMRES) carrier[static_cast<std::size_t>(r)] = l;
  }
  for (int k = 1; k <= rn.CELLSEQ.size(); ++k) {
    const int l = rn.CELLSEQ(k);
    int col = 0, row = 0;
    routing_position(NROW, l, col, row);
    // A lakes raster smaller than the grid, such as an empty one, is taken as no lake here, and
    // the cell keeps its own water.
    const int r = LAKES_MAP.size1() >= NROW && LAKES_MAP.size2() >= col ? LAKES_MAP(NROW - row + 1, col) : 0;
    sw.INPUT_CELL(l) = (r >= 1 && r <= sw.NUMRES) ? carrier[static_cast<std::size_t>(r)] : l;
  }
}

// The lake checks need RESERVR filled by the first call, and input_cells needs the single carrier
// per lake that check_lakes enforces.
void read_routing_input(Channels& io, const DemState& dem, rivernetwork& rn, surfwater& sw) {
  read_routing_input(io, dem.header, dem.NCELL, dem.NCELNL, dem.INDCELWL, dem.DELTA_X, dem.DELTA_Y, rn, sw);
  check_lakes(dem.NROW, dem.NCOL, dem.INDCEL, dem.INDCELWL, dem.LAKES_MAP, sw);
  input_cells(dem.NROW, dem.NCOL, dem.LAKES_MAP, rn, sw);
}

}  // namespace quelm
