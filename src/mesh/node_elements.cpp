#include "mesh/node_elements.hpp"

#include <cstddef>
#include <string>

#include "common/fatal.hpp"

namespace quelm {

void build_node_elements(int N, int NT, const IArray2& TETRA, NodeElements& ne) {
  if (NT > 0 && static_cast<long long>(NT) * 4 > 0x7fffffffLL)
    fatal_error("mesh: " + std::to_string(NT) + " elements are too many for the node-element lists");
  ne.START.resize(N + 1);
  ne.ENTRY.resize(4 * NT);
  int* start = ne.START.data();
  int* entry = ne.ENTRY.data();
  const int ld = TETRA.size1();
  const int* tet = TETRA.data();
  for (int i = 0; i <= N; ++i) start[i] = 0;
  for (int e = 0; e < NT; ++e)
    for (int j = 0; j < 4; ++j) {
      const int n = tet[static_cast<std::size_t>(e) * ld + j];
      if (n < 1 || n > N)
        fatal_error("mesh: node " + std::to_string(n) + " of element " + std::to_string(e + 1) + " outside 1.." +
                    std::to_string(N));
      ++start[n];  // counted at n, turned into offsets below
    }
  for (int i = 1; i <= N; ++i) start[i] += start[i - 1];
  // start[i] is now the end of node i's entries (node i+1 1-based = index i);
  // filling from the last element down leaves start[i-1] at each start.
  for (int e = NT - 1; e >= 0; --e)
    for (int j = 3; j >= 0; --j) {
      const int n = tet[static_cast<std::size_t>(e) * ld + j];
      entry[--start[n]] = 4 * e + j;
    }
  // start[n] is now the first entry of node n: START(i) = start[i], 1-based.
  for (int k = 0; k < N; ++k) start[k] = start[k + 1];
  start[N] = 4 * NT;
}

}  // namespace quelm
