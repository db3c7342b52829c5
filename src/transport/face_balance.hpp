// Face fluxes that balance every element's water.
//
// The face fluxes formed from the element Darcy fluxes (the mean of the two
// elements' fluxes on an interior face) do not match the change of water
// content the flow solution gives each element: the finite elements balance
// water at the nodes, and the mean of two constant element fluxes has a
// divergence that is not the element's change of water.  An advection that
// moved solute with those fluxes while taking the water content from the
// flow solution would see water appear or vanish without solute: a uniform
// concentration would not stay uniform, and the solute leaving would not be
// the water leaving times its concentration.
//
// Here the interior face fluxes get a correction delta_f = T_f (l_1 - l_2),
// T_f the face area over the distance of the two centroids, with the
// element potentials l solving the graph Laplacian of the mesh's elements
//
//     sum over the faces of e of T_f (l_e - l_nb) = b_e,
//     b_e = -(W*_e - W_e)/DELTAT - SINK_e - (net outflow of e through its faces),
//
// W_e the water the transport holds in the element at the start of the
// step, W*_e = phi S V from the flow solution at its end, SINK_e the water
// that leaves the element without solute (root uptake, evaporation through
// the soil surface).  The boundary faces keep their fluxes.  What the
// faces cannot carry, the part of b that does not sum to zero over a
// connected piece of the mesh (the flow's own balance error, water the
// boundary faces do not carry as the nodes did), is taken off b in
// proportion to the elements' pore volumes.
//
// The transport's water then follows these fluxes exactly: each sub-step
// takes phi S V down by the step's net outflow and sinks, so the update of
// the concentration keeps a uniform field uniform to round-off and the
// solute leaving any face is the face's water times the upwind
// concentration.  The transport's saturations are carried from step to step;
// they follow the flow's to the solve's tolerance, the leftover of one step
// being corrected in the next.  The solve stops at 1e-8 of the right-hand
// side or after 50 iterations, starting from the last step's potentials:
// the mismatch is local (a few hundred iterations reach 1e-10 on small
// meshes, thousands on a catchment), and 50 iterations leave the
// transport's saturations within the flow's own balance error of the
// flow's on the test columns and catchment (measured gap 2.6e-5 and 1.6e-4
// against 2.6e-5 and 7.8e-5 solved to 1e-10).  What is left never breaks
// the uniform field or the balance: the water always follows the faces.
//
// The preconditioner is the diagonal.  A multigrid cycle of the constant
// Laplacian (PREC = BALANCE_MULTIGRID, balance_multigrid.hpp) needs some 20
// times fewer iterations to solve the balance out, but within a step's
// capped iterations it leaves no smaller residual than the diagonal does in
// the same time, so it is not the default.
#pragma once

#include "common/farray.hpp"
#include "mesh/mesh.hpp"
#include "transport/balance_multigrid.hpp"
#include "transport/faces.hpp"

namespace quelm {

struct FluxBalance {
  RArray1 TRANS;  // per face: AREFACE over the distance of the two centroids; 0 on the boundary
  RArray1 DIAG;   // per element: sum of TRANS over its faces
  IArray1 COMP;   // per element: its connected piece (through interior faces), 1..NCOMP
  int NCOMP = 0;
  RArray1 COMPSUM, COMPWGT;       // per piece
  RArray1 LAMBDA, R, Z, P, Q, B;  // per element: the potentials and the solver's vectors
  RArray1 SINK;                   // per element: water leaving without solute (volume per time)
  RArray1 DIVW;                   // per element: water out per volume and time (faces and sinks)
  int PREC = 0;                   // the preconditioner: BALANCE_DIAGONAL or BALANCE_MULTIGRID
  BalanceMultigrid mg;            // its levels (BALANCE_MULTIGRID only)
  int ITER = 0;                   // iterations of the last solve
  double RESID = 0.0;             // its final residual over the right-hand side (2-norms)
  double TOL = 1.0e-8;            // relative residual the solve stops at
  int MAXIT = 50;                 // iteration limit of a step
};

// Transmissibilities, diagonals, connected pieces and the preconditioner
// (b.PREC); sizes every array.
void size_flux_balance(const Mesh& m, const Faces& f, FluxBalance& b);

inline constexpr int BALANCE_DIAGONAL = 0, BALANCE_MULTIGRID = 1;

// The water leaving each element without solute, into b.SINK: the share of
// the nodal root uptake QTRANIE (positive out) of each element, in
// proportion to phi V among the elements at the node, as the element
// saturations share the nodal water; and the evaporation through the soil
// surface: the part of a surface face's outflow that comes from nodes that
// evaporate (potential flux negative, not ponded, actual flux out).  That
// part is taken off the face's VN.  QTRANIE may be null (no uptake).
// A surface node whose outflow is evaporation: water alone leaves it.  Its
// potential flux is an evaporative demand and its actual flux leaves the
// soil, and it is not ponded (the water a ponded node exfiltrates enters
// the pond with its solute).
inline bool evaporates(int ifatm, double atmpot, double atmact) {
  return (ifatm == 0 || ifatm == 1) && atmpot < 0.0 && atmact < 0.0;
}

struct SinkInput {
  const RArray1* QTRANIE = nullptr;  // 1..N
  const IArray1* IFATM = nullptr;    // 1..NNOD
  const RArray1* ATMPOT = nullptr;   // 1..NNOD
  const RArray1* ATMACT = nullptr;   // 1..NNOD
  const RArray1* ARENOD = nullptr;   // 1..NNOD
  bool atmospheric = false;
};
void water_sinks(const Mesh& m, const Faces& f, const RArray1& PHI, const RArray1& VOLU, const SinkInput& in,
                 RArray1& VN, FluxBalance& b, RArray1& work);

// Corrects the interior face fluxes VN so that every element's net outflow
// plus its sink takes its water from phi*S0*V to phi*STARGET*V over DELTAT
// (up to the part the faces cannot carry), and sets b.DIVW.
void balance_face_fluxes(const Mesh& m, const Faces& f, const RArray1& VOLU, const RArray1& PHI, const RArray1& S0,
                         const RArray1& STARGET, double DELTAT, RArray1& VN, FluxBalance& b);

// The water every element sends out through its faces (the outflowing
// faces only, each counted positive) into OUT.
void element_face_outflow(const Faces& f, const RArray1& VN, RArray1& OUT);

// The sub-steps a flow step of DELTAT needs so that no element sends out
// through its faces, with its sink, more than CFLMAX times the water WATER
// (volume) it holds in a sub-step: at least 1.  With CFLMAX 1 the upwind
// update is then a mean of the element's and its inflows' concentrations.
// RATE receives the largest (outflow + sink)/WATER; work is per element.
int outflow_substeps(const Faces& f, const RArray1& VN, const RArray1& SINK, const RArray1& WATER, double DELTAT,
                     double CFLMAX, double& RATE, RArray1& work);

// Net outflow of every element through its faces (VN positive out of PLIST(1, f)) into OUT.
void element_outflow(int NT, const Faces& f, const RArray1& VN, RArray1& OUT);

}  // namespace quelm
