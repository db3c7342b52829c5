// One Newton iteration of a time step of the 3-D Richards equation in
// pressure head: the characteristics and their derivatives at the current
// iterate, the residual written with the general storage coefficient eta,
// the Jacobian (stiffness, eta-weighted mass and the derivative correction
// from dKr/dpsi and deta/dpsi), the boundary conditions, the nonsymmetric
// solve, the update and the restore of the held rows.
//
// Matrices live on the full-row pattern (every row stores all its columns,
// row indices IA), assembled through TETJA's sixteen positions per element;
// TETRA keeps its generated node order, so no element loop may assume
// sorted nodes.  A row's diagonal is found by a search of its columns.
//
// The derivative correction enters by default with the nodal derivative of
// the column node undivided, although Kr and eta of an element are means
// of four nodes: it is four times the derivative of the residual.  The
// converged heads do not depend on it.  With RunParams::exact_derivative
// it is the derivative itself (a quarter of the nodal derivatives; with
// tables a quarter of the element's own), which restores the quadratic
// convergence of the iteration.
#pragma once

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/masbal.hpp"
#include "flow/picard.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Sizes the Newton parts of sys: COEF3 on the NTERM positions of the full
// pattern and the solver work for ISOLV (with the direct solver the
// counting pass of its symbolic phase sizes the factor stores).
void size_newton_system(Channels& io, const Pattern& pat, int N, int ISOLV, FlowSystem& sys);

// Position (1-based) of row i's diagonal in the full pattern, by a search of
// the row's columns; 0 when the row stores none.
int diagonal_position(const Pattern& pat, int i);

// Element loop: for every tetrahedron e and all sixteen local pairs (j, k)
// at position TETJA(j, k, e), with n the node numbers and Kx, Ky, Kz the
// conductivities of the element's material:
//   COEF1 += VOLUR*CKRWE*(Kx BIj BIk + Ky CIj CIk + Kz DIj DIk)   (K)
//   COEF2 += ETAE*VOLU*LMASS(j, k)                                (M eta)
//            (a lumped LMASS: MED(n_j) += ETAE*VOLU*LMASS(j, j) instead,
//            COEF2 left alone)
//   COEF3 += a_j*DETAI(n_k) + g_j*DCKRW(n_k)                      (D)
// a_j = TETAF*VOLU/DELTAT*sum_m LMASS(j, m)*(PNEW - PTIMEP)(n_m),
// g_j = TETAF*[IVOL*Kz*DIj + VOLUR*sum_m PTNEW(n_m)*(Kx BIj BIm + ...)];
// with `exact` a quarter of the nodal derivatives, or with tables (IVGHU =
// -1) a quarter of the element's DETAIE, DCKRWE.  The arrays must be zero
// on entry.
void assnew(const Mesh& m, const Geometry& g, const Pattern& pat, const SoilInput& soil, const SoilChar& sc,
            const Heads& h, const RArray2& LMASS, double TETAF, double DELTAT, bool exact, RArray1& COEF1,
            RArray1& COEF2, RArray1& COEF3, RArray1& MED);

// Residual of the current iterate over the stored full rows:
//   TNOTI = -[K PTNEW + M eta (PNEW - PTIMEP)/DELTAT]
// with M eta the diagonal MED when lumped, else COEF2.
void rhsnew(int N, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF1, const RArray1& COEF2,
            const RArray1& MED, const Heads& h, RArray1& TNOTI);

// Jacobian: COEF1 := TETAF*COEF1 + M eta/DELTAT + COEF3 at every position,
// M eta being MED on the diagonal when lumped, else COEF2.
void cfmatn(int N, double TETAF, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF2,
            const RArray1& MED, const RArray1& COEF3, RArray1& COEF1);

// Boundary conditions as bcpic does them, each held row's diagonal found by
// a search of the row: the Dirichlet rows, the seepage nodes at zero head,
// the head-controlled surface nodes (zero right-hand side, diagonal saved,
// penalty diagonal), the prescribed fluxes, the time-weighted flux of the
// flux-controlled surface nodes and the root-uptake sink QTRANIE.
void bcnew(int NNOD, double TETAF, const Pattern& pat, const Prescribed& bc, const Seepage& sf,
           const AtmosphericState& atm, FlowSystem& sys);

// Restore after the update, as shlpic: Dirichlet nodes to DIRVAL, seepage
// nodes at zero head to 0 (whatever DUPUIT), head-controlled surface nodes
// to POLD, every overwritten diagonal back in the reverse order of the saves.
void shlnew(int NNOD, const Pattern& pat, const Prescribed& bc, const Seepage& sf, const AtmosphericState& atm,
            Heads& h, FlowSystem& sys);

// Back-calculation on the Newton system: q = A*PDIFF - XT5 over the full
// rows at every node into SCR(1..N) and BKCFLOW_NODE (transport reads it);
// then the new-level fluxes of the Dirichlet entries, the seepage nodes at
// zero head and the head-controlled surface nodes as bkpic gives them.
void bknew(int N, int NNOD, double TETAF, const Pattern& pat, const RArray1& COEF1, const RArray1& PDIFF,
           const RArray1& XT5, const Prescribed& bc, Seepage& sf, AtmosphericState& atm, NodalFluxes& q,
           RArray1& SCR);

// One Newton iteration (steps timed into stats.CPUVEC as picard's):
// newuns [1]; zeroing of COEF1, COEF2, COEF3 [2]; assnew [3]; rhsnew [4];
// cfmatn [5]; rhsgrv, the copy TNOTI -> XT5 and bcnew [6]; nsyslv with
// p.ISOLV [7]; PNEW += PDIFF and shlnew [8].  ITLIN is added to
// stats.ITLIN_STEP and ITLIN_TOTAL; lsfail = 1 (counted in stats.NLSFAIL)
// when the direct solver failed (PDIFF is then 0: the heads stay) or an
// iterative solve ended with ITLIN > ITMXCG.
void newton(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            const Prescribed& bc, const AtmosphericState& atm, const Seepage& sf, RunStats& stats, int& ITLIN,
            int& lsfail);

}  // namespace quelm
