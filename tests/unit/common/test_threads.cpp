// Threads: the number a run uses, and sums that do not depend on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/threads.hpp"

namespace quelm {
namespace {

TEST(Threads, OneThreadUnlessTheEnvironmentAsksForMore) {
  struct Case {
    const char* env;
    int runtime, expected;
  };
  const Case cases[] = {{nullptr, 15, 1}, {"", 15, 1}, {"4", 4, 4}, {"1", 1, 1}, {"3,2", 3, 3}, {"junk", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    EXPECT_EQ(threads_for_environment(c.env, c.runtime), c.expected);
  }
}

// Terms spanning many magnitudes, so that any change of summation order
// shows in the last bits.
double term(int i) { return std::ldexp(std::sin(0.37 * i), static_cast<int>((i * 7919LL) % 61) - 30); }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ThreadCount : public ::testing::Test {
 protected:
  void SetUp() override { set_thread_count(1); }  // the program's default, whatever the runtime's
  void TearDown() override { set_thread_count(saved_); }
  int saved_ = thread_count();
};

TEST_F(ThreadCount, OrderedSumHasTheSameBitsOnAnyNumberOfThreads) {
  for (int n : {1000, 4097, 250000, 5000000}) {
    SCOPED_TRACE(n);
    set_thread_count(1);
    const double one = ordered_sum(n, term);
    for (int t : {2, 3, 7}) {
      set_thread_count(t);
      EXPECT_TRUE(same_bits(ordered_sum(n, term), one)) << t << " threads";
    }
  }
}

TEST_F(ThreadCount, OrderedSumOfOneBlockIsThePlainSum) {
  set_thread_count(3);
  for (int n : {0, 1, 17, ORDERED_SUM_BLOCK}) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += term(i);
    EXPECT_TRUE(same_bits(ordered_sum(n, term), s)) << n;
  }
  // Past one block the sum is still the sum, to rounding.
  const int n = 100000;
  double s = 0.0, a = 0.0;
  for (int i = 0; i < n; ++i) {
    s += term(i);
    a += std::abs(term(i));
  }
  EXPECT_NEAR(ordered_sum(n, term), s, 1e-14 * a);
}

TEST_F(ThreadCount, ParallelForVisitsEveryIndexOnce) {
  set_thread_count(4);
  for (int n : {10, THREAD_MIN_LOOP, 3 * THREAD_MIN_LOOP + 5}) {
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    parallel_for(n, [&](int i) { ++seen[static_cast<std::size_t>(i)]; });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << n;
  }
}

}  // namespace
}  // namespace quelm
