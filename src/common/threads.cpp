/*
 * Wraps the OpenMP calls so that callers need no conditional code of their own: without OpenMP the
 * queries answer as one thread numbered 0 and set_thread_count does nothing.
 */
#include "common/threads.hpp"

#include <cstdlib>

namespace quelm {

bool threads_built() {
#if defined(_OPENMP)
  return true;
#else
  return false;
#endif
}

int thread_count() {
#if defined(_OPENMP)
  return omp_get_max_threads();
#else
  return 1;
#endif
}

int team_size() {
#if defined(_OPENMP)
  return omp_get_num_threads();
#else
  return 1;
#endif
}

int team_member() {
#if defined(_OPENMP)
  return omp_get_thread_num();
#else
  return 0;
#endif
}

void set_thread_count(int n) {
#if defined(_OPENMP)
  omp_set_num_threads(n < 1 ? 1 : n);
#else
  (void)n;
#endif
}

int threads_for_environment(const char* omp_num_threads, int runtime) {
  // An unset or empty variable gives one thread even where the runtime reports many.
  if (omp_num_threads == nullptr || *omp_num_threads == '\0') return 1;
  return runtime < 1 ? 1 : runtime;
}

void set_threads_from_environment() {
  set_thread_count(threads_for_environment(std::getenv("OMP_NUM_THREADS"), thread_count()));
}

}  // namespace quelm
