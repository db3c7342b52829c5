// The end-of-run summary of the run listing: cumulative volumes and
// mass-balance errors, flag counters, failures, CPU accounting and step
// statistics.
#pragma once

#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"

namespace quelm {

struct SummaryInput {
  double DELTAT = 0.0;  // step size at the end (steady state when >= 1.0E+15)
  int NSTEP = 0;
  int NSF = 0;
  int IOPT = 1, ISOLV = 0;
};

// Reads the run clock (st.CPU_RUN holds its mode-1 start value) and writes the summary.
void write_summary(Channels& io, const mb_hgraph& mb, RunStats& st, const SummaryInput& in);

}  // namespace quelm
