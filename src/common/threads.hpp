// Threads of the element and node loops (OpenMP where the build has it).
//
// Every threaded loop gives the same numbers on any number of threads, and
// the same as the build without threads:
//   - loops whose iterations write only their own entries (a node's
//     characteristics, an element's mean or velocity) are split among the
//     threads as they are;
//   - sums into shared entries are gathered by their owner: each node (each
//     matrix row) adds its own contributions, in the order the serial loop
//     over the elements (over the rows) added them, so that nothing is
//     written by two threads and nothing is summed in another order;
//   - dot products go through ordered_sum, whose blocks are fixed by the
//     length alone, never by the number of threads.
//
// QUELM_OMP(directive) is `#pragma omp directive` in a build with OpenMP and
// nothing without it (so that a build without OpenMP has no unknown pragmas).
#pragma once

#include <algorithm>
#include <atomic>

#if defined(_OPENMP)
#include <omp.h>
#define QUELM_OMP_TEXT(...) #__VA_ARGS__
#define QUELM_OMP(...) _Pragma(QUELM_OMP_TEXT(omp __VA_ARGS__))
#else
#define QUELM_OMP(...)
#endif

namespace quelm {

// Loops shorter than this run on the calling thread: starting the team costs
// more than the loop.
inline constexpr int THREAD_MIN_LOOP = 4096;

// True when the program was built with OpenMP.
bool threads_built();
// The number of threads the loops use now (1 without OpenMP).
int thread_count();
// Inside a parallel region: the threads of its team, and this thread's
// number among them (0 .. team_size() - 1); 1 and 0 without OpenMP.
int team_size();
int team_member();
// Sets the number of threads of later loops (at least 1; nothing without OpenMP).
void set_thread_count(int n);
// The number of threads a run uses for the value of OMP_NUM_THREADS
// (nullptr when unset): unset or empty, one thread; otherwise the number the
// OpenMP runtime read from it (`runtime`), which honours its full syntax.
int threads_for_environment(const char* omp_num_threads, int runtime);
// At program start: one thread unless OMP_NUM_THREADS says otherwise.
void set_threads_from_environment();

// body(i) for i in [0, n), split among the threads.  Each iteration must
// write only what no other iteration reads or writes.
template <class F>
inline void parallel_for(int n, F&& body) {
  QUELM_OMP(parallel for schedule(static) if (n >= THREAD_MIN_LOOP))
  for (int i = 0; i < n; ++i) body(i);
}

// The sum of term(i) for i in [0, n), the same on any number of threads:
// [0, n) is cut into blocks whose length depends on n only, each block is
// summed in order and the block sums are added in order.  A range of one
// block (n <= ORDERED_SUM_BLOCK) is the plain left-to-right sum.
inline constexpr int ORDERED_SUM_BLOCK = 4096;
inline constexpr int ORDERED_SUM_MAXBLOCKS = 1024;
inline int ordered_sum_block(int n) {
  return std::max(ORDERED_SUM_BLOCK, (n + ORDERED_SUM_MAXBLOCKS - 1) / ORDERED_SUM_MAXBLOCKS);
}
template <class F>
inline double ordered_sum(int n, F&& term) {
  if (n <= 0) return 0.0;
  const int bs = ordered_sum_block(n);
  const int nb = (n + bs - 1) / bs;
  if (nb == 1) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += term(i);
    return s;
  }
  double part[ORDERED_SUM_MAXBLOCKS];
  QUELM_OMP(parallel for schedule(static))
  for (int b = 0; b < nb; ++b) {
    const int beg = b * bs, end = std::min(n, beg + bs);
    double s = 0.0;
    for (int i = beg; i < end; ++i) s += term(i);
    part[b] = s;
  }
  double s = 0.0;
  for (int b = 0; b < nb; ++b) s += part[b];
  return s;
}

// The sum ordered_sum gives for n terms, added one by one in index order
// by a serial loop that does other work on the way.
class OrderedSum {
 public:
  explicit OrderedSum(int n) : bs_(ordered_sum_block(n)), left_(bs_) {}
  void add(double t) {
    block_ += t;
    if (--left_ == 0) {
      total_ += block_;
      block_ = 0.0;
      left_ = bs_;
    }
  }
  double value() const { return left_ == bs_ ? total_ : total_ + block_; }

 private:
  int bs_, left_;
  double block_ = 0.0, total_ = 0.0;
};

// Waits until ready(value of a) for an atomic int a (std::atomic or
// std::atomic_ref) that another thread of the region advances: spins a
// little (the other thread is usually a few microseconds away), then sleeps
// until the value changes (C++20's atomic wait, a futex), so that a thread
// whose partner lost its processor does not hold its own.
template <class Atomic, class Ready>
void await_value(const Atomic& a, Ready&& ready) {
  constexpr int SPINS = 2000;
  int v = a.load(std::memory_order_acquire);
  for (int spin = 0; !ready(v); v = a.load(std::memory_order_acquire)) {
    if (++spin < SPINS) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      a.wait(v, std::memory_order_acquire);
    }
  }
}

}  // namespace quelm
