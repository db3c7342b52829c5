// The dispersion half of the transport split: hydrodynamic dispersion and
// molecular diffusion over the whole flow step on the nodal concentrations,
// linear tetrahedra on the symmetric pattern of the Picard system, a
// theta-weighted time scheme, prescribed concentrations held by a penalty;
// and the reaction stage (linear equilibrium sorption, first-order decay).
#pragma once

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "mesh/mesh.hpp"
#include "transport/transport.hpp"

namespace quelm {

// The element dispersion matrices: K (COEF1C) and the capacity M (COEF2C)
// from the element fluxes UU, VV, WW, saturations SWNEW, porosities PHIEL,
// the (layer, zone) dispersivities and DIFFUS; the capacity is the water
// content phi*S*V (sorption is the reaction stage's).  The dispersion
// tensor D = D_T I + (D_L - D_T) v v^T/|v|^2 is applied to the basis
// gradients directly (the same matrices as rotating the element into the
// flow direction).  SUPDIFFUS is raised to the largest D_L, D_T seen.
void assut3(const Mesh& m, const Geometry& g, const Pattern& pat, const TransportParams& tp, const RArray1& PHIEL,
            const RArray1& SWNEW, const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray2& LMASST,
            RArray1& COEF1C, RArray1& COEF2C, double& SUPDIFFUS);

// One dispersion step over DELTAT: CNOLD -> CNNEW.  MASS_DIR receives the
// mass the prescribed-concentration rows add: DELTAT times the sum over
// those rows of the unpenalised residual A*CNNEW - TNOTIC.  With stats, the
// CPU time of each phase joins the run's categories (matrix zeroing, element
// matrices, right-hand side, system matrix, prescribed rows, solver,
// restore).
void ut3d(Channels& io, const Mesh& m, const Geometry& g, const Pattern& pat, const RArray1& UU, const RArray1& VV,
          const RArray1& WW, double DELTAT, double TOLCG, TransportState& t, RunStats* stats = nullptr);

// Sorption equilibrium and decay of every element over DELTAT; returns the
// mass decayed.  COLD and COLDOLD become CNEW.
double reaction(const Mesh& m, const Geometry& g, const Materials& mat, double RHOS, double DELTAT,
                TransportState& t);

}  // namespace quelm
