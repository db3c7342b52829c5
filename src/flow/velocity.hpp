// Darcy fluxes of the flow solution: one vector per tetrahedron from the
// head gradient, and their means at the nodes, for the velocity outputs,
// the VTK files, the recharge diagnostic and the advection of solutes.
#pragma once

#include "common/farray.hpp"
#include "mesh/mesh.hpp"
#include "mesh/node_elements.hpp"

namespace quelm {

// The flux arrays: per tetrahedron UU, VV, WW (1..NT), per node UNOD, VNOD,
// WNOD (1..N); volume per area per time, z upwards.  The element arrays and
// UNOD, VNOD are formed only where something reads them (they may be
// empty); WNOD is formed after every accepted step whatever the output
// level, for the recharge (without the element velocities only at the nodes
// the recharge reads).
struct VelocityField {
  RArray1 UU, VV, WW;
  RArray1 UNOD, VNOD, WNOD;
};

// Sizes every array of v (values 0); UNOD and VNOD, the means of UU and VV,
// only with them (NT > 0), WNOD always.
void size_velocity(VelocityField& v, int N, int NT);

// Element Darcy flux q = -Ks kr grad(P + z) of tetrahedra 1..NT from the head
// field P: the gradient of the linear interpolant, IVOL VOLUR (sum BI P,
// sum CI P, sum DI P), times the saturated conductivities PERMX, PERMY,
// PERMZ of the element's material (layer ceil(e / (3 NTRI)), zone
// TETRA(5, e)) and the element relative conductivity CKRWE; the gravity term
// is the -CKRWE of the z component.  Writes UU, VV, WW(1..NT).  The basis
// coefficients are g's when it keeps them, else each element's formed from
// its nodes (basis6, the same values).
void vel3d(const Mesh& m, const Geometry& g, const RArray1& P, const RArray2& PERMX, const RArray2& PERMY,
           const RArray2& PERMZ, RArray1& UU, RArray1& VV, RArray1& WW, const RArray1& CKRWE);

// Nodal fluxes: UNOD, VNOD, WNOD(1..N) := the arithmetic mean of UU, VV, WW
// over the TP(n) tetrahedra at node n.  A node no tetrahedron references
// (TP = 0, refused at start-up) keeps 0.  With the mesh's node-element
// lists the nodes gather their sums on the threads, to the same values.
void vnod3d(int N, int NT, const IArray1& TP, const IArray2& TETRA, const RArray1& UU, const RArray1& VV,
            const RArray1& WW, RArray1& UNOD, RArray1& VNOD, RArray1& WNOD, const NodeElements* ne = nullptr);

// The nodal vertical flux alone, for runs that keep no element velocities:
// WNOD(1..N) gets the values vel3d then vnod3d give it (the same sums in the
// same order, to the last bit), with CKRWE the element mean of the nodal CKRW
// as nodelt forms it, and no element array.  UNOD and VNOD are not touched.
// DI is g's when it keeps it, else each element's formed from its nodes
// (basis_di, the same values).  With `wanted` only the nodes n with
// wanted(n) /= 0 get their value (the same one), every other node 0, and
// only the elements at those nodes are formed.
void wnod3d(const Mesh& m, const Geometry& g, const RArray1& P, const RArray1& CKRW, const RArray2& PERMZ,
            RArray1& WNOD, const NodeElements* ne = nullptr, const IArray1* wanted = nullptr);

}  // namespace quelm
