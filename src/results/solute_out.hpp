// The solute outputs: the solute balance and zone series, the VTK files of
// the element and nodal concentrations, and the face fluxes of an output
// time.
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "transport/transport.hpp"

namespace quelm {

// Headers of the solute balance series and of the solute zone series
// (NZONE zones), both opening with the initial dissolved plus sorbed mass.
void write_solute_headers(Channels& io, double MASSINI, int NZONE);

// One record of the solute balance series.
void write_solute_record(Channels& io, int NSTEP, double DELTAT, double TIME, int NADV, const SoluteBalance& b);

// One record of the solute zone series: TIME, the water volume, the
// dissolved and the sorbed mass of every zone.
void write_zone_record(Channels& io, double TIME, int NZONE, const RArray1& ZONEVOL, const RArray1& ZONEMASS,
                       const RArray1& ZONESORB);

// vtk/celeF.vtk: point data "saturation" = SW, cell data "conc_ele" = CNEW.
void vtkris3dfc(Channels& io, int NT, int N, int F, const IArray2& TETRA, double time, const RArray1& CNEW,
                const RArray1& SW, const RArray1& X, const RArray1& Y, const RArray1& Z);
// vtk/cnodF.vtk: point data "conc_node" = CNNEW.
void vtkris3dfcsurf(Channels& io, int NT, int N, int F, const IArray2& TETRA, double time, const RArray1& CNNEW,
                    const RArray1& X, const RArray1& Y, const RArray1& Z);

// The three components of the face velocity vector of every face, one
// free-format record per face, to channel 900 + KPRT (fort.90k).
void write_face_fluxes(Channels& io, int KPRT, int NFACE, const RArray2& FACES_FACEFLUX);

// face.txt: per face its nodes, centroid and reference vector.
void write_face_table(Channels& io, const Faces& f);

}  // namespace quelm
