// The 3-D mesh: the surface triangulation, its extrusion into layers of
// tetrahedra, element geometry and the sparse matrix patterns.
// Node k*NNOD + m lies below surface node m on layer interface k (k = 0 the
// surface); tetrahedra go prism by prism, layer by layer from the top.
#pragma once

#include "common/farray.hpp"
#include "mesh/element_colours.hpp"
#include "mesh/element_positions.hpp"
#include "mesh/node_elements.hpp"
#include "mesh/solve_order.hpp"

namespace quelm {

struct Mesh {
  // sizes from the grid parameter file (or the DEM)
  int NZONE = 0, NVEG = 0, NSTR = 0, N1 = 0;
  int NNOD = 0, NTRI = 0;
  int IVERT = 0, ISP = 0;
  double BASE = 0.0;
  RArray1 ZRATIO;  // 1..NSTR
  // derived sizes
  int N = 0, NT = 0;

  IArray2 TRIANG;  // (4, NTRI): three surface nodes, zone
  IArray2 TETRA;   // (5, NT): four nodes, zone
  RArray1 X, Y, Z;  // 1..N
  RArray1 XC, YC, ZC;  // centroids 1..NT
  IArray1 VEG_TYPE;  // 1..NNOD
  RArray1 DEPTH;     // 1..NNOD (IVERT = 3)
  IArray1 TP;        // elements sharing each node, 1..N
  NodeElements node_elements;  // the elements of each node, for the threaded loops (on more than one thread)
  ElementColours colours;      // element blocks in colours, for the threaded element loops
};

// Element geometry and basis coefficients.
struct Geometry {
  RArray1 AREA;   // surface triangle areas 1..NTRI
  RArray1 VOLU, VOLUR;  // 1..NT
  IArray1 IVOL;   // orientation sign 1..NT
  RArray2 AI, BI, CI, DI;  // (4, NT); AI left empty, BI..DI kept only where read often (basis6, mesh/geometry.hpp)
  RArray1 VOLNOD;  // 1..N
  RArray1 ARENOD;  // 1..NNOD
};

// Compressed-row matrix patterns.  Picard: upper triangle, diagonal first in
// each row; Newton: full rows with row indices IA.  TETJA(i, j, e) is the
// position in JA of the entry (TETRA(i,e), TETRA(j,e)).
struct Pattern {
  int NTERM = 0;
  IArray1 TOPOL;  // row starts 1..N+1
  IArray1 JA;     // column of each entry 1..NTERM
  IArray1 IA;     // row of each entry (Newton)
  ElementPositions TETJA;  // (4, 4, NT): 10 per element for the upper pattern, 16 for full rows
  // Upper pattern: the entries below the diagonal by rows, for the threaded
  // products (mesh/lower_index.hpp; built when the run has more than one thread).  Row j (1-based) has the 0-based
  // positions LPOS(LSTART(j)+1 .. LSTART(j+1)) of the stored entries (i, j),
  // i < j, in ascending i, and their rows LROW (0-based).
  IArray1 LSTART, LPOS, LROW;
  // The tasks of the threaded factor and solves (mesh/solve_order.hpp;
  // built when the run has more than one thread and the mesh is large).
  SolveOrder order;
};

}  // namespace quelm
