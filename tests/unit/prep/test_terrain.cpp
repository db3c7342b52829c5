// The terrain core of quelm-prep on synthetic terrains with known answers:
// planes (directions, shares, slopes, contributing areas), a V valley
// (channel cells), a pit and a flat (filled, every cell drains out), the
// catchment, aggregation and the topological order of the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "terrain.hpp"
#include "unit/prep/synthetic.hpp"

namespace quelm {
namespace {

using namespace prep;
using test::at;

std::size_t idx(const Grid& g, int r, int c) { return static_cast<std::size_t>(r) * g.ncol + c; }

// The neighbour a part leads to.
std::size_t target(const Grid& g, std::size_t i, int d) {
  return i + static_cast<std::ptrdiff_t>(kRowStep[d]) * g.ncol + kColStep[d];
}

TEST(PrepTerrain, DirectionCodesMatchTheRoutingTable) {
  // N, NE, E, SE, S, SW, W, NW: code 5 + 3 x (column step) + (row step northwards).
  const int expected[8] = {6, 9, 8, 7, 4, 1, 2, 3};
  for (int d = 0; d < 8; ++d) EXPECT_EQ(direction_code(d), expected[d]) << d;
}

TEST(PrepTerrain, TiltedPlanesDrainDownTheGradient) {
  struct Case {
    const char* name;
    double ge, gs;          // fall per metre eastwards and southwards
    int card, diag;         // expected neighbours (kNoDir when the part carries nothing)
    double diag_share;
  };
  const double generic = std::atan(0.02 / 0.05) / (std::numbers::pi / 4);
  const Case cases[] = {
      {"south", 0.0, 0.03, 4, kNoDir, 0.0},
      {"east", 0.04, 0.0, 2, kNoDir, 0.0},
      {"west", -0.04, 0.0, 6, kNoDir, 0.0},
      {"south-east diagonal", 0.02, 0.02, kNoDir, 3, 1.0},
      {"east by south-east", 0.05, 0.02, 2, 3, generic},
      {"north by north-west", -0.01, -0.03, 0, 7, std::atan(1.0 / 3.0) / (std::numbers::pi / 4)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Grid g = test::plane(12, 15, k.ge, k.gs);
    const Flood f = flood_from_edges(g);
    const std::vector<Outflow> flow = flow_directions(g, f);
    const double gradient = std::hypot(k.ge, k.gs);
    // Interior cells see the whole plane around them.
    for (int r = 1; r < g.nrow - 1; ++r)
      for (int c = 1; c < g.ncol - 1; ++c) {
        const Outflow& o = flow[idx(g, r, c)];
        EXPECT_EQ(o.card_frac > 0 ? o.card_dir : kNoDir, k.card) << r << " " << c;
        EXPECT_EQ(o.diag_frac > 0 ? o.diag_dir : kNoDir, k.diag) << r << " " << c;
        EXPECT_NEAR(o.diag_frac, k.diag_share, 1e-6);
        EXPECT_NEAR(o.card_frac + o.diag_frac, 1.0, 1e-6);
        EXPECT_NEAR(o.slope, gradient, 1e-5 * gradient);
      }
    // The contributing area leaving the raster is the whole raster, whatever the split.
    const std::vector<double> area = contributing_area(g, f, flow);
    double out = 0.0;
    for (std::size_t i = 0; i < area.size(); ++i)
      if (flow[i].card_frac == 0 && flow[i].diag_frac == 0) out += area[i];
    EXPECT_NEAR(out, static_cast<double>(g.size()), 1e-6 * g.size());
  }
}

TEST(PrepTerrain, ContributingAreasAreTheUpslopeCellCounts) {
  // Along a cardinal or a diagonal direction the flow does not spread: a
  // cell collects exactly the cells upslope of it on its line.
  const Grid south = test::plane(9, 7, 0.0, 0.05);
  const Grid diagonal = test::plane(9, 7, 0.05, 0.05);
  for (const Grid* g : {&south, &diagonal}) {
    const Flood f = flood_from_edges(*g);
    const std::vector<Outflow> flow = flow_directions(*g, f);
    const std::vector<double> area = contributing_area(*g, f, flow);
    for (int r = 0; r < g->nrow; ++r)
      for (int c = 0; c < g->ncol; ++c) {
        // Upslope cells: rows north in the column, or the diagonal
        // north-west.  The east column and the south row of the diagonal
        // plane cannot go on south-east: they drain along the edge and
        // collect more.
        if (g == &diagonal && (r == g->nrow - 1 || c == g->ncol - 1)) continue;
        const double upslope = g == &south ? r + 1 : std::min(r, c) + 1;
        EXPECT_NEAR(area[idx(*g, r, c)], upslope, 1e-9) << r << " " << c;
      }
  }
}

TEST(PrepTerrain, VValleyChannelLiesAlongTheValleyLine) {
  const Grid g = test::v_valley(25, 19, 0.1, 0.005);
  const int mid = g.ncol / 2;
  const Flood f = flood_from_edges(g);
  const std::vector<Outflow> flow = flow_directions(g, f);
  const std::vector<double> area = contributing_area(g, f, flow);
  double hill_max = 0.0, channel_min = 1e300;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c)
      (c == mid ? channel_min : hill_max) =
          c == mid ? std::min(channel_min, area[idx(g, r, c)]) : std::max(hill_max, area[idx(g, r, c)]);
  // Far from the head and the south edge each hillslope cell next to the
  // channel collects its row of 9 cells; the channel collects both
  // hillslopes, more than any hillslope cell.
  EXPECT_NEAR(area[idx(g, 12, mid - 1)], 9.0, 0.1);
  EXPECT_NEAR(area[idx(g, 12, mid + 1)], 9.0, 0.1);
  ASSERT_LT(hill_max, channel_min);
  // The outlet, the lowest edge cell, collects the whole valley.
  EXPECT_NEAR(area[idx(g, g.nrow - 1, mid)], static_cast<double>(g.size()), 1e-6 * g.size());
  // Any threshold between the two marks the valley line and nothing else.
  for (const double threshold : {hill_max + 1e-6, 0.5 * (hill_max + channel_min), channel_min}) {
    for (int r = 0; r < g.nrow; ++r)
      for (int c = 0; c < g.ncol; ++c) EXPECT_EQ(area[idx(g, r, c)] >= threshold, c == mid) << r << " " << c;
  }
}

// The number of steps from cell i to the first cell outside `region`,
// following the larger part; -1 when it takes more than limit steps.
int steps_out(const Grid& g, const std::vector<Outflow>& flow, std::size_t i, const std::vector<std::uint8_t>& region,
              int limit) {
  for (int n = 0; n <= limit; ++n) {
    if (!region[i]) return n;
    const Outflow& o = flow[i];
    if (o.card_frac == 0 && o.diag_frac == 0) return -1;
    i = target(g, i, o.card_frac >= o.diag_frac ? o.card_dir : o.diag_dir);
  }
  return -1;
}

TEST(PrepTerrain, PitIsFilledToItsSpillLevelAndDrains) {
  // A plane falling south with a pit 3 m deep in the middle: the flood
  // fills it to the level of its lowest rim cell, and every cell reaches
  // the outlet at the south edge.
  Grid g = test::plane(15, 15, 0.0, 0.02);
  const double rim = at(g, 8, 7);  // the pit's lowest neighbour is south of it
  at(g, 7, 7) -= 3.0;
  const Flood f = flood_from_edges(g);
  EXPECT_DOUBLE_EQ(f.filled[idx(g, 7, 7)], rim);
  for (std::size_t i = 0; i < g.z.size(); ++i) EXPECT_GE(f.filled[i], g.z[i]);
  const std::vector<Outflow> flow = flow_directions(g, f);
  const std::vector<double> area = contributing_area(g, f, flow);
  // The column above the pit drains through it (and more: its filled
  // surface lies below the cells beside it), and everything leaves through
  // the south edge.
  EXPECT_GE(area[idx(g, 7, 7)], 8.0);
  double out = 0.0;
  for (int c = 0; c < g.ncol; ++c) out += area[idx(g, 14, c)];
  EXPECT_NEAR(out, 225.0, 1e-9);
  std::vector<std::uint8_t> mask(g.z.size(), 1);
  const std::vector<std::int32_t> order = topological_order(g, mask, flow);
  EXPECT_EQ(order.size(), g.z.size());
}

TEST(PrepTerrain, DirectionsOnAFlatLeadOutOfIt) {
  // A 9 x 9 flat at 10 m inside walls at 20 m, with one notch in the south
  // wall at 9 m leading to an edge cell at 8 m.
  Grid g = test::blank(13, 13);
  std::fill(g.z.begin(), g.z.end(), 20.0);
  std::vector<std::uint8_t> flat(g.z.size(), 0);
  for (int r = 2; r <= 10; ++r)
    for (int c = 2; c <= 10; ++c) at(g, r, c) = 10.0, flat[idx(g, r, c)] = 1;
  at(g, 11, 6) = 9.0;
  at(g, 12, 6) = 8.0;
  const Flood f = flood_from_edges(g);
  const std::vector<Outflow> flow = flow_directions(g, f);
  std::vector<std::uint8_t> all(g.z.size(), 1);
  EXPECT_EQ(topological_order(g, all, flow).size(), g.z.size());
  // Every flat cell leaves the flat through the notch along a shortest
  // path: at most one step more than its chessboard distance to the notch.
  for (int r = 2; r <= 10; ++r)
    for (int c = 2; c <= 10; ++c) {
      const int n = steps_out(g, flow, idx(g, r, c), flat, 100);
      const int cheb = std::max(std::abs(r - 11), std::abs(c - 6));
      EXPECT_GE(n, cheb) << r << " " << c;
      EXPECT_LE(n, cheb + 1) << r << " " << c;
    }
  // and the notch collects all of it.
  const std::vector<double> area = contributing_area(g, f, flow);
  EXPECT_GE(area[idx(g, 11, 6)], 81.0 + 1.0 - 1e-9);
}

TEST(PrepTerrain, CatchmentClippingAndAggregationOfAValley) {
  const Grid g = test::v_valley(30, 21, 0.1, 0.01);
  const int mid = g.ncol / 2;
  const Flood f = flood_from_edges(g);
  const std::vector<Outflow> flow = flow_directions(g, f);
  // An outlet half way down the channel, row 14: its catchment is the
  // valley north of it.  A hillslope cell of row 14 itself, d cells from
  // the channel, sends card^d of its water into the outlet (the rest goes
  // south-east, past it): it belongs to the catchment when that is at least
  // half.  Rows further north lose less than half.
  const double card = 1.0 - std::atan(0.01 / 0.1) / (std::numbers::pi / 4);
  const std::int64_t outlet = static_cast<std::int64_t>(idx(g, 14, mid));
  const std::vector<std::uint8_t> mask = catchment_of(g, f, flow, outlet);
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c) {
      const bool in = r < 14 || (r == 14 && std::pow(card, std::abs(c - mid)) >= 0.5);
      EXPECT_EQ(mask[idx(g, r, c)] != 0, in) << r << " " << c;
    }
  EXPECT_EQ(mask[idx(g, 14, mid - 5)], 1);  // card^5 = 0.51
  EXPECT_EQ(mask[idx(g, 14, mid + 6)], 0);  // card^6 = 0.44
  for (const int k : {1, 3}) {
    SCOPED_TRACE(k);
    Clipped cl = clip_and_aggregate(g, f.filled, mask, outlet, k);
    EXPECT_EQ(cl.grid.nrow, (15 + k - 1) / k);
    EXPECT_EQ(cl.grid.ncol, 7 * 3 / k);
    EXPECT_DOUBLE_EQ(cl.grid.cell, 10.0 * k);
    EXPECT_DOUBLE_EQ(cl.grid.north, g.north);
    const Network net = build_network(cl.grid, cl.mask, cl.outlet);
    EXPECT_EQ(net.dropped, 0);
    // Every cell drains to the outlet: the sequence holds all of them, the
    // outlet last, and the outlet collects the whole catchment.
    const auto cells = std::count(cl.mask.begin(), cl.mask.end(), 1);
    ASSERT_EQ(static_cast<long>(net.sequence.size()), static_cast<long>(cells));
    EXPECT_EQ(net.sequence.back(), cl.outlet);
    EXPECT_NEAR(net.area[static_cast<std::size_t>(cl.outlet)], static_cast<double>(cells), 1e-6 * cells);
    // Coarse cells keep the valley's shape: away from the valley line each
    // block is a piece of a hillslope plane, whose mean over the block is
    // the plane at its centre, so the coarse hillslopes still fall at least
    // 0.1 towards the middle.
    const int cmid = cl.grid.ncol / 2;
    for (int r = 0; r + 1 < cl.grid.nrow; ++r)  // the outlet's row holds blocks partly outside
      for (int c = 0; c < cl.grid.ncol; ++c)
        if (std::abs(c - cmid) >= 2 && cl.mask[idx(cl.grid, r, c)]) {
          EXPECT_GE(net.flow[idx(cl.grid, r, c)].slope, 0.1 - 1e-6) << r << " " << c;
        }
  }
}

TEST(PrepTerrain, TopologicalOrderPutsEveryCellAfterItsDonorsAndRefusesCycles) {
  const Grid g = test::fractal(40, 10.0, 7);
  const Flood f = flood_from_edges(g);
  const std::vector<Outflow> flow = flow_directions(g, f);
  std::vector<std::uint8_t> all(g.z.size(), 1);
  const std::vector<std::int32_t> order = topological_order(g, all, flow);
  ASSERT_EQ(order.size(), g.z.size());
  std::vector<std::size_t> place(g.z.size());
  for (std::size_t k = 0; k < order.size(); ++k) place[static_cast<std::size_t>(order[k])] = k;
  for (std::size_t i = 0; i < g.z.size(); ++i) {
    const Outflow& o = flow[i];
    if (o.card_frac > 0) {
      EXPECT_LT(place[i], place[target(g, i, o.card_dir)]);
    }
    if (o.diag_frac > 0) {
      EXPECT_LT(place[i], place[target(g, i, o.diag_dir)]);
    }
  }
  // Two cells draining into each other, and a part leading outside the mask.
  std::vector<Outflow> cycle(4);
  const Grid two = test::blank(2, 2);
  cycle[0].card_frac = 1, cycle[0].card_dir = 2;  // east
  cycle[1].card_frac = 1, cycle[1].card_dir = 6;  // west
  std::vector<std::uint8_t> m(4, 1);
  EXPECT_TRUE(topological_order(two, m, cycle).empty());
  std::vector<Outflow> out(4);
  out[0].card_frac = 1, out[0].card_dir = 2;
  m[1] = 0;
  EXPECT_TRUE(topological_order(two, m, out).empty());
}

}  // namespace
}  // namespace quelm
