// Generation of the 3-D mesh from the surface triangulation: the prism cut
// into tetrahedra, the elevations of the buried nodes, the centroids, the
// optional coordinate input and the mesh export with its early stop.
#pragma once

#include "common/iounit.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// The whole mesh set-up of the start-up, once, with the subsurface-active
// flag: sorts the triangle nodes, surface areas (area2d), gen3d, the node
// coordinates from the node-coordinate input file when IPRT1 = -1, the sort of
// the tetrahedron nodes for Picard (IOPT = 1), then volumes and basis
// coefficients (volbas), the elements of each node (m.node_elements, only on more than one
// thread) and the element colours (m.colours).  Reads p.IPRT1, p.IOPT; writes m (TRIANG order,
// TETRA, X/Y/Z of the buried nodes, XC/YC/ZC) and g.  IPRT1 = 3 ends the run
// (status 0) after the mesh export.
void grdsys(Channels& io, const RunParams& p, Mesh& m, Geometry& g);

// Sorts the first k entries of each of the nrows rows of a (row length
// a.size1() >= k) in ascending order, in place; the remaining entries stay.
void riord(int nrows, IArray2& a, int k);

// Builds TETRA from TRIANG (sorted rows) layer by layer, the elevations of
// the buried nodes by IVERT, the centroids, and creates "output/grid3d" and
// "output/grid2d.exp"; when IPRT1 = 3 writes them and the coordinate file and
// stops the run with status 0.
void gen3d(Channels& io, const RunParams& p, Mesh& m);

// 0.25 * the sum of nodal over the four nodes of tetrahedron e (a centroid
// coordinate from X, Y or Z).
inline double element_mean(const IArray2& TETRA, const RArray1& nodal, int e) {
  return 0.25 * (nodal(TETRA(1, e)) + nodal(TETRA(2, e)) + nodal(TETRA(3, e)) + nodal(TETRA(4, e)));
}

// element(e) = element_mean of nodal, e = 1..NT.
void nodelt(int NT, const IArray2& TETRA, const RArray1& nodal, RArray1& element);

}  // namespace quelm
