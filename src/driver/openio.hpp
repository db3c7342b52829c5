// The file-name table "quelm.fnames": a directory prefix, then the 40 input
// and 37 output names, each opened once on its fixed channel.
#pragma once

#include "common/iounit.hpp"

namespace quelm {

// Reads the table from the working directory of io and opens every file:
// the prefix is the directory value up to its first blank followed by "/";
// every input name and every output name but "/dev/null" gets it; a full
// name longer than 150 characters is a fatal error naming its table line.
// Inputs must exist, and no output may be the same file as an input (the
// table itself included) nor an input be a file the run writes under a
// fixed name: both are checked for the whole table before any output is
// opened, and are fatal errors naming both lines.  Then the
// sub-directories "output" and "vtk" of the working directory are made when
// missing (a file of either name is a fatal error); outputs are created or
// rewritten.  The table stays open on its channel.  A missing
// table, a missing input and a table that ends early are fatal errors
// naming the file (and the table line).
void openio(Channels& io);
// Closes every channel in the order of the channel table, standard output last.
void closio(Channels& io);

}  // namespace quelm
