// The file-name table "quelm.fnames": a directory prefix, then the 40 input
// and 37 output names, each opened once on its fixed channel.
#pragma once

#include "common/iounit.hpp"

namespace quelm {

// Reads the table from the working directory of io and opens every file.
// A missing table or input is a fatal error naming it.
void openio(Channels& io);
// Closes every channel, standard output last.
void closio(Channels& io);

}  // namespace quelm
