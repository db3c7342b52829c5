// The initial state of a subsurface run: the hydrostatic initial heads, the
// steady-state request, the run counters and first step, the catchment area
// and volume, the first boundary conditions (prescribed heads and fluxes,
// seepage faces, atmospheric input, nudging), the time-weighted heads, the
// headers of the time series and the material and curve parameters.
#pragma once

#include "boundary/atmospheric.hpp"
#include "boundary/nudging.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"
#include "common/soil_records.hpp"
#include "flow/characteristics.hpp"
#include "flow/picard.hpp"
#include "input/initial_input.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

inline constexpr double RMAX = 1.7E+100;
// A step of at least this size is a steady-state step.
inline constexpr double STEADY_STATE_DT = 1.0E+15;
// The same threshold as single precision stores it, used for the first TIME
// and the loop's steady-state test.
inline constexpr double STEADY_STATE_DT_SP = 999999986991104.0;

// The scalars of the run that change as it advances.
struct RunControl {
  // time stepping (copied from the parameter file by inital, then advanced)
  double TIME = 0.0;   // time at the end of the current step
  double TIMEP = 0.0;  // time at its start
  double DELTAT = 0.0, DTMIN = 0.0, DTMAX = 0.0, TMAX = 0.0;
  int NSTEP = 0;
  int ITER = 0;                // nonlinear iterations of the current step
  int KPRT = 0;                // index of the next output time TIMPRT(KPRT)
  int backstep_possible = 0;   // 1 while DELTAT > DTMIN: a failed step may be repeated
  // ponding flag of the current attempt and of the last accepted step
  bool pond_flag = false, pond_flag_prev = false;
  // catchment surface area (sum of ARENOD) and volume (sum of VOLU)
  double AREATOT = 0.0, VOLTOT = 0.0;
};

// Everything inital reads and writes, by reference.
struct InitialState {
  RunParams& p;        // TETAF := 1 in a steady-state run
  Mesh& m;             // TP
  const Geometry& g;
  SoilInput& soil;     // chord slope controls, tangent slopes
  InitialInput& ic;    // the heads of the initial-conditions file
  Materials& mat;
  vg& VG;
  SoilChar& sc;        // sized for N nodes and NT elements
  Heads& h;            // sized for N nodes
  FlowSystem& sys;     // QTRANIE
  Prescribed& pr;
  Seepage& sf;
  AtmosphericState& atm;
  Nudging& nud;
  RunStats& st;        // counters and step statistics zeroed; CPU_RUN (the run clock) kept
  RunControl& rc;
  // DEM input: the catchment cells and their sizes, for the cell-area line
  // of the catchment echo.
  int NCELL = 0;
  double DELTA_X = 0.0, DELTA_Y = 0.0;
  // With transport: the decay rates and KD per (layer, zone) of the
  // transport parameter file; null without (zeros).
  const RArray2* DECAY = nullptr;
  const RArray2* KD = nullptr;
};

// The initial state, in this order: the hydrostatic heads (INDP 2, 3, 4);
// the steady-state request (DELTAT >= 1.0E+15: TMAX := 0, TETAF := 1,
// DELTAT, DTMIN, DTMAX := RMAX); init1; AREATOT and VOLTOT with their echo;
// the first prescribed heads and fluxes; QTRANIE := 0; the ponding flags;
// the seepage faces (sfvone, sfinit); the atmospheric input (atmone);
// nudging (nudone); POLD, PTNEW, PTOLD; the material properties (tpnodi);
// the derived curve parameters (chparm) and, for the tangent slope options,
// the tangent slopes (chtanp under Picard, chtann under Newton).
// The two time-series steps of the initial state, the diagnostics header and
// mbinit (headers and accumulators), belong to the output library, which
// sits above the input library: the driver calls them right after inital.
// They write only their own files and read only what inital leaves (IFATM,
// ATMACT, NEUVAL, AREATOT), so the files are the same as if inital wrote them.
// A nudging run under Newton stops here with its message.
void inital(Channels& io, InitialState s);

// The run counters, the first step and the first heads: NSTEP, ITER, KPRT
// := 1; every counter of st zeroed (the run clock kept); DELTAT clipped to
// DTMAX, then raised to DTMIN if not above it (the back-step flag cleared,
// otherwise set); in a run that is not steady a first step longer than a
// positive TMAX is shortened to TMAX, so that the first step ends exactly
// there instead of past the end time; TIMEP := 0 and TIME := DELTAT (0 in a
// steady-state run); the step statistics reset (smallest step RMAX, sum 0);
// TP and the nodal porosity, storage and peat arrays cleared; PNEW := PTIMEP.
void init1(RunControl& rc, RunStats& st, Mesh& m, Materials& mat, Heads& h);

// The catchment echo of the run listing: AREATOT, with DEM input also the
// area of the cells (NCELL*DELTA_X*DELTA_Y), then VOLTOT.
void catchment_echo(Channels& io, bool dem_input, double AREATOT, int NCELL, double DELTA_X, double DELTA_Y,
                    double VOLTOT);

// Hydrostatic initial heads of the column below every surface node m
// (node i = k*NNOD + m on interface k, base node b = NSTR*NNOD + m), listed
// on the run listing when IPRT1 >= 1:
//   icvhe   water table at the surface: Z(m) - Z(i), plus PONDNOD(m) when IPOND /= 0
//   icvhwt  water table WTPOS above the base: Z(b) + WTPOS - Z(i)
//   icvdwt  water table WTPOS below the surface: Z(m) - WTPOS - Z(i)
void icvhe(Channels& io, int NNOD, int NSTR, int N, int IPRT1, int IPOND, RArray1& PTIMEP, const RArray1& PONDNOD,
           const RArray1& Z);
void icvhwt(Channels& io, int NNOD, int NSTR, int N, int IPRT1, double WTPOS, RArray1& PTIMEP, const RArray1& Z);
void icvdwt(Channels& io, int NNOD, int NSTR, int N, int IPRT1, double WTPOS, RArray1& PTIMEP, const RArray1& Z);

}  // namespace quelm
