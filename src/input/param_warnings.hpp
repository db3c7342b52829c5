// Time parameters the run takes as the formats require, though the user
// likely meant something else: said on standard error and in the run listing.
#pragma once

#include "common/iounit.hpp"
#include "input/params.hpp"

namespace quelm {

// A transient subsurface run whose first DELTAT is negative starts with
// DTMIN instead; a TMAX that is not positive takes no step at all.
void warn_time_parameters(Channels& io, const RunParams& p);

}  // namespace quelm
