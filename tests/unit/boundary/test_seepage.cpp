// Seepage faces: the face file and its checks, the initial states, the
// iteration update with its log and counters, the block changes in time and
// on back-steps.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "boundary/seepage.hpp"
#include "boundary/seepage_update.hpp"
#include "capacities.hpp"
#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A column mesh of N nodes whose elevation falls with the node number
// (Z(i) = N - i), unless a test sets its own elevations; the seepage-face
// file, the run listing, standard output and the seepage-face log in files.
struct FaceDeck {
  test::TempDir dir;
  Channels io{dir.path()};
  Mesh m;
  Seepage sf;
  RArray1 PTIMEP, PNEW;
  std::array<int, 5> SFFLAG{};

  FaceDeck(const std::string& file, int N = 12) {
    m.N = N;
    m.Z.resize(N);
    for (int i = 1; i <= N; ++i) m.Z(i) = N - i;
    PTIMEP.resize(N, -1.0);
    PNEW.resize(N, -1.0);
    dir.write("seep.txt", file);
    io.open_input(ch::seepage, "seep.txt");
    io.open_output(ch::listing, "listing.txt");
    io.open_output(ch::console, "console.txt");
    io.open_output(ch::seepage_log, "seeplog.txt");
  }
  void one(int IPRT1 = 0) { sfvone(io, IPRT1, m, sf); }
  std::string text(const std::string& name) {
    io.flush_all();
    return dir.read(name);
  }
  std::vector<int> nodes(int f) const {
    std::vector<int> v;
    for (int k = 1; k <= sf.NSFNUM(f); ++k) v.push_back(sf.SFNOD(k, f));
    return v;
  }
  std::vector<int> states(int f) const {
    std::vector<int> v;
    for (int k = 1; k <= sf.NSFNUM(f); ++k) v.push_back(sf.SFFLAG(k, f));
    return v;
  }
  // Simulated outcome of an iteration's balance: the flux of each face node.
  void fluxes(int f, const std::vector<double>& q) {
    for (int k = 1; k <= sf.NSFNUM(f); ++k) sf.SFQ(k, f) = q[static_cast<std::size_t>(k - 1)];
  }
  // zura3v's save before the next iteration.
  void next_iteration() {
    for (int f = 1; f <= sf.NSF; ++f)
      for (int k = 1; k <= sf.NSFNUM(f); ++k) sf.SFFLAGP(k, f) = sf.SFFLAG(k, f);
  }
  int update(double TIME) { return extall(io, TIME, PNEW, sf, SFFLAG); }
};

TEST(SeepageInput, BlocksAreReadEchoedAndMarkTheirNodes) {
  // Two faces at time 0 (a node count of 11 shows the ten-per-line echo),
  // a second block at 5.
  FaceDeck d("0.0\n2\n11\n1 2 3 4 5 6 7 8 9 10 11\n1\n12\n5.0\n1\n3\n2 3 4\n", 14);
  d.one(2);
  EXPECT_EQ(d.sf.NSF, 2);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(d.nodes(2), (std::vector<int>{12}));
  EXPECT_EQ(d.sf.TSFNXT, 5.0);
  const std::string echo =
      "\n     nsf  (# of seepage faces)               =      2\n"
      "     number of nodes on seepage face      1  =     11\n"
      "     node #'s :      1     2     3     4     5     6     7     8     9    10\n"
      "     node #'s :     11\n"
      "     number of nodes on seepage face      2  =      1\n"
      "     node #'s :     12\n";
  EXPECT_TRUE(has(d.text("listing.txt"), echo)) << d.text("listing.txt");
  EXPECT_TRUE(has(d.text("console.txt"), echo));
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(d.sf.IFSF(i), i <= 12 ? 1 : 0) << "node " << i;

  // The next block comes into effect; it is echoed with IPRT1 > 0.
  sfvnxt(d.io, 1, d.m, d.sf);
  EXPECT_EQ(d.sf.NSF, 1);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(d.sf.TSFNXT, 1.7e100);  // the file has ended
  EXPECT_TRUE(has(d.text("listing.txt"), "     number of nodes on seepage face      1  =      3\n"));
  sfvnxt(d.io, 1, d.m, d.sf);  // nothing after the end of the file
  EXPECT_EQ(d.nodes(1), (std::vector<int>{2, 3, 4}));
}

TEST(SeepageInput, AFirstBlockAfterTheStartDefinesNoFacesUntilItsTime) {
  FaceDeck d("2.5\n1\n2\n3 4\n");
  d.one();
  EXPECT_EQ(d.sf.NSF, 0);
  EXPECT_EQ(d.sf.TSFNXT, 2.5);
  sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
  EXPECT_EQ(d.text("seeplog.txt"), " TIME=0.0d0\n");
  sfvnxt(d.io, 0, d.m, d.sf);
  EXPECT_EQ(d.sf.NSF, 1);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{3, 4}));
  // A back-step to a time before the block takes the faces away again.
  sfvbak(d.sf);
  EXPECT_EQ(d.sf.NSF, 0);
  sfvrec(d.sf);
  EXPECT_EQ(d.sf.NSF, 1);
}

TEST(SeepageInput, ElevationsMayStayEqualButNotRiseAlongAFace) {
  {
    FaceDeck d("0.0\n1\n3\n1 2 3\n", 4);
    d.m.Z(1) = 2.0;
    d.m.Z(2) = 2.0;
    d.m.Z(3) = 1.0;
    EXPECT_NO_THROW(d.one());
    EXPECT_EQ(d.sf.NSFNUM(1), 3);
  }
  FaceDeck d("0.0\n2\n1\n4\n3\n1 3 2\n", 4);
  d.m.Z(1) = 3.0;
  d.m.Z(2) = 2.5;
  d.m.Z(3) = 2.0;
  EXPECT_THROW(d.one(), RunStop);
  EXPECT_TRUE(has(d.text("listing.txt"),
                  "\n\n input error : elevation values not in descending order on seepage face      2\n"
                  "    nodes   2 (node #     3) and   3 (node #     2)\n"))
      << d.text("listing.txt");
}

TEST(SeepageInput, RefusedBlocks) {
  struct Case {
    const char* name;
    std::string file;
    std::string listing;  // expected part of the run listing ("" none)
  };
  const std::string many_faces = "0.0\n" + std::to_string(cap::MAXSF + 1) + "\n";
  const std::string long_face = "0.0\n1\n" + std::to_string(cap::MAXNSF + 1) + "\n";
  auto i7 = [](int v) {
    std::string s = std::to_string(v);
    return std::string(7 - s.size(), ' ') + s;
  };
  const std::vector<Case> cases = {
      {"negative NSF", "0.0\n-1\n", ""},
      {"negative node count", "0.0\n1\n-2\n", ""},
      {"node outside the mesh", "0.0\n1\n2\n3 13\n", ""},
      {"node zero", "0.0\n1\n1\n0\n", ""},
      {"node twice on a face", "0.0\n1\n3\n1 2 1\n", ""},
      {"node on two faces", "0.0\n2\n2\n1 2\n1\n2\n", ""},
      {"more nodes than the mesh", "0.0\n1\n13\n1 2 3 4 5 6 7 8 9 10 11 12 12\n", ""},
      {"bad later block", "0.0\n1\n1\n1\n4.0\n1\n1\n99\n", ""},
      {"NSF above MAXSF", many_faces, " N. SEEPAGE FACES=" + i7(cap::MAXSF + 1) + "  MAX. ALLOWED=" + i7(cap::MAXSF)},
      {"face above MAXNSF", long_face,
       " N. NODES ON SEEPAGE FACE      1=" + i7(cap::MAXNSF + 1) + "  MAX. ALLOWED=" + i7(cap::MAXNSF)},
  };
  for (const Case& c : cases) {
    FaceDeck d(c.file);
    EXPECT_THROW(d.one(), RunStop) << c.name;
    if (!c.listing.empty()) {
      EXPECT_TRUE(has(d.text("listing.txt"), c.listing)) << c.name << "\n" << d.text("listing.txt");
    }
  }
}

TEST(SeepageStates, InitialStatesFromTheHeadsWithTheSinglePrecisionThreshold) {
  FaceDeck d("0.0\n2\n3\n1 2 3\n2\n5 6\n");
  d.one();
  d.PTIMEP(1) = -0.2;
  d.PTIMEP(2) = 1.0e-8;   // counts as saturated: the threshold is 1.0E-8 in single precision
  d.PTIMEP(3) = 0.7;
  d.PTIMEP(5) = 9.9e-9;   // below it
  d.PTIMEP(6) = 0.0;
  d.PTIMEP(7) = 3.0;      // not on a face
  for (int i = 1; i <= d.m.N; ++i) d.PNEW(i) = d.PTIMEP(i);
  sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
  EXPECT_EQ(d.states(1), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(d.states(2), (std::vector<int>{0, 0}));
  for (int i : {2, 3}) {
    EXPECT_EQ(d.PTIMEP(i), 0.0);
    EXPECT_EQ(d.PNEW(i), 0.0);
  }
  EXPECT_EQ(d.PTIMEP(5), 9.9e-9);
  EXPECT_EQ(d.PTIMEP(7), 3.0);
  for (int i = 1; i <= d.m.N; ++i) EXPECT_EQ(d.sf.PUNTDIRSF_NODE(i), i == 2 || i == 3 ? 1 : 0) << i;
  EXPECT_EQ(d.sf.SFFLAGP(2, 1), 1);
  EXPECT_EQ(d.sf.SFFLAG_TIMEP(3, 1), 1);
  EXPECT_EQ(d.text("seeplog.txt"), " TIME=0.0d0\n 0 1 1\n 0 0\n");
}

TEST(SeepageStates, DupuitStopsWhenAFaceNodeStartsSaturated) {
  FaceDeck d("0.0\n1\n2\n1 2\n");
  d.one();
  d.PTIMEP(2) = 0.5;
  EXPECT_THROW(sfinit(d.io, 1, d.PTIMEP, d.PNEW, d.sf), RunStop);
  EXPECT_TRUE(has(d.text("console.txt"), " ONLY DUPUIT = 0 FOR THIS CODE\n"));
  // Dry faces never reach the test.
  FaceDeck dry("0.0\n1\n2\n1 2\n");
  dry.one();
  EXPECT_NO_THROW(sfinit(dry.io, 1, dry.PTIMEP, dry.PNEW, dry.sf));
}

TEST(SeepageUpdate, NodesAboveTheExitPointSeepOnlyWhenWetAndSeepingNodesDryWithoutOutflow) {
  // One face of six nodes, top to bottom: two start seeping (heads above the
  // threshold), the exit point between positions 2 and 3 moves.
  FaceDeck d("0.0\n1\n6\n1 2 3 4 5 6\n");
  d.one();
  for (int i = 1; i <= 6; ++i) d.PTIMEP(i) = d.PNEW(i) = i >= 5 ? 0.2 : -0.1;
  sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
  ASSERT_EQ(d.states(1), (std::vector<int>{0, 0, 0, 0, 1, 1}));

  // Iteration 1: the water table reached node 3 (and exactly the double 1.0E-8
  // at node 4, above the single-precision threshold); node 2 stays dry.
  d.PNEW(2) = -1.0e-3;
  d.PNEW(3) = 0.05;
  d.PNEW(4) = 1.0e-8;
  d.fluxes(1, {0.0, 0.0, 0.0, 0.0, -0.3, -0.2});
  EXPECT_EQ(d.update(0.5), 2);
  EXPECT_EQ(d.states(1), (std::vector<int>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(d.PNEW(3), 0.0);
  EXPECT_EQ(d.PNEW(4), 0.0);
  EXPECT_EQ(d.PNEW(2), -1.0e-3);
  EXPECT_EQ(d.SFFLAG[0], 2);

  // Iteration 2: node 3 takes water in (flux > 0), node 4 has exactly no
  // flux: both dry; the lower nodes keep seeping.
  d.next_iteration();
  d.fluxes(1, {0.0, 0.0, 1.0e-4, 0.0, -0.3, -0.2});
  EXPECT_EQ(d.update(0.5), 2);
  EXPECT_EQ(d.states(1), (std::vector<int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(d.sf.SFQ(3, 1), 0.0);
  EXPECT_EQ(d.SFFLAG[1], 2);

  // Iteration 3: nothing changes.
  d.next_iteration();
  d.PNEW(3) = d.PNEW(4) = -0.01;
  EXPECT_EQ(d.update(0.75), 0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(d.sf.PUNTDIRSF_NODE(i), i >= 5 ? 1 : 0) << i;

  // The log: the initial line, then a time line and a state line per iteration.
  EXPECT_EQ(d.text("seeplog.txt"),
            " TIME=0.0d0\n 0 0 0 0 1 1\n"
            " TIME= 0.5\n 0 0 1 1 1 1\n"
            " TIME= 0.5\n 0 0 0 0 1 1\n"
            " TIME= 0.75\n 0 0 0 0 1 1\n");
}

TEST(SeepageBlocks, StatesFollowTheNodesWhenTheFacesChange) {
  // Block 1 (time 0): nodes 1 2 3; block 2 (time 4): nodes 2 3 4.
  FaceDeck d("0.0\n1\n3\n1 2 3\n4.0\n1\n3\n2 3 4\n");
  d.one();
  for (int i = 1; i <= 3; ++i) d.PTIMEP(i) = d.PNEW(i) = 0.1;
  sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
  d.fluxes(1, {-1.0, -2.0, -3.0});
  sfaccept(d.sf, 1, d.SFFLAG);  // an accepted step: all three seep
  EXPECT_EQ(d.SFFLAG[2], 1);

  // The next step passes time 4: nodes 2 and 3 keep their states and fluxes,
  // node 4 (on no face before) starts dry without flux.
  sfvnxt(d.io, 0, d.m, d.sf);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(d.sf.SFQP(1, 1), -2.0);
  EXPECT_EQ(d.sf.SFQP(2, 1), -3.0);
  EXPECT_EQ(d.sf.SFQP(3, 1), 0.0);
  EXPECT_EQ(d.sf.PUNTDIRSF_NODE(1), 0);
  EXPECT_EQ(d.sf.PUNTDIRSF_NODE(2), 1);

  // The attempt changes the states, then fails: restore, and a shorter step
  // before time 4 takes block 1 again with node 1 as it was accepted.
  d.sf.SFFLAG(1, 1) = 0;
  d.sf.SFQ(1, 1) = 0.0;
  d.sf.SFFLAG(3, 1) = 1;
  d.sf.SFQ(3, 1) = -7.0;
  sfrestore(d.sf);
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(d.sf.SFQ(1, 1), -2.0);
  sfvbak(d.sf);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(d.sf.SFQP(1, 1), -1.0);
  EXPECT_EQ(d.sf.SFQ(1, 1), -1.0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(d.sf.SFFLAGP(k, 1), 1);

  // Accepted on block 1; the next step, after time 4, takes block 2 again:
  // node 4 is new and dry, and node 1 has left the faces.
  d.sf.SFFLAG(1, 1) = 0;
  d.sf.SFQ(1, 1) = 0.0;
  sfaccept(d.sf, 0, d.SFFLAG);
  EXPECT_EQ(d.SFFLAG[4], 1);  // the last iteration still changed a state
  sfvrec(d.sf);
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1, 0}));
  sfaccept(d.sf, 1, d.SFFLAG);
  sfvbak(d.sf);  // block 1 once more: node 1 was not on the faces at the accepted level
  EXPECT_EQ(d.states(1), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(d.sf.SFQP(1, 1), 0.0);
}

// The per-face-node arrays take the size the blocks need, not the
// capacities: nothing in a run without faces; a later block with more or
// longer faces makes them grow without disturbing the faces in effect.  The
// per-node arrays and the blocks' node lists likewise: empty without faces,
// sized for the mesh's nodes once a block read lists a face node.
TEST(SeepageBlocks, FaceArraysAreSizedByTheBlocks) {
  {
    FaceDeck d("0.0\n0\n5.0\n0\n");
    d.one();
    sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
    sfaccept(d.sf, 1, d.SFFLAG);
    sfvnxt(d.io, 0, d.m, d.sf);
    EXPECT_EQ(d.sf.SFFLAG.size1() * d.sf.SFFLAG.size2(), 0);
    EXPECT_EQ(d.sf.SFQ.size1() * d.sf.SFQ.size2(), 0);
    for (const IArray1* a : {&d.sf.IFSF, &d.sf.PUNTDIRSF_NODE, &d.sf.SFFLAG_NODE_TIMEP, &d.sf.work_on})
      EXPECT_EQ(a->size(), 0);
    EXPECT_EQ(d.sf.SFQP_NODE.size() + d.sf.work_q.size() + d.sf.work_qp.size(), 0);
    for (const SeepageBlock& b : d.sf.store) EXPECT_EQ(b.NODES.size(), 0);
  }
  {
    // No faces at first; the block of time 4 brings a face of nodes 5 and 6,
    // which start dry (no state at the last accepted level).
    FaceDeck d("0.0\n0\n4.0\n1\n2\n5 6\n");
    d.one();
    EXPECT_EQ(d.sf.NSF, 0);
    ASSERT_EQ(d.sf.IFSF.size(), 12);
    EXPECT_EQ(d.sf.PUNTDIRSF_NODE.size(), 12);
    EXPECT_EQ(d.sf.SFQP_NODE.size(), 12);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(d.sf.IFSF(i), i == 5 || i == 6 ? 1 : 0) << i;
    sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
    sfaccept(d.sf, 1, d.SFFLAG);
    sfvnxt(d.io, 0, d.m, d.sf);
    EXPECT_EQ(d.nodes(1), (std::vector<int>{5, 6}));
    EXPECT_EQ(d.states(1), (std::vector<int>{0, 0}));
    EXPECT_EQ(d.sf.SFQP(1, 1), 0.0);
    EXPECT_GE(d.sf.store[SF_CUR].NODES.size(), 2);
  }
  // Block 1: one face of 2 nodes; block 2 (read ahead): one face of 3;
  // block 3 (read at time 4): two faces of 4 and 2 nodes.
  FaceDeck d("0.0\n1\n2\n1 2\n4.0\n1\n3\n1 2 3\n8.0\n2\n4\n3 4 5 6\n2\n7 8\n");
  d.one();
  EXPECT_EQ(d.sf.SFFLAG.size1(), 3);
  EXPECT_EQ(d.sf.SFFLAG.size2(), 1);
  for (int i = 1; i <= 2; ++i) d.PTIMEP(i) = d.PNEW(i) = 0.1;
  sfinit(d.io, 0, d.PTIMEP, d.PNEW, d.sf);
  d.fluxes(1, {-1.0, -2.0});
  sfaccept(d.sf, 1, d.SFFLAG);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{1, 2}));
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1}));
  // Past time 4 block 2 is in effect and block 3 has been read ahead: the
  // arrays grew to four positions and two faces while block 2 was kept.
  sfvnxt(d.io, 0, d.m, d.sf);
  EXPECT_EQ(d.sf.SFFLAG.size1(), 4);
  EXPECT_EQ(d.sf.SFQP.size2(), 2);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.states(1), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(d.sf.SFQP(2, 1), -2.0);
  sfaccept(d.sf, 1, d.SFFLAG);
  sfvnxt(d.io, 0, d.m, d.sf);
  EXPECT_EQ(d.sf.NSF, 2);
  EXPECT_EQ(d.nodes(1), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(d.nodes(2), (std::vector<int>{7, 8}));
  EXPECT_EQ(d.states(1), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(d.sf.PUNTDIRSF_NODE(1), 0);
}

}  // namespace
}  // namespace quelm
