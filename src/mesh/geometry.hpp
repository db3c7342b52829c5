// Element geometry: surface-node areas, signed tetrahedron volumes and the
// coefficients of the four linear basis functions of every tetrahedron.
#pragma once

#include <array>

#include "common/iounit.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Local node i and its cyclic successors: IP3[c][i] is entry (i+1, c+1) of
// the 3x3 table with columns (1,2,3), (2,3,1), (3,1,2); IP4 likewise.
inline constexpr int IP3[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};
inline constexpr int IP4[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};

// Signed area of surface triangle t: positive when its stored nodes run
// counter-clockwise seen from above.
double areas(const IArray2& TRIANG, int t, const RArray1& X, const RArray1& Y);

// ARENOD(1..NNOD) := one third of |area| of every triangle at the node, summed;
// AREA(t) := |area| of triangle t.  An exactly zero area stops the run.
void area2d(Channels& io, const Mesh& m, Geometry& g);

// Signed volume of tetrahedron e: det of the rows (1, x, y, z) of its nodes in
// stored order, over 6.
double volums(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z);

// The four basis functions of tetrahedron e, phi_i = (AI(i) + BI(i) x + CI(i) y
// + DI(i) z) / V with V the signed volume: the cofactors of row i of the
// matrix of volums, over 6.
struct Basis {
  std::array<double, 4> AI{}, BI{}, CI{}, DI{};
};
void basis6(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, Basis& b);
// DI(1..4) of tetrahedron e alone, the values basis6 gives.
void basis_di(const IArray2& TETRA, int e, const RArray1& X, const RArray1& Y, const RArray1& Z, double (&di)[4]);

// For every tetrahedron: IVOL (sign of V), VOLU = |V|, VOLUR = 1/|V|, the
// basis coefficients BI..DI(1..4, e), and VOLNOD(1..N) := a quarter of |V| of
// every tetrahedron at the node, summed.  An exactly zero volume stops the run.
// AI is not kept (g.AI stays empty): only the location of points in the mesh
// reads it, through basis6, and on a large mesh it would be a quarter of
// the geometry's memory.  basis6 gives every coefficient volbas keeps, to
// the last bit, so a run that reads them seldom may drop BI..DI.
void volbas(Channels& io, const Mesh& m, Geometry& g);

}  // namespace quelm
