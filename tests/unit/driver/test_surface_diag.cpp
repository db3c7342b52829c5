// hgraph: the atmospheric sums, their split into overland and return flow by
// node state, and the surface flags with their four log lines.
#include <gtest/gtest.h>

#include <string>

#include "driver/surface_diag.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

using test::TempDir;

// Threshold handed to hgraph as the air-dry pressure head; a head exactly equal to it already
// counts as air dry, as the case with PNEW = -100.0 expects.
constexpr double kPMIN = -100.0;

// One surface node, filled by position: state code, pressure head, potential flux P, actual flux
// A. Positive fluxes enter the soil (rain, infiltration), negative ones leave it (evaporation,
// exfiltration).
struct Node {
  int IFATM;
  double PNEW, P, A;
};

// HGFLAG counts from 0 here while the log counts from 1, so HGFLAG[0] is the flag printed as
// HGFLAG(1).
struct Outcome {
  mb_hgraph mb;
  std::array<int, 9> HGFLAG{};
  std::string log;
};

Outcome run(std::initializer_list<Node> nodes, double TIME = 1.5) {
  TempDir dir;
  Channels io(dir.path());
  io.open_output(ch::surface_flag, "flags.txt");
  const int NNOD = static_cast<int>(nodes.size());
  AtmosphericState atm;
  size_atmospheric(atm, NNOD);
  RArray1 PNEW(NNOD);
  int i = 0;
  // The model arrays are 1-based, so i is raised before its first use.
  for (const Node& n : nodes) {
    ++i;
    atm.IFATM(i) = n.IFATM;
    atm.ATMPOT(i) = n.P;
    atm.ATMACT(i) = n.A;
    PNEW(i) = n.PNEW;
  }
  Outcome o;
  hgraph(io, NNOD, TIME, kPMIN, atm, PNEW, o.mb, o.HGFLAG);
  // The channel is still open when the log is read back, so buffered lines must reach the file
  // first.
  io.flush_all();
  o.log = dir.read("flags.txt");
  return o;
}

TEST(Hgraph, SumsAndSplitByNodeState) {
  struct Case {
    const char* name;
    Node node;
    double ovl, ret;
    std::array<int, 9> flags;
  };
  // Where overland flow arises it is P - A, and return flow is the exfiltrated part: ponded with P
  // = 0.5 and A = -0.2 gives 0.7 and 0.2. Under evaporation, P = -0.1 and A = -0.3 leave 0.2 for
  // both. An air-dry node exfiltrating under rain yields only the rain, 0.1, and no return flow.
  const Case cases[] = {
      {"ponded, infiltrating", {ATM_PONDED, 0.3, 0.5, 0.2}, 0.3, 0.0, {}},
      {"ponded, exfiltrating", {ATM_PONDED, 0.3, 0.5, -0.2}, 0.7, 0.2, {}},
      {"saturated, exfiltrating under rain", {ATM_HEAD, 0.0, 0.1, -0.3}, 0.4, 0.3, {}},
      {"saturated, taking more than the rain", {ATM_HEAD, 0.0, 0.1, 0.3}, 0.0, 0.0, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"saturated, exfiltrating under evaporation", {ATM_HEAD, 0.0, -0.1, -0.3}, 0.2, 0.2, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"saturated, infiltrating under evaporation", {ATM_HEAD, 0.0, -0.1, 0.3}, 0.0, 0.0, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"air dry, infiltrating less than the rain", {ATM_HEAD, -100.0, 0.4, 0.1}, 0.3, 0.0, {0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"air dry, infiltrating more than the rain", {ATM_HEAD, -150.0, 0.1, 0.4}, 0.0, 0.0, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"air dry, infiltrating under evaporation", {ATM_HEAD, -150.0, -0.1, 0.4}, 0.0, 0.0, {0, 0, 0, 1, 0, 0, 0, 1, 0}},
      {"air dry, exfiltrating under rain", {ATM_HEAD, -150.0, 0.1, -0.4}, 0.1, 0.0, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"between air dry and saturation", {ATM_HEAD, -5.0, 0.1, 0.4}, 0.0, 0.0, {}},
      {"flux-controlled", {ATM_FLUX, -5.0, 0.1, 0.1}, 0.0, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run({c.node});
    EXPECT_DOUBLE_EQ(o.mb.POT_FLUX, c.node.P);
    EXPECT_DOUBLE_EQ(o.mb.ACT_FLUX, c.node.A);
    EXPECT_NEAR(o.mb.OVL_FLUX, c.ovl, 1e-15);
    EXPECT_NEAR(o.mb.RET_FLUX, c.ret, 1e-15);
    EXPECT_EQ(o.HGFLAG, c.flags);
    // Each raised flag writes four lines, so the air-dry case with flags 4 and 9 must log eight.
    int raised = 0;
    for (int f : c.flags) raised += f;
    int lines = 0;
    for (char ch : o.log) lines += ch == '\n';
    EXPECT_EQ(lines, 4 * raised);
  }
  // With no nodes the sums must still come out as zero.
  const Outcome none = run({});
  EXPECT_EQ(none.mb.POT_FLUX, 0.0);
  EXPECT_EQ(none.mb.OVL_FLUX, 0.0);
}

TEST(Hgraph, FlagLinesOfTheSurfaceFlagLog) {
  // Lines follow node order, then flag order; node 2 raises two flags. The match is exact,
  // including the space before the closing parenthesis in the HGFLAG(4) line.
  const Outcome o = run({{ATM_HEAD, 0.0, 0.1, 0.3}, {ATM_HEAD, -100.0, 0.4, 0.1}}, 2.0);
  EXPECT_EQ(o.log,
            " HGFLAG(1) AT SATURATED SURFACE NODE      1 (TIME=2.00E+00)\n"
            "           ACTUAL    INFLOW: INFILTRATION  ( 3.00000E-01)\n"
            "           POTENTIAL INFLOW: PRECIPITATION ( 1.00000E-01)\n"
            "           MAGNITUDE OF ACTUAL EXCEEDS MAGNITUDE OF POTENTIAL\n"
            " HGFLAG(4) AT AIR DRY   SURFACE NODE      2 (TIME=2.00E+00 )\n"
            "           ACTUAL    INFLOW: INFILTRATION  ( 1.00000E-01)\n"
            "           POTENTIAL INFLOW: PRECIPITATION ( 4.00000E-01)\n"
            "           INFILTRATION AT AN AIR DRY NODE\n"
            " HGFLAG(9) AT AIR DRY   SURFACE NODE      2 (TIME=2.00E+00)\n"
            "           ACTUAL    INFLOW: INFILTRATION  ( 1.00000E-01)\n"
            "           POTENTIAL INFLOW: PRECIPITATION ( 4.00000E-01)\n"
            "           SURFACE RUNOFF GENERATED AT AN AIR DRY NODE\n");
}

}  // namespace
}  // namespace quelm
