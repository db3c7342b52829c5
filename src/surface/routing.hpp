// Surface routing: the Muskingum-Cunge sweep over the drainage network, the
// level-pool step of lakes and reservoirs, and the cell storages and depths.
#pragma once

#include "common/iounit.hpp"
#include "surface/routing_state.hpp"

namespace quelm {

// ---------------------------------------------------------------------------
// Muskingum-Cunge step of one cell part.

// Everything the scheme derives from the part's geometry and discharges.
struct McCoef {
  double Qbar = 0.0;   // mean discharge, at least 1.0E-05
  double omega = 0.0;  // 1 - e2 + (2/3) e1
  double ck = 0.0;     // celerity
  double Cr = 0.0;     // Courant number ck dt / dx
  double D = 0.0;      // diffusion term
  double X = 0.0;      // weighting factor
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
};

// The coefficients for slope tan_theta, length DX, Strickler KS, width W,
// exponents E1, E2, step DT and the three known discharges.
McCoef mc_coef(double tan_theta, double DX, double KS, double W, double E1, double E2, double DT,
               double Q_in_old, double Q_in_new, double Q_out_old);

// The same from the factors that depend on the part's rasters alone (see
// rivernetwork::SweepCell); mc_coef forms them and calls this, so both give
// the same bits.
McCoef mc_coef_from(double ck_factor, double ck_exp, double d_denom, double d_exp, double omega, double DX,
                    double DT, double Q_in_old, double Q_in_new, double Q_out_old);

// One part for one step: returns the new outflow (not clipped) in Q_out_new and
// the Courant number, ck*dx/D, X, c1 and ck/dx.  q_lat is lateral input per length.
void mc(double tan_theta, double DX, double KS, double W, double E1, double E2, double DT, double& CR,
        double& CKDX_D, double& X, double& C1, double& CK_DX, double Q_in_old, double Q_in_new,
        double Q_out_old, double q_lat, double& Q_out_new);

// ---------------------------------------------------------------------------
// Lakes and reservoirs (level pool).

// Level rate of reservoir `res` at level h and stage time tau within a step
// of length DT: the inflow q(tau) is interpolated between the old and new
// inflow and the lateral input added; all inflow goes out while the level
// stands above the sill.  Writes the table warnings on standard output; a
// level at or below the table's first level stops the run.
void calcoli(Channels& io, const surfwater& sw, int res, double h, double& rate, double DT, double Q_in_old,
             double tau, double Q_in_new, double& Q_out, double& area, double& q_tau, double q_lat);

// One surface step of reservoir `res` from level h_old by fourth-order
// Runge-Kutta: new level (never below the bottom) and the outflow.
void serbatoio(Channels& io, const surfwater& sw, int res, double Q_in_old, double Q_in_new, double q_lat,
               double h_old, double DT, double& Q_out, double& h_new);

// Water held by reservoir `res` at level h above its bottom: the level-area
// table integrated from the bottom to h (0 at or below the bottom).
double lake_volume(const surfwater& sw, int res, double h);

// Puts each reservoir's water above its bottom at its start level into the
// storage of the reservoir's cell (old and new storage and the depth), so
// that the cell's storage balance follows the lake from the first step.
void store_lake_water(const rivernetwork& rn, surfwater& sw);

// ---------------------------------------------------------------------------
// The routing sweep.

// Forms rn.SWEEP from the rasters and CELLSEQ(1..NCELL): once, after they
// are read (the routing input does it) or built.
void prepare_sweep(int NROW, int NCELL, rivernetwork& rn);

// Forms rn.PLAN for `threads` threads from rn.SWEEP (prepare_sweep does it
// for the run's threads); `slots` is the number of routing numbers.
void plan_sweep(int NCELL, int slots, int threads, rivernetwork& rn);

// One upstream-to-downstream sweep over CELLSEQ(1..NCELL) with surface step DT
// at time TIME.  Reads the network and the inflows, lateral inputs and old
// outflows of sw; writes the new outflows, the new inflows downstream, the
// reservoirs' new levels and the largest-Courant record; writes the outlet
// record to the DEM log.  Works from rn.SWEEP (prepare_sweep), which holds
// the network of CELLSEQ and the rasters.  Allocates nothing.
void route(Channels& io, int NROW, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT);

// Storage and depth of every cell slot after a sweep of step DT.
void altezze(const rivernetwork& rn, surfwater& sw, double DT);

// Number of surface sub-steps for a subsurface step DELTAT, from the largest
// Courant number of the previous sweep (none before the first); DT_SUB gets
// the sub-step size.  A count of MAXSUB or more ends the run early (status 2)
// with a message.
int surface_substeps(double DELTAT, const surfwater& sw, double& DT_SUB);

// Between surface steps and sub-steps: the new discharges, storages and
// reservoir levels become the old ones and the new discharges are cleared.
// Reservoir levels are thus chained from sub-step to sub-step, so a step cut
// into n sub-steps fills a reservoir as one step would; a back-step restores
// the levels with the rest of the saved surface state.
void shift_surface_step(surfwater& sw);

// Each reservoir's new level becomes its old level (part of the shift; also
// for an accepted step whose surface arrays are shifted elsewhere).
void accept_reservoir_levels(surfwater& sw);

}  // namespace quelm
