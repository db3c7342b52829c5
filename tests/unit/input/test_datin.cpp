// The whole start-up input in order: parameter file, grid parameter file,
// initial conditions, soil file, then the 3-D sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "input/datin.hpp"
#include "input_deck.hpp"

namespace quelm {
namespace {

using test::InputDeck;

// Assembles the parameter file, with lists appended unchanged as its tail. The caller supplies
// newline-terminated records in reading order: output times, NODVP nodes, CONTR nodes, then
// QOUTCEL cells, the last three each led by a count. "0 0 0\n0\n0\n2 5 3\n" asks for no times, no
// nodes and the two discharge cells 5 and 3.
std::string parameter_text(int isimgr, int traflag, const std::string& lists) {
  return "1 0 " + std::to_string(traflag) + "\n" + std::to_string(isimgr) +
         " 0.05 0\n"
         "0 1.0E-2\n-1.0 -0.5 -2.0 -0.25\n-3.0 -2.0 -1.0 0.0\n0 0 0\n1.0 0 1\n0 1.0\n"
         "0 1.0E-3 1.0E-2 1.0E+9\n10 4 8\n3 500 1.0E-10\n0.1 1.0E-3 10.0 100.0\n0.01 1.2 0.0 0.5\n" +
         lists;
}
// One output time, surface node 4 for the profile, node 12 for partial output.
const std::string lists_ok = "0 0 1 50.0\n1 4\n1\n12\n0\n";

// Two triangles on the unit square, two layers of 1 m: 12 nodes, 12 tetrahedra.
const std::string grid_text =
    "1 1 2 20     NZONE NVEG NSTR N1\n"
    "4 2          NNOD NTRI\n"
    "0 0 2.0      IVERT ISP BASE\n"
    "0.5 0.5      ZRATIO\n"
    "10.0         surface elevation\n"
    "1 2 3 1\n"
    "2 4 3 1\n"
    "0.0 0.0\n1.0 0.0\n0.0 1.0\n1.0 1.0\n"
    "1            vegetation type\n";
// One constant pressure head of -1.5, which the test expects to find at the last node, 12, as
// well.
const std::string initial_text = "0 0\n-1.5\n";
// The last two rows hold one layer each, matching NSTR = 2 and NZONE = 1 in grid_text; their
// values differ so that a swapped layer shows up.
const std::string soil_text =
    "-100.0\n0 0.4\n0.02 0.5\n-0.1 -0.25 -10.0 0.5 1.0 0.2\n0\n"
    "1.5 2.0 0.5 -0.3 0.05\n3.0\n-1.0 0.25\n0.5 0.08 -0.2\n"
    "1.0E-4 1.0E-4 1.0E-5 1.0E-3 0.40 1.8 0.05 -1.0\n"
    "2.0E-4 2.0E-4 2.0E-5 2.0E-3 0.41 1.9 0.06 -1.1\n";

// Everything datin fills. Each run takes a fresh one, so no result can be left over from an
// earlier deck.
struct Outcome {
  RunParams p;
  Mesh m;
  InitialInput ic;
  SoilInput soil;
  DemState dem;
  rivernetwork rn;
  surfwater sw;
};

void open_deck(InputDeck& d, const std::string& parameters) {
  d.input(ch::parameter, "parm", parameters);
  d.input(ch::grid, "grid", grid_text);
  d.input(ch::initial, "ic", initial_text);
  d.input(ch::soil, "soil", soil_text);
  d.input(ch::lookup, "lookup", "");
}

TEST(Datin, GridInputReadsEveryFileInOrder) {
  InputDeck d;
  open_deck(d, parameter_text(0, 0, lists_ok));
  Outcome o;
  datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw);

  // 4 surface nodes on 2 + 1 levels give 12 nodes; 2 triangles times 2 layers times 3 tetrahedra
  // per prism give 12 elements.
  EXPECT_EQ(o.m.N, 12);
  EXPECT_EQ(o.m.NT, 12);
  EXPECT_EQ(o.ic.PTIMEP.size(), 12);
  EXPECT_EQ(o.ic.PTIMEP(12), -1.5);
  // Layer 2, zone 1: the first value of the last soil row. Rows stored in reverse would give
  // 1.0E-4.
  EXPECT_EQ(o.soil.PERMX(2, 1), 2.0E-4);
  EXPECT_FALSE(o.p.transport_active);

  const std::string l = d.listing();
  const std::vector<std::string> in_order = {"ISIMGR (0 ZURA3V", "DTREDM", "NNOD   (# OF NODES IN 2-D MESH)",
                                             "CONSTANT INITIAL PRESSURE HEAD", "PMIN  (AIR DRY",
                                             "SATURATED HYDRAULIC CONDUCTIVITY"};
  // Each search starts where the previous heading was found, so a heading printed too early is not
  // found and the test stops there.
  std::size_t at = 0;
  for (const std::string& s : in_order) {
    const std::size_t k = l.find(s, at);
    ASSERT_NE(k, std::string::npos) << s << " missing or out of order";
    at = k;
  }
  const std::string sizes =
      "\n     N     (# OF NODES IN 3-D MESH)          =       12\n"
      "     NT    (# OF TETRAHEDRA IN 3-D MESH)     =       12\n";
  // The sizes are unsigned: with a listing shorter than the expected text the subtraction below
  // would wrap and substr would throw.
  ASSERT_GE(l.size(), sizes.size());
  EXPECT_EQ(l.substr(l.size() - sizes.size()), sizes);
}

// A routing-only deck: the DEM surface and the routing input are read, the
// initial-conditions and soil files are not (their channels stay closed).
void open_routing_deck(InputDeck& d, const std::string& parameters, const std::string& lakes = "") {
  const std::string deck = std::string(QUELM_SOURCE_DIR) + "/tests/cases/routing_channel/";
  // Copies a file of the routing_channel case into the temporary directory under the same name and
  // opens it there.
  auto file = [&](int channel, const char* name) { d.input(channel, name, test::read_text(deck + name)); };
  d.input(ch::parameter, "parm", parameters);
  file(ch::dem_raster, "dem");
  file(ch::zone_raster, "zone");
  file(ch::dem_parameter, "demparm");
  // An empty argument keeps the lakes raster of the case; other text replaces it and has to
  // describe the same grid as the DEM.
  if (lakes.empty())
    file(ch::lakes_raster, "lakes");
  else
    d.input(ch::lakes_raster, "lakes", lakes);
  file(ch::vegetation_raster, "veg");
  file(ch::reservoir, "reservoir");
  file(ch::cell_sequence, "cellseq");
  // route01 to route15 go on 15 consecutive channels, starting at routing_raster_first.
  for (int k = 0; k < 15; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "route%02d", k + 1);
    file(ch::routing_raster_first + k, name);
  }
  d.io().open_output(ch::dem_log, "dem.log");
}

TEST(Datin, RoutingOnlyReadsTheDemAndTheNetwork) {
  InputDeck d;
  open_routing_deck(d, parameter_text(3, 0, "0 0 0\n0\n0\n2 5 3\n"));
  Outcome o;
  datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw);
  EXPECT_FALSE(o.p.subsurface_active);
  // The catchment is one row of five cells: 2 x 6 corners make 12 nodes, and two triangles per
  // cell make 10.
  EXPECT_EQ(o.m.NNOD, 12);
  EXPECT_EQ(o.m.NTRI, 10);
  EXPECT_EQ(o.dem.NCELL, 5);
  ASSERT_EQ(o.rn.CELLSEQ.size(), 5);
  EXPECT_EQ(o.rn.CELLSEQ(5), 5);
  EXPECT_EQ(o.sw.QLAT.size(), 5);
  // N and NT are printed, without a subsurface mesh behind them.
  EXPECT_NE(d.listing().find("N     (# OF NODES IN 3-D MESH)          =       12"), std::string::npos);
}

TEST(Datin, DischargeCellsOutsideTheSequenceAreRefused) {
  // The routing numbers run from 1 to 5, so 6 is just past the end and 0 just below the start. In
  // the second list the valid 5 comes first, so the check has to go beyond the first entry.
  for (const char* lists : {"0 0 0\n0\n0\n1 6\n", "0 0 0\n0\n0\n2 5 0\n"}) {
    SCOPED_TRACE(lists);
    InputDeck d;
    open_routing_deck(d, parameter_text(3, 0, lists));
    Outcome o;
    try {
      datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw);
      // Reached when datin returns normally; the try block is used instead of EXPECT_THROW so that
      // the status and the reason can be examined.
      FAIL() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find("is not a routing number of a catchment cell"), std::string::npos) << s.reason();
    }
    EXPECT_NE(d.listing().find("INCORRECT INPUT VALUE FOR QOUTCEL("), std::string::npos);
  }
}

// A lake cell whose number names no reservoir would index the reservoir
// levels past their end in the exchange: the routing input refuses it.
TEST(Datin, LakeWithoutItsReservoirIsRefused) {
  InputDeck d;
  // The discharge list is empty so that its check cannot stop the run first. The raster repeats
  // the 1 x 5 grid and marks the first cell as lake 1.
  open_routing_deck(d, parameter_text(3, 0, "0 0 0\n0\n0\n0\n"),
                    "north: 10.0\nsouth: 0.0\neast:  50.0\nwest:  0.0\nrows: 1\ncols: 5\n1 0 0 0 0\n");
  Outcome o;
  try {
    datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status(), RUN_FATAL);
    EXPECT_NE(s.reason().find("belongs to lake 1, but the reservoir file gives 0 reservoirs"), std::string::npos)
        << s.reason();
  }
}

TEST(Datin, TransportIsSwitchedOnByTraflag) {
  InputDeck d;
  // Same deck as the plain grid test except for the flag, so the difference in transport_active
  // comes from it alone.
  open_deck(d, parameter_text(0, 1, lists_ok));
  Outcome o;
  datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw);
  EXPECT_TRUE(o.p.transport_active);
  // The 3-D sizes close the input, so finding them shows that reading went through to the end.
  EXPECT_NE(d.listing().find("NT    (# OF TETRAHEDRA IN 3-D MESH)"), std::string::npos);
}

// The output lists index the node arrays: a node outside the mesh is refused
// once the mesh sizes are known, before the initial conditions are read.
TEST(Datin, OutputNodesOutsideTheMeshAreRefused) {
  struct Case {
    std::string lists, message;
  };
  // Profile nodes must lie on the surface, 1 to 4, and partial-output nodes in the whole mesh, 1
  // to 12. The cases take the first number past each end, 5 and 13, and the values 0 and -2 below
  // the start.
  const std::vector<Case> cases = {
      {"0 0 0\n1 5\n0\n0\n", "\n     INCORRECT INPUT VALUE FOR NODVP(     1):        5\n"},
      {"0 0 0\n1 0\n0\n0\n", "\n     INCORRECT INPUT VALUE FOR NODVP(     1):        0\n"},
      {"0 0 0\n0\n1\n13\n0\n", "\n     INCORRECT INPUT VALUE FOR CONTR(     1):       13\n"},
      {"0 0 0\n0\n1\n-2\n0\n", "\n     INCORRECT INPUT VALUE FOR CONTR(     1):       -2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lists);
    InputDeck d;
    open_deck(d, parameter_text(0, 0, c.lists));
    Outcome o;
    EXPECT_THROW(datin(d.io(), o.p, o.m, o.ic, o.soil, o.dem, o.rn, o.sw), RunStop);
    const std::string l = d.listing();
    ASSERT_GE(l.size(), c.message.size());
    // The refusal has to be the last text of the listing, so nothing may be printed after it.
    EXPECT_EQ(l.substr(l.size() - c.message.size()), c.message);
    EXPECT_EQ(l.find("CONSTANT INITIAL PRESSURE HEAD"), std::string::npos);
  }
}

}  // namespace
}  // namespace quelm
