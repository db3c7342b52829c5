// The subsurface water balance of the current iterate: the fluxes through
// the prescribed-head nodes, which the linear system does not give directly,
// back-calculated from the system matrix; all boundary fluxes summed by kind
// and direction and integrated over the step; the change of stored water;
// and their difference, the mass-balance error.
//
// Fluxes are nodal volume rates, positive into the domain.  The system is
// time-weighted, so the flux q a row carries is TETAF*Q + (1 - TETAF)*Qprev
// and the flux of the new time level is Q = (q - (1 - TETAF)*Qprev)/TETAF.
#pragma once

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/picard.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Nodal fluxes of the balance.
struct NodalFluxes {
  RArray1 QPNEW;         // per DIRNOD entry: back-calculated flux of the new time level
  RArray1 QPOLD;         // per DIRNOD entry: flux of the previous time level
  RArray1 BKCFLOW_NODE;  // per node 1..N: back-calculated nodal flux q, for transport
};
// Sizes QPNEW and QPOLD for max_dir Dirichlet entries and BKCFLOW_NODE for N nodes.
void size_nodal_fluxes(NodalFluxes& q, int N, int max_dir);

// Back-calculation on the Picard system: q = A*PDIFF - XT5 at every node
// (A = COEF1 without penalties, both triangles) into SCR(1..N) and
// BKCFLOW_NODE; then the new-level flux Q of every Dirichlet entry (QPNEW,
// previous QPOLD), of every seepage node at zero head (SFQ, previous SFQP)
// and of every head-controlled surface node (ATMACT, previous ATMOLD).
void bkpic(int N, int NNOD, double TETAF, const Pattern& pat, const RArray1& COEF1, const RArray1& PDIFF,
           const RArray1& XT5, const Prescribed& bc, Seepage& sf, AtmosphericState& atm, NodalFluxes& q,
           RArray1& SCR);

// Storage change of the step and the integration factor of the fluxes.
// DELTAT < 1.0E+15: DSTORE = sum of VOLNOD*[PNODI*(SWNEW - SWP) +
// SNODI*(SWNEW + SWP)/2*(PNEW - PTIMEP)], factor DELTAT/2 (trapezoidal in
// time).  A steady-state step: DSTORE = 0, factor 1.
void stormb(int N, double DELTAT, const RArray1& PNEW, const RArray1& PTIMEP, const RArray1& SWNEW,
            const RArray1& SWP, const RArray1& SNODI, const RArray1& PNODI, const RArray1& VOLNOD, double& DSTORE,
            double& factor);

// Current flux sums of the balance record, recomputed from zero: the
// Dirichlet fluxes QPNEW (IN/ON DIRIC), the prescribed fluxes NEUVAL (IN/ON
// NEUMN), ATMACT of the head-controlled surface nodes (IA/OA DIRIC) and of
// the flux-controlled ones (IA/OA NEUMN) split by sign; the seepage outflow
// of the nodes at zero head and the count of those whose flux is not
// negative; the root uptake (TRANSP, negative).  Prescribed fluxes and
// uptake at rows held at a head in the last system (sys.NODDIR) are left
// out: those rows' back-calculated fluxes already carry the whole exchange.
// With nudging (NUDNOD given) the nodal nudging sources split by sign
// (NUD_IN, NUD_OUT); without, those sums stay 0.  sys.HELD is scratch.
void fluxmb(int NNOD, const Prescribed& bc, const NodalFluxes& q, const Seepage& sf, const AtmosphericState& atm,
            FlowSystem& sys, mb_hgraph& mb, const RArray1* NUDNOD = nullptr);

// Volumes of the step from the current and previous flux of every group, as
// the linear system applied them, so that a converged step balances to its
// convergence tolerance whatever TETAF: the time-weighted groups (atmospheric
// fluxes, the back-calculated fluxes of prescribed-head and seepage nodes)
// give (TETAF*current + (1 - TETAF)*previous)*DELTAT, the prescribed nodal
// fluxes (IN/ON NEUMN, free drainage included), which the system takes at
// their current value, current*DELTAT.  A steady-state step gives the
// current fluxes.  The historical rule, (current + previous)*DELTAT/2 for
// every group, agrees only at TETAF = 0.5 with fluxes held from step to
// step; with TETAF = 1 and a free-drainage base it left an error of half the
// change of the outflow over the step (0.2 to 0.6 % of each step's outflow).
// The nudging sources, added to the system unweighted like the prescribed
// fluxes, give current*DELTAT too.
void step_volumes(double TETAF, double DELTAT, mb_hgraph& mb);

// The balance of the current iterate: bkpic; the saturations at the new
// heads PNEW into SWNEW (chsw) and the storage coefficients there (into
// ETAI, ETAE) by chmass, in one pass (chmass_sw); stormb; fluxmb;
// the volumes of every group (step_volumes; NUDNOD the nudging sources
// of the last assembly, or none); VIN (the five
// inflow volumes), VOUT (the six outflow volumes, negative), the error MBE =
// VIN + VOUT - DSTORE and REL_MBE = 100*MBE/(VIN + VOUT), or 100*MBE/VIN in a
// steady-state step, 0 when the divisor is 0.
// With IOPT /= 1 (Newton) the back-calculation is bknew on the full rows;
// the saturations SWNEW, SWP come from newuns.
void masbal(double TETAF, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat, const SoilInput& soil,
            const vg& VG, const Materials& mat, const Heads& h, SoilChar& sc, FlowSystem& sys, const Prescribed& bc,
            Seepage& sf, AtmosphericState& atm, NodalFluxes& q, mb_hgraph& mb, const RArray1* NUDNOD = nullptr,
            int IOPT = 1);

// Total stored water sum of SW*PNODI*VOLNOD over the nodes 1..N into total;
// cumulative += DSTORE.
void storcal(int N, double& total, double& cumulative, double DSTORE, const RArray1& SW, const RArray1& PNODI,
             const RArray1& VOLNOD);

}  // namespace quelm
