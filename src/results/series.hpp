// The time-series files written once per accepted step (balance, fluxes,
// volumes, diagnostics), their headers, and the per-step blocks of the run
// listing.  Every header line begins with "#" so plotting tools skip it.
#pragma once

#include <array>

#include "common/farray.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"

namespace quelm {

// What the records of one accepted step print besides the balance record.
struct StepRecord {
  int NSTEP = 0;
  double DELTAT = 0.0, TIME = 0.0;
  int ITER = 0;   // nonlinear iterations of the successful attempt
  int ITUNS = 0;  // iteration limit (failed attempts count ITUNS each)
};

// Initialises the accumulators and writes the headers of the atmospheric-flux,
// boundary-flux, seepage-face, Dirichlet and Neumann volume, nudging
// hydrograph and cumulative-volume series.  NEUVAL(1..NNEU) are the fluxes of
// the non-atmospheric prescribed-flux nodes.
void mbinit(Channels& io, mb_hgraph& mb, int NNOD, const IArray1& IFATM, const RArray1& ATMACT, int NNEU,
            const RArray1& NEUVAL);

// Subsurface balance series.
void write_balance_header(Channels& io, double initial_volume);
// Adds the step's volumes to the cumulative values (before the balance record).
void accumulate_step(mb_hgraph& mb);
void write_balance_record(Channels& io, const StepRecord& s, const RunStats& st, const mb_hgraph& mb);
// The per-step flux and balance blocks of the run listing.
void write_balance_blocks(Channels& io, const mb_hgraph& mb, int NSF);
// Current boundary, seepage and nudging fluxes become the previous ones.
void shift_fluxes(mb_hgraph& mb);

// The per-step records of the flux and volume series.
void write_flux_records(Channels& io, const StepRecord& s, const mb_hgraph& mb, double AREATOT, bool nudging);

// Diagnostics series (surface versus subsurface).
void write_diagnostics_header(Channels& io, bool routing, int NNOD, int NCELL, double AREATOT);
// fractions: Horton, Dunne, Ponded, Satur.  Updates the cumulative atmospheric
// volumes and makes the current actual flux the previous one.
void write_diagnostics_record(Channels& io, const StepRecord& s, const RunStats& st, mb_hgraph& mb,
                              const std::array<double, 4>& fractions, double AREATOT);
void write_diagnostics_closing(Channels& io, const RunStats& st, const mb_hgraph& mb, int ITUNS, double AREATOT);

// Headers written by the driver at start-up.
void write_convergence_header(Channels& io, int IOPT, int NLRELX, int KSLOPE, double TOLUNS, double TOLSWI,
                              int L2NORM);
void write_water_table_header(Channels& io);
void write_cell_discharge_header(Channels& io, bool routing, int outlet_cell, const IArray1& QOUTCEL, int NQOUT);
void write_nudging_moisture_header(Channels& io);
// One record of the nudging soil-moisture series: NSTEP, DELTAT, TIME and
// the simulated values at the points NUDSMC(1..NUDN).
void write_nudging_moisture_record(Channels& io, const StepRecord& s, const RArray1& NUDSMC);

// Step banner of the convergence log.
void write_convergence_banner(Channels& io, int NSTEP, double DELTAT, double TIME);

}  // namespace quelm
