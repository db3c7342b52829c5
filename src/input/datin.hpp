// The start-up input: the parameter file with its checks and echo, the
// surface description, the initial-conditions file and the soil file.
#pragma once

#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "input/initial_input.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// All start-up input, in this order: the parameter file (read_parameters);
// with the grid-input flag the grid parameter file; the 3-D sizes N and NT;
// with the subsurface-active flag the initial-conditions file and the soil
// file (with the lookup tables); last the N and NT echo.  Every check is a
// fatal stop with its message in the run listing.  The DEM modes (ISIMGR 1,
// 2, 3) and solute transport (TRAFLAG = 1) are refused: their input is not
// part of this build yet.
void datin(Channels& io, RunParams& p, Mesh& m, InitialInput& ic, SoilInput& soil);

// The parameter file alone (channel ch::parameter): records 1 and 2, the
// ISIMGR check and the run-mode flags, records 3 to 18 (each list count
// refused beyond its capacity before any value of the list is stored, and a
// negative count refused), the PONDH_MIN overwrite without routing, and the
// echo blocks to the run listing.
void read_parameters(Channels& io, RunParams& p);

// Node numbers of the output lists against the mesh: NODVP in 1..NNOD and
// CONTR in 1..N (the outputs index the node arrays with them).
void check_output_nodes(Channels& io, const RunParams& p, const Mesh& m);

}  // namespace quelm
