// An attempt of a coupled step with surface solute, in the middle of the
// V catchment's rain: the routing moves solute between the nodes, the cells,
// the outlet and the soil without losing any, and a back-step brings the
// cells' solute, the element and nodal concentrations and the saturations
// back exactly as they were saved.
#include <gtest/gtest.h>

#include <memory>

#include "driver/openio.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/surface_steps.hpp"
#include "driver/timeloop.hpp"
#include "support/case_run.hpp"

namespace quelm {
namespace {

double cells(const RunState& s, const RArray1& mass) {
  double m = 0.0;
  for (int k = 1; k <= s.dem.NCELL; ++k) m += mass(s.rn.CELLSEQ(k));
  return m;
}

double soil(const RunState& s) {
  return solute_mass(s.mesh.NT, s.tr.CNEW, s.tr.SWOLD, s.tr.PHIEL, s.geometry.VOLU, s.materials.KEL, s.tr.tp.RHOS);
}

TEST(SurfaceSoluteAttempt, KeepsTheSoluteAndABackStepRestoresIt) {
  test::TempDir dir;
  test::lay_out("tests/cases/v_solute", dir);
  Channels io(dir.path());
  openio(io);
  auto sp = std::make_unique<RunState>();
  RunState& s = *sp;
  start_up(io, s);
  int steps = 0;
  // Stop after an accepted step during the rain, with water and solute on the cells.
  ASSERT_TRUE(time_loop(io, s, [&](const RunState& st) { return ++steps >= 40 && st.rc.pond_flag; }));
  ASSERT_TRUE(s.cs.solute);
  ASSERT_GT(cells(s, s.cs.ts.MASS_NEW), 0.0);

  const transpsurf ts0 = s.cs.ts;
  const RArray1 CNEW0 = s.tr.CNEW, COLD0 = s.tr.COLD, CNNEW0 = s.tr.CNNEW, SW0 = s.sc.SW;
  double given = 0.0;
  for (int i = 1; i <= s.mesh.NNOD; ++i) given += ts0.MIXSOURCE(i) + ts0.SOURCE(i) * ts0.DT_SOURCE;
  const double before = cells(s, ts0.MASS_NEW) + soil(s) + given;

  coupled_surface_attempt(io, s);
  ASSERT_TRUE(s.cs.routed);
  const double after = cells(s, s.cs.ts.MASS_NEW) + (s.cs.ts.OUTLET_TOTAL - ts0.OUTLET_TOTAL) + soil(s);
  EXPECT_GT(s.cs.ts.OUTLET_TOTAL - ts0.OUTLET_TOTAL, 0.0);
  EXPECT_NEAR(after, before, 1e-12 * before);

  coupled_backstep(s);
  EXPECT_EQ(s.cs.ts.MASS_NEW.vec(), ts0.MASS_NEW.vec());
  EXPECT_EQ(s.cs.ts.MASS_OLD.vec(), ts0.MASS_OLD.vec());
  EXPECT_EQ(s.cs.ts.QOUT_CAR_OLD.vec(), ts0.QOUT_CAR_OLD.vec());
  EXPECT_EQ(s.cs.ts.OUTLET_TOTAL, ts0.OUTLET_TOTAL);
  EXPECT_EQ(s.tr.CNEW.vec(), CNEW0.vec());
  EXPECT_EQ(s.tr.COLD.vec(), COLD0.vec());
  EXPECT_EQ(s.tr.CNNEW.vec(), CNNEW0.vec());
  EXPECT_EQ(s.sc.SW.vec(), SW0.vec());
}

}  // namespace
}  // namespace quelm
