// The small array routines every subsystem uses for saves, restores and resets.
#pragma once

#include <array>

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

// Phase clock for the CPU categories, read many times per nonlinear
// iteration: the protocol of tim on the monotonic clock (seconds since the
// process first read it), which costs a few tens of nanoseconds where the
// processor-time clock is a system call costing about a microsecond.  The
// nonlinear step turns the phase times it collected into user processor time
// with share_cpu, from one reading of tim around the whole step.
void tim_phase(float& t, int mode);
// Seconds of the monotonic clock since the process first read it.
double phase_seconds();
// The categories grew from `before` to `cat` over a stretch of `wall` phase
// clock seconds in which the process used `cpu` seconds of user time: each
// growth is scaled by cpu/wall, so the categories hold user processor time
// and together never more than the stretch used.  Nothing changes when wall
// is not positive.
void share_cpu(std::array<float, 9>& cat, const std::array<float, 9>& before, double cpu, double wall);

}  // namespace quelm
