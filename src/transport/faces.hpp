// Element faces of the tetrahedral mesh and the water fluxes through them:
// the face and neighbour tables, built once at start-up, the face types and
// prescribed normal fluxes of each step, the reconstructed face velocity
// vectors and the volumetric flux through every face that the finite-volume
// advection moves solute with.
//
// Deliberate choices where the plain tables go wrong:
// - the per-node lists of elements, inverse distances and faces are sized
//   from the mesh (the largest count of any node), so no mesh overflows them
//   (a node of an alternating-diagonal grid lies in 32 tetrahedra), and the
//   face tables are sized from the faces found, not from a fixed capacity;
// - a boundary face is held (type 0) when all three of its nodes are held
//   at a prescribed head, and a held node's flux is spread over its held
//   faces only: a lateral face that merely touches a held inlet node would
//   otherwise let part of the inlet's water in without its solute;
// - a surface face takes the rain through its plan projection (the surface
//   triangle's area), not its 3-D area, so a slope takes in exactly the
//   rain; the atmospheric flux of a surface node is kept off the lateral and
//   base faces that touch it.
#pragma once

#include "common/farray.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct Faces {
  int NFACE = 0;
  IArray2 ISIDE;                  // (3, NFACE) node numbers, ascending
  IArray2 PLIST;                  // (2, NFACE) elements, smaller first; second 0 on the boundary
  IArray2 SIDE_CNC;               // (4, NT) face numbers of each element, ascending
  IArray2 NEIGH;                  // (4, NT) element across each face, 0 on the boundary
  RArray1 AREFACE;                // 1..NFACE
  RArray2 FACECENTROID;           // (3, NFACE)
  RArray2 FACES_REFERENCEVECTOR;  // (3, NFACE) unit (P2-P1)x(P3-P1), 0 for a degenerate face
  int MAXNE = 0, MAXNF = 0;       // largest element and face count of any node
  IArray1 NODE_ELEMENTCOUNT;      // 1..N
  IArray2 NODE_ELEMENTIDS;        // (MAXNE, N) ascending
  IArray1 NODE_FACECOUNT;         // 1..N
  IArray2 NODE_FACEIDS;           // (MAXNF, N) ascending
  // derived at start-up
  RArray1 SURFAR;     // 1..NT sum of the four face areas (Heron)
  RArray2 DISNOD;     // (MAXNE, N) 1/distance node to element centroid
  RArray1 WEIGHTNOD;  // 1..N sum of DISNOD
  RArray1 BNDAREA;    // 1..N a third of the area of every boundary face at the node
  RArray1 BNDAREA0;   // 1..N the same over the node's held (type-0) faces of the step
  IArray1 SURFACE_FACE;  // 1..NFACE 1 when all three nodes are surface nodes
  RArray1 PLANAREA;      // 1..NFACE area of the face's projection on the horizontal plane
  // per step
  IArray1 FACES_FACETYPE;     // -1 interior, 0 flux from the nodal boundary fluxes, 2 prescribed normal flux
  RArray1 FACES_NEUMANNFLUX;  // outward normal flux per unit (3-D) face area of a type-2 face
  RArray2 FACES_FACEFLUX;     // (3, NFACE) reconstructed face velocity vector
  IArray1 FACES_ELEMENTCOUNT; // 1..NFACE
};

// Face and neighbour tables of the NT tetrahedra; sizes every array of f.
void connection_new(int N, int NT, const IArray2& TETRA, const RArray1& X, const RArray1& Y, const RArray1& Z,
                    Faces& f);

// Area of a triangle by Heron's formula.
double heron(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3);

// DISNOD and WEIGHTNOD: the inverse distances from every node to the
// centroids of the elements containing it, in ascending element order.
void weightneighnode(int N, int NT, const RArray1& X, const RArray1& Y, const RArray1& Z, const RArray1& XC,
                     const RArray1& YC, const RArray1& ZC, const IArray2& TETRA, Faces& f);

// SURFAR, DISNOD, WEIGHTNOD, BNDAREA, SURFACE_FACE and PLANAREA (NNOD surface nodes).
void face_geometry(const Mesh& m, int NNOD, Faces& f);

// Outward unit normal of local face K of element E.
void evalelementfacenormal(int E, int K, double NORMAL[3], const Faces& f, const RArray1& XC, const RArray1& YC,
                           const RArray1& ZC);

// What the face types read from the flow solution of the step.
struct FaceTypeInput {
  int NNOD = 0;
  const IArray1* PUNTDIRFLOW_NODE = nullptr;  // per node: 1 at a prescribed-head node
  const IArray1* IFSF = nullptr;              // per node: 1 on a seepage face
  const IArray1* PUNTDIRSF_NODE = nullptr;    // per node: 1 while held at zero head
  const RArray1* BKCFLOW_NODE = nullptr;      // nodal boundary fluxes, positive in
  const IArray1* IFATM = nullptr;             // 1..NNOD
  const RArray1* ATMACT = nullptr;            // 1..NNOD actual atmospheric flux (volume per time)
  const RArray1* ARENOD = nullptr;            // 1..NNOD
  bool atmospheric = false;                   // atmospheric boundary conditions active
};
void upd_facetype(const FaceTypeInput& in, Faces& f);

// FACES_FACEFLUX: the mean element flux on interior and type-0 faces, the
// prescribed normal flux on type-2 faces.
void velocityinital(int NT, const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray1& XC,
                    const RArray1& YC, const RArray1& ZC, Faces& f);

// The volumetric flux VN(1..NFACE) through every face, positive out of
// PLIST(1, f): IVELREC = 1 from the face vectors FACEFLUX, otherwise from the
// element fluxes with the boundary faces by type.
void fluxtra(int IVELREC, const Faces& f, const RArray1& X, const RArray1& Y, const RArray1& Z, const RArray1& XC,
             const RArray1& YC, const RArray1& ZC, const RArray1& UUINT, const RArray1& VVINT,
             const RArray1& WWINT, const RArray2& FACEFLUX, const RArray1& BKCFLOWINT_NODE, RArray1& VN);

}  // namespace quelm
