// Linked into every benchmark: the benchmarks use threads as the program
// does, one unless OMP_NUM_THREADS says otherwise (the OpenMP runtime alone
// would take every core of the machine).
#include "common/threads.hpp"

namespace {

const bool threads_set = [] {
  quelm::set_threads_from_environment();
  return true;
}();

}  // namespace
