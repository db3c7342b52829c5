// A saturated column with a steady downward Darcy flux: the element and
// nodal velocity files, the recharge and fort.777 of a run with IPRT = 4,
// and its VTK files read back by VTK's own legacy reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_run.hpp"

namespace quelm {
namespace {

using namespace test;

constexpr double K = 0.1, Q = -K * (3.0 - 0.5) / 2.0;  // total head 3 on top, 0.5 at the base, 2 apart
constexpr int N = 84, NT = 120;

class DarcyVelocity : public CaseRun<"tests/cases/darcy_velocity"> {};

// The element velocity file holds, per snapshot, a time line and the three
// blocks UU, VV, WW of NT values each.
TEST_F(DarcyVelocity, ElementAndNodalFluxesAreTheAnalyticFlux) {
  ASSERT_EQ(status_, 0) << dir_->read("stderr.txt");
  std::istringstream in(dir_->read("elvel.txt"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "  0   HSPVEL");
  std::vector<double> times;
  std::vector<std::vector<double>> blocks;
  std::vector<double> v;
  for (; std::getline(in, line);) {
    if (line.find("TIME") != std::string::npos) {
      times.push_back(std::strtod(line.c_str(), nullptr));
      blocks.emplace_back();
    } else if (numbers_of(line, v) && !blocks.empty()) {
      blocks.back().insert(blocks.back().end(), v.begin(), v.end());
    }
  }
  ASSERT_EQ(times, (std::vector<double>{0.0, 0.5, 1.0, 1.0}));  // start, two output times, end
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    SCOPED_TRACE("time " + std::to_string(times[k]));
    ASSERT_EQ(blocks[k].size(), 3u * NT);
    const double w = k == 0 ? -K : Q;  // at time 0 the uniform head drains under gravity alone
    for (int e = 0; e < NT; ++e) {
      EXPECT_NEAR(blocks[k][e], 0.0, 1e-12);
      EXPECT_NEAR(blocks[k][NT + e], 0.0, 1e-12);
      EXPECT_NEAR(blocks[k][2 * NT + e], w, 1e-6 * K) << "element " << e + 1;
    }
  }
  const auto nod = snapshots(dir_->read("nodvel.txt"));
  ASSERT_EQ(nod.size(), 4u);
  for (std::size_t k = 0; k < nod.size(); ++k) {
    ASSERT_EQ(nod[k].rows.size(), static_cast<std::size_t>(N));
    for (const auto& r : nod[k].rows) {
      EXPECT_NEAR(r[0], 0.0, 1e-12);
      EXPECT_NEAR(r[1], 0.0, 1e-12);
      EXPECT_NEAR(r[2], k == 0 ? -K : Q, 1e-6 * K);
    }
  }
}

// The saturated surface node passes the column's flux down to the water
// table below: recharge -WNOD per unit area.  No vegetation demand: fort.777
// holds zeros under its column titles.
TEST_F(DarcyVelocity, RechargeAndTranspirationSnapshots) {
  ASSERT_EQ(status_, 0);
  const auto rec = snapshots(dir_->read("surfrec.txt"));
  ASSERT_EQ(rec.size(), 4u);
  for (std::size_t k = 1; k < rec.size(); ++k)
    for (const auto& r : rec[k].rows) EXPECT_NEAR(r[3], -Q, 1e-6 * K) << "time " << rec[k].TIME;
  const std::string f777 = dir_->read("fort.777");
  EXPECT_NE(f777.find(" SURFACE NODE              X              Y      ACT. ETRA\n"), std::string::npos);
  const auto etra = snapshots(f777);
  ASSERT_EQ(etra.size(), 4u);
  for (const auto& s : etra) {
    ASSERT_EQ(s.rows.size(), 4u);
    for (const auto& r : s.rows) EXPECT_EQ(r[3], 0.0);
  }
}

// Each VTK file opens in VTK's legacy reader with the mesh and the
// pressures of the nodal-head snapshot of its time.
TEST_F(DarcyVelocity, VtkFilesOpenInVtksOwnReader) {
  ASSERT_EQ(status_, 0);
#ifndef QUELM_PYTHON3
  GTEST_SKIP() << "no python3 for VTK's reader";
#else
  const std::string probe = std::string("'") + QUELM_PYTHON3 + "' -c 'import vtk' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "the python3 vtk module (python3-vtk9) is not installed";
  const auto heads = snapshots(dir_->read("heads.txt"));
  ASSERT_EQ(heads.size(), 4u);
  const char* files[] = {"vtk/100.vtk", "vtk/101.vtk", "vtk/102.vtk", "vtk/103.vtk"};
  for (std::size_t k = 0; k < heads.size(); ++k) {
    SCOPED_TRACE(files[k]);
    ASSERT_TRUE(dir_->exists(files[k]));
    std::string p;
    for (double h : heads[k].values()) {
      char b[32];
      std::snprintf(b, sizeof b, "%s%.7g", p.empty() ? "" : ",", h);
      p += b;
    }
    std::ostringstream t;
    t.precision(17);
    t << heads[k].TIME;
    const std::string cmd = std::string("'") + QUELM_PYTHON3 + "' '" + QUELM_SOURCE_DIR +
                            "/tests/tools/check_vtk.py' " + files[k] + " --workdir '" + dir_->path() +
                            "' --points " + std::to_string(N) + " --cells " + std::to_string(NT) + " --pressure=" + p +
                            " --rtol 1e-6 --time " + t.str() + " --arrays saturation,permeability,velocity > '" +
                            dir_->path() + "/check_vtk.txt' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << dir_->read("check_vtk.txt");
  }
#endif
}

}  // namespace
}  // namespace quelm
