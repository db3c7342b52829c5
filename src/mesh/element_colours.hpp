// Colours of element blocks for the threaded loops that add element terms
// into nodes or matrix entries.  The elements are cut into blocks of
// ELEMENT_BLOCK consecutive elements, and each block gets the lowest colour
// none of the earlier blocks sharing a node with it has: two blocks of one
// colour share no node, so the blocks of a colour can be added on different
// threads without two threads writing one entry.
//
// The loops take the colours in order, the blocks of a colour in ascending
// order and the elements of a block in order.  An entry gets at most one
// block's terms per colour, so the order of its terms is fixed by the mesh
// alone: the sums are the same on any number of threads, and they differ
// from the sums in plain element order only in the last bits.  On one
// thread the blocks go in an order closer to the element order that gives
// every entry its terms in the same order (SERIAL).
#pragma once

#include "common/farray.hpp"
#include "common/threads.hpp"

namespace quelm {

inline constexpr int ELEMENT_BLOCK = 4096;

struct ElementColours {
  int NCOLOUR = 0;
  // Colour c (1-based) holds the blocks BLOCKS(START(c)+1 .. START(c+1)),
  // ascending; block b (0-based) is elements b*ELEMENT_BLOCK+1 ..
  // min((b+1)*ELEMENT_BLOCK, NT).
  IArray1 START, BLOCKS;
  // Every block once, each after the blocks of lower colours it shares a
  // node with and before those of higher colours, the lowest-numbered ready
  // block first: the entries get their terms in the order of the colours, as
  // above, while the loop stays near the element order (fewer cache misses).
  IArray1 SERIAL;
  int NT = 0;
  bool built() const { return START.size() > 0; }
};

// The colours of the NT elements of TETRA over nodes 1..N.
void build_element_colours(int N, int NT, const IArray2& TETRA, ElementColours& c);

// range(e0, e1) for the 0-based element ranges [e0, e1) of every block,
// colour by colour, the blocks of a colour split among the threads.
template <class F>
void for_each_block(const ElementColours& c, F&& range) {
  const int* start = c.START.data();
  const int* blocks = c.BLOCKS.data();
  const int NT = c.NT;
  if ((NT < THREAD_MIN_LOOP || thread_count() == 1) && c.SERIAL.size() == c.BLOCKS.size()) {
    const int* serial = c.SERIAL.data();
    for (int q = 0; q < c.SERIAL.size(); ++q) {
      const int e0 = serial[q] * ELEMENT_BLOCK;
      range(e0, e0 + ELEMENT_BLOCK < NT ? e0 + ELEMENT_BLOCK : NT);
    }
    return;
  }
  QUELM_OMP(parallel if (NT >= THREAD_MIN_LOOP))
  for (int k = 0; k < c.NCOLOUR; ++k) {
    QUELM_OMP(for schedule(static))
    for (int q = start[k]; q < start[k + 1]; ++q) {
      const int e0 = blocks[q] * ELEMENT_BLOCK;
      const int e1 = e0 + ELEMENT_BLOCK < NT ? e0 + ELEMENT_BLOCK : NT;
      range(e0, e1);
    }
  }
}

}  // namespace quelm
