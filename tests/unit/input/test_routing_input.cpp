// The routing input: reservoir file, reservoir characteristics, cell sequence
// and the fifteen routing rasters, with the checks that keep the network
// inside its arrays.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "input/routing_input.hpp"
#include "support/workdir.hpp"

namespace quelm::test {
namespace {

// A 3 x 2 raster whose north-east cell lies outside the catchment.  Routing
// numbers (column-first from the south):   3 | 6
//                                          2 | 5
//                                          1 | 4
// Column 1 drains south, its bottom cell east to the outlet 4; cell 5 drains
// south to 4.  The outlet's code points east, out of the raster.
struct Deck {
  std::string reservoir = "0   NUMRES\n";
  std::string characteristics;
  // One title line, then the cells in the order they are routed. A cell must come before the one
  // it drains into, so column 1 is listed as 3, 2, 1 and the outlet 4 is last.
  std::string sequence = "cell sequence\n3\n2\n1\n5\n4\n";
  // One text per raster, in the order of routing_raster_names, with the north row first. Tests
  // edit them by index: 2 is CARDIR, 3 DIADIR, 6 CARLEN and 14 QSCALE.
  std::array<std::string, 15> rows;
  std::string qscale_header;  // replaces the QSCALE raster's header when set
  // Five of the six raster cells belong to the catchment. maxres is the reservoir limit handed to
  // the reader; a test that raises NUMRES above it would meet the capacity stop first.
  int NCELL = 5, NCELNL = 5, maxres = cap::MAXRES;

  TempDir dir;
  Channels io{dir.path()};
  rivernetwork rn;
  surfwater sw;

  Deck() {
    // In CARDIR, code 4 leads south and 8 east. Cell 1 is the lower left entry, so its 8 sends the
    // water to cell 4. The zeros at the upper right belong to cell 6, which is not routed. DIAFRAC
    // is zero throughout, so no diagonal part is active.
    rows = {"1 0\n1 1\n1 1\n",  // CARFRAC
            "0 0\n0 0\n0 0\n",  // DIAFRAC
            "4 0\n4 4\n8 8\n",  // CARDIR
            "0 0\n0 0\n0 0\n",  // DIADIR
            "0.01 0\n0.02 0.01\n0.01 0.03\n",  // CARSLOPE
            "0 0\n0 0\n0 0\n",
            "100 0\n100 100\n100 100\n",  // CARLEN
            "141 0\n141 141\n141 141\n",
            "30 0\n30 30\n30 30\n",  // CARKS
            "30 0\n30 30\n30 30\n",
            "5 0\n5 5\n5 5\n",  // CARWID
            "5 0\n5 5\n5 5\n",
            "0 0\n0 0\n0 0\n",  // HGEXP1
            "0 0\n0 0\n0 0\n",
            "1 1\n1 1\n2 1\n"};  // QSCALE
  }
  // The edges stay the same whatever the counts. For 3 by 2 they give cells of 100 by 100, which
  // agrees with the sizes passed in read().
  static std::string header(int nrow, int ncol) {
    return "north: 300.0\nsouth: 0.0\neast:  200.0\nwest:  0.0\nrows: " + std::to_string(nrow) +
           "\ncols: " + std::to_string(ncol) + "\n";
  }
  // Writes the deck's texts to files, opens them and runs the reader. The fields must be edited
  // before this call, since the files are made here and later changes would not reach the reader.
  void read() {
    io.open_output(ch::listing, "listing.txt");
    io.open_output(ch::dem_log, "dem.log");
    auto input = [&](int channel, const std::string& name, const std::string& text) {
      dir.write(name, text);
      io.open_input(channel, name);
    };
    input(ch::reservoir, "reservoir.txt", reservoir);
    input(ch::reservoir_char, "reservoir_char.txt", characteristics);
    input(ch::cell_sequence, "cellseq.txt", sequence);
    // Each raster has its own channel, numbered upwards from routing_raster_first. The special
    // header can replace only that of k = 14, QSCALE.
    for (int k = 0; k < 15; ++k)
      input(ch::routing_raster_first + k, std::string("raster_") + routing_raster_names[k] + ".txt",
            (k == 14 && !qscale_header.empty() ? qscale_header : header(3, 2)) + rows[static_cast<std::size_t>(k)]);
    RasterHeader grid;
    grid.north = 300.0, grid.south = 0.0, grid.east = 200.0, grid.west = 0.0, grid.NROW = 3, grid.NCOL = 2;
    // Indexed by row from the north and column, unlike the routing numbers. The numbers run along
    // the rows, and 2 is left out because (1,2) stays 0: that is the north-east cell outside the
    // catchment, routing number 6.
    IArray2 INDCELWL(3, 2, 0);
    INDCELWL(1, 1) = 1;
    INDCELWL(2, 1) = 3, INDCELWL(2, 2) = 4;
    INDCELWL(3, 1) = 5, INDCELWL(3, 2) = 6;
    read_routing_input(io, grid, NCELL, NCELNL, INDCELWL, 100.0, 100.0, rn, sw, maxres);
  }
  std::string file(const char* name) {
    io.flush_all();
    return dir.read(name);
  }
  // The message of the fatal stop the read ends with ("" when it does not stop).
  std::string stop_reason() {
    // Some stops carry a reason, while others leave it empty and write to the listing. The second
    // kind is returned with the prefix "(listing) ", so one string serves both and stays distinct
    // from the empty result of a read that succeeds.
    try {
      read();
    } catch (const RunStop& e) {
      return e.reason().empty() ? "(listing) " + file("listing.txt") : e.reason();
    }
    return "";
  }
};

// After the count, each line gives a cell, its TIPO_R and its RESERVR. Cell 5 is of type 1 and
// carries reservoir 1; the other cells have zeros.
const char* one_reservoir_cells = "1\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 1 1\n";
// Reservoir 1 with three level and area pairs, then the sill 2.5 and the initial level 1.75.
// H_FONDO is the level of the second point, here 1.0, which is why a table needs at least two
// points.
const char* one_reservoir_table = "1 3\n0.0 10.0\n1.0 200.0\n4.0 900.0\n2.5\n1.75\n";

TEST(RoutingInput, NetworkWithoutReservoirs) {
  Deck d;
  d.read();
  EXPECT_EQ(d.file("dem.log"), " numero serbatoi= 0\n");
  EXPECT_EQ(d.sw.NUMRES, 0);
  // The cell arrays cover all 6 routing numbers of the raster, including cell 6 outside the
  // catchment, while the sequence holds the 5 catchment cells.
  ASSERT_EQ(d.sw.TIPO_R.size(), 6);
  for (int l = 1; l <= 6; ++l) EXPECT_EQ(d.sw.TIPO_R(l) + d.sw.RESERVR(l), 0);
  ASSERT_EQ(d.rn.CELLSEQ.size(), 5);
  EXPECT_EQ(d.rn.CELLSEQ(1), 3);
  EXPECT_EQ(d.rn.CELLSEQ(5), 4);
  // Rasters by (column, row from the south): the last record is row 1.
  EXPECT_EQ(d.rn.CARDIR(1, 1), 8);
  EXPECT_EQ(d.rn.CARDIR(1, 3), 4);
  // Cell (2,1) is the second value of the last record, 0.03, and (1,2) the first of the middle
  // record, 0.02. Swapped indices or unturned rows would give other values.
  EXPECT_EQ(d.rn.CARSLOPE(2, 1), 0.03);
  EXPECT_EQ(d.rn.CARSLOPE(1, 2), 0.02);
  EXPECT_EQ(d.rn.QSCALE(1, 1), 2.0);
  EXPECT_EQ(d.rn.CARFRAC(2, 3), 0.0);
  EXPECT_EQ(d.rn.north, 300.0);
  EXPECT_EQ(d.rn.east, 200.0);
  EXPECT_EQ(d.rn.DELTA_X, 100.0);
  EXPECT_EQ(d.sw.QLAT.size(), 6);
  EXPECT_EQ(d.rn.SWEEP.size(), 5);  // ready for the sweep
}

TEST(RoutingInput, OneReservoirAndItsEcho) {
  Deck d;
  d.reservoir = one_reservoir_cells;
  d.characteristics = one_reservoir_table;
  d.maxres = 1;
  d.read();
  EXPECT_EQ(d.sw.TIPO_R(5), 1);
  EXPECT_EQ(d.sw.RESERVR(5), 1);
  EXPECT_EQ(d.sw.TIPO_R(4), 0);
  EXPECT_EQ(d.sw.N_HA(1), 3);
  EXPECT_EQ(d.sw.HA_LEVEL(3, 1), 4.0);
  EXPECT_EQ(d.sw.HA_AREA(2, 1), 200.0);
  EXPECT_EQ(d.sw.H_FONDO(1), 1.0);
  EXPECT_EQ(d.sw.H_SOGLIA(1), 2.5);
  EXPECT_EQ(d.sw.H_RES_OLD(1), 1.75);
  // The one initial level in the file fills both the old and the new level.
  EXPECT_EQ(d.sw.H_RES_NEW(1), 1.75);
  // The expected text is built with list_text, so the spacing of numbers is not spelled out here.
  // Nothing is echoed per cell: the line on the initial levels follows directly after the index_c
  // heading.
  const std::string expected = list_text("numero serbatoi=", 1) +
                               list_text("index_c  tipo_r(index_c) reservr(index_c)") +
                               list_text("livelli iniziali nei serbatoi") +
                               list_text("caratteristiche", 1, " serbatoi") + list_text(1, 3) +
                               list_text("n_ha=", 3) + list_text(0.0, 10.0) + list_text(1.0, 200.0) +
                               list_text(4.0, 900.0) + list_text("h_fondo=", 1.0) + list_text("h_soglia=", 2.5) +
                               list_text("liv.iniz.=", 1.75);
  EXPECT_EQ(d.file("dem.log"), expected);
}

// Records given in the order 2, 1: each reservoir keeps its own table, sill
// and initial level.
TEST(RoutingInput, ReservoirRecordsInAnyOrder) {
  Deck d;
  d.reservoir = "2\n1 0 0\n2 3 2\n3 0 0\n4 0 0\n5 1 1\n";
  // Reservoir 2 comes first, with levels 5 and 6, sill 7 and initial level 6.5. Values must be
  // stored under the number in the record: stored by position, these would end up under reservoir
  // 1.
  d.characteristics = "2 2\n5.0 10.0\n6.0 20.0\n7.0\n6.5\n1 2\n0.0 1.0\n1.0 2.0\n3.0\n0.5\n";
  d.maxres = 2;
  d.read();
  EXPECT_EQ(d.sw.H_FONDO(2), 6.0);
  EXPECT_EQ(d.sw.H_SOGLIA(2), 7.0);
  EXPECT_EQ(d.sw.H_RES_OLD(2), 6.5);
  EXPECT_EQ(d.sw.H_FONDO(1), 1.0);
  EXPECT_EQ(d.sw.H_RES_OLD(1), 0.5);
  EXPECT_EQ(d.sw.TIPO_R(2), 3);
  EXPECT_EQ(d.sw.RESERVR(2), 2);
}

TEST(RoutingInput, TooManyReservoirsGetTheCapacityMessage) {
  Deck d;
  // The file ends after the count, so the limit has to be checked before any cell line is read.
  d.reservoir = std::to_string(cap::MAXRES + 1) + "\n";
  char expected[64];
  std::snprintf(expected, sizeof expected, " NUMRES=%7d  MAXRES=%7d\n", cap::MAXRES + 1, cap::MAXRES);
  EXPECT_EQ(d.stop_reason(), std::string("(listing) ") + expected);
}

// Each input that would route outside the arrays or the raster, or divide by
// zero, stops the run with a message naming the cell or reservoir.
TEST(RoutingInput, InputErrors) {
  // edit changes a fresh Deck before it is read; the lambdas capture nothing, so they convert to
  // plain function pointers. message need only be part of the reason.
  struct Case {
    const char* name;
    void (*edit)(Deck&);
    const char* message;
  };
  // Most cases change one input and leave the rest valid, so that the intended check is the one
  // that stops the run. In the direction cases the text position gives the cell: in "4 0\n4 8\n8
  // 8\n" the second value of the middle row is cell 5, whose code 8 leads east out of a raster two
  // columns wide.
  const Case cases[] = {
      {"negative NUMRES", [](Deck& d) { d.reservoir = "-1\n"; }, "negative number of reservoirs (NUMRES = -1)"},
      {"reservoir cell outside the raster",
       [](Deck& d) {
         d.reservoir = "1\n1 0 0\n7 1 1\n";
         d.characteristics = one_reservoir_table;
       },
       "names cell 7, outside the raster's routing numbers 1..6"},
      {"reservoir number above NUMRES",
       [](Deck& d) {
         d.reservoir = "1\n1 0 0\n2 1 2\n";
         d.characteristics = one_reservoir_table;
       },
       "cell 2 of the reservoir file carries reservoir number 2, outside 1..NUMRES (NUMRES = 1)"},
      {"reservoir cell without a reservoir",
       [](Deck& d) {
         d.reservoir = "1\n5 1 0\n";
         d.characteristics = one_reservoir_table;
       },
       "carries reservoir number 0, outside 1..NUMRES"},
      {"table for an unknown reservoir",
       [](Deck& d) {
         d.reservoir = one_reservoir_cells;
         d.characteristics = "2 3\n";
       },
       "is for reservoir 2, outside 1..NUMRES (NUMRES = 1)"},
      {"table longer than 30 points",
       [](Deck& d) {
         // No points follow the count of 31, so the length has to be refused before the table is
         // read.
         d.reservoir = one_reservoir_cells;
         d.characteristics = "1 31\n";
       },
       "reservoir 1 has a level-area table of 31 points; at most 30 are allowed"},
      {"table without a bottom point",
       [](Deck& d) {
         d.reservoir = one_reservoir_cells;
         d.characteristics = "1 1\n0.0 5.0\n";
       },
       "at least 2 are needed"},
      {"table levels not ascending",
       [](Deck& d) {
         // Points 2 and 3 share the level 2.0: equal levels are refused as well as falling ones.
         d.reservoir = one_reservoir_cells;
         d.characteristics = "1 3\n0.0 1.0\n2.0 5.0\n2.0 6.0\n3.0\n2.0\n";
       },
       "the level-area table of reservoir 1 does not ascend: point 3 is not above point 2"},
      {"reservoir given twice",
       [](Deck& d) {
         // Two reservoirs are allowed and declared here; with a limit of 1 the count itself would
         // stop the run before the second table for reservoir 1 was reached.
         d.maxres = 2;
         d.reservoir = "2\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 1 1\n";
         d.characteristics = "1 2\n0 1\n1 1\n2\n1\n1 2\n0 1\n1 1\n2\n1\n";
       },
       "gives reservoir 1 twice"},
      {"sequence outside the raster", [](Deck& d) { d.sequence = "h\n3\n2\n9\n5\n4\n"; },
       "entry 3 of the cell sequence names routing number 9, outside the raster (1..6)"},
      {"sequence outside the catchment", [](Deck& d) { d.sequence = "h\n3\n2\n1\n6\n4\n"; },
       "entry 4 of the cell sequence names cell 6 (column 2, row 3 from the south), which is outside the catchment"},
      {"sequence repeats a cell", [](Deck& d) { d.sequence = "h\n3\n2\n1\n2\n4\n"; },
       "entry 4 of the cell sequence lists cell 2 (column 1, row 2 from the south) again (first at entry 2)"},
      {"direction off the top of the raster", [](Deck& d) { d.rows[2] = "6 0\n4 4\n8 8\n"; },
       "the CARDIR direction code 6 of cell 3 (column 1, row 3 from the south) leads outside the raster"},
      {"direction off the east edge", [](Deck& d) { d.rows[2] = "4 0\n4 8\n8 8\n"; },
       "the CARDIR direction code 8 of cell 5 (column 2, row 2 from the south) leads outside the raster"},
      {"no such direction", [](Deck& d) { d.rows[2] = "4 0\n10 4\n8 8\n"; }, "code 10 of cell 2 (column 1, row 2 "},
      {"a cell pointing to itself", [](Deck& d) { d.rows[2] = "4 0\n5 4\n8 8\n"; },
       "points to the cell itself; only the outlet (the last cell of the sequence) may"},
      {"direction to a cell outside the catchment", [](Deck& d) { d.rows[2] = "4 0\n4 6\n8 8\n"; },
       "the CARDIR direction code 6 of cell 5 (column 2, row 2 from the south) leads to cell 6 (column 2, row 3 "
       "from the south), which is not a cell of the sequence"},
      {"sequence visiting a cell before one draining into it", [](Deck& d) { d.sequence = "h\n2\n3\n1\n5\n4\n"; },
       "the CARDIR direction code 4 of cell 3 (column 1, row 3 from the south) leads to cell 2 (column 1, row 2 "
       "from the south), visited before it (entry 1 of the cell sequence, against 2)"},
      {"diagonal direction of a routed part",
       [](Deck& d) {
         // The lower left value is cell 1. The fraction 0.5 switches on its diagonal part, and
         // only then is its code 1 checked; the other diagonal parts stay at 0 and their codes are
         // ignored.
         d.rows[1] = "0 0\n0 0\n0.5 0\n";
         d.rows[3] = "0 0\n0 0\n1 0\n";
         d.rows[5] = "0 0\n0 0\n0.01 0\n";
       },
       "the DIADIR direction code 1 of cell 1 (column 1, row 1 from the south) leads outside the raster"},
      {"routing raster of another grid",
       [](Deck& d) {
         // The raster has four rows in both header and data, so it reads without error by itself
         // and fails only when compared with the 3 by 2 grid.
         d.qscale_header = Deck::header(4, 2);
         d.rows[14] = "1 1\n1 1\n1 1\n1 1\n";
       },
       "routing raster QSCALE"},
      {"zero length of a routed part", [](Deck& d) { d.rows[6] = "100 0\n0 100\n100 100\n"; },
       "the routing raster CARLEN gives 0 at cell 2 (column 1, row 2 from the south), whose cardinal part routes "
       "water; it must be positive"},
      {"zero discharge scale", [](Deck& d) { d.rows[14] = "1 1\n1 1\n1 0\n"; }, "QSCALE gives 0 at cell 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deck d;
    c.edit(d);
    const std::string reason = d.stop_reason();
    // If the read does not stop, reason is empty and the message is not found in it, so a check
    // that no longer refuses its input fails here.
    EXPECT_NE(reason.find(c.message), std::string::npos) << reason;
  }
}

// What the routing leaves alone is not refused: a disabled part's code, the
// outlet's code, and the mc parameters of a reservoir cell.
TEST(RoutingInput, UnusedCodesAndParametersAreNotChecked) {
  Deck d;
  d.rows[3] = "0 0\n0 0\n0 0\n";  // diagonal codes 0, diagonal parts off
  d.rows[6] = "100 0\n100 0\n100 100\n";  // cell 5 is a reservoir: no reach length
  d.reservoir = one_reservoir_cells;
  d.characteristics = one_reservoir_table;
  d.maxres = 1;
  // The outlet's code still leads east out of the raster, as in the default deck. The same zero
  // length at cell 2, which does route water, is refused in InputErrors.
  EXPECT_EQ(d.stop_reason(), "");
}

// A row of three catchment cells whose west cell is lake 1; the cells' routing
// numbers are their columns.  The exchange gathers the lake's water at the
// cell carrying reservoir 1 and gives the lake that reservoir's level, so a
// lake must name one reservoir carried by exactly one cell off the lakes.
TEST(CheckLakes, EachLakeIsTheReservoirOfOneCell) {
  // lake is written at the west cell of the lakes raster, and RESERVR gives the reservoir number
  // carried by each of the three cells from west to east.
  struct Case {
    const char* name;
    int lake, NUMRES;
    std::array<int, 3> RESERVR;
    const char* message;  // "" when accepted
  };
  const Case cases[] = {
      {"lake carried by the east cell", 1, 1, {0, 0, 1}, ""},
      {"no lake", 0, 0, {0, 0, 0}, ""},
      {"lake without reservoirs", 1, 0, {0, 0, 0},
       "the lake cell at row 1, column 1 of the lakes raster belongs to lake 1, but the reservoir file gives 0 "
       "reservoirs (NUMRES)"},
      {"lake number above NUMRES", 2, 1, {0, 0, 1}, "belongs to lake 2, but the reservoir file gives 1 reservoirs"},
      {"lake whose reservoir no cell carries", 1, 1, {0, 0, 0},
       "no catchment cell off the lakes carries reservoir 1"},
      {"lake gathered twice", 1, 1, {0, 1, 1}, "and 2 cells carry reservoir 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IArray2 INDCEL(1, 3, 0), INDCELWL(1, 3, 0), LAKES_MAP(1, 3, 0);
    for (int j = 1; j <= 3; ++j) INDCEL(1, j) = INDCELWL(1, j) = j;
    LAKES_MAP(1, 1) = c.lake;
    // A lake cell loses its number in INDCEL but keeps it in INDCELWL, so the two arrays differ
    // exactly on the lake.
    if (c.lake > 0) INDCEL(1, 1) = 0;
    surfwater sw;
    // The arrays must be sized for the three cells before RESERVR is filled in the loop below.
    size_surfwater(sw, 3, c.NUMRES);
    for (int l = 1; l <= 3; ++l) sw.RESERVR(l) = c.RESERVR[static_cast<std::size_t>(l - 1)];
    std::string reason;
    try {
      check_lakes(1, 3, INDCEL, INDCELWL, LAKES_MAP, sw);
    } catch (const RunStop& e) {
      // A stop without a reason gets a text of its own; otherwise it would look like acceptance,
      // which is the empty string.
      reason = e.reason().empty() ? "(no reason)" : e.reason();
    }
    if (*c.message == '\0')
      EXPECT_EQ(reason, "");
    else
      EXPECT_NE(reason.find(c.message), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace quelm::test
