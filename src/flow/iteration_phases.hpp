// What the Picard and Newton iterations share: the smallest residual the
// linear solvers divide by, and the clock that adds each phase of one
// iteration to its category of the run summary's CPU record.
#pragma once

#include <cstddef>

#include "common/arrays.hpp"
#include "common/mb_hgraph.hpp"

namespace quelm::iteration_phases {

inline constexpr double RMIN = 1.7e-100;

// CPU categories of the run summary written by one iteration.
enum Phase : int {
  CHARACTERISTICS = 0,
  MATRIX_INIT = 1,
  LOCAL_ASSEMBLY = 2,
  RHS = 3,
  GLOBAL_LHS = 4,
  BC = 5,
  SOLVER = 6,
  RESTORE = 7,
};

// Times one phase into its category: started by start(), added on stop().
class PhaseClock {
 public:
  explicit PhaseClock(RunStats& s) : s_(s) {}
  void start() { tim_phase(t_, 1); }
  void stop(Phase ph) {
    tim_phase(t_, 2);
    s_.CPUVEC[static_cast<std::size_t>(ph)] += t_;
  }

 private:
  RunStats& s_;
  float t_ = 0.0F;
};

}  // namespace quelm::iteration_phases
