// Warnings about the input: the run goes on as the formats require, but the
// run listing and standard error say what was read in a way the user may not
// have meant.
#pragma once

#include <string>

#include "common/iounit.hpp"

namespace quelm {

// " WARNING: <text>" to the run listing (when it is open) and
// "quelm: warning: <text>" to standard error.
void input_warning(Channels& io, const std::string& text);
// The listing's line alone, for a warning standard error had before the
// run listing was open.
void listing_warning(Channels& io, const std::string& text);

}  // namespace quelm
