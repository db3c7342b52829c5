// The soil file and the lookup-table file: records, checks with their
// messages, and the echo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capacities.hpp"
#include "common/fatal.hpp"
#include "input/lookup_input.hpp"
#include "input/soil_input.hpp"
#include "input_deck.hpp"

namespace quelm {
namespace {

using test::InputDeck;

// Two layers, two zones, two vegetation types.
Mesh small_mesh(int nveg = 2) {
  Mesh m;
  m.NSTR = 2;
  m.NZONE = 2;
  m.NVEG = nveg;
  return m;
}

RunParams params(int iopt = 1, int kslope = 0, int iprt1 = 2) {
  RunParams p;
  p.IOPT = iopt;
  p.KSLOPE = kslope;
  p.IPRT1 = iprt1;
  return p;
}

// A soil file; the vegetation and material records follow the mesh above.
std::string soil_text(int ipeat, int ivghu, int nveg = 2) {
  std::string t = "-100.0        PMIN\n" + std::to_string(ipeat) + " 0.4     IPEAT FEDTRA\n" + "0.02 0.5      CBETA0 CANG\n";
  for (int v = 1; v <= nveg; ++v) t += "-0.1 -0.25 -" + std::to_string(v) + "0.0 0.5 1.0 0.2\n";
  t += std::to_string(ivghu) + "             IVGHU\n";
  t += "1.5 2.0 0.5 -0.3 0.05   HUALFA HUBETA HUGAMA HUPSIA HUSWR\n";
  t += "3.0           HUN\n";
  t += "-1.0 0.25     HUA HUB\n";
  t += "0.5 0.08 -0.2 BCBETA BCRMC BCPSAT\n";
  // layer 1 zone 1, layer 1 zone 2, layer 2 zone 1, layer 2 zone 2
  t += "1.0E-4 1.0E-4 1.0E-5 1.0E-3 0.40 1.8 0.05 -1.0\n";
  t += "2.0E-4 2.0E-4 2.0E-5 2.0E-3 0.41 1.9 0.06 -1.1\n";
  t += "3.0E-4 3.0E-4 3.0E-5 3.0E-3 0.42 2.0 0.07 -1.2\n";
  t += "4.0E-4 4.0E-4 4.0E-5 4.0E-3 0.43 2.1 0.08 -1.3\n";
  return t;
}

// Three points per curve for the 2 x 2 materials, heads ascending.
std::string lookup_text(const std::string& head_of_curve4_point2 = "-1.0") {
  std::string t = "3   NLKP\n";
  for (int c = 1; c <= 4; ++c) {
    t += "-10.0 0.1" + std::to_string(c) + " 0.001\n";
    t += (c == 4 ? head_of_curve4_point2 : std::string("-1.0")) + " 0.5 0.1\n";
    t += "-0.01 0.9 0.8\n";
  }
  return t;
}

const std::string table_head =
    "\n\n     SATURATED HYDRAULIC CONDUCTIVITY, SPECIFIC STORAGE, AND POROSITY VALUES\n"
    "  LAYER MAT.TYPE  X-PERM       Y-PERM       Z-PERM       STORAGE      POROSITY          VGN        VGRMC"
    "        VGPSAT\n";

TEST(SoilFile, VanGenuchtenEchoAndMaterialRowsAreExact) {
  InputDeck d;
  d.input(ch::soil, "soil", soil_text(0, 0));
  SoilInput s;
  read_soil_file(d.io(), params(), small_mesh(), s);
  const std::string expected =
      "\n"
      "     PMIN  (AIR DRY PRESSURE HEAD VALUE)     =    -1.00000E+02\n"
      "     IPEAT (flag for peat deformation)       =      0\n"
      "     IVGHU (-1 moisture curve lookup table, \n"
      "            0 van Genuchten, \n"
      "            1 extended van Genuchten, \n"
      "            2 Huyakorn with Kr=Se**n, \n"
      "            3 Huyakorn with log_10 Kr(Se), \n"
      "            4 Brooks-Corey)                  =      0\n"
      " SPATIALLY VARIABLE VAN GENUCHTEN PARAMETERS\n" +
      table_head +
      "    1       1    1.00000E-04  1.00000E-04  1.00000E-05  1.00000E-03  4.00000E-01  1.80000E+00  5.00000E-02 "
      "-1.00000E+00\n"
      "    1       2    2.00000E-04  2.00000E-04  2.00000E-05  2.00000E-03  4.10000E-01  1.90000E+00  6.00000E-02 "
      "-1.10000E+00\n"
      "    2       1    3.00000E-04  3.00000E-04  3.00000E-05  3.00000E-03  4.20000E-01  2.00000E+00  7.00000E-02 "
      "-1.20000E+00\n"
      "    2       2    4.00000E-04  4.00000E-04  4.00000E-05  4.00000E-03  4.30000E-01  2.10000E+00  8.00000E-02 "
      "-1.30000E+00\n";
  EXPECT_EQ(d.listing(), expected);

  // Values land in their records; the material rows go layer by layer, zone within layer.
  EXPECT_EQ(s.chord_rec.PMIN, -100.0);
  EXPECT_EQ(s.feddes_rec.FEDTRA, 0.4);
  EXPECT_EQ(s.campo_rec.CBETA0, 0.02);
  ASSERT_EQ(s.feddes_rec.FEDWLT.size(), 2);
  EXPECT_EQ(s.feddes_rec.FEDWLT(1), -10.0);
  EXPECT_EQ(s.feddes_rec.FEDWLT(2), -20.0);
  EXPECT_EQ(s.feddes_rec.FEDCMP(2), 0.2);
  EXPECT_EQ(s.hu_rec.HUSWR, 0.05);
  EXPECT_EQ(s.hu_rec.HUN, 3.0);
  EXPECT_EQ(s.hu_rec.HUB, 0.25);
  EXPECT_EQ(s.bc_rec.BCPSAT, -0.2);
  EXPECT_EQ(s.PERMX(1, 2), 2.0E-4);
  EXPECT_EQ(s.PERMZ(2, 1), 3.0E-5);
  EXPECT_EQ(s.POROS(2, 2), 0.43);
  EXPECT_EQ(s.VGPSATCELL(1, 1), -1.0);
}

// Each family echoes its own parameters and nothing of the others.
TEST(SoilFile, FamilyEcho) {
  struct Case {
    int ivghu;
    std::string present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {1, " SPATIALLY VARIABLE VAN GENUCHTEN PARAMETERS\n", {"HUALFA", "BCBETA"}},
      {2,
       "     HUALFA                                  =     1.50000E+00\n"
       "     HUBETA                                  =     2.00000E+00\n"
       "     HUGAMA                                  =     5.00000E-01\n"
       "     HUPSIA                                  =    -3.00000E-01\n"
       "     HUSWR                                   =     5.00000E-02\n"
       "     HUN                                     =     3.00000E+00\n\n\n",
       {"HUA ", "BCBETA", "SPATIALLY"}},
      {3,
       "     HUSWR                                   =     5.00000E-02\n"
       "     HUA                                     =    -1.00000E+00\n"
       "     HUB                                     =     2.50000E-01\n\n\n",
       {"HUN", "BCBETA", "SPATIALLY"}},
      {4,
       "=      4\n"
       "     BCBETA                                  =     5.00000E-01\n"
       "     BCRMC                                   =     8.00000E-02\n"
       "     BCPSAT                                  =    -2.00000E-01\n\n\n",
       {"HUALFA", "SPATIALLY"}},
      {-1, "=     -1\n\n\n", {"HUALFA", "BCBETA", "SPATIALLY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ivghu);
    InputDeck d;
    d.input(ch::soil, "soil", soil_text(0, c.ivghu));
    d.input(ch::lookup, "lookup", lookup_text());
    SoilInput s;
    read_soil_file(d.io(), params(), small_mesh(), s);
    const std::string l = d.listing();
    EXPECT_NE(l.find(c.present), std::string::npos) << l;
    for (const std::string& a : c.absent) EXPECT_EQ(l.find(a), std::string::npos) << a;
    EXPECT_EQ(s.IVGHU, c.ivghu);
    EXPECT_EQ(s.tblkup_rec.NLKP, c.ivghu == -1 ? 3 : 0);
  }
}

TEST(SoilFile, PeatParametersEchoOnlyWithPeat) {
  InputDeck d;
  d.input(ch::soil, "soil", soil_text(1, 0));
  SoilInput s;
  read_soil_file(d.io(), params(), small_mesh(), s);
  EXPECT_NE(d.listing().find("     IPEAT (flag for peat deformation)       =      1\n"
                             "     CBETA0                                  =     2.00000E-02\n"
                             "     CANG                                    =     5.00000E-01\n"
                             "     IVGHU"),
            std::string::npos);
}

// IPRT1 = 1 prints the table head without rows; no vegetation type reads no
// vegetation record.
TEST(SoilFile, ShortEchoAndNoVegetation) {
  InputDeck d;
  d.input(ch::soil, "soil", soil_text(0, 4, 0));
  SoilInput s;
  read_soil_file(d.io(), params(1, 0, 1), small_mesh(0), s);
  const std::string l = d.listing();
  ASSERT_GE(l.size(), table_head.size());
  EXPECT_EQ(l.substr(l.size() - table_head.size()), table_head);
  EXPECT_EQ(s.feddes_rec.FEDWET.size(), 0);
  EXPECT_EQ(s.IVGHU, 4);
  EXPECT_EQ(s.PERMX(2, 2), 4.0E-4);
}

const std::string msg_iopt =
    "\n     INVALID IOPT AND IPEAT COMBINATION (peat soil deformation is not yet \n"
    "     supported for the Newton scheme)\n";
const std::string msg_kslope =
    "\n     INVALID KSLOPE AND IPEAT COMBINATION (peat soil deformation is not yet \n"
    "     supported for chord slope and tangent slope differentiation of moisture curves)\n";
const std::string msg_ivghu =
    "\n     INVALID IVGHU AND IPEAT COMBINATION (peat soil deformation is not yet \n"
    "     supported for the extended van Genuchten or Huyakorn moisture curves \n"
    "     (unless they are given in lookup table form))\n";

// Peat deformation with the Newton scheme, with chord or tangent slopes, or
// with a closed-form curve it cannot deform; every other combination passes.
TEST(SoilFile, PeatCombinations) {
  struct Case {
    int ipeat, iopt, kslope, ivghu;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {1, 2, 0, 0, msg_iopt},    {1, 1, 1, 0, msg_kslope},  {1, 1, 4, -1, msg_kslope},
      {1, 1, 0, 1, msg_ivghu},   {1, 1, 0, 2, msg_ivghu},   {1, 1, 0, 3, msg_ivghu},
      {1, 1, 0, -1, ""},         {1, 1, 0, 0, ""},          {1, 1, 0, 4, ""},
      {0, 2, 3, 2, ""},          {2, 2, 1, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "IPEAT " << c.ipeat << " IOPT " << c.iopt << " KSLOPE " << c.kslope
                                      << " IVGHU " << c.ivghu);
    InputDeck d;
    d.input(ch::soil, "soil", soil_text(c.ipeat, c.ivghu));
    d.input(ch::lookup, "lookup", lookup_text());
    SoilInput s;
    if (c.message.empty()) {
      read_soil_file(d.io(), params(c.iopt, c.kslope), small_mesh(), s);
      EXPECT_NE(d.listing().find("SATURATED HYDRAULIC CONDUCTIVITY"), std::string::npos);
    } else {
      EXPECT_THROW(read_soil_file(d.io(), params(c.iopt, c.kslope), small_mesh(), s), RunStop);
      EXPECT_EQ(d.listing(), c.message);
    }
  }
}

// The Newton check comes before IVGHU is read: a file that ends after the
// vegetation records stops with the peat message, not at the end of file.
TEST(SoilFile, PeatWithNewtonStopsBeforeTheCurveFamily) {
  std::string t = soil_text(1, 0);
  t.erase(t.find("0             IVGHU"));
  InputDeck d;
  d.input(ch::soil, "soil", t);
  SoilInput s;
  try {
    read_soil_file(d.io(), params(2, 0), small_mesh(), s);
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.reason(), "");
  }
  EXPECT_EQ(d.listing(), msg_iopt);
}

TEST(SoilFile, UnknownCurveFamilyIsRefused) {
  for (const int ivghu : {5, -2}) {
    InputDeck d;
    d.input(ch::soil, "soil", soil_text(0, ivghu));
    SoilInput s;
    EXPECT_THROW(read_soil_file(d.io(), params(), small_mesh(), s), RunStop);
    EXPECT_EQ(d.listing(), "\n     INCORRECT INPUT VALUE FOR IVGHU: " + std::string(ivghu == 5 ? "     5" : "    -2") + "\n");
  }
}

// The family records are read whichever family is chosen: a missing one is
// an input error naming the soil file.
TEST(SoilFile, MissingFamilyRecordIsAnInputError) {
  std::string t = soil_text(0, 0);
  t.erase(t.find("-1.0 0.25     HUA HUB"));
  InputDeck d;
  d.input(ch::soil, "soil", t);
  SoilInput s;
  try {
    read_soil_file(d.io(), params(), small_mesh(), s);
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_NE(stop.reason().find("soil file"), std::string::npos) << stop.reason();
    EXPECT_NE(stop.reason().find("HUA, HUB"), std::string::npos) << stop.reason();
  }
}

TEST(LookupTables, PointsLandInTheirCurves) {
  InputDeck d;
  d.input(ch::lookup, "lookup", lookup_text());
  tblkup t;
  read_lookup_tables(d.io(), 2, 2, t);
  EXPECT_EQ(t.NLKP, 3);
  // Curves go layer by layer, zone within layer: curve 2 is (layer 1, zone 2).
  EXPECT_EQ(t.SATC(1, 1, 1), 0.11);
  EXPECT_EQ(t.SATC(1, 2, 1), 0.12);
  EXPECT_EQ(t.SATC(2, 1, 1), 0.13);
  EXPECT_EQ(t.SATC(2, 2, 1), 0.14);
  EXPECT_EQ(t.PCAP(2, 2, 2), -1.0);
  EXPECT_EQ(t.KRWC(2, 2, 3), 0.8);
}

// With the table closing asked for, each curve ending below saturation gets
// a last point at the saturation threshold with SW = Kr = 1; one already
// ending there gets a point just above with its own last values; the
// capacity counts the added point.
TEST(LookupTables, ClosingAddsASaturatedLastPoint) {
  InputDeck d;
  std::string text = lookup_text();
  text.replace(text.rfind("-0.01 0.9 0.8"), 13, "-1.0E-14 1.0 1.0");  // curve 4 ends at saturation
  d.input(ch::lookup, "lookup", text);
  tblkup t;
  t.CLOSE = true;
  read_lookup_tables(d.io(), 2, 2, t);
  ASSERT_EQ(t.NLKP, 4);
  for (int c = 0; c < 3; ++c) {
    const int l = c / 2 + 1, z = c % 2 + 1;
    EXPECT_EQ(t.PCAP(l, z, 3), -0.01);
    EXPECT_EQ(t.SATC(l, z, 3), 0.9);
    EXPECT_EQ(t.PCAP(l, z, 4), -1.0e-14);
    EXPECT_EQ(t.SATC(l, z, 4), 1.0);
    EXPECT_EQ(t.KRWC(l, z, 4), 1.0);
    EXPECT_EQ(t.SATC(l, z, 1), 0.11 + 0.01 * c);
  }
  EXPECT_EQ(t.PCAP(2, 2, 3), -1.0e-14);
  EXPECT_GT(t.PCAP(2, 2, 4), t.PCAP(2, 2, 3));
  EXPECT_EQ(t.SATC(2, 2, 4), 1.0);

  InputDeck full;
  const std::string max = std::to_string(cap::MAXLKP);
  full.input(ch::lookup, "lookup", max + "\n");
  tblkup u;
  u.CLOSE = true;
  EXPECT_THROW(read_lookup_tables(full.io(), 1, 1, u), RunStop);
}

TEST(LookupTables, Checks) {
  struct Case {
    std::string name, text, message;
  };
  const std::string over = std::to_string(cap::MAXLKP + 1);
  std::string pad = std::string(7 - over.size(), ' ');
  const std::string cap_s = std::to_string(cap::MAXLKP);
  const std::vector<Case> cases = {
      {"two points", "2\n-10.0 0.1 0.0\n-1.0 0.5 0.1\n", "\n     NLKP must be at least 3\n"},
      // No point follows: the count is refused before any point is read.
      {"beyond capacity", over + "\n",
       " N. LOOKUP TABLE POINTS (NLKP) =" + pad + over + "  MAX. CONSENTITO=" + std::string(7 - cap_s.size(), ' ') +
           cap_s + "\n"},
      {"equal heads in the last curve", lookup_text("-10.0"), "\n     PCAP values must be in ascending order\n"},
      {"descending heads in the last curve", lookup_text("-20.0"), "\n     PCAP values must be in ascending order\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDeck d;
    d.input(ch::lookup, "lookup", c.text);
    tblkup t;
    EXPECT_THROW(read_lookup_tables(d.io(), 2, 2, t), RunStop);
    EXPECT_EQ(d.listing(), c.message);
  }
}

// A bad table stops the soil input before its echo is written.
TEST(LookupTables, BadTableStopsBeforeTheSoilEcho) {
  InputDeck d;
  d.input(ch::soil, "soil", soil_text(0, -1));
  d.input(ch::lookup, "lookup", lookup_text("-10.0"));
  SoilInput s;
  EXPECT_THROW(read_soil_file(d.io(), params(), small_mesh(), s), RunStop);
  EXPECT_EQ(d.listing(), "\n     PCAP values must be in ascending order\n");
}

}  // namespace
}  // namespace quelm
