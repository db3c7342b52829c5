// Checkpoints of a catchment-sized coupled state: the 193,320 nodes and
// 955,860 tetrahedra of the synthetic catchment (bench_mesh_setup.hpp), its
// 32,220 surface nodes and a DEM of 178 x 179 cells.  Every array a
// checkpoint keeps is sized as that run sizes it and filled with distinct
// values.
//   BM_WriteCheckpoint  the state and the initial-conditions file, written
//                       atomically (temporary name, flush, rename), with the
//                       size of the state file
//   BM_ReadCheckpoint   the file read and checked (header, length, checksum)
//                       and the state loaded back
//   BM_WriteCheckpointSolute, BM_ReadCheckpointSolute
//                       the same with solute transport on: the solute arrays
//                       a checkpoint keeps (faces about 2 NT, zones 10) and
//                       the surface solute of the cells
//   BM_Body, BM_InitialConditions
//                       two phases of the write: the state in memory, the
//                       text of the initial-conditions file
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_mesh_setup.hpp"
#include "driver/checkpoint.hpp"
#include "driver/run_state.hpp"

namespace quelm {
namespace {

using bench::BenchRun;

void fill(RArray1& a, int n, double v) {
  a.resize(n);
  for (int i = 1; i <= n; ++i) a(i) = v + 1e-6 * i;
}
void fill(IArray1& a, int n) {
  a.resize(n);
  for (int i = 1; i <= n; ++i) a(i) = i % 3;
}

std::unique_ptr<RunState> catchment_state() {
  auto s = std::make_unique<RunState>();
  const int NNOD = bench::NX * bench::NY, N = NNOD * (bench::LAYERS + 1);
  const int NT = 3 * 2 * (bench::NX - 1) * (bench::NY - 1) * bench::LAYERS;
  const int NCELL = (bench::NX - 1) * (bench::NY - 1);
  Mesh& m = s->mesh;
  m.NNOD = NNOD, m.N = N, m.NT = NT, m.NSTR = bench::LAYERS, m.NTRI = 2 * NCELL;
  fill(m.X, N, 1.0), fill(m.Y, N, 2.0), fill(m.Z, N, 3.0);
  m.TETRA.resize(5, NT, 1);
  s->pattern.NTERM = 15 * N;
  s->dem.NCELL = NCELL;
  s->params.subsurface_active = s->params.routing_active = true;

  Heads& h = s->heads;
  for (RArray1* a : {&h.PNEW, &h.POLD, &h.PTIMEP, &h.PTNEW, &h.PTOLD}) fill(*a, N, -0.5);
  SoilChar& c = s->sc;
  for (RArray1* a : {&c.SW, &c.SWNEW, &c.SWP, &c.CKRW, &c.CKRWP, &c.ETAI, &c.ET1, &c.ET2, &c.SWUPD}) fill(*a, N, 0.8);
  for (RArray1* a : {&c.SWE, &c.CKRWE, &c.ETAE, &c.ET1E}) fill(*a, NT, 0.7);
  Materials& mt = s->materials;
  for (RArray1* a : {&mt.PEL, &mt.SEL}) fill(*a, NT, 0.4);
  for (RArray1* a : {&mt.PNODI, &mt.SNODI}) fill(*a, N, 0.4);
  FlowSystem& y = s->sys;
  for (RArray1* a : {&y.TNOTI, &y.XT5, &y.PDIFF, &y.QTRANIE}) fill(*a, N, 0.0);
  fill(y.SCR, 11 * N, 0.0);
  fill(y.NODDIR, NNOD), fill(y.LHSATM, NNOD, 1.0);
  fill(s->fluxes.BKCFLOW_NODE, N, 0.0);
  VelocityField& v = s->vel;
  for (RArray1* a : {&v.UU, &v.VV, &v.WW}) fill(*a, NT, 1e-6);
  for (RArray1* a : {&v.UNOD, &v.VNOD, &v.WNOD}) fill(*a, N, 1e-6);
  fill(s->RECNOD, NNOD, 0.0), fill(s->SATSUR, NNOD);
  AtmosphericState& t = s->atm;
  fill(t.IFATM, NNOD), fill(t.IFATMP, NNOD);
  for (RArray1* a : {&t.ATMPOT, &t.ATMACT, &t.ATMOLD, &t.PONDNOD, &t.OVFLNOD}) fill(*a, NNOD, 1e-5);
  t.ATMINP.resize(NNOD, 3, 1e-5);
  for (surfwater* w : {&s->sw, &s->cs.saved_sw})
    for (RArray1* a : {&w->QLAT, &w->QIN_OLD, &w->QIN_NEW, &w->QOUT_CAR_OLD, &w->QOUT_CAR_NEW, &w->QOUT_DIA_OLD,
                       &w->QOUT_DIA_NEW, &w->VOL_OLD, &w->VOL_NEW, &w->H_CELL})
      fill(*a, NCELL, 0.01);
  fill(s->cs.ex.OVFLCEL, NCELL, 0.0), fill(s->cs.ex.PONDCEL, NCELL, 0.0);
  fill(s->cs.saved_PONDNOD, NNOD, 0.0), fill(s->cs.OVFLP, NNOD, 0.0);
  return s;
}

// The catchment state with solute transport on.
std::unique_ptr<RunState> solute_state() {
  auto s = catchment_state();
  const int N = s->mesh.N, NT = s->mesh.NT, NNOD = s->mesh.NNOD, NCELL = s->dem.NCELL;
  s->params.transport_active = true;
  TransportState& t = s->tr;
  for (RArray1* a : {&t.CNEW, &t.COLD, &t.COLDOLD, &t.CDIFF, &t.SWNEW, &t.SWOLD, &t.UUOLD, &t.VVOLD, &t.WWOLD})
    fill(*a, NT, 0.3);
  for (RArray1* a : {&t.CNNEW, &t.CNOLD, &t.WNODE, &t.BKCFLOWINT_NODE}) fill(*a, N, 0.3);
  fill(t.PUNTDIR, 2 * NT);
  fill(t.PUNTDIRC_NODE, N), fill(t.VALDIRC_NODE, N, 0.0);
  for (RArray1* a : {&t.ATMCONC, &t.CONCNOD, &t.CONCNODBC, &t.CONCNODUPD, &t.CONCNOD_PERDIR, &t.CONCNOD_PERDIR_INT,
                     &t.CONCNOD_PERDIR_TIMEP, &t.ATMINT})
    fill(*a, NNOD, 0.1);
  t.ATMCINP.resize(NNOD, 3, 0.1);
  for (RArray1* a : {&t.ZONEVOL, &t.ZONEMASS, &t.ZONESORB}) fill(*a, 10, 1.0);
  transpsurf& ts = s->cs.ts;
  for (RArray1* a : {&ts.QLAT, &ts.QIN_OLD, &ts.QIN_NEW, &ts.QOUT_CAR_OLD, &ts.QOUT_CAR_NEW, &ts.QOUT_DIA_OLD,
                     &ts.QOUT_DIA_NEW, &ts.MASS_OLD, &ts.MASS_NEW, &ts.CONCCEL, &ts.MIX_CORRECT, &ts.MIX_ACC,
                     &ts.OVFLCEL, &ts.CONC_RASTER})
    fill(*a, NCELL, 0.01);
  for (RArray1* a : {&ts.SOURCE, &ts.MIXSOURCE, &ts.POND_LEFT, &ts.OVFLNOD, &ts.NODMASS}) fill(*a, NNOD, 0.0);
  fill(ts.DCN, N, 0.0);
  return s;
}

void write_bench(benchmark::State& st, RunState& s) {
  BenchRun run;
  for (auto _ : st) write_checkpoint(run.io, s, "checkpoint", false);
  st.counters["state_MB"] = static_cast<double>(std::filesystem::file_size(run.dir + "/checkpoint/state")) / 1e6;
  st.counters["ic_MB"] =
      static_cast<double>(std::filesystem::file_size(run.dir + "/checkpoint/initial-conditions")) / 1e6;
}

void read_bench(benchmark::State& st, RunState& s) {
  BenchRun run;
  write_checkpoint(run.io, s, "checkpoint", false);
  for (auto _ : st) {
    CheckpointHeader h;
    std::string body;
    read_checkpoint_file(run.dir + "/checkpoint/state", h, body);
    load_checkpoint_body(s, run.io, body);
    benchmark::DoNotOptimize(s.heads.PNEW.data());
  }
}

void BM_WriteCheckpoint(benchmark::State& st) { write_bench(st, *catchment_state()); }
BENCHMARK(BM_WriteCheckpoint)->Unit(benchmark::kMillisecond);

void BM_ReadCheckpoint(benchmark::State& st) { read_bench(st, *catchment_state()); }
BENCHMARK(BM_ReadCheckpoint)->Unit(benchmark::kMillisecond);

void BM_WriteCheckpointSolute(benchmark::State& st) { write_bench(st, *solute_state()); }
BENCHMARK(BM_WriteCheckpointSolute)->Unit(benchmark::kMillisecond);

void BM_ReadCheckpointSolute(benchmark::State& st) { read_bench(st, *solute_state()); }
BENCHMARK(BM_ReadCheckpointSolute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelm
namespace quelm {
namespace {

void BM_Body(benchmark::State& st) {
  BenchRun run;
  auto s = catchment_state();
  for (auto _ : st) benchmark::DoNotOptimize(checkpoint_body(*s, run.io));
}
BENCHMARK(BM_Body)->Unit(benchmark::kMillisecond);

void BM_InitialConditions(benchmark::State& st) {
  auto s = catchment_state();
  for (auto _ : st) benchmark::DoNotOptimize(initial_conditions_text(*s));
}
BENCHMARK(BM_InitialConditions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelm
