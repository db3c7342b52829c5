/*
 * Turns an elevation grid into a single drainage network for a catchment, with all cells held in
 * row-major vectors that must share one grid's size. A flood rises from seed cells and yields a
 * filled surface, a parent direction for each flooded cell and a visiting order; flow directions
 * are then taken from that surface, and areas and catchment membership come from walking the order
 * backwards or forwards. The catchment is next cut out and averaged into coarser cells, and
 * build_network floods it again, this time from its outlet alone. route_lakes, if used, comes
 * after build_network, because it rewrites the flow, area and sequence that build_network stored.
 * The aggregate functions at the end bring further rasters onto the same coarse cells.
 */
#include "terrain.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <queue>

namespace quelm::prep {

// The bounds are tested before z is read, so callers may pass a neighbour that lies off the grid.
// NaN marks a cell without data.
bool Grid::valid(int r, int c) const {
  return r >= 0 && r < nrow && c >= 0 && c < ncol && !std::isnan(z[static_cast<std::size_t>(r) * ncol + c]);
}

// Maps a step to a digit from 1 to 9, where 5 would mean no step. One column up in index with the
// row unchanged gives 5 + 3 = 8, and the same with the row index falling by one gives 9.
int direction_code(int d) { return 5 + 3 * kColStep[d] - kRowStep[d]; }

namespace {

// Does no bounds check: d must be a real direction, not kNoDir, and must lead to a cell inside the
// grid, or the index wraps into another row.
std::size_t target_of(const Grid& g, std::size_t c, int d) {
  return c + static_cast<std::ptrdiff_t>(kRowStep[d]) * g.ncol + kColStep[d];
}

}  // namespace

namespace {

// Used with std::greater, so the lowest z is at the top of the queue. Falling back to seq on equal
// heights makes the flood order reproducible rather than dependent on the heap's layout.
struct Entry {
  double z;
  std::uint32_t seq;  // arrival order: cells at one level leave in the order they came
  std::int32_t idx;
  bool operator>(const Entry& o) const { return z > o.z || (z == o.z && seq > o.seq); }
};

// The flood proper.  closed marks the cells already reached or never to be
// entered; the seeds are reached at their own elevation.
Flood flood(const Grid& g, std::vector<std::uint8_t>& closed, const std::vector<std::int32_t>& seeds) {
  // Cells leave in order of non-decreasing filled height, and a parent always leaves before its
  // children. Later passes rely on both properties. A cell at 3 first reached from a rim at 5 is
  // raised to 5; one at 7 keeps its 7.
  Flood f;
  f.filled = g.z;
  f.parent.assign(static_cast<std::size_t>(g.size()), kNoDir);
  f.order.reserve(static_cast<std::size_t>(g.size()));
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  std::vector<std::int32_t> pit;  // first in, first out: the cells at the level being flooded
  std::size_t pit_head = 0;
  std::uint32_t seq = 0;
  for (const std::int32_t s : seeds) {
    closed[static_cast<std::size_t>(s)] = 1;
    open.push({f.filled[static_cast<std::size_t>(s)], seq++, s});
  }
  const int ncol = g.ncol;
  while (!open.empty() || pit_head < pit.size()) {
    std::int32_t c;
    // Pit cells go first: they stand at the level now being flooded, and nothing in the queue is
    // lower. They also avoid the cost of the heap.
    if (pit_head < pit.size()) {
      c = pit[pit_head++];
      if (pit_head == pit.size()) pit.clear(), pit_head = 0;
    } else {
      c = open.top().idx;
      open.pop();
    }
    f.order.push_back(c);
    const double zc = f.filled[static_cast<std::size_t>(c)];
    const int r = c / ncol, col = c % ncol;
    for (int d = 0; d < 8; ++d) {
      const int rn = r + kRowStep[d], cn = col + kColStep[d];
      if (rn < 0 || rn >= g.nrow || cn < 0 || cn >= ncol) continue;
      const std::int32_t n = rn * ncol + cn;
      std::uint8_t& cl = closed[static_cast<std::size_t>(n)];
      if (cl) continue;
      // Closed on discovery, not on leaving the queue, so a cell is entered once and its parent is
      // not overwritten by a later neighbour.
      cl = 1;
      // The parent direction points back from n to c, which is the opposite of d: 1 becomes 5 and
      // 6 becomes 2.
      f.parent[static_cast<std::size_t>(n)] = static_cast<std::int8_t>((d + 4) % 8);
      double& zn = f.filled[static_cast<std::size_t>(n)];
      // Cells exactly at the level take this branch too, so a flat is crossed breadth-first from
      // where it was entered.
      if (zn <= zc) {
        zn = zc;
        pit.push_back(n);
      } else {
        open.push({zn, seq++, n});
      }
    }
  }
  return f;
}

}  // namespace

Flood flood_from_edges(const Grid& g) {
  // Seeds are the cells from which water can leave the data: those on the grid's border and those
  // touching a cell without data.
  std::vector<std::uint8_t> closed(static_cast<std::size_t>(g.size()), 0);
  std::vector<std::int32_t> seeds;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c) {
      const std::int32_t i = r * g.ncol + c;
      if (!g.valid(r, c)) {
        // Closing cells without data keeps NaN out of the height comparisons and out of the order.
        closed[static_cast<std::size_t>(i)] = 1;
        continue;
      }
      bool edge = r == 0 || c == 0 || r == g.nrow - 1 || c == g.ncol - 1;
      for (int d = 0; d < 8 && !edge; ++d) edge = !g.valid(r + kRowStep[d], c + kColStep[d]);
      if (edge) seeds.push_back(i);
    }
  return flood(g, closed, seeds);
}

// With the outlet as the only seed, whatever the flood reaches is raised until it can drain there.
// Mask cells with no connected path to the outlet are absent from the order. The outlet is seeded
// without a check, so it must be a valid cell index.
Flood flood_from_outlet(const Grid& g, const std::vector<std::uint8_t>& mask, std::int64_t outlet) {
  std::vector<std::uint8_t> closed(static_cast<std::size_t>(g.size()));
  for (std::size_t i = 0; i < closed.size(); ++i) closed[i] = !(mask[i] && !std::isnan(g.z[i]));
  return flood(g, closed, {static_cast<std::int32_t>(outlet)});
}

// Looks at eight triangular facets around each cell, as in the D-infinity method, and splits the
// outflow between the two neighbours that bound the steepest one. Heights come from the filled
// surface; g.z only tells which cells have data. An empty mask admits all cells with data, and
// cells left out keep a default Outflow.
std::vector<Outflow> flow_directions(const Grid& g, const Flood& f, const std::vector<std::uint8_t>& mask) {
  std::vector<Outflow> out(static_cast<std::size_t>(g.size()));
  const double d1 = g.cell, d2 = g.cell * std::numbers::sqrt2, quarter = std::numbers::pi / 4.0;
  const int ncol = g.ncol;
  auto usable = [&](int r, int c) {
    return g.valid(r, c) && (mask.empty() || mask[static_cast<std::size_t>(r) * ncol + c]);
  };
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < ncol; ++c) {
      if (!usable(r, c)) continue;
      const std::size_t i = static_cast<std::size_t>(r) * ncol + c;
      const double e0 = f.filled[i];
      // The steepest facet; its flow angle (an arctangent) is formed for the
      // winner only.  Within a facet the angle is below 0 when s2 < 0 and
      // beyond the diagonal when s2 > s1.
      double best = 0.0, best_s1 = 0.0, best_s2 = 0.0;
      int best_card = kNoDir, best_diag = kNoDir, best_kind = 0;  // 0 cardinal, 1 inside, 2 diagonal
      for (int k = 0; k < 8; ++k) {
        // Facets come in pairs that share a cardinal direction (even numbers), with the diagonal
        // on either side. k = 2 gives directions 2 and 3, k = 3 gives 2 and 1, and k = 1 gives 0
        // and 7.
        const int dc = 2 * (k / 2), dd = (k % 2 == 0) ? (dc + 1) % 8 : (dc + 7) % 8;
        const bool has1 = usable(r + kRowStep[dc], c + kColStep[dc]);
        const bool has2 = usable(r + kRowStep[dd], c + kColStep[dd]);
        double s = 0.0, s1 = 0.0, s2 = 0.0;
        int kind = 0;
        if (has1 && has2) {
          const double e1 = f.filled[i + static_cast<std::ptrdiff_t>(kRowStep[dc]) * ncol + kColStep[dc]];
          const double e2 = f.filled[i + static_cast<std::ptrdiff_t>(kRowStep[dd]) * ncol + kColStep[dd]];
          // s1 is the fall towards the cardinal neighbour, s2 the fall from there across to the
          // diagonal one. When s2 is outside the range 0 to s1, the steepest line leaves the
          // facet, so the slope along the nearer edge is used.
          s1 = (e0 - e1) / d1, s2 = (e1 - e2) / d1;
          if (s2 <= 0.0) {
            s = s1;
          } else if (s2 >= s1) {
            kind = 2, s = (e0 - e2) / d2;
          } else {
            kind = 1, s = std::sqrt(s1 * s1 + s2 * s2);
          }
        } else if (has1) {
          // With only one of the two neighbours usable there is no facet plane, so the slope
          // straight to that neighbour stands in for it.
          s = (e0 - f.filled[i + static_cast<std::ptrdiff_t>(kRowStep[dc]) * ncol + kColStep[dc]]) / d1;
        } else if (has2) {
          kind = 2;
          s = (e0 - f.filled[i + static_cast<std::ptrdiff_t>(kRowStep[dd]) * ncol + kColStep[dd]]) / d2;
        } else {
          continue;
        }
        // best starts at 0 and the test is strict, so level or rising facets cannot win and the
        // first of equal facets is kept.
        if (s > best) best = s, best_s1 = s1, best_s2 = s2, best_card = dc, best_diag = dd, best_kind = kind;
      }
      const double best_r = best_kind == 0 ? 0.0 : best_kind == 2 ? quarter : std::atan2(best_s2, best_s1);
      Outflow& o = out[i];
      if (best > 0.0) {
        // The angle is scaled so that 0 is all cardinal and 1 all diagonal. With heights 10, 8 and
        // 7 and a cell size of 1, s1 = 2 and s2 = 1; the angle is 0.464 of 0.785, so about 0.59
        // goes diagonally and 0.41 to the cardinal neighbour.
        double diag = best_r / quarter;
        // Shares within 1e-6 of either end are snapped, so a cell does not gain a second receiver
        // through rounding. A direction is set only where its share is above 0.
        if (diag < 1e-6) diag = 0.0;
        if (diag > 1.0 - 1e-6) diag = 1.0;
        o.diag_frac = static_cast<float>(diag);
        o.card_frac = static_cast<float>(1.0 - diag);
        if (o.card_frac > 0.0f) o.card_dir = static_cast<std::int8_t>(best_card);
        if (o.diag_frac > 0.0f) o.diag_dir = static_cast<std::int8_t>(best_diag);
        o.slope = static_cast<float>(best);
      } else if (const int p = f.parent[i]; p != kNoDir) {
        // No facet falls here, as on flats and filled pits, so the whole flow follows the flood
        // parent. The parent is never higher, hence the slope is not negative, and following
        // parents leads to a seed without loops. A seed has no parent and may be left without
        // outflow.
        const double e = f.filled[i + static_cast<std::ptrdiff_t>(kRowStep[p]) * ncol + kColStep[p]];
        if (p % 2 == 0) {
          o.card_frac = 1.0f, o.card_dir = static_cast<std::int8_t>(p);
          o.slope = static_cast<float>((e0 - e) / d1);
        } else {
          o.diag_frac = 1.0f, o.diag_dir = static_cast<std::int8_t>(p);
          o.slope = static_cast<float>((e0 - e) / d2);
        }
      }
    }
  return out;
}

std::vector<double> contributing_area(const Grid& g, const Flood& f, const std::vector<Outflow>& flow) {
  // Areas are counted in cells, not square metres, and include the cell itself. Cells the flood
  // did not reach stay at 0.
  std::vector<double> area(static_cast<std::size_t>(g.size()), 0.0);
  for (const std::int32_t c : f.order) area[static_cast<std::size_t>(c)] = 1.0;
  const int ncol = g.ncol;
  // Water goes to cells flooded earlier, so in reverse order a cell's total is complete before it
  // is passed on. A total of 4 split 0.59 to 0.41 hands on 2.36 and 1.64.
  for (auto it = f.order.rbegin(); it != f.order.rend(); ++it) {
    const std::size_t c = static_cast<std::size_t>(*it);
    const Outflow& o = flow[c];
    const double a = area[c];
    if (o.card_frac > 0.0f)
      area[c + static_cast<std::ptrdiff_t>(kRowStep[o.card_dir]) * ncol + kColStep[o.card_dir]] += a * o.card_frac;
    if (o.diag_frac > 0.0f)
      area[c + static_cast<std::ptrdiff_t>(kRowStep[o.diag_dir]) * ncol + kColStep[o.diag_dir]] += a * o.diag_frac;
  }
  return area;
}

std::vector<std::uint8_t> catchment_of(const Grid& g, const Flood& f, const std::vector<Outflow>& flow,
                                       std::int64_t outlet) {
  // Share of each cell's water that reaches the outlet; the flood order
  // visits every cell after the cells it drains into.
  std::vector<float> reach(static_cast<std::size_t>(g.size()), 0.0f);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(g.size()), 0);
  const int ncol = g.ncol;
  for (const std::int32_t ci : f.order) {
    const std::size_t c = static_cast<std::size_t>(ci);
    if (ci == outlet) {
      // The outlet counts as fully reaching itself, wherever its own water goes. Cells visited
      // before it hold 0, since they cannot drain into it.
      reach[c] = 1.0f;
    } else {
      const Outflow& o = flow[c];
      float s = 0.0f;
      if (o.card_frac > 0.0f)
        s += o.card_frac * reach[c + static_cast<std::ptrdiff_t>(kRowStep[o.card_dir]) * ncol + kColStep[o.card_dir]];
      if (o.diag_frac > 0.0f)
        s += o.diag_frac * reach[c + static_cast<std::ptrdiff_t>(kRowStep[o.diag_dir]) * ncol + kColStep[o.diag_dir]];
      reach[c] = s;
    }
    // A cell belongs to the catchment when at least half of its water arrives. With 0.6 going to a
    // cell whose share is 1 and 0.4 to one whose share is 0, it has 0.6 and is kept.
    mask[c] = reach[c] >= 0.5f;
  }
  return mask;
}

Clipped clip_and_aggregate(const Grid& g, const std::vector<double>& filled, const std::vector<std::uint8_t>& mask,
                           std::int64_t outlet, int k) {
  // The box starts inverted and closes around the mask, so the mask must hold at least one cell.
  // The outlet must lie inside the box and k must be at least 1.
  int r0 = g.nrow, r1 = -1, c0 = g.ncol, c1 = -1;
  for (int r = 0; r < g.nrow; ++r)
    for (int c = 0; c < g.ncol; ++c)
      if (mask[static_cast<std::size_t>(r) * g.ncol + c]) {
        r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
      }
  Clipped out;
  out.row0 = r0, out.col0 = c0;
  Grid& cg = out.grid;
  // Rounds up so that no row is lost: 10 rows with k = 4 give (10 + 3) / 4 = 3 coarse rows, the
  // last one only partly filled.
  cg.nrow = (r1 - r0 + 1 + k - 1) / k;
  cg.ncol = (c1 - c0 + 1 + k - 1) / k;
  cg.cell = g.cell * k;
  cg.west = g.west + c0 * g.cell;
  cg.north = g.north - r0 * g.cell;
  std::vector<double> sum(static_cast<std::size_t>(cg.size()), 0.0);
  std::vector<int> count(static_cast<std::size_t>(cg.size()), 0);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * g.ncol + c;
      if (!mask[i]) continue;
      const std::size_t b = static_cast<std::size_t>((r - r0) / k) * cg.ncol + (c - c0) / k;
      // Averages the filled heights, and only those of catchment cells, so neighbouring terrain
      // does not affect a block on the divide.
      sum[b] += filled[i];
      ++count[b];
    }
  const int orow = static_cast<int>(outlet / g.ncol), ocol = static_cast<int>(outlet % g.ncol);
  out.outlet = static_cast<std::int64_t>((orow - r0) / k) * cg.ncol + (ocol - c0) / k;
  cg.z.assign(static_cast<std::size_t>(cg.size()), std::nan(""));
  out.mask.assign(static_cast<std::size_t>(cg.size()), 0);
  // A block is kept when catchment cells fill at least half of its k * k places; k = 3 needs 5.
  // The outlet's block is kept regardless, because the network must end there. Other blocks stay
  // NaN and unmasked.
  for (std::size_t b = 0; b < sum.size(); ++b)
    if (count[b] > 0 && (2 * count[b] >= k * k || static_cast<std::int64_t>(b) == out.outlet)) {
      cg.z[b] = sum[b] / count[b];
      out.mask[b] = 1;
    }
  return out;
}

std::vector<std::int32_t> topological_order(const Grid& g, const std::vector<std::uint8_t>& mask,
                                            const std::vector<Outflow>& flow) {
  // Orders the cells so that each comes after all cells draining into it, by repeatedly releasing
  // cells with no inflow left to wait for. Returns an empty vector if flow leaves the mask or runs
  // in a loop.
  const int ncol = g.ncol;
  std::vector<std::int32_t> indeg(static_cast<std::size_t>(g.size()), 0);
  std::int64_t cells = 0;
  auto target = [&](std::size_t c, int d) -> std::int64_t {
    // The row and column are checked separately, since a plain index offset could slip from the
    // end of one row to the start of the next.
    const int r = static_cast<int>(c / ncol) + kRowStep[d], col = static_cast<int>(c % ncol) + kColStep[d];
    if (r < 0 || r >= g.nrow || col < 0 || col >= ncol) return -1;
    const std::int64_t n = static_cast<std::int64_t>(r) * ncol + col;
    return mask[static_cast<std::size_t>(n)] ? n : -1;
  };
  for (std::size_t c = 0; c < mask.size(); ++c) {
    if (!mask[c]) continue;
    ++cells;
    const Outflow& o = flow[c];
    for (const auto& [frac, dir] : {std::pair{o.card_frac, o.card_dir}, std::pair{o.diag_frac, o.diag_dir}}) {
      if (frac <= 0.0f) continue;
      const std::int64_t n = target(c, dir);
      if (n < 0) return {};
      ++indeg[static_cast<std::size_t>(n)];
    }
  }
  std::vector<std::int32_t> seq;
  seq.reserve(static_cast<std::size_t>(cells));
  for (std::size_t c = 0; c < mask.size(); ++c)
    if (mask[c] && indeg[c] == 0) seq.push_back(static_cast<std::int32_t>(c));
  // seq is both the work queue and the result: head moves through it while released cells are
  // appended.
  for (std::size_t head = 0; head < seq.size(); ++head) {
    const std::size_t c = static_cast<std::size_t>(seq[head]);
    const Outflow& o = flow[c];
    for (const auto& [frac, dir] : {std::pair{o.card_frac, o.card_dir}, std::pair{o.diag_frac, o.diag_dir}}) {
      if (frac <= 0.0f) continue;
      // The first pass already returned on any target outside the mask, so -1 cannot occur here.
      const std::size_t n = static_cast<std::size_t>(target(c, dir));
      if (--indeg[n] == 0) seq.push_back(static_cast<std::int32_t>(n));
    }
  }
  // Cells on a loop, and those downstream of one, never drop to zero inflow, so the count falls
  // short.
  if (static_cast<std::int64_t>(seq.size()) != cells) return {};
  return seq;
}

Network build_network(Grid& g, std::vector<std::uint8_t>& mask, std::int64_t outlet) {
  Network net;
  // Filling is repeated because averaging into blocks can create new pits, and because the flow
  // must now end at this one outlet.
  net.flood = flood_from_outlet(g, mask, outlet);
  // Cells the flood from the outlet never entered have no path to it.
  std::vector<std::uint8_t> reached(mask.size(), 0);
  for (const std::int32_t c : net.flood.order) reached[static_cast<std::size_t>(c)] = 1;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] && !reached[i]) {
      // Changes the caller's mask and grid, and must happen before the directions are computed, or
      // cells could drain into a dropped neighbour.
      mask[i] = 0;
      g.z[i] = std::nan("");
      ++net.dropped;
    }
  net.flow = flow_directions(g, net.flood, mask);
  // The outlet drains out of the catchment: its bed slope is that of the
  // steepest flow into it.
  Outflow& o = net.flow[static_cast<std::size_t>(outlet)];
  // Clearing the outflow makes the outlet the end of the network; with a share left in place,
  // topological_order could find a target outside the mask and return nothing.
  o = Outflow{};
  const int orow = static_cast<int>(outlet / g.ncol), ocol = static_cast<int>(outlet % g.ncol);
  double slope = 0.0;
  for (int d = 0; d < 8; ++d) {
    const int r = orow + kRowStep[d], c = ocol + kColStep[d];
    if (!g.valid(r, c) || !mask[static_cast<std::size_t>(r) * g.ncol + c]) continue;
    const Outflow& n = net.flow[static_cast<std::size_t>(r) * g.ncol + c];
    // Only neighbours whose flow points back at the outlet count. If there are none, the slope
    // stays 0.
    const int back = (d + 4) % 8;
    if ((n.card_frac > 0.0f && n.card_dir == back) || (n.diag_frac > 0.0f && n.diag_dir == back))
      slope = std::max(slope, static_cast<double>(n.slope));
  }
  o.slope = static_cast<float>(slope);
  net.area = contributing_area(g, net.flood, net.flow);
  net.sequence = topological_order(g, mask, net.flow);
  return net;
}

std::vector<Lake> route_lakes(const Grid& g, const std::vector<std::uint8_t>& mask, std::vector<std::uint8_t>& lake,
                              Network& net, std::int64_t outlet) {
  const int ncol = g.ncol;
  // Narrows the caller's lake flags in place to the cells still in the network.
  for (std::size_t i = 0; i < lake.size(); ++i) lake[i] = lake[i] && mask[i];
  // Lake numbers by 8-connected groups.
  std::vector<std::int32_t> id(lake.size(), -1);
  std::vector<Lake> lakes;
  std::vector<std::int32_t> stack;
  for (std::size_t i = 0; i < lake.size(); ++i) {
    if (!lake[i] || id[i] >= 0) continue;
    const std::int32_t n = static_cast<std::int32_t>(lakes.size());
    lakes.emplace_back();
    id[i] = n;
    stack.assign(1, static_cast<std::int32_t>(i));
    while (!stack.empty()) {
      const std::int32_t c = stack.back();
      stack.pop_back();
      lakes[static_cast<std::size_t>(n)].cells.push_back(c);
      for (int d = 0; d < 8; ++d) {
        const int r = c / ncol + kRowStep[d], col = c % ncol + kColStep[d];
        if (r < 0 || r >= g.nrow || col < 0 || col >= ncol) continue;
        const std::size_t j = static_cast<std::size_t>(r) * ncol + col;
        // The number is set when a cell is pushed, so it cannot be put on the stack twice.
        if (lake[j] && id[j] < 0) id[j] = n, stack.push_back(static_cast<std::int32_t>(j));
      }
    }
  }
  // Without lakes the network is left exactly as it was.
  if (lakes.empty()) return lakes;
  // The reservoir cell of each lake: the flood parent of its first cell flooded.
  for (const std::int32_t c : net.flood.order) {
    const std::int32_t n = id[static_cast<std::size_t>(c)];
    if (n < 0 || lakes[static_cast<std::size_t>(n)].reservoir >= 0) continue;
    const int p = net.flood.parent[static_cast<std::size_t>(c)];
    if (p == kNoDir) continue;  // the outlet itself: refused by the caller
    // This cell lies outside the lake: it was flooded before the lake's first cell, and a lake
    // cell next to it would belong to the same group. It therefore comes before the whole lake in
    // the flood order, and its own water goes to still earlier cells, so sending the lake into it
    // makes no loop.
    lakes[static_cast<std::size_t>(n)].reservoir = c + kRowStep[p] * ncol + kColStep[p];
  }
  // Shortest paths through each lake to its reservoir cell.
  const double d1 = g.cell, d2 = g.cell * std::numbers::sqrt2;
  const std::vector<double>& z = net.flood.filled;
  std::vector<std::uint8_t> reached(lake.size(), 0);
  for (std::size_t n = 0; n < lakes.size(); ++n) {
    Lake& L = lakes[n];
    if (L.reservoir < 0) continue;
    // A breadth-first search outward from the reservoir cell, so paths are shortest in number of
    // steps, with a diagonal counting the same as a cardinal step.
    std::vector<std::int32_t> front(1, L.reservoir);
    for (std::size_t head = 0; head < front.size(); ++head) {
      const std::int32_t c = front[head];
      for (int d = 0; d < 8; ++d) {
        const int r = c / ncol + kRowStep[d], col = c % ncol + kColStep[d];
        if (r < 0 || r >= g.nrow || col < 0 || col >= ncol) continue;
        const std::size_t j = static_cast<std::size_t>(r) * ncol + col;
        if (id[j] != static_cast<std::int32_t>(n)) continue;
        if (reached[j]) continue;
        reached[j] = 1;
        Outflow& o = net.flow[j];
        const int back = (d + 4) % 8;
        // The route follows the search, not the terrain, and may climb on the filled surface; such
        // steps get slope 0 instead of a negative one.
        const double drop = std::max(0.0, z[j] - z[static_cast<std::size_t>(c)]);
        // Resetting first removes the old split, so a lake cell ends up with exactly one receiver.
        o = Outflow{};
        if (back % 2 == 0) {
          o.card_frac = 1.0f, o.card_dir = static_cast<std::int8_t>(back), o.slope = static_cast<float>(drop / d1);
        } else {
          o.diag_frac = 1.0f, o.diag_dir = static_cast<std::int8_t>(back), o.slope = static_cast<float>(drop / d2);
        }
        front.push_back(static_cast<std::int32_t>(j));
      }
    }
    // The reservoir cell routes its pool's outflow along one part.
    if (L.reservoir != outlet) {
      Outflow& o = net.flow[static_cast<std::size_t>(L.reservoir)];
      // The larger share takes everything and a tie goes to the cardinal side: 0.41 against 0.59
      // becomes all diagonal. The slope is kept. The outlet is left out because it has no outflow
      // to choose from.
      if (o.card_frac >= o.diag_frac) {
        o.card_frac = 1.0f, o.diag_frac = 0.0f, o.diag_dir = kNoDir;
      } else {
        o.diag_frac = 1.0f, o.card_frac = 0.0f, o.card_dir = kNoDir;
      }
    }
  }
  // Lake cells no longer follow the flood order, so the sequence must be rebuilt before the areas,
  // which are summed along it.
  net.sequence = topological_order(g, mask, net.flow);
  std::fill(net.area.begin(), net.area.end(), 0.0);
  // Each cell's own 1 is in place before the next loop passes totals downstream in sequence order.
  // If the sequence came back empty, the areas stay 0.
  for (const std::int32_t c : net.sequence) net.area[static_cast<std::size_t>(c)] += 1.0;
  for (const std::int32_t ci : net.sequence) {
    const std::size_t c = static_cast<std::size_t>(ci);
    const Outflow& o = net.flow[c];
    if (o.card_frac > 0.0f) net.area[target_of(g, c, o.card_dir)] += net.area[c] * o.card_frac;
    if (o.diag_frac > 0.0f) net.area[target_of(g, c, o.diag_dir)] += net.area[c] * o.diag_frac;
  }
  return lakes;
}

std::vector<std::uint8_t> aggregate_flags(const Grid& g, const std::vector<std::uint8_t>& flags,
                                          const std::vector<std::uint8_t>& mask, const Clipped& c, int k) {
  const Grid& cg = c.grid;
  // c must have been made from this mask with the same k, since the block index is worked out
  // again from its corner.
  std::vector<int> in(static_cast<std::size_t>(cg.size()), 0), flagged(in.size(), 0);
  // The last blocks can extend past the raster's edge, so the limits are capped at its size.
  for (int r = c.row0; r < std::min(g.nrow, c.row0 + cg.nrow * k); ++r)
    for (int col = c.col0; col < std::min(g.ncol, c.col0 + cg.ncol * k); ++col) {
      const std::size_t i = static_cast<std::size_t>(r) * g.ncol + col;
      if (!mask[i]) continue;
      const std::size_t b = static_cast<std::size_t>((r - c.row0) / k) * cg.ncol + (col - c.col0) / k;
      ++in[b];
      flagged[b] += flags[i] != 0;
    }
  std::vector<std::uint8_t> out(in.size(), 0);
  // The share is taken of the block's catchment cells, not of all k * k, and half is enough. Of 5
  // such cells, 3 flagged set the block (6 >= 5) and 2 do not (4 < 5).
  for (std::size_t b = 0; b < out.size(); ++b) out[b] = c.mask[b] && in[b] > 0 && 2 * flagged[b] >= in[b];
  return out;
}

std::vector<double> aggregate_mean(const Grid& g, const std::vector<double>& values,
                                   const std::vector<std::uint8_t>& mask, const Clipped& c, int k) {
  const Grid& cg = c.grid;
  std::vector<double> sum(static_cast<std::size_t>(cg.size()), 0.0);
  std::vector<int> in(sum.size(), 0);
  for (int r = c.row0; r < std::min(g.nrow, c.row0 + cg.nrow * k); ++r)
    for (int col = c.col0; col < std::min(g.ncol, c.col0 + cg.ncol * k); ++col) {
      const std::size_t i = static_cast<std::size_t>(r) * g.ncol + col;
      if (!mask[i]) continue;
      const std::size_t b = static_cast<std::size_t>((r - c.row0) / k) * cg.ncol + (col - c.col0) / k;
      // A NaN among the catchment's values carries through and makes the block's mean NaN.
      sum[b] += values[i];
      ++in[b];
    }
  // The sums are turned into means in place. Blocks outside the coarse mask become NaN, which also
  // avoids dividing by a zero count.
  for (std::size_t b = 0; b < sum.size(); ++b) sum[b] = c.mask[b] && in[b] > 0 ? sum[b] / in[b] : std::nan("");
  return sum;
}

}  // namespace quelm::prep
