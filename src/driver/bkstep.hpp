// One back-step: a failed step is repeated from its start with a smaller
// step size.
#pragma once

#include "boundary/atm_input.hpp"
#include "common/iounit.hpp"
#include "driver/run_state.hpp"

namespace quelm {

// In this order:
// 1. the state of the start of the step comes back: PNEW := PTIMEP, the
//    fluxes of the prescribed-head nodes := those of the last accepted step,
//    the seepage-face states := their previous-level copies, IFATM := IFATMP,
//    ATMACT := ATMOLD;
// 2. DELTAT := DELTAT*DTREDM - DTREDS, held at DTMIN when it would not exceed
//    it (the back-step flag then cleared, else set);
// 3. the step's and the run's back-step counts grow by one, ITER := 1 and the
//    step's linear-iteration count := 0;
// 4. TIME := TIMEP + DELTAT;
// 5. the boundary conditions at the new TIME: prescribed heads and fluxes
//    (bcnxt with the back-step labels when TIME is still beyond the current
//    block's time, else bcbak), seepage faces (sfvbak when TIME does not
//    pass the current block's time, else sfvrec), the atmospheric rates (atmnxt
//    when TIME is beyond T2, else atmbak), the root uptake of the new
//    demand (etran) and the atmospheric switching (switch_old; adrstn with
//    routing);
// 6. POLD := PNEW, PTNEW := the time weighting of PNEW and PTIMEP, PTOLD := PTNEW.
// With routing the driver brings back the surface state of the step first
// (coupled_backstep).  The caller then recomputes the base-of-mesh fluxes
// (neumann with CKRWP) and repeats the step.
void bkstep(Channels& io, RunState& s);

// What the atmospheric routines read from the run state.
AtmContext atm_context(const RunState& s);

}  // namespace quelm
