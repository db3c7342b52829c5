#include "mesh/element_colours.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fatal.hpp"

namespace quelm {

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
}

}  // namespace quelm
