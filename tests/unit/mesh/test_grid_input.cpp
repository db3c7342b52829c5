// The grid parameter file: what it fills, its echo, and the inputs it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capacities.hpp"
#include "fixtures.hpp"
#include "mesh/grid_input.hpp"

namespace quelm {
namespace {

using test::ListingDir;

// The records of a grid file over the unit square (4 nodes, 2 triangles, 2 layers).
struct Deck {
  // Record 1 holds NZONE, NVEG, NSTR and N1, record 2 NNOD and NTRI, record 3 IVERT, ISP and BASE.
  // Record 4 has one ratio per layer, record 5 the surface elevations, record 6 three nodes and a
  // zone per triangle, record 7 x and y per node, record 8 the vegetation types. The defaults form
  // an accepted deck, so a test that changes one record knows what caused a refusal.
  std::string r1 = "1 2 2 30", r2 = "4 2", r3 = "0 2 5.0", r4 = "0.25 0.75", r5 = "10 11.5 12 13",
              r6 = "1 2 4 1\n1 4 3 1", r7 = "0 0\n1 0\n0 1\n1 1", r8 = "1 2 2 1";
  // Records 6 and 7 carry their own inner line breaks, so replacing either one swaps all its lines
  // at once.
  std::string text() const { return r1 + "\n" + r2 + "\n" + r3 + "\n" + r4 + "\n" + r5 + "\n" + r6 + "\n" + r7 + "\n" + r8 + "\n"; }
};

// Reads the deck; true when it was accepted.
bool read_deck(ListingDir& d, const Deck& deck, Mesh& m, int iprt1 = 0) {
  d.dir.write("grid.txt", deck.text());
  d.io.open_input(ch::grid, "grid.txt");
  RunParams p;
  p.IPRT1 = iprt1;
  try {
    // A stop part way through leaves m with whatever was filled before it, which the refusal test
    // inspects. Exceptions other than RunStop pass through and fail the calling test.
    read_grid_file(d.io, p, m);
  } catch (const RunStop&) {
    return false;
  }
  return true;
}

TEST(GridInput, ReadsEveryRecordAndEchoesIt) {
  ListingDir d;
  Mesh m;
  ASSERT_TRUE(read_deck(d, Deck{}, m, 1));
  // Four surface nodes on each of the three interfaces that bound two layers: 4 x (2 + 1) = 12.
  EXPECT_EQ(m.N, 12);
  // Each triangle gives a prism per layer and each prism three tetrahedra: 3 x 2 x 2 = 12, equal
  // to N by coincidence.
  EXPECT_EQ(m.NT, 12);
  EXPECT_EQ(m.N1, 30);
  EXPECT_EQ(m.IVERT, 0);
  EXPECT_EQ(m.ISP, 2);
  EXPECT_EQ(m.BASE, 5.0);
  EXPECT_EQ(m.ZRATIO.vec(), (std::vector<double>{0.25, 0.75}));
  // column(2) selects triangle 2 counting from one, but the index in brackets counts from zero, so
  // [1] is its second node.
  EXPECT_EQ(m.TRIANG.column(2)[1], 4);
  EXPECT_EQ(m.TRIANG.column(2)[2], 3);
  EXPECT_EQ(m.X(4), 1.0);
  EXPECT_EQ(m.Y(3), 1.0);
  EXPECT_EQ(m.Z(2), 11.5);
  EXPECT_EQ(m.VEG_TYPE.vec(), (std::vector<int>{1, 2, 2, 1}));
  // The arrays already have room for the buried nodes, although the file gives coordinates for the
  // four surface nodes alone.
  EXPECT_EQ(m.X.size(), 12);
  EXPECT_EQ(m.TETRA.size2(), 12);
  // text as gfortran writes these formats
  EXPECT_EQ(d.listing(),
            "\n"
            "     NNOD   (# OF NODES IN 2-D MESH)         =      4\n"
            "     NTRI   (# OF TRIANGLES IN 2-D MESH)     =      2\n"
            "     NZONE  (NUMERO ZONE (MATERIAL TYPES))   =      1\n"
            "     NVEG   (NUMERO ZONE VEG (VEG TYPES))    =      2\n"
            "     NSTR   (NUMERO STRATI)                  =      2\n"
            "     N1     (NUM. MAX CONTATTI NODALI)       =     30\n"
            "\n"
            "     IVERT  (TYPE OF VERTICAL DISCRETIZATION)=      0\n"
            "     ISP    (0 FLAT SURFACE, ELSE NOT FLAT)  =      2\n"
            "     BASE   (THICKNESS OR BASE OF 3-D MESH)  =     5.00000E+00\n"
            "     LAYER   1     ZRATIO =   2.50000E-01\n"
            "     LAYER   2     ZRATIO =   7.50000E-01\n"
            "\n"
            "      SURFACE ELEVATION VALUES\n"
            "    1   1.0000E+01    2   1.1500E+01    3   1.2000E+01    4   1.3000E+01\n");
}

TEST(GridInput, IspDecidesWhatRecordsFiveAndEightHold) {
  struct Case {
    const char* r3;
    const char* r5;
    const char* r8;
    std::vector<double> z;
    std::vector<int> veg;
  };
  // With ISP = 0 one elevation and one vegetation type are spread over all nodes. With 1 or -1 the
  // elevations come per node but the type is still single. With 3, as with the default deck's 2,
  // both come per node. Each row therefore supplies exactly as many values as its ISP calls for.
  const Case cases[] = {
      {"0 0 5.0", "7.5", "2", {7.5, 7.5, 7.5, 7.5}, {2, 2, 2, 2}},
      {"0 1 5.0", "1 2 3 4", "2", {1, 2, 3, 4}, {2, 2, 2, 2}},
      {"0 -1 5.0", "1 2 3 4", "1", {1, 2, 3, 4}, {1, 1, 1, 1}},
      {"0 3 5.0", "1 2 3 4", "2 1 1 2", {1, 2, 3, 4}, {2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("record 3: ") + c.r3);
    ListingDir d;
    Deck deck;
    deck.r3 = c.r3;
    deck.r5 = c.r5;
    deck.r8 = c.r8;
    Mesh m;
    ASSERT_TRUE(read_deck(d, deck, m));
    // Z has 12 entries here, and the first NNOD = 4 are the surface nodes that record 5 describes.
    EXPECT_EQ(std::vector<double>(m.Z.vec().begin(), m.Z.vec().begin() + 4), c.z);
    EXPECT_EQ(m.VEG_TYPE.vec(), c.veg);
    EXPECT_EQ(d.listing().find("SURFACE ELEVATION"), std::string::npos);  // IPRT1 = 0
  }
}

TEST(GridInput, LayerRatiosMustSumToOne) {
  struct Case {
    const char* r1;
    const char* r4;
    bool accepted;
    std::string sum;  // the free-format line after the message
  };
  // Record 1 changes along with record 4 so that NSTR matches the number of ratios. An excess of
  // 1e-13 is already refused. The accepted ratios are exact in binary and add to exactly 1, while
  // 0.3 three times falls short in the last digits, which the message shows at full precision.
  const Case cases[] = {
      {"1 2 2 30", "0.5 0.5000000000001", false, "1.0000000000001"},
      {"1 2 3 30", "0.25 0.25 0.5", true, ""},
      {"1 2 3 30", "0.3 0.3 0.3", false, "0.8999999999999999"},
      {"1 2 1 30", "1.0", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r4);
    ListingDir d;
    Deck deck;
    deck.r1 = c.r1;
    deck.r4 = c.r4;
    Mesh m;
    EXPECT_EQ(read_deck(d, deck, m), c.accepted);
    const std::string msg = "\n\n INPUT ERROR : ZRATIO VALUES MUST SUM TO 1.0\n";
    const std::size_t at = d.listing().find(msg);
    if (c.accepted) {
      EXPECT_EQ(at, std::string::npos);
    } else {
      // This has to end the test when the message is absent: npos plus the message length would
      // wrap round to a small offset and compare unrelated text.
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(d.listing().substr(at + msg.size()), " " + c.sum + "\n");
    }
  }
}

TEST(GridInput, RefusesInputThatWouldBreakTheMesh) {
  struct Case {
    const char* what;
    Deck deck;
    std::string message;
  };
  // Takes a pointer to the record to replace, so each table row is a valid deck with a single
  // fault and the expected message can be tied to it.
  auto with = [](std::string Deck::*rec, std::string value) {
    Deck d;
    d.*rec = std::move(value);
    return d;
  };
  std::vector<Case> cases = {
      {"NVEG above 3", with(&Deck::r1, "1 4 2 30"), " Error: NVEG is too large 4\n"},
      {"IVERT 5", with(&Deck::r3, "5 2 5.0"), "\n\n INPUT ERROR : IVERT MUST BE 0, 1, 2, 3 OR 4\n 5\n"},
      {"IVERT -1", with(&Deck::r3, "-1 2 5.0"), "\n\n INPUT ERROR : IVERT MUST BE 0, 1, 2, 3 OR 4\n -1\n"},
      {"node 0", with(&Deck::r6, "1 2 4 1\n1 0 3 1"),
       "\n\n INPUT ERROR : TRIANGLE       2 HAS A NODE NUMBER OUTSIDE 1..NNOD =      4\n 1 0 3 1\n"},
      {"node NNOD+1", with(&Deck::r6, "1 5 4 1\n1 4 3 1"),
       "\n\n INPUT ERROR : TRIANGLE       1 HAS A NODE NUMBER OUTSIDE 1..NNOD =      4\n 1 5 4 1\n"},
      {"zone 0", with(&Deck::r6, "1 2 4 0\n1 4 3 1"),
       "\n\n INPUT ERROR : TRIANGLE       1 HAS A ZONE OUTSIDE 1..NZONE =      1\n 1 2 4 0\n"},
      {"zone NZONE+1", with(&Deck::r6, "1 2 4 1\n1 4 3 2"),
       "\n\n INPUT ERROR : TRIANGLE       2 HAS A ZONE OUTSIDE 1..NZONE =      1\n 1 4 3 2\n"},
      {"vegetation type above NVEG", with(&Deck::r8, "1 2 3 1"),
       "\n\n INPUT ERROR : NODE       3 HAS A VEG_TYPE OUTSIDE 1..NVEG =      2\n 3\n"},
      {"no layers", with(&Deck::r1, "1 2 0 30"), "\n\n INPUT ERROR : NSTR MUST BE AT LEAST 1\n 0\n"},
      {"N1 zero", with(&Deck::r1, "1 2 2 0"), "\n\n INPUT ERROR : N1 MUST BE AT LEAST 1\n 0\n"},
      {"NZONE beyond capacity", with(&Deck::r1, std::to_string(cap::MAXZON + 1) + " 2 2 30"), " N.ZONE ="},
      {"NSTR beyond capacity", with(&Deck::r1, "1 2 " + std::to_string(cap::MAXSTR + 1) + " 30"), " N.STRATI ="},
      {"NNOD beyond capacity", with(&Deck::r2, std::to_string(cap::NODMAX + 1) + " 2"), " N.NODI  (MESH 2-D) ="},
      {"NTRI beyond capacity", with(&Deck::r2, "4 " + std::to_string(cap::NTRMAX + 1)), " N.TRIANGOLI ="},
  };
  // The derived sizes can exceed their capacities only where the surface
  // capacities allow it.
  if (static_cast<long long>(cap::NODMAX) * (cap::MAXSTR + 1) > cap::NMAX) {
    Deck deck;
    deck.r1 = "1 2 " + std::to_string(cap::MAXSTR) + " 30";
    // The division rounds down, so adding one gives the smallest NNOD whose 3-D mesh is too large.
    // With room for 100 nodes and 11 interfaces it gives 9 + 1 = 10, and 110 exceeds 100 where 99
    // would fit. The condition above guarantees that this NNOD is still within NODMAX, so the
    // refusal comes from N and not from NNOD.
    deck.r2 = std::to_string(cap::NMAX / (cap::MAXSTR + 1) + 1) + " 2";
    cases.push_back({"N beyond capacity", deck, " N. NODI MESH 3D="});
  }
  // The long long factor keeps the product from overflowing int before the comparison.
  if (3LL * cap::NTRMAX * cap::MAXSTR > cap::NTEMAX) {
    Deck deck;
    deck.r1 = "1 2 " + std::to_string(cap::MAXSTR) + " 30";
    deck.r2 = "4 " + std::to_string(cap::NTEMAX / (3 * cap::MAXSTR) + 1);
    cases.push_back({"NT beyond capacity", deck, " N. TETRAEDRI ="});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingDir d;
    Mesh m;
    EXPECT_FALSE(read_deck(d, c.deck, m));
    const std::string listing = d.listing();
    EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
    // a size refused as soon as it is read leaves no array built from it
    if (listing.find("MAX. CONSENTITO=") != std::string::npos) {
      EXPECT_EQ(m.X.size(), 0);
    }
  }
}

// Layers the mesh cannot be built from stop with the value and its record.
TEST(GridInput, RefusesLayersWithoutThickness) {
  // Both ratio rows still add up to 1, so the sum check cannot be what stops them. The explanation
  // is carried by the exception and not looked up in the listing, which is why this test calls the
  // reader directly: read_deck would discard it.
  const struct {
    const char* what;
    std::string Deck::*rec;
    const char* value;
    const char* reason;
  } cases[] = {
      {"zero layer", &Deck::r4, "0.0 1.0", "ZRATIO(1) = 0 (record 4 of the grid parameter file) is not positive"},
      {"negative layer", &Deck::r4, "1.5 -0.5", "ZRATIO(2) = -0.5 (record 4 of the grid parameter file)"},
      {"zero BASE", &Deck::r3, "0 2 0.0", "BASE = 0 (record 3 of the grid parameter file) is not positive"},
      {"negative BASE", &Deck::r3, "2 2 -5.0", "BASE = -5 (record 3 of the grid parameter file)"},
      {"IVERT 3 without a base raster", &Deck::r3, "3 2 5.0", "IVERT = 3 (record 3 of the grid parameter file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListingDir d;
    Deck deck;
    // The dot binds tighter than the pointer-to-member operator, so this reads as deck.*(c.rec).
    deck.*c.rec = c.value;
    d.dir.write("grid.txt", deck.text());
    d.io.open_input(ch::grid, "grid.txt");
    Mesh m;
    try {
      read_grid_file(d.io, RunParams{}, m);
      // Without this a deck that was accepted would pass unnoticed, since the check in the handler
      // would not run.
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_NE(s.reason().find(c.reason), std::string::npos) << s.reason();
    }
  }
}

// NVEG = 0: no vegetation parameters exist, so no type is checked.
TEST(GridInput, NoVegetationTypesAcceptsAnyType) {
  ListingDir d;
  Deck deck;
  deck.r1 = "1 0 2 30";
  // With the default NVEG = 2 both the zeros and the 5 would lie outside 1..NVEG and stop the run.
  deck.r8 = "0 0 5 0";
  Mesh m;
  ASSERT_TRUE(read_deck(d, deck, m));
  EXPECT_EQ(m.VEG_TYPE(3), 5);
}

}  // namespace
}  // namespace quelm
