// The soil file: air-dry head, peat switch and parameters, root-uptake
// parameters per vegetation type, the moisture-curve family with its scalar
// parameters, and one row of hydraulic properties per (layer, zone).
#pragma once

#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Reads the soil file (channel ch::soil) for m.NSTR layers, m.NZONE zones and
// m.NVEG vegetation types, with its checks and its echo to the run listing;
// with IVGHU = -1 also the lookup-table file.  Uses p.IOPT, p.KSLOPE and
// p.IPRT1.  Sizes the per-material arrays (m.NSTR, m.NZONE) and the Feddes
// arrays m.NVEG.  Fatal: peat deformation with the Newton scheme, with chord
// or tangent slopes, or with a closed-form curve other than van Genuchten or
// Brooks-Corey; IVGHU outside -1..4.
void read_soil_file(Channels& io, const RunParams& p, const Mesh& m, SoilInput& s);

}  // namespace quelm
