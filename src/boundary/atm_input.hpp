// The atmospheric series: rain and evaporation rates in time, turned into
// the potential and actual fluxes of the surface nodes, and the initial
// state (flux- or head-controlled, ponded) of every atmospheric node.
//
// Atmospheric file, free-format records:
//   HSPATM IATMIN     HSPATM = 9999 no atmospheric input (nothing more is
//                     read, no surface node is atmospheric); 0 one rate per
//                     surface node; otherwise one rate for all nodes.
//                     IATMIN = 0 rates interpolated linearly in time between
//                     blocks; otherwise held step-wise.
//   then blocks:      block time; one rate (HSPATM /= 0) or NNOD rates
//                     (HSPATM = 0), length per time.
// The three slots of AtmosphericState::ATMINP hold the previous, current and
// next block (times T1, T2, T3); at the end of the file the last block stays
// in effect.  A step ending at TIME with T2 < TIME <= T3 uses the current
// and next blocks.
#pragma once

#include <string_view>

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/freeread.hpp"
#include "common/iounit.hpp"

namespace quelm {

inline constexpr int HSPATM_NONE = 9999;

// What the atmospheric routines read besides the state.
struct AtmContext {
  int NNOD = 0;
  double PONDH_MIN = 0.0;  // ponding threshold (1.0E+10 without routing)
  double PMIN = 0.0;       // air-dry head
  double FEDTRA = 0.0;     // share of the evaporative demand taken by the plants
  const RArray1* ARENOD = nullptr;
  const Prescribed* pr = nullptr;  // prescribed-head and prescribed-flux lists
  const Seepage* sf = nullptr;     // seepage-face nodes (IFSF)
};

// Start-up, at the first step's end time TIME: clears the state (sized for
// NNOD nodes first when it is not), reads HSPATM, IATMIN and echoes HSPATM to
// the run listing.  HSPATM = 9999: every node IFATM = IFATMP = -1, nothing
// more.  Otherwise reads the first block (its time taken as 0 in a
// steady-state run, DELTAT >= 1.0E+15; ATMOLD = rate * ARENOD when that time
// is <= 0), reads ahead to the block in effect at TIME, sets ATMPOT and
// ATMACT (the flux-controlled nodes take the surface's share of the
// potential flux, surface_flux), excludes the nodes of the other boundary
// conditions (IFATM = IFATMP = -1), then sets the initial state of every
// atmospheric node from PNEW and PTIMEP (a node at or below the air-dry head
// under evaporation is set to PMIN in PNEW or PTIMEP).  A first block
// missing or cut short is an input error.
void atmone(Channels& io, const AtmContext& c, double TIME, double DELTAT, RArray1& PNEW, RArray1& PTIMEP,
            AtmosphericState& atm);

// Next time level TIME: reads ahead while T3 < TIME (at the end of the file
// the last block stays in effect), sets ATMPOT from the block in effect and
// ATMACT of the flux-controlled nodes, and excludes the nodes of the other
// boundary conditions; with HSPATM = 9999 nothing happens.  The rates are
// those of the block pair holding TIME: a step that ends at or before T2
// (the one after a back-step to before a block time) takes them from the
// previous and current blocks, as atmbak does, rather than extrapolating
// the current and next ones backwards; and after the end of the file the
// rates are still set every step, so that the last block holds even after a
// back-step left the rates of an earlier interval in ATMPOT.
void atmnxt(Channels& io, const AtmContext& c, double TIME, AtmosphericState& atm);

// After a back-step to TIME <= T2: ATMPOT and the flux-controlled ATMACT from
// the previous and current blocks (when T1 < T2; otherwise nothing changes).
void atmbak(const AtmContext& c, double TIME, AtmosphericState& atm);

// The back-step choice: atmnxt when the repeated step still ends after T2,
// atmbak otherwise.
void atm_after_backstep(Channels& io, const AtmContext& c, double TIME, AtmosphericState& atm);

// The time of the next block of a series file: skips blank lines and reads
// one real; false at the end of the file (the normal end of a series).
bool read_series_time(FreeReader& rd, std::string_view what, double& t);

}  // namespace quelm
