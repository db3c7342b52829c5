// One Picard iteration of a time step of the 3-D Richards equation in
// pressure head: the soil characteristics at the current iterate, the
// symmetric finite-element system for the head increment in its
// mass-conservative form (the storage change as a difference of
// saturations, the saturation slope only in the matrix), the boundary
// conditions, the solve, the update of the heads and the restore of the
// matrix entries the prescribed heads overwrote.
//
// Matrices live on the symmetric pattern (upper triangle, diagonal first in
// each row) and are assembled through TETJA, so assembly never searches.
// Prescribed-head rows (Dirichlet nodes, seepage nodes at zero head,
// head-controlled surface nodes) get a zero right-hand side and the penalty
// diagonal 1.0E-9*RMAX, which drives their increment to zero; the restore
// puts their heads and diagonals back, so that afterwards COEF1 is the
// system matrix without penalties, as the flux back-calculation needs.
#pragma once

#include "boundary/atmospheric.hpp"
#include "flow/nudsource.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"
#include "solvers/amg.hpp"
#include "solvers/nsyslv.hpp"

namespace quelm {

// The penalty diagonal of a prescribed-head row: 1.0E-9 * RMAX.
inline constexpr double PRESCRIBED_PENALTY = 1.0e-9 * 1.7e+100;

// Pressure heads per node 1..N.
struct Heads {
  RArray1 PNEW;    // current iterate; the new time level once the step converged
  RArray1 POLD;    // previous iterate
  RArray1 PTIMEP;  // previous time level
  RArray1 PTNEW;   // TETAF*PNEW + (1 - TETAF)*PTIMEP, where the characteristics are evaluated
  RArray1 PTOLD;   // PTNEW of the previous iterate (reference head of chord slopes)
};
void size_heads(Heads& h, int N);

// The linear system of the subsurface flow and its work arrays, sized once
// at start-up.
struct FlowSystem {
  // NTERM values on the symmetric pattern
  RArray1 COEF1;  // stiffness K, then the system matrix A
  RArray1 COEF2;  // consistent mass (LUMP = 0): elastic storage matrix Me; the solver's factor after the solve
  RArray1 COEF4;  // consistent mass (LUMP = 0): porosity-weighted mass matrix (empty when lumped)
  RArray1 COEF3;  // Newton: the derivative correction D, then the solvers' work copy (sized only under Newton)
  // per node 1..N: the diagonals of the storage, the whole of it when lumped
  RArray1 MED;    // elastic storage Me(i, i) (Newton: of ETAE)
  RArray1 MPD;    // porosity-weighted mass Mphi(i, i)
  RArray1 COEF5;  // diagonal slope term: MPD * ET2
  // per node 1..N
  RArray1 TNOTI;    // right-hand side (the residual of the current iterate)
  RArray1 XT5;      // TNOTI before the boundary conditions, for the flux back-calculation
  RArray1 PDIFF;    // head increment of the last solve
  RArray1 QTRANIE;  // root-uptake sink (positive: water taken out), 0 without vegetation
  RArray1 SCR;      // 11*N scratch (solver vectors; nodal fluxes and storage in the balance)
  // prescribed-head rows of the current system
  int NUMDIR = 0;
  IArray1 NODDIR;  // rows held at prescribed head: DIRNOD, seepage nodes at zero head, head-controlled surface nodes
  int NDIRSF = 0;  // leading rows of NODDIR that are Dirichlet or seepage rows
  RArray1 LHSDIR;  // diagonal of each of those rows before its penalty
  RArray1 LHSATM;  // per surface node 1..NNOD: diagonal before the penalty
  IArray1 HELD;    // per node: scratch marks of the held rows, all 0 between uses
  RArray2 LMASS;   // (4, 4) local mass matrix over the element volume, from locmas
  RArray2 STIFE;   // (6, NT) saturated element stiffness off its diagonal (element_stiffness), Picard only
  bool porosity_mass_kept = false;  // MPD (and COEF4) hold the porosity mass of the fixed nodal porosities
  NsyWork nsy;     // Newton: the nonsymmetric solvers' work (sized only under Newton)
  AmgSolver amg;   // the multigrid hierarchy of the last solve that used it
  RArray1 LFACT;   // the threaded solver's factor below the diagonal by rows (more than one thread, large meshes; sized at its first solve)
};

// Sizes every array of sys for N nodes below NNOD surface nodes on a pattern
// of NTERM positions.  max_fixed bounds the Dirichlet entries plus the
// seepage-face nodes of one system (NODDIR holds max_fixed + NNOD rows).
// LMASS is built from LUMP; COEF4 is sized only for the consistent mass.
void size_flow_system(FlowSystem& sys, int N, int NNOD, int NTERM, int max_fixed, int LUMP);

// Local mass matrix of a linear tetrahedron divided by its volume: lumped
// (LUMP /= 0) 0.25 on the diagonal, 0 elsewhere; consistent (LUMP = 0) 0.1
// on the diagonal and 0.05 elsewhere.  LMASS is sized (4, 4).
void locmas(int LUMP, RArray2& LMASS);

// True when LMASS has nothing off its diagonal (LUMP != 0).
bool lumped_mass(const RArray2& LMASS);

// The saturated stiffness of every tetrahedron, formed once (the node
// coordinates and the conductivities do not change during a run): the six
// entries off its diagonal,
//   STIFE(s, e) = VOLUR (Kx BIj BIk + Ky CIj CIk + Kz DIj DIk)
// for the local pairs j < k row by row, s = 1..6 for (1,2), (1,3), (1,4),
// (2,3), (2,4), (3,4), with Kx, Ky, Kz the PERMX, PERMY, PERMZ of the
// element's (layer, zone) and the basis coefficients formed from the node
// coordinates as volbas forms them (g need not keep them).  The diagonal is
// minus the sum of its row (the stiffness annihilates constants).  Sizes
// STIFE (6, NT).
void element_stiffness(const Mesh& m, const Geometry& g, const SoilInput& soil, RArray2& STIFE);

// Element loop: for every tetrahedron e and local pair j <= k at position
// TETJA(j, k, e)
//   COEF1 += CKRWE*S(j, k)
// with S the element's stiffness (STIFE off the diagonal, minus the sums of
// the rows on it); and for every local node j (node n)
//   MED(n) += ET1E*VOLU*LMASS(j, j),  MPD(n) += PEL*VOLU*LMASS(j, j),
//   GRAV(n) += CKRWE * sum_k S(j, k) (Z(k) - Z(1))
// with Z the elevations of its nodes: the gravity term Kz*CKRWE*DI(j)*IVOL
// of rhsgrv (the rows of S sum to zero, so the elevation of the element's
// first node is taken off to keep the digits of large elevations).
// With a consistent LMASS also, at every pair,
//   COEF2 += ET1E*VOLU*LMASS(j, k),   COEF4 += PEL*VOLU*LMASS(j, k);
// a lumped LMASS leaves COEF2 and COEF4 alone (they may be empty).
// The arrays written must be zero on entry (they are accumulated).  With
// PNODI the element values CKRWE, ET1E and PEL are not read but formed, the
// means of the nodal CKRW, ET1 and *PNODI as picuns forms them (the same
// values; picard's characteristics then leave them out).
// With porosity_mass false MPD and COEF4 are left as they are (neither read
// nor written): the porosity mass of an earlier call with the same porosities.
void asspic(const Mesh& m, const Geometry& g, const Pattern& pat, const RArray2& STIFE, const SoilChar& sc,
            const RArray1& PEL, const RArray2& LMASS, RArray1& COEF1, RArray1& COEF2, RArray1& COEF4, RArray1& MED,
            RArray1& MPD, RArray1& GRAV, const RArray1* PNODI = nullptr, bool porosity_mass = true);

// Residual of the current iterate with the stored symmetric matrices applied
// to both triangles (COEF1 still the stiffness K):
//   TNOTI = -[K PTNEW + Me (PNEW - PTIMEP)/DELTAT + Mphi (SWNEW - SWP)/DELTAT]
// with Me, Mphi the diagonals MED, MPD when lumped, else COEF2, COEF4.
void rhspic(int N, double DELTAT, const Pattern& pat, bool lumped, const RArray1& COEF1, const RArray1& COEF2,
            const RArray1& COEF4, const RArray1& MED, const RArray1& MPD, const Heads& h, const SoilChar& sc,
            RArray1& TNOTI);

// System matrix: COEF5 := MPD * ET2 per node (the slope term is diagonal
// whatever the lumping), then A := TETAF*K + (Me + diag(COEF5))/DELTAT in
// COEF1, Me being MED when lumped and COEF2 otherwise.
void cfmatp(int N, int NTERM, double TETAF, double DELTAT, const IArray1& TOPOL, bool lumped, const RArray1& ET2,
            const RArray1& COEF2, const RArray1& MED, const RArray1& MPD, RArray1& COEF5, RArray1& COEF1);

// Gravity: TNOTI(node j) -= Kz*CKRWE*DI(j)*IVOL for every element and local
// node (the Newton scheme; the Picard iteration has it from asspic).
void rhsgrv(const Mesh& m, const Geometry& g, const SoilInput& soil, const RArray1& CKRWE, RArray1& TNOTI);

// Boundary conditions, in order: the Dirichlet rows (NODDIR starts with
// DIRNOD, NUMDIR = NDIR), the seepage nodes at zero head and the
// head-controlled surface nodes (IFATM 1, 2) appended to NODDIR, each with a
// zero right-hand side, its diagonal saved and the penalty diagonal; then the
// prescribed fluxes NEUVAL, the time-weighted flux TETAF*ATMACT + (1 -
// TETAF)*ATMOLD of the flux-controlled surface nodes, and the root-uptake
// sink.  More prescribed rows than NODDIR holds stops the run.
void bcpic(int NNOD, double TETAF, const IArray1& TOPOL, const Prescribed& bc, const Seepage& sf,
           const AtmosphericState& atm, FlowSystem& sys);

// Restore after the update of the heads: Dirichlet nodes get exactly DIRVAL,
// seepage nodes at zero head 0, head-controlled surface nodes the head they
// entered the iteration with (POLD); every diagonal bcpic overwrote gets its
// saved value back (in the reverse order of the saves, so a row listed twice
// still ends with its own diagonal).
void shlpic(int NNOD, const IArray1& TOPOL, const Prescribed& bc, const Seepage& sf, const AtmosphericState& atm,
            Heads& h, FlowSystem& sys);

// Whether the solve of a step of size DELTAT uses the multigrid
// preconditioner (amgslv) instead of IC(0) (symslv): on every step with
// --amg, never with --no-amg, and otherwise on steady-state steps
// (DELTAT >= 1.0E+15) when the build has it.
bool use_multigrid(const RunParams& p, double DELTAT);

// One Picard iteration (steps timed into stats.CPUVEC): characteristics
// (picuns, or peatch with peat deformation) [1]; zeroing of COEF1, MED, MPD, XT5
// (and COEF2, COEF4 with the consistent mass; MPD and COEF4 only at the
// first iteration when the porosities are the fixed nodal ones:
// sys.porosity_mass_kept) [2]; asspic [3]; rhspic
// [4]; cfmatp [5]; the gravity asspic summed (in XT5 meanwhile), the nudging
// source (nudpic at TIME, with nud), the copy TNOTI -> XT5 and bcpic [6]; symslv or amgslv [7];
// PNEW += PDIFF and shlpic [8].  Reads p.TETAF, p.KSLOPE, p.ITMXCG, p.TOLCG;
// DELTAT is the current step.  Returns ITLIN, the iterations of this solve,
// added to stats.ITLIN_STEP and stats.ITLIN_TOTAL; lsfail = 1 when the solve
// ended without convergence (stats.NLSFAIL counts it), else 0.  Writes mat.PEL (element
// porosity of the characteristics) only where the element values are not the
// means of the nodal ones (tables at the element heads, peat): elsewhere the
// assembly forms CKRWE, ET1E and PEL as it goes and sc.CKRWE, sc.ETAE,
// sc.ET1E and mat.PEL keep what they held (nothing after the iteration reads
// them: the balance, the velocities and the outputs form their own).  sys.STIFE is formed at start-up; a
// caller that has not formed it (sized to m.NT) gets it at the first call.
void picard(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            const Prescribed& bc, const AtmosphericState& atm, const Seepage& sf, RunStats& stats, int& ITLIN,
            int& lsfail, Nudging* nud = nullptr, double TIME = 0.0);

}  // namespace quelm
