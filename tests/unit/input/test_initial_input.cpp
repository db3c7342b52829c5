// The initial-conditions file: the five ways of giving the heads, the
// initial ponding and the listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "input/initial_input.hpp"
#include "input_deck.hpp"

namespace quelm {
namespace {

using test::InputDeck;

// Four surface nodes over two layers: 12 nodes.
Mesh two_layer_mesh() {
  Mesh m;
  m.NNOD = 4;
  m.NSTR = 2;
  // N counts the nodes of NSTR + 1 node layers, 4 * (2 + 1) = 12. It is set by hand and heads()
  // repeats the 12, so they have to change together.
  m.N = 12;
  return m;
}

// In these tests iprt1 = 1 turns the node-by-node tables of the listing on and 0 turns them off;
// the echo of a constant value appears either way.
RunParams params(bool routing, int iprt1) {
  RunParams p;
  p.routing_active = routing;
  p.IPRT1 = iprt1;
  return p;
}

// Twelve heads: the four surface values, then `below` on the buried nodes.
std::vector<double> heads(std::vector<double> surface, double below) {
  // resize pads only what is missing: an empty list gives twelve times `below`, four surface
  // values give nodes 1 to 4 followed by eight buried ones.
  surface.resize(12, below);
  return surface;
}

// The text of a case holds INDP and IPOND, then a head for INDP 0 or a water-table position for 3
// and 4, and last the ponding.
TEST(InitialConditions, HeadsAndPonding) {
  struct Case {
    std::string name;
    bool routing;
    int iprt1;
    std::string text;
    int indp, ipond;
    double wtpos;
    std::vector<double> ptimep, pondnod;
    std::string listing;
  };
  const std::string uniform_echo = "\n     CONSTANT INITIAL PRESSURE HEAD          =    -1.50000E+00\n";
  // A ponding head replaces a surface head only where it is positive. With 0.1 0.0 -0.2 0.3 over
  // -1.5, nodes 1 and 4 become 0.1 and 0.3 while 2 and 3 stay at -1.5; PONDNOD still keeps all
  // four values as read.
  const std::vector<Case> cases = {
      {"uniform head", false, 1, "0 0\n-1.5\n", 0, 0, 0.0, heads({}, -1.5), {0, 0, 0, 0}, uniform_echo},
      // Without routing the ponding record is not even read.
      {"ponding ignored without routing", false, 1, "0 2\n-1.5\n", 0, 0, 0.0, heads({}, -1.5), {0, 0, 0, 0},
       uniform_echo},
      {"hydrostatic from the surface reads nothing more", false, 1, "2 1\n", 2, 0, 0.0, heads({}, 0.0),
       {0, 0, 0, 0}, ""},
      {"water table above the base", false, 1, "3 0\n1.5\n", 3, 0, 1.5, heads({}, 0.0), {0, 0, 0, 0}, ""},
      {"water table below the surface", false, 1, "4 0\n0.75\n", 4, 0, 0.75, heads({}, 0.0), {0, 0, 0, 0}, ""},
      {"uniform ponding raises the surface heads", true, 1, "0 1\n-1.5\n0.05\n", 0, 1, 0.0,
       heads({0.05, 0.05, 0.05, 0.05}, -1.5), {0.05, 0.05, 0.05, 0.05},
       uniform_echo + "\n     CONSTANT INITIAL PONDING HEAD           =     5.00000E-02\n"},
      {"negative ponding leaves the heads", true, 1, "0 1\n-1.5\n-0.1\n", 0, 1, 0.0, heads({}, -1.5),
       {-0.1, -0.1, -0.1, -0.1}, uniform_echo + "\n     CONSTANT INITIAL PONDING HEAD           =    -1.00000E-01\n"},
      {"ponding per node", true, 1, "0 2\n-1.5\n0.1 0.0 -0.2 0.3\n", 0, 2, 0.0, heads({0.1, -1.5, -1.5, 0.3}, -1.5),
       {0.1, 0.0, -0.2, 0.3},
       uniform_echo +
           "\n INITIAL PONDING HEAD\n"
           "     1    1.000E-01     2    0.000E+00     3   -2.000E-01     4    3.000E-01\n"},
      {"ponding per node, short listing", true, 0, "0 2\n-1.5\n0.1 0.0 -0.2 0.3\n", 0, 2, 0.0,
       heads({0.1, -1.5, -1.5, 0.3}, -1.5), {0.1, 0.0, -0.2, 0.3}, uniform_echo},
      {"ponding per node over a hydrostatic start", true, 1, "2 2\n0.1 0.0 -0.2 0.3\n", 2, 2, 0.0,
       heads({0.1, 0.0, 0.0, 0.3}, 0.0), {0.1, 0.0, -0.2, 0.3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDeck d;
    d.input(ch::initial, "ic", c.text);
    InitialInput ic;
    read_initial_conditions(d.io(), params(c.routing, c.iprt1), two_layer_mesh(), ic);
    EXPECT_EQ(ic.INDP, c.indp);
    EXPECT_EQ(ic.IPOND, c.ipond);
    EXPECT_EQ(ic.WTPOS, c.wtpos);
    // Comparing whole vectors also checks their lengths, so the reader has to size both arrays
    // even where the file gives no values. Exact equality is enough because each expected number
    // is either zero or stands in the file.
    EXPECT_EQ(ic.PTIMEP.vec(), c.ptimep);
    EXPECT_EQ(ic.PONDNOD.vec(), c.pondnod);
    EXPECT_EQ(d.listing(), c.listing);
  }
}

TEST(InitialConditions, HeadsPerNodeAreListedFourPairsALine) {
  const std::string values = "-1 -2 -3 -4 -5 -6\n-7 -8 -9 -10 -11 -12\n";
  const std::string rows =
      "     1   -1.000E+00     2   -2.000E+00     3   -3.000E+00     4   -4.000E+00\n"
      "     5   -5.000E+00     6   -6.000E+00     7   -7.000E+00     8   -8.000E+00\n"
      "     9   -9.000E+00    10   -1.000E+01    11   -1.100E+01    12   -1.200E+01\n";
  {
    InputDeck d;
    d.input(ch::initial, "ic", "1 0\n" + values);
    InitialInput ic;
    read_initial_conditions(d.io(), params(false, 1), two_layer_mesh(), ic);
    // The index counts from 1: the tenth value is -10, where counting from 0 would give -11.
    EXPECT_EQ(ic.PTIMEP(10), -10.0);
    EXPECT_EQ(d.listing(), "\n INITIAL PRESSURE HEAD\n" + rows);
  }
  {
    // With ponding the listing shows the heads already raised by it.
    InputDeck d;
    d.input(ch::initial, "ic", "1 1\n" + values + "0.05\n");
    InitialInput ic;
    read_initial_conditions(d.io(), params(true, 1), two_layer_mesh(), ic);
    std::string raised = rows;
    // The replaced range stops before the first newline, which stays in place. Only this row
    // changes, since it holds exactly the four surface nodes that 0.05 raises.
    raised.replace(0, raised.find('\n'),
                   "     1    5.000E-02     2    5.000E-02     3    5.000E-02     4    5.000E-02");
    EXPECT_EQ(d.listing(), "\n     CONSTANT INITIAL PONDING HEAD           =     5.00000E-02\n"
                           "\n INITIAL PONDING+PRESSURE HEAD\n" +
                               raised);
  }
  {
    InputDeck d;
    d.input(ch::initial, "ic", "1 0\n" + values);
    InitialInput ic;
    read_initial_conditions(d.io(), params(false, 0), two_layer_mesh(), ic);
    // Heads given per node have no constant to echo, so without the tables nothing at all is
    // printed.
    EXPECT_EQ(d.listing(), "");
  }
}

// No rule gives the heads for another INDP: the value is refused at once.
TEST(InitialConditions, UnknownIndpIsRefused) {
  // The two values lie just outside the accepted 0 to 4. The rest of the text would be valid for
  // INDP 0, so only the code itself can cause the stop.
  for (const int indp : {5, -1}) {
    InputDeck d;
    d.input(ch::initial, "ic", std::to_string(indp) + " 0\n-1.5\n");
    InitialInput ic;
    EXPECT_THROW(read_initial_conditions(d.io(), params(false, 1), two_layer_mesh(), ic), RunStop);
    EXPECT_EQ(d.listing(), "\n     INCORRECT INPUT VALUE FOR INDP: " + std::string(indp == 5 ? "     5" : "    -1") + "\n");
  }
}

TEST(InitialConditions, TooFewHeadsIsAnInputError) {
  InputDeck d;
  d.input(ch::initial, "ic", "1 0\n-1 -2 -3\n");
  InitialInput ic;
  try {
    read_initial_conditions(d.io(), params(false, 1), two_layer_mesh(), ic);
    // Reached only if the reader returns normally; without it a missing stop would pass unnoticed.
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason().find("initial-conditions file"), std::string::npos) << s.reason();
    EXPECT_NE(s.reason().find("end of file"), std::string::npos) << s.reason();
  }
}

}  // namespace
}  // namespace quelm
