// The storage slopes of the Picard matrix: with lookup tables evaluated at
// the element mean heads the element-assembled storage part is the exact
// derivative of the residual's storage term on a mesh of equal elements, so
// that with (next to) no conduction, lumped storage and every head on one
// straight segment of the table a single iteration solves the step; the
// chord safeguard of the substitute slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flow/slopes.hpp"
#include "test_picard_fixture.hpp"

namespace quelm {
namespace {

using test::FlowCase;
using test::Layering;

// One table per layer: SW 0.2, 0.3, 0.9 at -10, -5, -0.1 (a straight
// segment from -5 to -0.1), Kr alike.
void use_tables(FlowCase& c, int nstr) {
  c.soil.IVGHU = -1;
  tblkup& t = c.soil.tblkup_rec;
  t.NLKP = 3;
  t.PCAP.resize(nstr, 1, 3);
  t.SATC.resize(nstr, 1, 3);
  t.KRWC.resize(nstr, 1, 3);
  const double P[] = {-10.0, -5.0, -0.1}, S[] = {0.2, 0.3, 0.9};
  for (int l = 1; l <= nstr; ++l)
    for (int k = 1; k <= 3; ++k) {
      t.PCAP(l, 1, k) = P[k - 1];
      t.SATC(l, 1, k) = S[k - 1];
      t.KRWC(l, 1, k) = S[k - 1] * S[k - 1];
    }
  size_soil_char(c.sc, c.m.N, c.m.NT, -1);
}

TEST(StorageSlopes, TablesOnOneSegmentAreSolvedInOneIteration) {
  {
    // lumped storage: the residual's storage term is then nodal and the
    // element part its exact derivative
    const int lump = 1;
    Layering L;
    L.zratio = {0.5, 0.5};
    L.kx = L.ky = L.kz = {1e-9};  // next to no conduction (a matrix with none may be singular)
    L.storage = 0.0;
    FlowCase c(L, lump);
    use_tables(c, 2);
    // heads of the previous level and a first guess alternating from node to node
    c.set_heads([](int i) { return -3.0 + 0.8 * std::sin(1.7 * i); });
    for (int i = 1; i <= c.N(); ++i) c.h.PNEW(i) = c.h.PTIMEP(i) + 0.5 * (i % 2 == 0 ? 1.0 : -1.0);
    c.start_step();
    c.picard_once(10.0);
    // No flux: the saturations must return to those of the previous level.
    RArray1 sw(c.N()), swp(c.N());
    chsw(c.N(), c.m.NT, c.m.NTRI, c.m.TP, c.m.TETRA, c.h.PNEW, c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, c.sc, sw);
    chsw(c.N(), c.m.NT, c.m.NTRI, c.m.TP, c.m.TETRA, c.h.PTIMEP, c.mat.SNODI, c.mat.PNODI, c.soil, c.VG, c.sc, swp);
    double err = 0.0, moved = 0.0;
    for (int i = 1; i <= c.N(); ++i) {
      err = std::max(err, std::fabs(sw(i) - swp(i)));
      moved = std::max(moved, std::fabs(c.h.PNEW(i) - c.h.POLD(i)));
    }
    EXPECT_GT(moved, 0.1);   // the iteration did work
    EXPECT_LT(err, 1e-6);    // and solved the storage equation at once
  }
}

// The chord of the last update replaces a substitute slope that differs
// from it by more than a quarter either way, never the analytic one, never
// at a flat (saturated) node; with tables only the excess goes to the
// diagonal.
TEST(StorageSlopes, ChordSafeguard) {
  struct Case {
    double et2, chord;
    bool safeguard, tables;
    double expect;
  };
  const std::vector<Case> cases = {
      {0.2, 0.3, true, false, 0.3},    // 1.5 x: the chord
      {0.2, 0.24, true, false, 0.2},   // 1.2 x: the slope
      {0.2, 0.3, false, false, 0.2},   // analytic slopes keep theirs
      {0.0, 0.3, true, false, 0.0},    // flat curve: unchanged
      {0.2, 0.15, true, false, 0.15},  // 0.75 x: the chord
      {0.2, 0.17, true, false, 0.2},   // 0.85 x: the slope
      {0.2, 0.0, true, false, 0.0},    // a flat stretch crossed: no storage
      {0.2, 0.1, false, false, 0.2},   // analytic slopes keep theirs
      {0.2, NO_CHORD, true, false, 0.2},  // nothing measured: unchanged
      {0.2, 0.3, true, true, 0.1},     // tables: the excess
      {0.2, 0.24, true, true, 0.0},    // tables: nothing
      {0.2, 0.1, true, true, 0.0},     // tables: the element part alone
  };
  for (const Case& k : cases) {
    RArray1 et2(1), su(1);
    et2(1) = k.et2;
    su(1) = k.chord;
    matrix_slopes(1, k.tables, k.safeguard, et2, su);
    EXPECT_DOUBLE_EQ(su(1), k.expect) << k.et2 << " " << k.chord << " " << k.safeguard << " " << k.tables;
  }
  // The chord of an update: the change of saturation over the change of head.
  RArray1 pnew(3), pold(3), swnew(3), swupd(3);
  pnew(1) = -1.0, pold(1) = -1.5, swnew(1) = 0.4, swupd(1) = 0.5;
  pnew(2) = -2.0, pold(2) = -2.0, swnew(2) = 0.3, swupd(2) = 0.3;
  pnew(3) = -0.4, pold(3) = -0.3, swnew(3) = 1.0, swupd(3) = 1.0;
  update_chords(3, pnew, pold, swnew, swupd);
  EXPECT_DOUBLE_EQ(swupd(1), 0.2);
  EXPECT_EQ(swupd(2), NO_CHORD);  // the head did not move
  EXPECT_EQ(swupd(3), 0.0);       // it moved on a flat stretch
  EXPECT_EQ(swnew(1), 0.5);       // the new saturations replace the old
}

}  // namespace
}  // namespace quelm
