// Surface routing in the driver: the surface step with its sub-steps (shared
// by the routing-only runs and the coupled runs), the cell table "cell.txt",
// the surface snapshots, and the start-up and time loop of routing-only runs
// (ISIMGR = 3).
#pragma once

#include <functional>

#include "common/iounit.hpp"
#include "driver/run_state.hpp"

namespace quelm {

// Looks at the run after every accepted step (the progress line, an
// interrupt); returning true ends the run there, with its files complete.
using StepWatch = std::function<bool(const RunState&)>;

// Routes the water of the lateral input sw.QLAT over a step of length DT
// ending at TIME: the step is cut into n sub-steps by the largest Courant
// number of the previous sweep (surface_substeps), each a sweep (route) and
// the cell storages and depths (altezze); between two sub-steps the new
// discharges, storages and reservoir levels become the old ones.  The last
// sub-step's values stay as the new ones: the caller shifts them once the
// step is accepted (shift_surface_step).  Returns n.  Allocates nothing.
int surface_step(Channels& io, int NROW, int NCELL, const rivernetwork& rn, surfwater& sw, double TIME, double DT);

// "cell.txt" (channel 400, rewritten): one free-format record per DEM cell
// 1..NCELL with the first four entries of its CELL record; empty without
// the DEM input.
void write_cell_table(Channels& io, const DemState& dem);

// The cell-ponding and cell-detail snapshots (pondout, celldetq).
void surface_snapshot(Channels& io, const surfwater& sw, int NSTEP, double TIME);

// Start-up of a routing-only run after datin and "cell.txt": init_surf (step
// size DTSURF := DELTAT, NSTEP := 1, the routing discharges and storages
// cleared, the surface-input series opened by effone and brought to the
// first step by effnxt), the snapshot at time 0, and the headers of the
// water-table and cell-discharge series.
void init_surf(Channels& io, RunState& s);

// The time loop of a routing-only run: per step the banner on standard
// output, the surface step, the cell-discharge record, the snapshot due at
// an output time (and at the end of the run), the shift of the surface
// arrays, then the stop test, the watch, timupdsup, effnxt and the next
// NSTEP.  Returns true when the watch ended the run.  A run continued from a
// checkpoint (resumed) goes on at timupdsup, where the watch left it.
bool routing_time_loop(Channels& io, RunState& s, const StepWatch& watch = {}, bool resumed = false);

}  // namespace quelm
