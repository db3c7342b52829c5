// The small array routines every subsystem uses for saves, restores and resets.
#pragma once

#include "common/farray.hpp"

namespace quelm {

// a(1..n) := b(1..n); nothing when n <= 0.
void vcopyr(int n, RArray1& a, const RArray1& b);
void vcopyi(int n, IArray1& a, const IArray1& b);
// a(1..n) := 0; nothing when n <= 0.
void init0r(int n, RArray1& a);
inline void init0(int n, RArray1& a) { init0r(n, a); }
void init0i(int n, IArray1& a);

// CPU clock: mode 1 sets t to the user CPU seconds of the process so far;
// any other mode sets t to the seconds elapsed since the matching mode-1 call.
// Timers are single precision, as the run summary expects.
void tim(float& t, int mode);
// The same at a given clock reading now (seconds).
void tim_at(float& t, int mode, double now);

}  // namespace quelm
