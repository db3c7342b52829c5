// The tasks of the threaded incomplete-Cholesky factor and triangular solves
// (solvers/symslv_parts.hpp).
//
// The rows keep the node order (node k*NNOD + m below surface node m), so
// the factor is the serial solver's.  The surface numbering is cut into
// strips of contiguous surface nodes (rows of the raster on a DEM grid), and
// a task is one strip on one level of nodes: a contiguous range of rows.  A
// task's rows need the rows of the earlier tasks they are coupled to: on a
// level, the strip before; on the level above, the strips around.  So while
// one thread works on a strip of one level, others work on the strips of the
// levels above and below it, a few strips behind or ahead: a pipeline over
// the levels.  Each task lists the tasks it waits for, in the forward sweep
// (those before it) and in the backward sweep (those after it), and the
// sweeps take the tasks in an order in which every task comes after those it
// waits for.
//
// Everything depends on the mesh alone, never on the number of threads.
#pragma once

#include "common/farray.hpp"

namespace quelm {

struct Mesh;
struct Pattern;

// Runs on more than one thread use the threaded factor on meshes of at least
// this many nodes and two strips; below, the serial solver is faster.
inline constexpr int SOLVE_ORDER_MIN_NODES = 20000;
// Strips of the surface: as many as fit with at least this many surface
// nodes each, at most SOLVE_STRIPS_MAX.
inline constexpr int SOLVE_STRIP_MIN_SURFACE = 256;
inline constexpr int SOLVE_STRIPS_MAX = 48;
// At most this many tasks (strips times levels of nodes): fewer strips on
// meshes of very many levels.
inline constexpr int SOLVE_TASKS_MAX = 4096;

// All indices and offsets are 0-based (the arrays' values, not their
// subscripts).  Task k = level * NSTRIP + strip.
struct SolveOrder {
  int NSTRIP = 0;
  IArray1 TASK;  // NTASK+1: first row of each task (rows are the nodes, 0-based)
  // Forward sweep: the tasks in the order they are taken (FORDER), and those
  // task k waits for, FWAIT(FSTART(k)+1 .. FSTART(k+1)), all before k.
  IArray1 FORDER, FSTART, FWAIT;
  // Backward sweep: the same, each task waiting for tasks after it.
  IArray1 BORDER, BSTART, BWAIT;
  bool built() const { return TASK.size() > 0; }
  int tasks() const { return TASK.size() - 1; }
};

// The number of strips of a surface of NNOD nodes (mesh sizes only).
int solve_strips(int NNOD);

// The tasks of the N rows of the upper pattern TOPOL/JA (1-based, diagonal
// first) of a mesh of NNOD surface nodes (N a multiple of it) in nstrip
// strips.
void build_solve_order(int N, int NNOD, int nstrip, const IArray1& TOPOL, const IArray1& JA, SolveOrder& o);

// At the end of the pattern's construction: the tasks of the mesh when the
// run has more than one thread and the mesh is large enough (pat.order stays
// empty otherwise).
void order_for_threads(const Mesh& m, Pattern& pat);

}  // namespace quelm
