// One time step of the subsurface flow: Picard or Newton iterations until the head
// change is small enough, the iteration diverges, the linear solver fails or
// the iteration limit is reached.  Each iterate gets its mass balance, the
// optional relaxation, the change and residual norms, the atmospheric
// switching check and the seepage-face update; the step ends converged, to
// be repeated with a smaller step (back-step), or failed for good
// (terminate), and the driver acts on those flags.
#pragma once

#include "boundary/atmospheric.hpp"
#include "boundary/atmospheric_switch.hpp"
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

// The per-iteration record of a step, entries 1..ITER, overwritten from 1 at
// every step: the signed largest change PIKMAX = PNEW - POLD at node IKMAX,
// PNEW and POLD there, the L2 norm of the change, and the max and L2 norms
// of the residual TNOTI.
struct normvl {
  RArray1 PIKMAX, PNEW, POLD, PL2, FINF, FL2;
  IArray1 IKMAX;
};
// Sizes every entry list to max(ITUNS, the iteration capacity), so that no
// iteration of a step can write past the record.
void size_normvl(normvl& nv, int ITUNS);

// The six measures of one iterate.
struct ChangeNorms {
  double PIKMAX = 0.0;  // signed change of largest magnitude
  int IKMAX = 0;        // its node (the higher node on ties)
  double PINF = 0.0;    // |PIKMAX|
  double PL2 = 0.0;     // L2 norm of PNEW - POLD
  double FINF = 0.0;    // max |TNOTI|
  double FL2 = 0.0;     // L2 norm of TNOTI
};

// The driver's side of one call of zura3v.
struct NonlinearStep {
  // set before the call
  int ITER = 1;               // iterations of the step (counted from 1 by zura3v)
  int backstep_possible = 1;  // 1 when DELTAT still exceeds DTMIN
  bool routing_active = false;  // surface routing on: the atmospheric switching belongs to the routing exchange
  PondSwitch* pond = nullptr;   // with routing: what switch_ reads, and the ponding flag it returns
  Nudging* nud = nullptr;       // with nudging: its state (the source of every Picard assembly)
  double TIME = 0.0;            // the end of the step (the time weights of the nudging source)
  // results
  int ITLIN = 0;              // linear iterations of the last solve
  int lsfail = 0;             // 1: the last linear solve reached ITMXCG
  int diverged = 0;           // 1: a norm reached ERNLMX (or is not a number)
  int converged = 0;          // 1: the change met TOLUNS in the last iteration
  int iterations_left = 0;    // 1: ITER < ITUNS
  int seepage_nochange = 1;   // 1: no seepage node changed state in the last iteration
  int backstep = 0;           // 1: the step failed and is to be repeated with a smaller step
  int terminate = 0;          // 1: the step failed and cannot be repeated; the run ends
  double OMEGA = 1.0;         // relaxation factor of the last iteration
  ChangeNorms norms;          // measures of the last iteration
  float cpu = 0.0F;           // CPU seconds of this call
};

// PTNEW := TETAF*PNEW + (1 - TETAF)*PTIMEP at nodes 1..N.
void weight(int N, double TETAF, const RArray1& PNEW, const RArray1& PTIMEP, RArray1& PTNEW);

// PNEW := OMEGA*PNEW + (1 - OMEGA)*POLD at nodes 1..N.
void relax(int N, double OMEGA, RArray1& PNEW, const RArray1& POLD);

// Variable relaxation factor.  ITER = 1: OMEGA = 1.  Otherwise, with d the
// signed change PNEW - POLD of largest magnitude (the last node on ties) and
// x = d/(PIKMAX of iteration ITER-1 times the OMEGA of that iteration), the
// ratio of this unrelaxed change to the last one: OMEGA = (3 + x)/(3 + |x|)
// when x >= -1, else 0.5/|x|.  A last change of zero leaves nothing to
// compare with: OMEGA = 1.
void relxom(int N, int ITER, const RArray1& PNEW, const RArray1& POLD, const normvl& nv, double& OMEGA);

// The measures of the iterate with d = PNEW - POLD over nodes 1..N.
void norms(int N, const RArray1& PNEW, const RArray1& POLD, const RArray1& TNOTI, ChangeNorms& cn);

// Convergence check of one iteration: norms, stored as entry ITER of nv;
// the line to standard output and to the convergence log; the atmospheric
// switching when the change (PL2 with L2NORM /= 0, else PINF) is at most
// TOLSWI (switch_old; with the surface routing on switch_ with `pond`,
// which then holds the ponding flag); the seepage-face update when faces
// are in effect.  seepage_nochange := 1 when no seepage node changed state.
void conver(Channels& io, const RunParams& p, int ITER, int ITLIN, int NNOD, double PMIN, bool routing_active,
            RArray1& PNEW, const RArray1& POLD, const RArray1& TNOTI, AtmosphericState& atm, Seepage& sf,
            normvl& nv, ChangeNorms& cn, int& seepage_nochange, RunStats& stats, PondSwitch* pond = nullptr);

// One subsurface time step of size DELTAT (Picard with p.IOPT = 1, else Newton).
// Before the call the driver sets h.PNEW (initial guess), h.POLD = PNEW,
// h.PTNEW = weight(PNEW, PTIMEP), h.PTOLD = PTNEW, st.backstep_possible and st.routing_active, and the boundary state of the
// step (bc, atm, sf, sys.QTRANIE, q.QPOLD).  Returns h.PNEW (the final
// iterate), st.ITER and the flags of st; the balance of the last iterate is in
// mb, q, atm.ATMACT and sf.SFQ.  Adds st.ITER to stats.NITERT, the linear
// iterations to stats.ITLIN_STEP and ITLIN_TOTAL, the failed solves to
// stats.NLSFAIL, the call's CPU time to stats.CPU_NONLIN (st.cpu) and its
// phases to stats.CPUVEC.
void zura3v(Channels& io, const RunParams& p, double DELTAT, const Mesh& m, const Geometry& g, const Pattern& pat,
            const SoilInput& soil, const vg& VG, Materials& mat, Heads& h, SoilChar& sc, FlowSystem& sys,
            NodalFluxes& q, const Prescribed& bc, AtmosphericState& atm, Seepage& sf, mb_hgraph& mb,
            RunStats& stats, normvl& nv, NonlinearStep& st);

}  // namespace quelm
