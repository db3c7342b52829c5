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

}  // namespace
}  // namespace quelm
