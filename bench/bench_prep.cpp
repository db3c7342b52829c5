// quelm-prep's terrain stages on a 4,000 x 4,000 DEM of 10 m cells (a
// diamond-square fractal surface on a tilted plane, made in memory): depression
// filling, directions, accumulation, the catchment of the lowest edge cell,
// clipping with aggregation to 320 m cells (32 x 32 DEM cells, a raster that
// fits the standard capacities), and the network of the result.  One
// iteration; the counters give each stage's seconds and the peak memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "prep.hpp"

namespace {

using namespace quelm::prep;

// Diamond-square on a (2^m + 1)-square grid, cut to n x n; roughness h.
Grid fractal(int n, double cell, double h, std::uint64_t seed) {
  int size = 1;
  while (size + 1 < n) size *= 2;
  const int m = size + 1;
  std::vector<double> z(static_cast<std::size_t>(m) * m, 0.0);
  auto uniform = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
  };
  auto Z = [&](int r, int c) -> double& { return z[static_cast<std::size_t>(r) * m + c]; };
  double amp = 400.0;
  for (int step = size; step > 1; step /= 2, amp *= std::pow(0.5, h)) {
    const int half = step / 2;
    for (int r = half; r < m; r += step)
      for (int c = half; c < m; c += step)
        Z(r, c) = 0.25 * (Z(r - half, c - half) + Z(r - half, c + half) + Z(r + half, c - half) +
                          Z(r + half, c + half)) + amp * uniform();
    for (int r = 0; r < m; r += half)
      for (int c = (r / half) % 2 == 0 ? half : 0; c < m; c += step) {
        double s = 0.0;
        int k = 0;
        if (r >= half) s += Z(r - half, c), ++k;
        if (r + half < m) s += Z(r + half, c), ++k;
        if (c >= half) s += Z(r, c - half), ++k;
        if (c + half < m) s += Z(r, c + half), ++k;
        Z(r, c) = s / k + amp * uniform();
      }
  }
  Grid g;
  g.nrow = g.ncol = n;
  g.cell = cell;
  g.west = 500000.0, g.north = 4100000.0;
  g.z.resize(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) g.z[static_cast<std::size_t>(r) * n + c] = 1000.0 + Z(r, c) - 0.01 * cell * (r + c);
  return g;
}

void BM_PrepTerrain4000(benchmark::State& state) {
  const Grid g = fractal(4000, 10.0, 0.8, 42);
  Report r;
  for (auto _ : state) {
    r = process_terrain(g, 32);
    benchmark::DoNotOptimize(r.NCELL);
  }
  double total = 0.0;
  for (const StageTime& s : r.stages) {
    state.counters[s.name] = s.seconds;
    total += s.seconds;
  }
  state.counters["total s"] = total;
  state.counters["peak MiB"] = r.peak_rss_kb / 1024.0;
  state.counters["deck cells"] = r.NCELL;
}
BENCHMARK(BM_PrepTerrain4000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
