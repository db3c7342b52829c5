#include "common/arrays.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cassert>

namespace quelm {

void vcopyr(int n, RArray1& a, const RArray1& b) {
  assert(n <= a.size() && n <= b.size());
  if (n > 0) std::copy_n(b.data(), n, a.data());
}
void vcopyi(int n, IArray1& a, const IArray1& b) {
  assert(n <= a.size() && n <= b.size());
  if (n > 0) std::copy_n(b.data(), n, a.data());
}
void init0r(int n, RArray1& a) {
  assert(n <= a.size());
  if (n > 0) std::fill_n(a.data(), n, 0.0);
}
void init0i(int n, IArray1& a) {
  assert(n <= a.size());
  if (n > 0) std::fill_n(a.data(), n, 0);
}

static double user_cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec) + 1.0e-6 * static_cast<double>(ru.ru_utime.tv_usec);
}

// The elapsed time is the difference of the two readings as the timer holds
// them (both rounded to single precision the same way), so a phase shorter
// than the clock's resolution measures exactly 0 and no phase measures less:
// subtracting the rounded start from the unrounded reading would give tiny
// negative times, and shares of the run total of several hundred per cent in
// the summary of a short run.
void tim_at(float& t, int mode, double now) {
  if (mode == 1)
    t = static_cast<float>(now);
  else
    t = static_cast<float>(now) - t;
}

void tim(float& t, int mode) { tim_at(t, mode, user_cpu_seconds()); }

double phase_seconds() {
  static const auto origin = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

void tim_phase(float& t, int mode) { tim_at(t, mode, phase_seconds()); }

void share_cpu(std::array<float, 9>& cat, const std::array<float, 9>& before, double cpu, double wall) {
  if (!(wall > 0.0)) return;
  const double ratio = std::max(cpu, 0.0) / wall;
  for (std::size_t i = 0; i < cat.size(); ++i)
    cat[i] = static_cast<float>(static_cast<double>(before[i]) + static_cast<double>(cat[i] - before[i]) * ratio);
}

}  // namespace quelm
