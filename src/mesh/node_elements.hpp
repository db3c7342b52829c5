// The elements of every node, for the threaded loops that gather at each
// node what its elements give it.  A node's entries are in ascending element
// order, so a node summing its elements' contributions in list order adds
// them in the order the serial loop over the elements did: the sums are the
// same to the last bit, on any number of threads.
#pragma once

#include "common/farray.hpp"

namespace quelm {

struct NodeElements {
  // Node i (1-based) has the entries START(i) .. START(i+1)-1 (0-based
  // offsets into ENTRY; N+1 values).
  IArray1 START;
  // 4 (e-1) + (j-1) for node i = TETRA(j, e): element e, local vertex j.
  IArray1 ENTRY;
  bool built() const { return START.size() > 0; }
};

// Builds the lists of the NT elements of TETRA over nodes 1..N.  A node
// appearing twice in one element appears twice in its list.
void build_node_elements(int N, int NT, const IArray2& TETRA, NodeElements& ne);

}  // namespace quelm
