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

}  // namespace
}  // namespace quelm
