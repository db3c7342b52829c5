// The start-up input: the parameter file with its checks and echo, the
// surface description, the initial-conditions file and the soil file.
#pragma once

#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "input/dem.hpp"
#include "input/initial_input.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"
#include "surface/routing_state.hpp"

namespace quelm {

// All start-up input, in this order: the parameter file (read_parameters);
// the surface description, from the grid parameter file (grid-input flag)
// or from the DEM rasters and the DEM parameter file with the triangulation
// and the cell numbering (DEM-input flag); the 3-D sizes N and NT; with the
// routing-active flag the routing input (reservoirs, cell sequence, routing
// rasters); with the subsurface-active flag the initial-conditions file and
// the soil file (with the lookup tables); last the N and NT echo.  Every
// check is a fatal stop with its message in the run listing.  Solute
// transport (TRAFLAG = 1) is refused: it is not part of this build yet.
// Without the DEM input dem, rn and sw stay empty; without routing rn and sw
// do, except that sw gets one cleared slot per raster cell.
void datin(Channels& io, RunParams& p, Mesh& m, InitialInput& ic, SoilInput& soil, DemState& dem, rivernetwork& rn,
           surfwater& sw);

// The parameter file alone (channel ch::parameter): records 1 and 2, the
// ISIMGR check and the run-mode flags, records 3 to 18 (each list count
// refused beyond its capacity before any value of the list is stored, and a
// negative count refused), the PONDH_MIN overwrite without routing, and the
// echo blocks to the run listing.
void read_parameters(Channels& io, RunParams& p);

// Node numbers of the output lists against the mesh: NODVP in 1..NNOD and
// CONTR in 1..N (the outputs index the node arrays with them).
void check_output_nodes(Channels& io, const RunParams& p, const Mesh& m);

// The discharge output cells QOUTCEL are routing numbers of cells of the
// cell sequence (the cell-discharge series indexes the routing arrays with
// them): any other number is refused.
void check_output_cells(Channels& io, const RunParams& p, const rivernetwork& rn);

}  // namespace quelm
