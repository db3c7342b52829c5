// The grid parameter file: the surface triangulation and the layering of the
// 3-D mesh, read at start-up when the grid-input flag is set, with its echo on
// the run listing.  The echo blocks and the layer-ratio test are shared with
// the DEM input, which writes the same blocks to the DEM log.
#pragma once

#include <string>

#include "common/iounit.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Reads records 1-8 of the grid parameter file (channel ch::grid) into m:
// NZONE, NVEG, NSTR, N1; NNOD, NTRI; IVERT, ISP, BASE; ZRATIO; surface Z;
// TRIANG; surface X, Y; VEG_TYPE.  Sets N and NT and sizes every array of m.
// Sizes beyond capacity are refused as soon as they are read; a zero-sum
// layering, NVEG > 3, IVERT outside 0..4, node numbers outside 1..NNOD, zones
// outside 1..NZONE and vegetation types outside 1..NVEG stop the run.
void read_grid_file(Channels& io, const RunParams& p, Mesh& m);

// Sets N = NNOD*(NSTR+1) and NT = 3*NSTR*NTRI and sizes every array of m for
// them (ZRATIO to NSTR, TRIANG, X/Y/Z, TETRA, centroids, VEG_TYPE, DEPTH, TP).
// Every array keeps the values it already holds inside its new size (the
// surface coordinates stay in 1..NNOD, the triangles in TRIANG(1..4, 1..NTRI)).
void size_mesh(Mesh& m);

// The echo blocks of the grid description, written to channel `channel`
// (the run listing for the grid file, the DEM log for DEM input):
// sizes NNOD, NTRI, NZONE, NVEG, NSTR, N1 ...
void echo_grid_sizes(Channels& io, int channel, const Mesh& m);
// ... IVERT, ISP, BASE ...
void echo_grid_vertical(Channels& io, int channel, const Mesh& m);
// ... and one line per layer with its ZRATIO.
void echo_grid_zratio(Channels& io, int channel, const Mesh& m);

// Stops the run (message on the run listing) when ZRATIO(1..NSTR) does not
// sum to 1 within 1.0E-14.
void check_zratio(Channels& io, const Mesh& m);
// Stops the run when IVERT is outside 0..4.
void check_ivert(Channels& io, const Mesh& m);
// The layering can be built: every ZRATIO above 0 (a layer of no thickness
// has tetrahedra of no volume), and BASE above 0 where it is a thickness
// (IVERT other than 3).  Fatal, naming the value and where it was read.
void check_layering(const Mesh& m, const std::string& where_zratio, const std::string& where_base);
// Stops the run when a triangle names a node outside 1..NNOD or a zone
// outside 1..NZONE.
void check_triang(Channels& io, const Mesh& m);

}  // namespace quelm
