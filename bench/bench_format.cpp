// Writing and reading the large files of a run: node coordinates with a
// format (the VTK points), nodal values without one, and reading them back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/format.hpp"
#include "common/freeread.hpp"

namespace {

using namespace quelm;

void BM_FormattedTriples(benchmark::State& state) {
  // Static, so the format string is parsed once and the timed loop measures writing alone.
  static const Format f("(4x, 3(1pe16.8))");
  FArgs a;
  std::string out;
  double x = 0.1;
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < 1000; ++i) {
      a.clear();
      a.add(x).add(-2.0 * x).add(1e3 + x);
      f.write(out, a.values());
      // The values drift from record to record, so no two records format the same digits.
      x += 1.37;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_FormattedTriples);

void BM_SeriesRecord(benchmark::State& state) {
  // The descriptors take 1 + 2 + 5 + 8 + 4 + 2 = 22 values, which must match in order and type the
  // 3 + 5 + 14 added below.
  static const Format f("(I7,2(1PE10.3),5(I6),8(1PE11.3),4(0PF7.3),2(1PE11.3))");
  FArgs a;
  std::string out;
  for (auto _ : state) {
    out.clear();
    a.clear();
    a.add(17).add(0.5).add(8.5);
    for (int i = 1; i <= 5; ++i) a.add(i);
    for (int i = 1; i <= 14; ++i) a.add(1.5 * i - 6.0);
    f.write(out, a.values());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 22);
}
BENCHMARK(BM_SeriesRecord);

void BM_FreeLines(benchmark::State& state) {
  FArgs a;
  std::string out;
  double x = 0.1;
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < 1000; ++i) {
      a.clear();
      a.add(x);
      list_record(out, a.values());
      x *= 1.0001;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FreeLines);

// A raster-like file: rows of 100 reals, read row by row.
void BM_ReadRows(benchmark::State& state) {
  char path[] = "/tmp/quelm-bench-XXXXXX";
  // mkstemp overwrites the X's in path, which must therefore be a writable array; the reader and
  // the removal use the resulting name.
  const int fd = mkstemp(path);
  std::string text;
  for (int r = 0; r < 200; ++r) {
    // A line break follows every tenth value, so one row of 100 reals spans ten lines and each
    // read has to continue across line ends.
    for (int c = 0; c < 100; ++c) text += std::to_string(0.25 * (r * 100 + c)) + (c % 10 == 9 ? "\n" : " ");
  }
  // After a short write the error makes the timed loop run zero times, while the close and removal
  // still happen.
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) state.SkipWithError("write");
  close(fd);
  RArray1 row(100);
  for (auto _ : state) {
    // Constructed in the loop so that every pass starts at the first row; opening the file is part
    // of the time.
    FreeReader rd(path, "DEM raster");
    for (int r = 0; r < 200; ++r) rd.read("a raster row", row.span(100));
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
  std::remove(path);
}
BENCHMARK(BM_ReadRows);

}  // namespace
