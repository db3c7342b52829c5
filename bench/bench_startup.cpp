// The input side of start-up on the catchment-sized mesh of
// bench_mesh_setup.hpp (179 x 180 surface nodes, 63,724 triangles, 5 layers:
// 193,320 nodes once extruded), read as a run reads it: the file-name table
// opened and checked, the parameter file read and its ranges checked, and
// the grid parameter file (about 160,000 values through the free-format
// reader) read and checked.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_mesh_setup.hpp"
#include "common/freeread.hpp"
#include "driver/openio.hpp"
#include "input/datin.hpp"
#include "input/params.hpp"
#include "support_text.hpp"

namespace {

using namespace quelm;

void BM_input_startup(benchmark::State& st) {
  bench::BenchRun run;
  bench::write_grid_deck(run.dir);
  for (auto _ : st) {
    Channels io(run.dir);
    openio(io);
    RunParams p;
    read_parameters(io, p);
    Mesh m;
    read_grid_file(io, p, m);
    benchmark::DoNotOptimize(m.X.data());
    closio(io);
  }
}
BENCHMARK(BM_input_startup)->Unit(benchmark::kMillisecond);

}  // namespace
