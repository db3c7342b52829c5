// The driver's transport steps: the element faces at start-up (with
// transport or face fluxes), the transport input and initial state, the
// boundary data of each step, the face types and velocities after each
// accepted flow step, the transport stage itself, its balance records and
// the solute outputs.
#pragma once

#include "common/iounit.hpp"
#include "driver/run_state.hpp"

namespace quelm {

// Element faces are built when transport is on or face fluxes are asked for.
inline bool faces_needed(const RunParams& p) { return p.transport_active || p.IVELREC != 0; }

// Transport with surface routing and under the Newton scheme stop here; then
// the transport parameter file (before the mesh and the initial state, so
// that the material properties get KD and the decay rates).
void transport_input(Channels& io, RunState& s);

// connection_new, "NFACE =" on the run listing, face.txt, the face geometry.
void faces_startup(Channels& io, RunState& s);

// The initial transport state after the initial flow state: concentrations,
// element saturations, the first boundary data, the series headers.
void transport_initial(Channels& io, RunState& s);

// The transport boundary data of a new step (and after a back-step).
void transport_new_step(Channels& io, RunState& s);
void transport_after_backstep(Channels& io, RunState& s);

// After an accepted flow step, once the velocities of the new heads are
// known: the face types and, with IVELREC /= 0, the face velocity vectors.
void face_fluxes_of_step(RunState& s);

// The transport stage of an accepted step and its balance records.
void transport_stage(Channels& io, RunState& s);

// The solute outputs of a snapshot: VTK files (F of the flow files) and,
// with face fluxes, the face vectors to channel 900 + KPRT.
void solute_snapshot(Channels& io, const RunState& s, int F, double time, int KPRT);

}  // namespace quelm
