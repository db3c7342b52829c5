// Nudging towards point observations of pressure head or moisture content.
// Each observation point has a position, a data-quality factor and one
// observed value per observation time; while an observation's time window
// is open, a source proportional to the difference between the observed and
// the simulated value at the point, spread over the nodes around it with
// space and time weights, is added to the right-hand side of the Picard
// system.
//
// The nudging file, free format:
//   1. NUDN NUDIVAR NUDWMODE        points, observed variable, weight shape
//   2. NUDT NUDG                    observation times, nudging factor G
//   3. NUDTIM(1..NUDT)              strictly ascending observation times
//   4. NUDN records XOBS YOBS ZOBS NUDEPS
//   5. NUDRXY NUDRZ NUDTAU          radii of influence, half period of the window
//   6. during the run, one record of NUDN observed values per observation
//      time, read when that time's window opens.
// With NUDN = 0 only record 1 is read.
//
// Windows: compact weights (NUDWMODE = 0) open at t_obs - NUDTAU and close
// after t_obs + NUDTAU; exponential weights open at t_obs and close after
// t_obs + ln(1000) NUDTAU.  A window is open at TIME when start <= TIME <=
// end.  The sets of every open window are active together; the active sets
// are always consecutive observation times (times ascend, all windows have
// one length), the set of time NUDLAST - NUDACT + s in row s of NUDOBS.
#pragma once

#include "common/check.hpp"
#include "common/iounit.hpp"
#include "flow/nudsource.hpp"
#include "mesh/mesh.hpp"

namespace quelm {

// Opening and closing time of the window of observation time t_obs.
double nud_window_start(int mode, double t_obs, double tau);
double nud_window_end(int mode, double t_obs, double tau);

// The most windows of the ascending times NUDTIM(1..NUDT) open at one time.
int nud_overlap(int mode, int NUDT, const RArray1& NUDTIM, double tau);

// Locates every point: the first tetrahedron whose barycentric coordinates
// of the point (the basis functions there) are all >= -1.0E-12; stores
// NUDTET and NUDPHI.  A point in no tetrahedron writes its message to the
// run listing and stops the run.
void nudlocate(Channels& io, const Mesh& m, const Geometry& g, Nudging& nud);

// Start-up: reads records 1-5 with their echoes, refusing each count above
// its capacity as soon as it is read (NUDN, NUDT, then the most windows
// open at once, NUDC) and observation times that do not ascend; locates the
// points and writes the point table; builds the compact space weights; sets
// NUDLAST = NUDACT = 0 and clears NUDNOD and NUDCUM.  With NUDN = 0,
// NUDG = 0 and NUDT = 0.
void nudone(Channels& io, const Mesh& m, const Geometry& g, Nudging& nud, const Capacities& c = Capacities{});

// Once per time step, with the step's end TIME: retires the active sets
// whose window has closed, then reads the record of every observation time
// whose window has opened, activating it, or dropping it when its window
// has closed already.  Nothing when NUDN = 0.
// It first keeps the active sets and the place in the nudging file of the
// start of the step, for nudbak.
void nudnxt(Channels& io, double TIME, Nudging& nud);

// After a back-step, with the shorter step's TIME: the active sets and the
// nudging file come back to the start of the step, and nudnxt opens and
// retires the windows for the new TIME (a set retired or dropped for the
// longer step acts again when its window is open at the new TIME).
// Nothing when no nudnxt ran (NUDN = 0, steady state).
void nudbak(Channels& io, double TIME, Nudging& nud);

}  // namespace quelm
