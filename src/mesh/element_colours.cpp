#include "mesh/element_colours.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <algorithm>
#include <string>
#include <vector>

#include "common/fatal.hpp"

namespace quelm {

namespace {

// SERIAL of ElementColours: the blocks sharing a node, from the node-block
// incidences; an edge from the lower colour to the higher; then the blocks
// in a topological order, the lowest-numbered ready block first.
void serial_order(int N, int NT, const IArray2& TETRA, const std::vector<int>& colour, IArray1& SERIAL) {
  const int nb = static_cast<int>(colour.size());
  const int ld = TETRA.size1();
  const int* tet = TETRA.data();
  const auto u = [](int i) { return static_cast<std::size_t>(i); };
  // The blocks of each node, ascending (compressed rows).
  std::vector<int> last(u(N), -1), nstart(u(N) + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> nb_of(pass == 1 ? u(nstart[u(N)]) : 0);
    std::fill(last.begin(), last.end(), -1);
    std::vector<int> put(pass == 1 ? nstart : std::vector<int>());
    for (int b = 0; b < nb; ++b) {
      const int e0 = b * ELEMENT_BLOCK, e1 = e0 + ELEMENT_BLOCK < NT ? e0 + ELEMENT_BLOCK : NT;
      for (int e = e0; e < e1; ++e)
        for (int j = 0; j < 4; ++j) {
          const int n = tet[u(e) * u(ld) + u(j)] - 1;
          if (last[u(n)] == b) continue;
          last[u(n)] = b;
          if (pass == 0)
            ++nstart[u(n) + 1];
          else
            nb_of[u(put[u(n)]++)] = b;
        }
    }
    if (pass == 0) {
      for (int n = 0; n < N; ++n) nstart[u(n) + 1] += nstart[u(n)];
      continue;
    }
    // Edges lower colour -> higher colour between the blocks of a node
    // (repeated edges are counted as often in the in-degrees as they are
    // removed, so they do no harm).
    std::vector<int> indeg(u(nb), 0), estart(u(nb) + 1, 0);
    for (int step = 0; step < 2; ++step) {
      std::vector<int> to(step == 1 ? u(estart[u(nb)]) : 0);
      std::vector<int> at(step == 1 ? estart : std::vector<int>());
      for (int n = 0; n < N; ++n)
        for (int p = nstart[u(n)]; p < nstart[u(n) + 1]; ++p)
          for (int q = nstart[u(n)]; q < nstart[u(n) + 1]; ++q) {
            const int a = nb_of[u(p)], b = nb_of[u(q)];
            if (colour[u(a)] >= colour[u(b)]) continue;
            if (step == 0) {
              ++estart[u(a) + 1];
              ++indeg[u(b)];
            } else {
              to[u(at[u(a)]++)] = b;
            }
          }
      if (step == 0) {
        for (int b = 0; b < nb; ++b) estart[u(b) + 1] += estart[u(b)];
        continue;
      }
      std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
      for (int b = 0; b < nb; ++b)
        if (indeg[u(b)] == 0) ready.push(b);
      SERIAL.resize(nb);
      int k = 0;
      while (!ready.empty()) {
        const int a = ready.top();
        ready.pop();
        SERIAL(++k) = a;
        for (int p = estart[u(a)]; p < estart[u(a) + 1]; ++p)
          if (--indeg[u(to[u(p)])] == 0) ready.push(to[u(p)]);
      }
      if (k != nb) SERIAL = IArray1();  // cannot happen (colours order every shared node); colour order then
    }
  }
}

}  // namespace

void build_element_colours(int N, int NT, const IArray2& TETRA, ElementColours& c) {
  const int nb = NT > 0 ? (NT + ELEMENT_BLOCK - 1) / ELEMENT_BLOCK : 0;
  const int ld = TETRA.size1();
  const int* tet = TETRA.data();
  // used[n]: the colours of the blocks so far that hold node n.
  std::vector<std::uint64_t> used(static_cast<std::size_t>(N > 0 ? N : 0), 0);
  std::vector<int> colour(static_cast<std::size_t>(nb), 0);
  int ncolour = 0;
  for (int b = 0; b < nb; ++b) {
    const int e0 = b * ELEMENT_BLOCK, e1 = e0 + ELEMENT_BLOCK < NT ? e0 + ELEMENT_BLOCK : NT;
    std::uint64_t taken = 0;
    for (int e = e0; e < e1; ++e)
      for (int j = 0; j < 4; ++j) taken |= used[static_cast<std::size_t>(tet[static_cast<std::size_t>(e) * ld + j] - 1)];
    if (~taken == 0) fatal_error("mesh: more than 64 colours for the blocks of " + std::to_string(NT) + " elements");
    int k = 0;
    while (taken & (std::uint64_t{1} << k)) ++k;
    colour[static_cast<std::size_t>(b)] = k;
    if (k + 1 > ncolour) ncolour = k + 1;
    for (int e = e0; e < e1; ++e)
      for (int j = 0; j < 4; ++j)
        used[static_cast<std::size_t>(tet[static_cast<std::size_t>(e) * ld + j] - 1)] |= std::uint64_t{1} << k;
  }
  c.NT = NT;
  c.NCOLOUR = ncolour;
  c.START.resize(ncolour + 1);
  c.BLOCKS.resize(nb);
  int* start = c.START.data();
  int* blocks = c.BLOCKS.data();
  for (int k = 0; k <= ncolour; ++k) start[k] = 0;
  for (int b = 0; b < nb; ++b) ++start[colour[static_cast<std::size_t>(b)] + 1];
  for (int k = 0; k < ncolour; ++k) start[k + 1] += start[k];
  std::vector<int> fill(start, start + ncolour);
  for (int b = 0; b < nb; ++b) blocks[fill[static_cast<std::size_t>(colour[static_cast<std::size_t>(b)])]++] = b;
  serial_order(N, NT, TETRA, colour, c.SERIAL);
}

}  // namespace quelm
