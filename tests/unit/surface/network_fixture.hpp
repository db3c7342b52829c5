// Small drainage networks built in memory, and an in-process loop that runs
// the routing the way the coupled step does: sub-steps from the Courant
// number of the previous sweep, each a sweep, the cell storages, the shift.
#pragma once

#include <string>

#include "common/iounit.hpp"
#include "surface/routing.hpp"
#include "support/workdir.hpp"

namespace quelm::test {

struct Net {
  int NROW = 0, NCOL = 0, NCELL = 0;
  rivernetwork rn;
  surfwater sw;

  // Every raster cell a catchment cell with one cardinal part and uniform
  // hydraulics; directions and the sequence are the caller's.
  Net(int nrow, int ncol, int numres = 0) : NROW(nrow), NCOL(ncol) {
    rn.DELTA_X = 100.0;
    rn.DELTA_Y = 100.0;
    auto real = [&](RArray2& a, double v) { a.resize(ncol, nrow, v); };
    real(rn.CARFRAC, 1.0);
    real(rn.DIAFRAC, 0.0);
    real(rn.CARSLOPE, 0.01);
    real(rn.DIASLOPE, 0.01);
    real(rn.CARLEN, 100.0);
    real(rn.DIALEN, 141.42);
    real(rn.CARKS, 30.0);
    real(rn.DIAKS, 30.0);
    real(rn.CARWID, 10.0);
    real(rn.DIAWID, 10.0);
    real(rn.HGEXP1, 0.0);
    real(rn.HGEXP2, 0.0);
    real(rn.QSCALE, 1.0);
    rn.CARDIR.resize(ncol, nrow, 5);
    rn.DIADIR.resize(ncol, nrow, 5);
    size_surfwater(sw, routing_slots(nrow, ncol), numres);
  }
  int cell(int col, int row) const { return (col - 1) * NROW + row; }
  void sequence(std::initializer_list<int> cells) {
    NCELL = static_cast<int>(cells.size());
    rn.CELLSEQ.resize(NCELL);
    int k = 0;
    for (int l : cells) rn.CELLSEQ(++k) = l;
  }
  int outlet() const { return rn.CELLSEQ(NCELL); }
  double outlet_outflow() const {
    const int o = outlet();
    return sw.QOUT_CAR_NEW(o) + sw.QOUT_DIA_NEW(o);
  }
  double stored() const {
    double v = 0.0;
    for (int i = 1; i <= sw.VOL_NEW.size(); ++i) v += sw.VOL_NEW(i);
    return v;
  }
};

// Cumulative volumes of a run: lateral input in, outlet outflow out.
struct Totals {
  double input = 0.0, outflow = 0.0, time = 0.0;
  int substeps = 0;
};

// Runs `steps` steps of size DELTAT with the lateral inputs held in sw.QLAT.
// The new values of the last sweep are left in place (the shift comes before
// each sweep but the first of the run), so they can be inspected.
inline void run_steps(Channels& io, Net& n, double DELTAT, int steps, Totals& t) {
  prepare_sweep(n.NROW, n.NCELL, n.rn);
  for (int s = 0; s < steps; ++s) {
    double dt = 0.0;
    const int ns = surface_substeps(DELTAT, n.sw, dt);
    t.substeps += ns;
    for (int k = 0; k < ns; ++k) {
      if (t.time > 0.0) shift_surface_step(n.sw);
      route(io, n.NROW, n.NCELL, n.rn, n.sw, t.time, dt);
      altezze(n.rn, n.sw, dt);
      const int o = n.outlet();
      t.outflow += dt * 0.5 *
                   (n.sw.QOUT_CAR_OLD(o) + n.sw.QOUT_CAR_NEW(o) + n.sw.QOUT_DIA_OLD(o) + n.sw.QOUT_DIA_NEW(o));
      double in = 0.0;
      for (int i = 1; i <= n.sw.QLAT.size(); ++i) in += n.sw.QLAT(i);
      t.input += dt * in;
      t.time += dt;
    }
    accept_reservoir_levels(n.sw);
  }
}

// A working directory with the DEM log and standard output in files.
struct RoutingIo {
  TempDir dir;
  Channels io{dir.path()};
  RoutingIo() {
    io.open_output(ch::dem_log, "dem.log");
    io.open_output(ch::console, "console.txt");
  }
  std::string text(const char* name) {
    io.flush_all();
    return dir.read(name);
  }
};

}  // namespace quelm::test
