// The ranges of the run parameters, checked as soon as the parameter file
// has been read: a value outside its range would make the run loop, divide
// by zero or write NaN, so it is a fatal input error naming the parameter,
// its record and its value in full.
#pragma once

#include <string>

#include "common/iounit.hpp"
#include "input/params.hpp"

namespace quelm {

// Records 3 and 7 to 13 of the parameter file (path names the file in the
// messages).  A steady-state run (DELTAT >= 1.0E+15) skips the step-control
// values, which it never uses; a routing-only run (ISIMGR = 3) checks only
// its fixed routing step DELTAT and TMAX.
//   TOLKSL >= 0 with KSLOPE 1 to 3; TETAF in (0, 1]; IOPT 1 or 2;
//   NLRELX 0..2; OMEGA in (0, 2) with NLRELX = 1; TOLUNS > 0; TOLSWI >= 0;
//   ERNLMX > 0; ITUNS, ITUNS1, ITUNS2 >= 1; ITMXCG >= 1; TOLCG > 0;
//   DTMIN > 0, DTMAX > 0, DTMIN <= DTMAX; DTMAGA >= 0, DTMAGM >= 1 (a step
//   only grows on success); DTREDS >= 0, DTREDM in [0, 1] (a step only
//   shrinks on failure), and with DTMIN < DTMAX not DTREDM = 1 together with
//   DTREDS = 0 (a failed step would be repeated unchanged for ever).
//   Routing only: DELTAT > 0 and TMAX / DELTAT at most 2147483647 steps.
void check_parameter_ranges(const RunParams& p, const std::string& path);

// Values outside the listed ones that the run still gives a meaning: a
// warning on the run listing and standard error.  KSLOPE outside 0..4 is
// taken as 4.
void warn_parameter_meanings(Channels& io, const RunParams& p);

}  // namespace quelm
