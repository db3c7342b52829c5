#include <gtest/gtest.h>

#include <string>

#include "results/detout.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Two surface nodes over two layers: node 1 saturated through its column,
// node 2 saturated at the surface over an unsaturated node.
struct Column : ::testing::Test {
  RArray1 P{6}, X{6}, Y{6}, Z{6}, A{2}, SW{6}, KR{6}, Q{6}, POND{2}, REC{2};
  IArray1 vp{1};
  void SetUp() override {
    const double p[6] = {0.0, 0.2, 0.5, -0.1, 1.5, 2.0};
    for (int i = 1; i <= 6; ++i) {
      P(i) = p[i - 1];
      X(i) = (i - 1) % 2;
      Y(i) = 0.0;
      Z(i) = -((i - 1) / 2);
      SW(i) = 1.0;
      KR(i) = 1.0;
      Q(i) = 0.01 * i;
    }
    A(1) = 2.0;
    A(2) = 4.0;
    REC(1) = 1.0;
    vp(1) = 2;
  }
  DetoutInput input() {
    DetoutInput in;
    in.IPRT = 1;
    in.N = 6;
    in.NNOD = 2;
    in.NSTR = 2;
    in.NSTEP = 3;
    in.TIME = 1.5;
    in.NODVP = &vp;
    in.NUMVP = 1;
    in.PNEW = &P;
    in.SW = &SW;
    in.CKRW = &KR;
    in.X = &X;
    in.Y = &Y;
    in.Z = &Z;
    in.ARENOD = &A;
    in.PONDNOD = &POND;
    in.RECNOD = &REC;
    in.QTRANIE = &Q;
    return in;
  }
};

TEST_F(Column, SurfaceSaturationFlags) {
  EXPECT_EQ(surface_saturation_flag(1, 2, 2, P), 3);  // zero head counts as saturated
  EXPECT_EQ(surface_saturation_flag(2, 2, 2, P), 2);
  P(1) = -1e-12;
  EXPECT_EQ(surface_saturation_flag(1, 2, 2, P), 1);
}

TEST_F(Column, SnapshotFilesAndProfile) {
  test::TempDir dir;
  Channels io(dir.path());
  for (int c : {ch::nodal_head, ch::nodal_ponding, ch::profile, ch::surface_head, ch::surface_satflag,
                ch::surface_saturation, ch::recharge})
    io.open_output(c, std::to_string(c));
  IArray1 satsur(2);
  detout(io, input(), satsur);
  io.close_all();
  EXPECT_EQ(satsur(1), 3);
  EXPECT_EQ(satsur(2), 2);
  EXPECT_EQ(dir.read("60"),
            "      3  1.50000000E+00     NSTEP   TIME\n"
            "   0.000000E+00   2.000000E-01   5.000000E-01  -1.000000E-01   1.500000E+00\n"
            "   2.000000E+00\n");
  // The profile below surface node 2 has NSTR + 1 rows, surface first.
  const std::string prof = dir.read("55");
  EXPECT_NE(prof.find(" SURFACE NODE =     2  X =   1.0000E+00"), std::string::npos);
  EXPECT_NE(prof.find("  -2.000000E+00   2.000000E+00   1.000000E+00   1.000000E+00   6.000000E-02   0.000000E+00\n"),
            std::string::npos);
  EXPECT_NE(dir.read("66").find("      2   1.000000E+00   0.000000E+00              2\n"), std::string::npos);
  // Actual transpiration per unit area in fort.777: column sum over the area.
  const std::string etra = dir.read("fort.777");
  EXPECT_NE(etra.find("      1   0.000000E+00   0.000000E+00   4.500000E-02"), std::string::npos);
  // Recharge per unit area.
  EXPECT_NE(dir.read("78").find("      1   0.000000E+00   0.000000E+00   5.000000E-01"), std::string::npos);
}

// The detailed-output level decides which nodal files get a snapshot; the
// profiles and the surface files are written at every level.
TEST_F(Column, FilesWrittenByLevel) {
  RArray1 U{6}, V{6}, W{6}, UU{2}, VV{2}, WW{2};
  for (int i = 1; i <= 6; ++i) W(i) = -0.5;
  UU(1) = 1.0;
  UU(2) = 2.0;
  VV(1) = 3.0;
  VV(2) = 4.0;
  WW(1) = 5.0;
  WW(2) = 6.0;
  struct Level {
    int IPRT;
    bool head_and_ponding, nodal_velocity, element_velocity_and_saturation;
  };
  const Level levels[] = {
      {0, false, false, false}, {1, true, false, false}, {2, true, true, false}, {3, true, true, false},
      {4, true, true, true},
  };
  for (const Level& lv : levels) {
    test::TempDir dir;
    Channels io(dir.path());
    const int all[] = {ch::nodal_head,         ch::nodal_ponding,   ch::nodal_velocity,     ch::element_velocity,
                       ch::nodal_saturation,   ch::profile,         ch::surface_head,       ch::surface_satflag,
                       ch::surface_saturation, ch::recharge,        ch::peat};
    for (int c : all) io.open_output(c, std::to_string(c));
    DetoutInput in = input();
    in.IPRT = lv.IPRT;
    in.NT = 2;
    in.UNOD = &U;
    in.VNOD = &V;
    in.WNOD = &W;
    in.UU = &UU;
    in.VV = &VV;
    in.WW = &WW;
    IArray1 satsur(2);
    detout(io, in, satsur);
    io.close_all();
    auto written = [&](int c) { return !dir.read(std::to_string(c)).empty(); };
    SCOPED_TRACE("IPRT = " + std::to_string(lv.IPRT));
    EXPECT_EQ(written(ch::nodal_head), lv.head_and_ponding);
    EXPECT_EQ(written(ch::nodal_ponding), lv.head_and_ponding);
    EXPECT_EQ(written(ch::nodal_velocity), lv.nodal_velocity);
    EXPECT_EQ(written(ch::element_velocity), lv.element_velocity_and_saturation);
    EXPECT_EQ(written(ch::nodal_saturation), lv.element_velocity_and_saturation);
    for (int c : {ch::profile, ch::surface_head, ch::surface_satflag, ch::surface_saturation, ch::recharge})
      EXPECT_TRUE(written(c)) << c;
    EXPECT_FALSE(dir.read("fort.777").empty());
    EXPECT_FALSE(written(ch::peat));  // no peat
    if (lv.nodal_velocity) {
      // The snapshot header, then the three components of each node.
      EXPECT_EQ(dir.read(std::to_string(ch::nodal_velocity)).substr(41, 46),
                "   0.000000E+00   0.000000E+00  -5.000000E-01\n");
    }
    if (lv.element_velocity_and_saturation) {
      // The time alone, then the three components as blocks of their own.
      EXPECT_EQ(dir.read(std::to_string(ch::element_velocity)),
                "  1.50000000E+00       TIME\n"
                "   1.000000E+00   2.000000E+00\n"
                "   3.000000E+00   4.000000E+00\n"
                "   5.000000E+00   6.000000E+00\n");
    }
  }
}

}  // namespace
}  // namespace quelm
