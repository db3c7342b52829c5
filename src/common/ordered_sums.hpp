// Several sums of one loop, the same on any number of threads.
//
// ordered_sums<K>(n, sums, body) calls body(i, acc) for i in [0, n), body
// adding its terms of index i into acc[0 .. K-1] (and writing whatever
// else belongs to index i alone).  The range is cut into the blocks of
// ordered_sum (threads.hpp), each block summed in order and the block sums
// added in order, so that every sum is what ordered_sum would give for its
// terms alone, on any number of threads and in a build without threads.
#pragma once

#include <array>

#include "common/threads.hpp"

namespace quelm {

template <int K, class F>
inline void ordered_sums(int n, std::array<double, K>& sums, F&& body) {
  sums.fill(0.0);
  if (n <= 0) return;
  const int bs = ordered_sum_block(n);
  const int nb = (n + bs - 1) / bs;
  if (nb == 1) {
    for (int i = 0; i < n; ++i) body(i, sums);
    return;
  }
  std::array<double, K> part[ORDERED_SUM_MAXBLOCKS];
  QUELM_OMP(parallel for schedule(static))
  for (int b = 0; b < nb; ++b) {
    std::array<double, K> acc{};
    const int beg = b * bs, end = beg + bs < n ? beg + bs : n;
    for (int i = beg; i < end; ++i) body(i, acc);
    part[b] = acc;
  }
  for (int b = 0; b < nb; ++b)
    for (int k = 0; k < K; ++k) sums[k] += part[b][k];
}

}  // namespace quelm
