// The seepage-face update of every nonlinear iteration.  Inline, like the
// atmospheric switching, so that the nonlinear iteration of the flow library
// calls it without a link to the boundary library.
//
// SFFLAG counters of the run summary (std::array<int, 5>, from 1):
//   (1) face nodes that started seeping in an iteration update (state 0 -> 1)
//   (2) face nodes that dried in an iteration update (state 1 -> 0)
//   (3) accepted steps that ended with at least one face node seeping
//   (4) accepted steps that ended with faces in effect and no node seeping
//   (5) accepted steps whose last iteration still changed a face node's state
// (1) and (2) count in every iteration, those of repeated attempts included;
// (3) to (5) are counted by sfaccept.
#pragma once

#include <array>

#include "boundary/seepage.hpp"
#include "common/farray.hpp"
#include "common/iounit.hpp"

namespace quelm {

// Number of face nodes whose state differs from their previous-iteration state.
inline int extcvg(const Seepage& sf) {
  int n = 0;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) != sf.SFFLAGP(k, f)) ++n;
  return n;
}

// PUNTDIRSF_NODE from the states: 1 at the nodes held at zero head.
inline void sfpunt(Seepage& sf) {
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) sf.PUNTDIRSF_NODE(sf.SFNOD(k, f)) = 0;
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k)
      if (sf.SFFLAG(k, f) == 1) sf.PUNTDIRSF_NODE(sf.SFNOD(k, f)) = 1;
}

// One line of states per face to the seepage-face log.
inline void sflog_states(Channels& io, const Seepage& sf) {
  for (int f = 1; f <= sf.NSF; ++f)
    io.list(ch::seepage_log, std::span<const int>(&sf.SFFLAG(1, f), static_cast<std::size_t>(sf.NSFNUM(f))));
}

// Iteration update, face by face and node by node along each face:
// a dry node (state 0) whose head PNEW exceeds SF_SATURATED starts seeping
// (head 0, state 1); a seeping node (state 1) whose back-calculated flux SFQ
// is not an outflow (>= 0) dries (flux 0, state 0).  Then "TIME=" with TIME
// and the states of each face to the seepage-face log, and PUNTDIRSF_NODE.
// Counts the changes into SFFLAG (1) and (2); returns extcvg, the number of
// nodes whose state differs from the previous iteration.
inline int extall(Channels& io, double TIME, RArray1& PNEW, Seepage& sf, std::array<int, 5>& SFFLAG) {
  for (int f = 1; f <= sf.NSF; ++f)
    for (int k = 1; k <= sf.NSFNUM(f); ++k) {
      const int i = sf.SFNOD(k, f);
      if (sf.SFFLAG(k, f) == 0) {
        if (PNEW(i) > SF_SATURATED) {
          PNEW(i) = 0.0;
          sf.SFFLAG(k, f) = 1;
          ++SFFLAG[0];
        }
      } else if (sf.SFQ(k, f) >= 0.0) {
        sf.SFQ(k, f) = 0.0;
        sf.SFFLAG(k, f) = 0;
        ++SFFLAG[1];
      }
    }
  io.list(ch::seepage_log, "TIME=", TIME);
  sflog_states(io, sf);
  sfpunt(sf);
  return extcvg(sf);
}

}  // namespace quelm
