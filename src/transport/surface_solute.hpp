// The solute of the surface nodes and its exchange with the top soil: the
// pond concentrations under rain and evaporation, the solute each node
// hands to the surface water, the mixing of pond and soil water, and the
// nodal concentration changes carried to the elements.
//
// The soil water of a node is WNODE (the sum of phi*S*V/4 of the elements
// at the node, the nodal water volume of eltnod_tra), and an element takes
// a nodal change in proportion to its share phi*S*V/4 of that water, so
// every transfer here keeps the solute mass exactly.
#pragma once

#include "common/farray.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

struct SurfaceNodeSolute {
  int NNOD = 0;
  const IArray1* IFATM = nullptr;
  const IArray1* IFATMP = nullptr;
  const RArray1* PNEW = nullptr;
  const RArray1* ATMPOT = nullptr;
  const RArray1* ATMACT = nullptr;
  const RArray1* PONDNOD = nullptr;
  const RArray1* ARENOD = nullptr;
  const RArray1* ATMCONC = nullptr;
};

// Pond concentrations after the step's rain or evaporation, for the nodes
// ponded now and at the previous step (IFATM = IFATMP = 2); every other node
// keeps CONCNOD.  Rain: (P dt c_r + c V_p) / (P dt + V_p); evaporation from
// an infiltrating pond: c V_p / (P dt + V_p), the solute staying behind; a
// pond that evaporation takes whole has concentration 0.
void concupd(const SurfaceNodeSolute& s, double DELTAT, const RArray1& CONCNOD, RArray1& CONCNODUPD);

// The solute rate each surface node hands to the surface water.  Nodes
// whose excess goes to the routing -- ponded (IFATM = 2) or saturated under
// head control (IFATM = 1, PNEW >= 0) -- give the rain's solute less what
// crosses the soil surface: P c_r (under rain) - A w, with w = CONCNODBC
// when infiltrating and CNNEW when exfiltrating.  Flux-controlled nodes
// (IFATM = 0) that infiltrate give P c_r (under rain) - A CONCNODBC, the
// water entering the soil at the concentration conc_bc gave it (CONCNOD
// after a ponded step, the rain's otherwise): no pond, no source; routed
// water infiltrating with the rain takes its solute from the surface.
// Otherwise 0.  (CONCNOD is part of the interface and not read.)
void source_trasur(const SurfaceNodeSolute& s, const RArray1& CONCNOD, const RArray1& CONCNODBC,
                   const RArray1& CNNEW, RArray1& SOURCE);

// Mixing of pond and soil water at the nodes with ponding (PONDNOD > 0):
// with g = (c_s V_s + c_p V_p) / (V_s + V_p), V_p = PONDNOD ARENOD and
// V_s = WNODE, both the pond (CONCNODUPD) and the soil (CNNEW) move the
// fraction h of the way to g, equal and opposite masses (h = 1: complete
// mixing; h = 0: none).  MIXSOURCE gets the mass moved into the pond, DCN
// (per 3-D node) the soil's concentration change added.
void concupd_mixing(const SurfaceNodeSolute& s, double h, const RArray1& WNODE, RArray1& CONCNODUPD,
                    RArray1& CNNEW, RArray1& MIXSOURCE, RArray1& DCN);

// Nodal concentration changes DCN carried to the elements: each element
// gains the mean of the changes at its four nodes, which adds exactly
// sum of DCN * WNODE of solute.
void nodetotetra_tra(const Mesh& m, const RArray1& DCN, RArray1& CEL);

// Adds the masses NODMASS(1..NNOD) to the soil water of the surface nodes:
// DCN(n) += NODMASS(n) / WNODE(n) (a node without water cannot take it and
// keeps the mass in NODMASS; the others' entries are cleared).
void nodal_mass_to_soil(int NNOD, const RArray1& WNODE, RArray1& NODMASS, RArray1& DCN);

}  // namespace quelm
