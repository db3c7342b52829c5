// What the sweeps of the symmetric solver share, on one thread (symslv.cpp)
// and on several (symslv_parts.cpp): asking for the stored entries ahead of
// their use, and the sign code of the reciprocal diagonal (block 2 of the
// scratch) that leaves the prescribed rows out of the norms.
#pragma once

#include <algorithm>
#include <cmath>

namespace quelm::symslv_rows {

// The sweeps over the rows ask for the stored values and columns AHEAD
// entries before they reach them (about 4 KiB of values).  Each row also
// gathers or scatters its neighbours, and with that the processor's own
// prefetching of these two long streams falls behind: asking ahead took one
// iteration at 800,000 nodes from about 25 to 15 ms (bench_symslv; 64 or 128
// entries ahead gave little, 1024 or 2048 no more than 512).  The requests
// compute nothing: the numbers are the same.
inline constexpr int AHEAD = 512;

// Sweeps by ascending rows: entry k is reached, ask for k + AHEAD (never past
// the last entry `last`).  Values are 8 bytes and columns 4, so the columns
// are asked for twice as many entries ahead, the same distance in bytes.
inline void ahead_up(const double* v, const int* c, int k, int last) {
  __builtin_prefetch(v + std::min(k + AHEAD, last));
  __builtin_prefetch(c + std::min(k + 2 * AHEAD, last));
}

// Sweeps by descending rows.
inline void ahead_down(const double* v, const int* c, int k) {
  __builtin_prefetch(v + std::max(k - AHEAD, 0));
  __builtin_prefetch(c + std::max(k - 2 * AHEAD, 0));
}

// The reciprocal diagonal's size, and whether its row counts in the norms
// (negative: a prescribed row, left out).  A NaN counts, so that it shows in
// the norm.
inline double magnitude(double w) { return std::abs(w); }
inline bool counted(double w) { return !std::signbit(w) || std::isnan(w); }

}  // namespace quelm::symslv_rows
