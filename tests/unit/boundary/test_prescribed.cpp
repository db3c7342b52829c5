#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "boundary/prescribed.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Limits large enough for the small files below.
const BlockLimits roomy_dir{Capacity::MAXDIR, 64, true, Capacity::MAXDIR2D, 16};
const BlockLimits roomy_neu{Capacity::MAXNEU, 64, false, Capacity::MAXDIR2D, 0};

// A working directory with the run listing, both logs and one Dirichlet and
// one Neumann file, over a layered mesh of NNOD surface nodes and NSTR layers.
struct Deck {
  test::TempDir dir;
  Channels io{dir.path()};
  Mesh mesh;
  Prescribed pr;

  Deck(int nnod, int nstr, const std::string& dirichlet, const std::string& neumann = "0.0\n0 0\n") {
    mesh.NNOD = nnod;
    mesh.NSTR = nstr;
    mesh.N = nnod * (nstr + 1);
    dir.write("dir.txt", dirichlet);
    dir.write("neu.txt", neumann);
    io.open_input(ch::dirichlet, "dir.txt");
    io.open_input(ch::neumann, "neu.txt");
    io.open_output(ch::listing, "listing.txt");
    io.open_output(ch::dirichlet_log, "dirlog.txt");
    io.open_output(ch::neumann_log, "neulog.txt");
  }
  void dir_one(double TIME, int IPRT1 = 0, double DELTAT = 1.0, const BlockLimits& lim = roomy_dir) {
    bcone(io, LABEL_DIRICHLET, ch::dirichlet, ch::listing, ch::dirichlet_log, mesh, lim, IPRT1, pr.dir_store, TIME,
          DELTAT, dirichlet_outputs(pr));
  }
  void dir_next(double TIME, int IPRT1 = 0) {
    bcnxt(io, LABEL_DIRICHLET, ch::dirichlet, ch::listing, ch::dirichlet_log, mesh, IPRT1, pr.dir_store, TIME,
          dirichlet_outputs(pr));
  }
  void dir_backstep(double TIME, int IPRT1 = 0) {
    prescribed_after_backstep(io, LABEL_DIRICHLET_BACKSTEP, ch::dirichlet, ch::listing, ch::dirichlet_log, mesh, IPRT1,
                              pr.dir_store, TIME, dirichlet_outputs(pr));
  }
  void neu_one(double TIME, const BlockLimits& lim = roomy_neu) {
    bcone(io, LABEL_NEUMANN, ch::neumann, ch::listing, ch::neumann_log, mesh, lim, 0, pr.neu_store, TIME, 1.0,
          neumann_outputs(pr));
  }
  void neu_next(double TIME) {
    bcnxt(io, LABEL_NEUMANN, ch::neumann, ch::listing, ch::neumann_log, mesh, 0, pr.neu_store, TIME,
          neumann_outputs(pr));
  }
  std::string text(const std::string& name) {
    io.flush_all();
    return dir.read(name);
  }
  std::vector<int> nodes() const { return {pr.DIRNOD.data(), pr.DIRNOD.data() + pr.NDIR}; }
  std::vector<double> values() const { return {pr.DIRVAL.data(), pr.DIRVAL.data() + pr.NDIR}; }
};

// Blocks of one 3-D node each, with value v at time t: "t / 0 1 / node / v".
std::string blocks(const std::vector<std::pair<double, double>>& tv, int node = 3) {
  std::string s;
  for (auto [t, v] : tv) s += std::to_string(t) + "\n0 1\n" + std::to_string(node) + "\n" + std::to_string(v) + "\n";
  return s;
}

const std::string H = "     #  NODE  BC VALUE        #  NODE  BC VALUE        #  NODE  BC VALUE    \n";

TEST(Prescribed, ListingAndLogTextOfASmallFile) {
  // Block at 0: surface node 2 down its vertical (nodes 2, 4) at -1.5 and 3-D
  // node 1 at 0.25; block at 10: node 3 at 2.
  Deck d(2, 1, "0.0\n1 1\n2\n1\n-1.5\n0.25\n10.0\n0 1\n3\n2.0\n");
  d.dir_one(1.0, 1);
  d.dir_next(10.0, 1);
  d.dir_next(10.5, 1);
  const std::string L = "   NATM, NSF DIRICHLET";
  const std::string first = "     1     2  -1.50000E+00    2     4  -1.50000E+00    3     1   2.50000E-01\n";
  const std::string second = "     1     3   2.00000E+00\n";
  EXPECT_EQ(d.text("listing.txt"), "\n  " + L + " BCs AT BEGINNING OF SIMULATION\n" + H + first +  //
                                       "\n  " + L + " BCs INPUT AT TIME:   0.0000E+00\n" +         //
                                       "\n  " + L + " BCs INPUT AT TIME:   1.0000E+01\n");
  EXPECT_EQ(d.text("dirlog.txt"), "  " + L + " BCs  INPUT AT TIME:   0.0000E+00\n" + H + first +      //
                                      "  " + L + " BCs VALUES AT TIME:   1.0000E+00\n" + H + first +  //
                                      "  " + L + " BCs VALUES AT TIME:   1.0000E+01\n" + H + first +  //
                                      "  " + L + " BCs  INPUT AT TIME:   1.0000E+01\n" + H + second + "  " + L +
                                      " BCs VALUES AT TIME:   1.0500E+01\n" + H + second);
}

TEST(Prescribed, NothingIsWrittenWithoutIprt1) {
  Deck d(2, 1, blocks({{0.0, 1.0}, {10.0, 2.0}}));
  d.dir_one(1.0);
  d.dir_next(11.0);
  EXPECT_EQ(d.text("listing.txt"), "");
  EXPECT_EQ(d.text("dirlog.txt"), "");
  EXPECT_EQ(d.values(), std::vector<double>{2.0});
}

// The block in effect along a sequence of step end times.
TEST(Prescribed, BlockInEffectFollowsTime) {
  struct Case {
    std::string what, file;
    std::vector<double> times;              // bcone at the first, bcnxt at the others
    std::vector<std::vector<double>> want;  // values in effect after each call
  };
  const std::vector<Case> cases = {
      {"a single block at 0 holds for the whole run", blocks({{0.0, 7.0}}), {1.0, 50.0, 1.0e6}, {{7}, {7}, {7}}},
      {"a block holds up to and including the next block's time",
       blocks({{0.0, 1.0}, {10.0, 2.0}}),
       {1.0, 9.0, 10.0, 10.5, 1000.0},
       {{1}, {1}, {1}, {2}, {2}}},
      {"one long step passes two block times",
       blocks({{0.0, 1.0}, {10.0, 2.0}, {20.0, 3.0}, {30.0, 4.0}}),
       {5.0, 25.0, 30.0, 30.5},
       {{1}, {3}, {3}, {4}}},
      {"before a first block later than the start nothing is prescribed",
       blocks({{5.0, 1.0}, {10.0, 2.0}}),
       {1.0, 5.0, 6.0, 11.0},
       {{}, {}, {1}, {2}}},
      {"blank lines and a block without entries",
       "\n0.0\n\n0 1\n3\n1.0\n\n10.0\n0 0\n20.0\n0 1\n3\n3.0\n\n\n",
       {1.0, 10.5, 20.5},
       {{1}, {}, {3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Deck d(2, 1, k.file);
    for (std::size_t i = 0; i < k.times.size(); ++i) {
      if (i == 0)
        d.dir_one(k.times[i]);
      else
        d.dir_next(k.times[i]);
      EXPECT_EQ(d.values(), k.want[i]) << "TIME " << k.times[i];
    }
  }
}

TEST(Prescribed, SteadyStateUsesTheFirstBlock) {
  Deck d(2, 1, blocks({{5.0, 1.0}, {10.0, 2.0}}));
  d.dir_one(0.0, 0, 1.0E+20);
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  EXPECT_EQ(d.pr.dir_store.T3, 0.0);
}

TEST(Prescribed, SurfaceNodesStandForTheirWholeVertical) {
  // 4 surface nodes, 3 layers: N = 16, base nodes 13..16.
  Deck d(4, 3,
         "0.0\n2 1\n3 1\n6\n-2.0 -5.0\n0.5\n"  // surface nodes 3 and 1, then node 6
         "10.0\n-1 2\n2 7\n4.0 8.0\n");        // the base of the mesh, then nodes 2 and 7
  d.dir_one(1.0);
  EXPECT_EQ(d.nodes(), (std::vector<int>{3, 1, 7, 5, 11, 9, 15, 13, 6}));
  EXPECT_EQ(d.values(), (std::vector<double>{-2, -5, -2, -5, -2, -5, -2, -5, 0.5}));
  EXPECT_EQ(d.pr.dir_store.count2d_in_effect(), 2);

  d.dir_next(11.0);
  EXPECT_EQ(d.nodes(), (std::vector<int>{13, 14, 15, 16, 2, 7}));
  EXPECT_EQ(d.values(), (std::vector<double>{0, 0, 0, 0, 4, 8}));
  EXPECT_EQ(d.pr.dir_store.count2d_in_effect(), -1);

  // The per-node copies follow the block in effect: the nodes of the first
  // block are cleared, those of the second are set.
  std::vector<int> flagged;
  for (int k = 1; k <= 16; ++k)
    if (d.pr.PUNTDIRFLOW_NODE(k) == 1) flagged.push_back(k);
  EXPECT_EQ(flagged, (std::vector<int>{2, 7, 13, 14, 15, 16}));
  EXPECT_EQ(d.pr.VALDIRFLOW_NODE(7), 8.0);
  EXPECT_EQ(d.pr.VALDIRFLOW_NODE(3), 0.0);
  EXPECT_EQ(std::accumulate(d.pr.PUNTDIRFLOW_NODE.vec().begin(), d.pr.PUNTDIRFLOW_NODE.vec().end(), 0), 6);
}

TEST(Prescribed, BackStepRestoresThePreviousBlock) {
  Deck d(2, 1, blocks({{0.0, 1.0}, {10.0, 2.0}, {20.0, 3.0}}));
  d.dir_one(4.0);
  d.dir_next(8.0);
  d.dir_next(12.0);  // steps 8 -> 12 crosses the block time 10
  EXPECT_EQ(d.values(), std::vector<double>{2.0});
  d.dir_backstep(11.0);  // still beyond 10: the same block
  EXPECT_EQ(d.values(), std::vector<double>{2.0});
  d.dir_backstep(9.5, 1);  // at or before 10: the block read at 0 again
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  EXPECT_EQ(d.text("dirlog.txt"),
            "  BACK-STEP NATM,NSF DIR BCs VALUES AT TIME:   9.5000E+00\n" + H + "     1     3   1.00000E+00\n");
  // The steps that follow keep the earlier block until they pass 10.
  d.dir_next(9.8);
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  d.dir_next(10.0);
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  d.dir_next(10.3);
  EXPECT_EQ(d.values(), std::vector<double>{2.0});
  d.dir_next(21.0);
  EXPECT_EQ(d.values(), std::vector<double>{3.0});
  EXPECT_TRUE(d.pr.dir_store.end_of_file);
}

// The slots and the outputs hold as many entries as the largest block read,
// not the limit: a later block with more entries makes them grow, and the
// earlier blocks still in the store keep theirs (a back-step brings the
// smaller one back whole).
TEST(Prescribed, SlotsGrowWithTheBlocksRead) {
  Deck d(2, 1, "0.0\n0 1\n3\n1.0\n10.0\n0 4\n1 2 3 4\n2.0 2.5 3.0 3.5\n20.0\n0 2\n4 1\n5.0 6.0\n");
  d.dir_one(4.0);  // the block of 0 in effect, the one of 10 read ahead
  EXPECT_EQ(d.pr.dir_store.NODE.size1(), 4);
  EXPECT_EQ(d.pr.dir_store.VALUE.size1(), 4);
  EXPECT_EQ(d.pr.DIRNOD.size(), 1);
  EXPECT_EQ(d.nodes(), std::vector<int>{3});
  d.dir_next(12.0);
  EXPECT_EQ(d.nodes(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(d.values(), (std::vector<double>{2.0, 2.5, 3.0, 3.5}));
  EXPECT_EQ(d.pr.DIRNOD.size(), 4);
  d.dir_backstep(9.5);
  EXPECT_EQ(d.nodes(), std::vector<int>{3});
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  EXPECT_EQ(d.pr.PUNTDIRFLOW_NODE(1) + d.pr.PUNTDIRFLOW_NODE(2) + d.pr.PUNTDIRFLOW_NODE(4), 0);
  d.dir_next(10.3);
  EXPECT_EQ(d.values(), (std::vector<double>{2.0, 2.5, 3.0, 3.5}));
  d.dir_next(21.0);
  EXPECT_EQ(d.nodes(), (std::vector<int>{4, 1}));
  EXPECT_EQ(d.values(), (std::vector<double>{5.0, 6.0}));
  EXPECT_EQ(d.pr.dir_store.NODE.size1(), 4);  // the largest block read
}

TEST(Prescribed, BackStepAfterTheEndOfTheFile) {
  Deck d(2, 1, blocks({{0.0, 1.0}, {10.0, 2.0}}));
  d.dir_one(4.0);
  d.dir_next(9.0);
  d.dir_next(12.0);
  EXPECT_TRUE(d.pr.dir_store.end_of_file);
  d.dir_backstep(9.5);
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  d.dir_next(9.9);
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
  d.dir_next(10.4);  // past 10 the last block applies again, though nothing is left to read
  EXPECT_EQ(d.values(), std::vector<double>{2.0});
  EXPECT_EQ(d.pr.PUNTDIRFLOW_NODE(3), 1);
}

TEST(Prescribed, BackStepWithNoEarlierBlockKeepsTheFirst) {
  Deck d(2, 1, blocks({{0.0, 1.0}, {10.0, 2.0}}));
  d.dir_one(2.0);
  // T1 = T2 = 0: the previous slot holds no block read from the file.
  bcbak(d.io, LABEL_DIRICHLET_BACKSTEP, ch::dirichlet_log, 0, d.pr.dir_store, 0.5, dirichlet_outputs(d.pr));
  EXPECT_EQ(d.values(), std::vector<double>{1.0});
}

TEST(Prescribed, TheFileEndsAtARecordBoundary) {
  // A later block cut short is the normal end of the series: the last complete
  // block stays in effect.
  const std::string b0 = "0.0\n0 1\n3\n1.0\n";
  for (const std::string tail : {"", "\n\n   \n", "10.0\n", "10.0\n0 1\n", "10.0\n0 1\n3\n", "10.0\n2 0\n1 2\n"}) {
    SCOPED_TRACE(tail);
    Deck d(2, 1, b0 + tail);
    d.dir_one(1.0);
    d.dir_next(50.0);
    EXPECT_TRUE(d.pr.dir_store.end_of_file);
    EXPECT_EQ(d.nodes(), std::vector<int>{3});
    EXPECT_EQ(d.values(), std::vector<double>{1.0});
  }
}

TEST(Prescribed, BlockTimesInEveryRealForm) {
  Deck d(2, 1,
         "0\n0 1\n3\n1.0\n"
         "1.0D1\n0 1\n3\n2.0\n"
         " 2*2.0E1, 5\n0 1\n3\n3.0\n"
         "3+1 / a remark\n0 1\n3\n4.0\n");
  d.dir_one(1.0);
  for (auto [TIME, v] : std::vector<std::pair<double, double>>{{10.5, 2.0}, {20.5, 3.0}, {30.5, 4.0}}) {
    d.dir_next(TIME);
    EXPECT_EQ(d.values(), std::vector<double>{v}) << TIME;
  }
  // A bad time in a later block names its own line.
  Deck bad(2, 1, "0\n0 1\n3\n1.0\n\n  1.0.0\n0 1\n3\n2.0\n");
  try {
    bad.dir_one(1.0);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason().find("line 6"), std::string::npos) << s.reason();
    EXPECT_NE(s.reason().find("1.0.0"), std::string::npos) << s.reason();
  }
}

TEST(Prescribed, AMissingOrIncompleteFirstBlockIsAnInputError) {
  for (const std::string file : {"", "\n\n", "0.0\n", "0.0\n0 2\n3 4\n", "abc\n0 1\n3\n1.0\n"}) {
    SCOPED_TRACE(file);
    Deck d(2, 1, file);
    try {
      d.dir_one(1.0);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find("Dirichlet file"), std::string::npos) << s.reason();
    }
  }
}

TEST(Prescribed, NodesOutsideTheMeshAreRefused) {
  // NNOD = 2, NSTR = 1: surface nodes 1..2, nodes 1..4.
  struct Case {
    std::string file, says;
  };
  for (const Case& k :
       {Case{"0.0\n1 0\n3\n1.0\n", "surface node 3"}, Case{"0.0\n1 0\n0\n1.0\n", "surface node 0"},
        Case{"0.0\n0 2\n4 5\n1.0 2.0\n", "node 5 of"}, Case{"0.0\n-1 1\n-2\n1.0\n", "node -2 of"},
        Case{"0.0\n0 1\n3\n1.0\n10.0\n0 1\n9\n1.0\n", "node 9 of"}, Case{"0.0\n1 -1\n1\n1.0\n", "3-D count -1"}}) {
    SCOPED_TRACE(k.file);
    Deck d(2, 1, k.file);
    try {
      d.dir_one(1.0);
      d.dir_next(20.0);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
      EXPECT_NE(s.reason().find(k.says), std::string::npos) << s.reason();
    }
  }
}

TEST(Prescribed, BlocksBeyondCapacityAreRefusedWhenRead) {
  // NNOD = 3, NSTR = 2.
  struct Case {
    std::string what;
    bool dirichlet;
    BlockLimits lim;
    std::string file, message;
  };
  const BlockLimits dir3{Capacity::MAXDIR, 3, true, Capacity::MAXDIR2D, 1};
  const BlockLimits neu4{Capacity::MAXNEU, 4, false, Capacity::MAXDIR2D, 0};
  const std::vector<Case> cases = {
      {"Dirichlet entries", true, dir3, "0.0\n0 4\n1 2 3 4\n1 1 1 1\n",
       " NODI  DIRICH. NONATM. =      4  MAX. CONSENTITO=      3\n"},
      {"a vertical expands beyond MAXDIR", true, dir3, "0.0\n1 1\n1\n5\n1\n1\n",
       " NODI  DIRICH. NONATM. =      4  MAX. CONSENTITO=      3\n"},
      {"Dirichlet surface positions",
       true,
       {Capacity::MAXDIR, 30, true, Capacity::MAXDIR2D, 1},
       "0.0\n2 0\n1 2\n1 1\n",
       " NODI DIR. 2-D NONATM. =      2  MAX. CONSENTITO=      1\n"},
      {"Neumann base of the mesh plus listed nodes", false, neu4, "0.0\n-1 2\n4 5\n1 1\n",
       " NODI  NEUMANN NONATM. =      5  MAX. CONSENTITO=      4\n"},
      {"a later Neumann block", false, neu4, "0.0\n0 1\n4\n1\n10.0\n0 5\n1 2 3 4 5\n1 1 1 1 1\n",
       " NODI  NEUMANN NONATM. =      5  MAX. CONSENTITO=      4\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Deck d(3, 2, k.dirichlet ? k.file : "0.0\n0 0\n", k.dirichlet ? "0.0\n0 0\n" : k.file);
    try {
      if (k.dirichlet) {
        d.dir_one(1.0, 0, 1.0, k.lim);
      } else {
        d.neu_one(1.0, k.lim);
        d.neu_next(20.0);
      }
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status(), RUN_FATAL);
    }
    EXPECT_EQ(d.text("listing.txt"), k.message);
  }
  // A block exactly at capacity is accepted.
  Deck d(3, 2, "0.0\n1 0\n2\n5\n");
  d.dir_one(1.0, 0, 1.0, dir3);
  EXPECT_EQ(d.pr.NDIR, 3);
}

// Free drainage through the base: on 3 surface nodes over 2 layers the base
// nodes are 7, 8, 9; each gives -ARENOD*Kr*KZNOD of its own node.
struct DrainageMesh {
  RArray1 ARENOD{3}, CKRW{9}, KZNOD{9};
  DrainageMesh() {
    const double area[] = {2.0, 3.0, 5.0};
    for (int k = 1; k <= 3; ++k) ARENOD(k) = area[k - 1];
    for (int n = 1; n <= 9; ++n) {
      CKRW(n) = 0.1 * n;
      KZNOD(n) = 1.0e-3 * n;
    }
  }
};

TEST(Neumann, FreeDrainageFluxesThroughTheBase) {
  Deck d(3, 2, "0.0\n0 0\n", "0.0\n-1 1\n4\n2.5E-4\n10.0\n0 1\n5\n1.0E-3\n");
  DrainageMesh g;
  d.neu_one(1.0);
  ASSERT_EQ(d.pr.NQ, 4);
  EXPECT_EQ(d.pr.NEUVAL(1), 0.0);  // as read: the base entries wait for neumann
  neumann(d.mesh, g.ARENOD, d.pr.neu_store, g.CKRW, g.KZNOD, neumann_outputs(d.pr));
  for (int k = 1; k <= 3; ++k) {
    const int node = 6 + k;
    EXPECT_EQ(d.pr.NEUNOD(k), node);
    EXPECT_DOUBLE_EQ(d.pr.NEUVAL(k), -g.ARENOD(k) * (0.1 * node) * (1.0e-3 * node));
    EXPECT_DOUBLE_EQ(d.pr.VALNEUFLOW_NODE(node), d.pr.NEUVAL(k));
  }
  EXPECT_EQ(d.pr.NEUNOD(4), 4);
  EXPECT_EQ(d.pr.NEUVAL(4), 2.5E-4);  // a listed node keeps its file value

  // Saturated base with uniform conductivity K: unit-gradient outflow -K times
  // the base area, whatever the conductivities above the base.
  for (int n = 7; n <= 9; ++n) {
    g.CKRW(n) = 1.0;
    g.KZNOD(n) = 4.0e-5;
  }
  for (int n = 1; n <= 6; ++n) g.CKRW(n) = 0.0;
  neumann(d.mesh, g.ARENOD, d.pr.neu_store, g.CKRW, g.KZNOD, neumann_outputs(d.pr));
  const double out = d.pr.NEUVAL(1) + d.pr.NEUVAL(2) + d.pr.NEUVAL(3);
  EXPECT_NEAR(out, -4.0e-5 * 10.0, 1e-18);
  EXPECT_EQ(d.pr.NEUVAL(4), 2.5E-4);

  // An ordinary block in effect: neumann changes nothing.
  d.neu_next(11.0);
  ASSERT_EQ(d.pr.NQ, 1);
  neumann(d.mesh, g.ARENOD, d.pr.neu_store, g.CKRW, g.KZNOD, neumann_outputs(d.pr));
  EXPECT_EQ(d.pr.NEUNOD(1), 5);
  EXPECT_EQ(d.pr.NEUVAL(1), 1.0E-3);
}

TEST(Boundir, PositionOfEachPrescribedNode) {
  IArray1 DIRNOD{3}, index;
  DIRNOD(1) = 4;
  DIRNOD(2) = 2;
  DIRNOD(3) = 6;
  boundir(6, 3, DIRNOD, index);
  EXPECT_EQ(index.vec(), (std::vector<int>{0, 2, 0, 1, 0, 3}));
  // A shorter list later: the nodes no longer listed go back to 0.
  DIRNOD(1) = 5;
  boundir(6, 1, DIRNOD, index);
  EXPECT_EQ(index.vec(), (std::vector<int>{0, 0, 0, 0, 1, 0}));
}

}  // namespace
}  // namespace quelm
