// Array saves and resets, and the CPU clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "common/arrays.hpp"

namespace quelm {
namespace {

TEST(Arrays, CopyAndClearTouchOnlyTheFirstNValues) {
  for (int n : {-1, 0, 1, 3, 5}) {
    SCOPED_TRACE(n);
    RArray1 a(5, -1.0), b(5);
    IArray1 ia(5, -1), ib(5);
    for (int i = 1; i <= 5; ++i) {
      b(i) = 10.0 * i;
      ib(i) = 10 * i;
    }
    vcopyr(n, a, b);
    vcopyi(n, ia, ib);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(a(i), i <= n ? 10.0 * i : -1.0) << i;
      EXPECT_EQ(ia(i), i <= n ? 10 * i : -1) << i;
    }
    init0r(n, b);
    init0i(n, ib);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(b(i), i <= n ? 0.0 : 10.0 * i) << i;
      EXPECT_EQ(ib(i), i <= n ? 0 : 10 * i) << i;
    }
  }
}

TEST(Arrays, ClockMeasuresProcessorTimeOfAPhase) {
  float start = 0.0F, t = 0.0F;
  tim(start, 1);
  tim(t, 1);
  EXPECT_GE(t, start);
  // Work until the clock has moved; the measured phase cannot exceed the
  // wall time it took (the process is single-threaded).
  const auto wall0 = std::chrono::steady_clock::now();
  volatile double sink = 0.0;
  float phase = 0.0F;
  for (int rounds = 0; rounds < 20000; ++rounds) {
    for (int i = 0; i < 20000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    phase = t;
    tim(phase, 2);
    if (phase > 0.02F) break;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  EXPECT_GT(phase, 0.0F);
  EXPECT_LE(phase, wall + 0.02);
}

// A phase is the difference of two readings: one within the clock's
// resolution measures exactly 0 (a reading that single precision rounds up
// must not give a negative time), and a later reading never measures less
// than an earlier one.
TEST(Arrays, ClockPhaseIsNeverNegative) {
  struct Case {
    double start, end;
  };
  const Case cases[] = {{0.1, 0.1}, {0.013, 0.013}, {1.0 / 3.0, 1.0 / 3.0}, {1000.3, 1000.3},
                        {0.1, 0.1 + 1e-9}, {7.7, 7.7 + 1e-7}, {0.0, 0.0}, {2.5, 3.75}};
  for (const Case& c : cases) {
    float t = 0.0F;
    tim_at(t, 1, c.start);
    tim_at(t, 2, c.end);
    EXPECT_GE(t, 0.0F) << c.start << " " << c.end;
    if (c.end == c.start) {
      EXPECT_EQ(t, 0.0F) << c.start;
    }
    EXPECT_NEAR(t, c.end - c.start, 1e-6 * c.end + 1e-12) << c.start << " " << c.end;
  }
}

// The phase times of a step become user processor time: each category's
// growth is scaled by cpu/wall, what was there before is kept, and phases
// that filled the whole stretch add up to its processor time.
TEST(Arrays, PhaseTimesBecomeProcessorTime) {
  struct Case {
    const char* what;
    std::array<float, 9> before, grown;
    double cpu, wall;
    std::array<float, 9> expected;
  };
  const std::array<float, 9> zero{};
  const Case cases[] = {
      {"no waiting: unchanged", {1, 2, 3, 0, 0, 0, 0, 0, 0}, {1.5F, 2, 3.25F, 0, 0, 0, 0, 0, 0.25F}, 1.0, 1.0,
       {1.5F, 2, 3.25F, 0, 0, 0, 0, 0, 0.25F}},
      {"half the stretch waiting: growths halved", {1, 2, 3, 0, 0, 0, 0, 0, 0},
       {1.5F, 2, 4, 0, 0, 0, 0, 0, 0.5F}, 1.0, 2.0, {1.25F, 2, 3.5F, 0, 0, 0, 0, 0, 0.25F}},
      {"nothing measured on the phase clock", {4, 0, 0, 0, 0, 0, 0, 0, 1}, {4, 0, 0, 0, 0, 0, 0, 0, 1}, 0.5, 0.0,
       {4, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"no processor time: growths dropped", zero, {0.5F, 0.25F, 0, 0, 0, 0, 0, 0, 0}, 0.0, 1.0, zero},
  };
  for (const Case& c : cases) {
    std::array<float, 9> cat = c.grown;
    share_cpu(cat, c.before, c.cpu, c.wall);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(cat[i], c.expected[i]) << c.what << " category " << i + 1;
  }
  // Phases covering a stretch of 0.8 s in which 0.6 s of user time was used.
  std::array<float, 9> cat{0.1F, 0.2F, 0.3F, 0.2F, 0, 0, 0, 0, 0};
  share_cpu(cat, zero, 0.6, 0.8);
  float sum = 0.0F;
  for (float v : cat) sum += v;
  EXPECT_NEAR(sum, 0.6F, 1e-6F);
}

// The phase clock never goes back: two readings in a row measure 0 or more,
// and a later phase start is not before an earlier one.
TEST(Arrays, PhaseClockIsMonotonic) {
  double last = phase_seconds();
  for (int k = 0; k < 1000; ++k) {
    float t = 0.0F;
    tim_phase(t, 1);
    tim_phase(t, 2);
    EXPECT_GE(t, 0.0F);
    const double now = phase_seconds();
    EXPECT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace quelm
