// Material properties per tetrahedron and per node from the per-material
// arrays of the soil file (material = layer, zone).
#pragma once

#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Per element PEL, SEL (porosity, storage), LEL, KEL (decay rate, KD); per
// node TP (tetrahedra at the node) and the means over those tetrahedra PNODI,
// SNODI, VGN, VGRMC, VGPSAT, LAMBDANODI, KDNODI; the peat state PORE, DEF,
// INDE (with IPEAT = 1: PNODI, 1, the void ratio PNODI/(1-PNODI); else 0).
// decay and KD are per material (layer 1..NSTR, zone 1..NZONE); empty arrays
// stand for a run without transport, which leaves LEL, KEL, LAMBDANODI and
// KDNODI empty (nothing reads them then).  Writes m.TP only.  A node that no
// tetrahedron references is reported on the run listing, all of them, then
// the run stops.
void tpnodi(Channels& io, Mesh& m, const SoilInput& soil, const RArray2& decay, const RArray2& KD, Materials& mat,
            vg& v);

}  // namespace quelm
