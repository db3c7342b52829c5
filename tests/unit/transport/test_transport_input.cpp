// Transport input: the parameter file and its refusals, the rain and
// initial concentrations, the prescribed inflow faces of each sub-step and
// the surface concentrations of a step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "transport_fixture.hpp"

namespace quelm {
namespace {

using test::Block;

struct Deck {
  test::TempDir dir;
  Channels io{dir.path()};
  Deck() { io.open_output(ch::listing, "listing.txt"); }
  void input(int channel, const std::string& name, const std::string& text) {
    dir.write(name, text);
    io.open_input(channel, name);
  }
};

std::string tpar(const std::string& rec2, const std::string& rec3, const std::string& rec4) {
  return "1.0 0 1\n" + rec2 + "\n" + rec3 + "\n" + rec4 +
         "\n0.0\n0.1 0.01 0.0 0.0\n0.2 0.02 0.5 0.0\n0.3 0.03 0.0 0.1\n0.4 0.04 0.0 0.0\n1e-5 2.65\n";
}

TEST(TransportInput, ReadsTheParameterFile) {
  Deck d;
  d.input(ch::transport_parameter, "tpar", tpar("0 30 200 1 1", "4 3 2", "0.8 5 0"));
  TransportParams tp;
  datin_tra(d.io, 2, 2, 7, tp);
  EXPECT_EQ(tp.cg.IPREC, 30);
  EXPECT_EQ(tp.cg.ITMAX, 200);
  EXPECT_EQ(tp.cg.LOGUNIT, 98);
  EXPECT_EQ(tp.IADV, 4);
  EXPECT_EQ(tp.IREC, 3);
  EXPECT_EQ(tp.ISTENC, 2);
  EXPECT_EQ(tp.CFLMAX, 0.8);
  EXPECT_EQ(tp.NADVFL, 0);
  EXPECT_EQ(tp.ALPHAL(2, 1), 0.3);  // layer 2, material 1
  EXPECT_EQ(tp.ALPHAT(1, 2), 0.02);
  EXPECT_EQ(tp.KD(1, 2), 0.5);
  EXPECT_EQ(tp.DECAY(2, 1), 0.1);
  EXPECT_TRUE(tp.reaction);
  EXPECT_EQ(tp.DIFFUS, 1e-5);
  EXPECT_EQ(tp.RHOS, 2.65);
  EXPECT_EQ(tp.NTLAY, 21);
  d.io.close_all();
  const std::string l = d.dir.read("listing.txt");
  for (const char* h : {" SIMULATION WITH TRANSPORT", "------ Longitudinal Dispersion-------",
                        "--------Transverse Dispersion--------", "--------- Diffusion -----------------"})
    EXPECT_NE(l.find(h), std::string::npos) << h;
}

// Values that would advect nothing, or no solver, stop the run at input.
TEST(TransportInput, RefusesWhatWouldAdvectNothing) {
  struct Case {
    std::string rec2, rec3, rec4, message;
  };
  const std::vector<Case> cases = {
      {"0 3 200 0 0", "5 1 0", "1.0 2 0", "IADV = 5"},
      {"0 3 200 0 0", "1 0 0", "1.0 2 0", "IREC = 0"},
      {"0 3 200 0 0", "4 5 0", "1.0 2 0", "IREC = 5"},
      {"0 3 200 0 0", "0 1 0", "1.0 0 1", "NADV = 0"},
      {"0 3 200 0 0", "0 1 0", "1.0 2 2", "NADVFL = 2"},
      {"0 3 200 0 0", "0 1 0", "0.0 2 0", "CFLMAX"},
      {"0 10 200 0 0", "0 1 0", "1.0 2 0", "IPREC = 10"},
      {"0 5 200 0 0", "0 1 0", "1.0 2 0", "IPREC = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Deck d;
    d.input(ch::transport_parameter, "tpar", tpar(c.rec2, c.rec3, c.rec4));
    TransportParams tp;
    try {
      datin_tra(d.io, 2, 2, 7, tp);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find(c.message), std::string::npos) << s.reason();
    }
  }
  // IREC does not matter for first-order upwind
  Deck d;
  d.input(ch::transport_parameter, "tpar", tpar("0 3 200 0 0", "0 0 0", "1.0 1 1"));
  TransportParams tp;
  datin_tra(d.io, 2, 2, 7, tp);
  EXPECT_EQ(tp.NADV, 1);
}

// Rain concentrations in time: interpolated between blocks, held after the
// last one; with a run time limit of 1.0E+15 only the first block is read.
TEST(TransportInput, RainConcentrationsInTime) {
  Block b(1, 1, 1);
  const int NNOD = b.m.NNOD;
  {
    Deck d;
    d.input(ch::atmospheric_concentration, "catm", "1 0\n0.0\n1.0\n10.0\n3.0\n20.0\n5.0\n");
    atmone_tra(d.io, NNOD, 5.0, 100.0, b.t);
    EXPECT_DOUBLE_EQ(b.t.ATMCONC(1), 2.0);
    atmnxt_tra(d.io, NNOD, 15.0, b.t);
    EXPECT_DOUBLE_EQ(b.t.ATMCONC(NNOD), 4.0);
    atmnxt_tra(d.io, NNOD, 30.0, b.t);
    EXPECT_DOUBLE_EQ(b.t.ATMCONC(1), 5.0);
  }
  {
    Deck d;
    d.input(ch::atmospheric_concentration, "catm", "0 1\n0.0\n1 2 3 4\n10.0\n9 9 9 9\n");
    atmone_tra(d.io, NNOD, 5.0, 100.0, b.t);  // held step-wise
    EXPECT_DOUBLE_EQ(b.t.ATMCONC(3), 3.0);
    Deck s;
    s.input(ch::atmospheric_concentration, "catm", "1 0\n0.0\n7.0\n10.0\n9.0\n");
    atmone_tra(s.io, NNOD, 50.0, 1.0e15, b.t);
    EXPECT_DOUBLE_EQ(b.t.ATMCONC(2), 7.0);
  }
}

// The inflow faces of a sub-step: the faces all of whose nodes are held
// (on any boundary, also below the surface) stay in the list every
// sub-step, at the mean of their nodes' values; the infiltrating surface
// faces join them at the infiltration-weighted mean of the entering water;
// a face with two held nodes, or exfiltrating, is not listed.
TEST(TransportInput, InflowFacesOfASubStep) {
  Block b(2, 1, 2);
  TransportState& t = b.t;
  const Mesh& m = b.m;
  IArray1 punt(m.N, 0);
  RArray1 val(m.N, 0.0);
  // the nodes of the x = 0 side, all levels: values 1, 2, 3 by level
  int held = 0;
  for (int k = 0; k <= m.NSTR; ++k)
    for (int i = 1; i <= m.NNOD; ++i)
      if (m.X(i) == 0.0) {
        punt(k * m.NNOD + i) = 1;
        val(k * m.NNOD + i) = 1.0 + k;
        ++held;
      }
  dirorneu_face(t.fc, held, punt, val, t.bc_faces);
  EXPECT_EQ(t.bc_faces.NFACEDIR, 2 * m.NSTR);  // two triangles per layer on that side
  RArray1 atmint(m.NNOD, 0.0), cin(m.NNOD, 0.0);
  for (int i = 1; i <= m.NNOD; ++i) {
    atmint(i) = m.X(i) < 1.5 ? 0.01 * b.g.ARENOD(i) : -0.05 * b.g.ARENOD(i);  // the far end exfiltrates
    cin(i) = 4.0;
  }
  for (int sub = 0; sub < 2; ++sub) {
    dirface_update(t.fc, m.NNOD, atmint, b.g.ARENOD, cin, t.bc_faces, t.faces, t.PUNTDIR);
    int lateral = 0, surface = 0;
    for (int k = 1; k <= t.faces.NFACEDIR; ++k) {
      const int f = t.faces.CONTPFA_TRA(k);
      EXPECT_EQ(t.PUNTDIR(f), k);
      if (t.fc.SURFACE_FACE(f)) {
        ++surface;
        EXPECT_DOUBLE_EQ(t.faces.PRESCFA_TRA(k), 4.0);
        double e = 0.0;
        for (int i = 1; i <= 3; ++i) e += atmint(t.fc.ISIDE(i, f)) / b.g.ARENOD(t.fc.ISIDE(i, f));
        EXPECT_GT(e, 0.0);
      } else {
        ++lateral;
        EXPECT_GT(t.faces.PRESCFA_TRA(k), 1.0);
        EXPECT_LT(t.faces.PRESCFA_TRA(k), 3.0);
      }
    }
    EXPECT_EQ(lateral, 2 * m.NSTR);
    EXPECT_GE(surface, 1);
    EXPECT_LT(surface, 4);  // the exfiltrating end is out
  }
}

// Surface concentrations: rain on a node neither ponded now nor before
// brings the rain's concentration; a held surface node its value; other
// nodes the pond's (0 without ponding).
TEST(TransportInput, SurfaceConcentrationsOfAStep) {
  Block b(1, 1, 1);
  TransportState& t = b.t;
  const int NNOD = b.m.NNOD;
  IArray1 ifatm(NNOD, 0), ifatmp(NNOD, 0);
  RArray1 pot(NNOD, 0.01), act(NNOD, 0.01), pond(NNOD, 0.0);
  ifatm(2) = -1;
  ifatmp(2) = -1;
  pot(3) = -0.01;
  act(3) = -0.01;
  t.ATMCONC.fill(0.6);
  t.CONCNOD.fill(0.0);
  t.NDIRC = 1;
  t.DIRNODC.resize(1);
  t.DIRVALC.resize(1);
  t.DIRNODC(1) = 4;
  t.DIRVALC(1) = 9.0;
  SurfaceNodeState s;
  s.IFATM = &ifatm;
  s.IFATMP = &ifatmp;
  s.ATMPOT = &pot;
  s.ATMACT = &act;
  s.PONDNOD = &pond;
  s.ARENOD = &b.g.ARENOD;
  conc_bc(b.d.io, NNOD, 0.5, s, t);
  EXPECT_EQ(t.CONCNODBC(1), 0.6);
  EXPECT_EQ(t.CONCNODUPD(1), 0.0);
  EXPECT_EQ(t.CONCNODBC(3), 0.0);  // evaporation carries no solute
  EXPECT_EQ(t.CONCNODBC(4), 9.0);
}

}  // namespace
}  // namespace quelm
