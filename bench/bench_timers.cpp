// Cost of the clocks behind the run summary's CPU accounting: one phase
// measured (a start and a stop reading) with the processor-time clock tim,
// and with the phase clock tim_phase that the nonlinear iteration's phases
// use.  An iteration of a small mesh takes tens of microseconds and reads
// the phase clock sixteen times.
#include <benchmark/benchmark.h>

#include "common/arrays.hpp"

namespace {

void BM_TimPhasePair(benchmark::State& state) {
  float acc = 0.0F;
  for (auto _ : state) {
    float t = 0.0F;
    quelm::tim_phase(t, 1);
    quelm::tim_phase(t, 2);
    acc += t;
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_TimPhasePair);

void BM_TimPair(benchmark::State& state) {
  float acc = 0.0F;
  for (auto _ : state) {
    float t = 0.0F;
    quelm::tim(t, 1);
    quelm::tim(t, 2);
    acc += t;
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_TimPair);

}  // namespace
