// How the routing sweep is shared among threads, and batched on each.
//
// Each cell's inflow is the sum of what the cells draining into it sent, in
// the order of the cell sequence.  The threaded sweep gathers that sum at the
// cell itself, from the outflows the upstream cells left in their own slots,
// in the same order, so every number is the one the plain sweep forms.  The
// main stems (cells with many cells upstream) go to the calling thread, which
// routes them without hand-overs; the rest of the tree falls into pieces (a
// cell draining into a main stem, with what drains into it), and each
// thread takes a run of pieces.  Each thread visits its cells in the order of
// the sequence, waiting only where a cell's water comes from another
// thread's cell.  A thread waits for cells earlier in the sequence only, so
// the sweep always goes on.
#pragma once

#include <vector>

namespace quelm {

struct SweepPlan {
  // The threads the plan shares the cells among (1 for a run on one thread
  // and for networks too small to share); 0 when there is no plan (a
  // sequence that visits a cell twice, a part draining off the raster): the
  // sweep then runs as the plain loop that scatters each outflow downstream.
  int threads = 0;
  // Cells of a list routed together: at most BATCH consecutive cells none of
  // which takes water from another, routed stage by stage (the steps of
  // different cells overlap); BREAK[e] is set where a batch starts.
  static constexpr int BATCH = 8;
  std::vector<char> BREAK;
  // Positions in the sequence (1..NCELL - 1; the outlet is routed last by the
  // calling thread) of each thread's cells, ascending:
  // CELLS[START[t] .. START[t + 1]).
  std::vector<int> START, CELLS;
  // Upstream parts draining into the cell at position k, coded 2 k' + p
  // (position k' < k, part p), in the order of the sequence:
  // UP[UP_START[k] .. UP_START[k + 1]).
  std::vector<int> UP_START, UP;
  // Parts whose water goes to a cell visited before them (or to one not in
  // the sequence): added after the sweep, in the order of the sequence.
  std::vector<int> LATE;
  // Positions whose water another thread's cell takes: their hand-over wakes
  // a thread that sleeps on it.
  std::vector<char> AWAITED;
  // The sweep each position was last routed in (the threads' hand-over).
  mutable std::vector<int> DONE;
  mutable int sweeps = 0;
  // Each thread's largest Courant number of the sweep, with ck/dx there and
  // the position it was last reached at (0: none).
  struct alignas(64) Courant {
    double cr = 0.0, ckdx = 0.0;
    int k = 0;
  };
  mutable std::vector<Courant> COURANT;
};

}  // namespace quelm
