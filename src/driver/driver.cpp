#include "driver/driver.hpp"

#include <cstdio>
#include <exception>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/iounit.hpp"
#include "common/soil_records.hpp"
#include "driver/openio.hpp"
#include "input/datin.hpp"
#include "input/initial_input.hpp"
#include "input/params.hpp"
#include "mesh/mesh.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"

namespace quelm {

namespace {

const Format nterm_echo("(/,5X,'NTERM (# OF NONZERO TERMS IN SYS. MAT.) = ',I8)");

// Everything the run owns, sized once at start-up from the problem.
struct RunState {
  RunParams params;
  Mesh mesh;
  Geometry geometry;
  Pattern pattern;
  SoilInput soil;
  InitialInput initial;
  Materials materials;
  vg vg_rec;
  float tcpu = 0.0F;  // run CPU clock
};

// Writes the reason of a stop to the run listing (when it is open) and to
// standard error, so the user sees it whichever they look at.
void report_stop(Channels& io, const std::string& reason) {
  if (reason.empty()) return;
  if (io.is_open(ch::listing)) io.write(ch::listing, " " + reason + "\n");
  std::fprintf(stderr, "quelm: %s\n", reason.c_str());
}

// The matrix pattern of the nonlinear scheme: the upper triangle for Picard,
// full rows with their row indices for Newton.
void build_pattern(Channels& io, const RunParams& p, const Mesh& m, Pattern& pat) {
  int count = 0;
  PatternError ierr{};
  if (p.IOPT == 1) {
    strpic(io, m, pat);
    chkpic(io, m.N, pat, count, ierr);
    tetpic(m, pat);
  } else {
    strnew(io, m, pat);
    chknew(io, m.N, pat, count, ierr);
    tetnew(m, pat);
    topia(m.N, pat);
  }
  io.put(ch::listing, nterm_echo, pat.NTERM);
}

// The start-up of the run, as far as this build reaches.
void start_up(Channels& io, RunState& s) {
  RunParams& p = s.params;
  datin(io, p, s.mesh, s.initial, s.soil);

  // One record per DEM cell; the grid input has no cells, so the file is
  // created empty.
  io.open_output(ch::cell_txt, "cell.txt");
  io.close(ch::cell_txt);

  if (p.subsurface_active) grdsys(io, p, s.mesh, s.geometry);

  if (p.transport_active || p.IVELREC != 0)
    fatal_error("element faces and face fluxes (IVELREC /= 0) are not available in this build; set IVELREC to 0");

  build_pattern(io, p, s.mesh, s.pattern);

  fatal_error("the subsurface time loop is not available in this build: the run stops after the start-up");
}

}  // namespace

int run_quelm(const std::string& workdir) {
  Channels io(workdir);
  int status = RUN_COMPLETED;
  try {
    openio(io);
    RunState s;
    tim(s.tcpu, 1);
    start_up(io, s);
  } catch (const RunStop& s) {
    report_stop(io, s.reason());
    status = s.status();
  } catch (const std::exception& e) {
    report_stop(io, std::string("internal error: ") + e.what());
    status = RUN_FATAL;
  }
  closio(io);
  return status;
}

}  // namespace quelm
