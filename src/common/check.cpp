/*
 * Compares problem sizes with the capacities of the build and stops the run when one is exceeded.
 * Two tables indexed by Capacity supply the wording: a fixed-layout message for the run listing,
 * and a name, description and large-preset value from which capacity_explanation builds a plain
 * sentence. check goes through the sizes of a whole problem, writing each excess to the listing at
 * once and gathering the sentences for a single stop at the end. check_capacity handles one size
 * and stops right there, adding the place in the input being read when the channels report one.
 */
#include "common/check.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "capacities_large.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

// In the order of Capacity.
const std::array<Format, 26> messages = {
    Format("(' N. OUTPUT TEMP. =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N. TETRAEDRI =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N.NODI  (MESH 2-D) =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N.TRIANGOLI =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N.ZONE =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N.STRATI =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N.NODI OUTPUT =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' DIM. DI JA =',I10,2X,'MAX. CONSENTITO=',I10)"),
    Format("(' N. TERM. NON NULLI MAT. =',I8,2X,'MAX. CONSENTITO=',I8)"),
    Format("(' NODI  DIRICH. NONATM. =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' NODI  NEUMANN NONATM. =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' NODI DIR. 2-D NONATM. =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N. ITER. NONLINEARE =',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N. NODI MESH 3D=',I7,2X,'MAX. CONSENTITO=',I7)"),
    Format("(' N. SURF. NODES FOR VP OUTPUT=',I7,2X,'MAX. ALLOWED=',I7)"),
    Format("(' N. SURF. CELLS FOR DETAILED OUTPUT=',I7,2X,                   'MAX. ALLOWED=',I7)"),
    Format("(' N. SEEPAGE FACES=',I7,2X,'MAX. ALLOWED=',I7)"),
    Format("(' N. NODES ON SEEPAGE FACE',I7,'=',I7,2X,                         'MAX. ALLOWED=',I7)"),
    Format("(' NROW=',I7,2X,'ROWMAX=',I7)"),
    Format("(' NCOL=',I7,2X,'COLMAX=',I7)"),
    Format("(' NCELL=',I7,2X,'MAXCEL=',I7)"),
    Format("(' NUMRES=',I7,2X,'MAXRES=',I7)"),
    Format("(' NUDN=',I7,2X,'MAXNUDN=',I7)"),
    Format("(' NUDT=',I7,2X,'MAXNUDT=',I7)"),
    Format("(' NUDC=',I7,2X,'MAXNUDC=',I7)"),
    // The lookup-table points, in the layout of the other messages.
    Format("(' N. LOOKUP TABLE POINTS (NLKP) =',I7,2X,'MAX. CONSENTITO=',I7)"),
};
// Kept out of the table because it belongs to no Capacity value and takes no numbers.
const Format maxlkp_small("(' VALUE OF MAXLKP MUST BE AT LEAST 3')");

// The enum value is the index, so a new Capacity needs an entry at the same position in both
// tables: MAXSF is value 16 and picks the seventeenth entry of each.
const Format& message(Capacity c) { return messages[static_cast<std::size_t>(c)]; }

// In the order of Capacity: the capacity's name, what it bounds, and its
// value in the "large" preset.
struct CapacityInfo {
  // Also appended to QUELM_ to form the cache variable in the advice, so it must keep the spelling
  // the build uses.
  const char* name;
  // Goes in parentheses after the name, so it is worded as a phrase and not as a sentence.
  const char* bounds;
  long long large;
};
// The size is fixed at 26, so a forgotten entry would still compile and leave a null name at the
// end, which capacity_explanation cannot append to a string.
const std::array<CapacityInfo, 26> info = {{
    {"MAXPRT", "output times NPRT of the parameter file", cap_large::MAXPRT},
    {"NTEMAX", "tetrahedra NT of the 3-D mesh (3 x NSTR x NTRI)", cap_large::NTEMAX},
    {"NODMAX", "surface nodes NNOD", cap_large::NODMAX},
    {"NTRMAX", "surface triangles NTRI", cap_large::NTRMAX},
    {"MAXZON", "material zones NZONE", cap_large::MAXZON},
    {"MAXSTR", "layers NSTR of the 3-D mesh", cap_large::MAXSTR},
    {"NRMAX", "partial-output nodes NR of the parameter file", cap_large::NRMAX},
    {"MAXJA", "entries of the node-contact table, N x N1 (N1 of the grid parameter file)", cap_large::MAXJA},
    {"MAXTRM", "nonzero terms NTERM of the system matrix", cap_large::MAXTRM},
    {"MAXDIR", "non-atmospheric, non-seepage prescribed-head (Dirichlet) nodes NDIR", cap_large::MAXDIR},
    {"MAXNEU", "non-atmospheric, non-seepage prescribed-flux (Neumann) nodes NNEU", cap_large::MAXNEU},
    {"MAXDIR2D", "surface positions NDIR2D whose whole node column is prescribed-head", cap_large::MAXDIR2D},
    {"MAXIT", "nonlinear iterations per step ITUNS of the parameter file", cap_large::MAXIT},
    {"NMAX", "3-D nodes N = NNOD x (NSTR + 1)", cap_large::NMAX},
    {"MAXVP", "surface nodes with vertical-profile output NUMVP", cap_large::MAXVP},
    {"MAXQOUT", "DEM cells with discharge output NQOUT", cap_large::MAXQOUT},
    {"MAXSF", "seepage faces NSF", cap_large::MAXSF},
    {"MAXNSF", "nodes on one seepage face", cap_large::MAXNSF},
    {"ROWMAX", "DEM rows NROW", cap_large::ROWMAX},
    {"COLMAX", "DEM columns NCOL", cap_large::COLMAX},
    {"MAXCEL", "DEM cells NCELL", cap_large::MAXCEL},
    {"MAXRES", "reservoirs NUMRES", cap_large::MAXRES},
    {"MAXNUDN", "nudging observation points NUDN", cap_large::MAXNUDN},
    {"MAXNUDT", "nudging observation times NUDT", cap_large::MAXNUDT},
    {"MAXNUDC", "nudging control count NUDC", cap_large::MAXNUDC},
    {"MAXLKP", "points per tabulated moisture curve NLKP", cap_large::MAXLKP},
}};

}  // namespace

// Builds the sentence in two parts, the excess and then the remedy, and only returns it; writing
// and stopping are left to the callers.
std::string capacity_explanation(Capacity which, long long size, long long limit, int face) {
  const CapacityInfo& c = info[static_cast<std::size_t>(which)];
  std::string t = std::string("capacity ") + c.name + " (" + c.bounds + ")";
  if (which == Capacity::MAXNSF) t += " on seepage face " + std::to_string(face);
  t += ": the problem has " + std::to_string(size) + ", this build holds at most " + std::to_string(limit) + ".";
  // The preset is suggested only if it would really hold the problem. With size 500 and limit 100,
  // a large value of 1000 leads here, while 300 falls through to the cache variable.
  if (c.large >= size && c.large > limit)
    return t + " The preset with the larger capacities holds " + std::to_string(c.large) +
           ": build quelm with cmake --preset large.";
  // The size itself is offered as the new value because a size equal to its capacity passes.
  return t + " Build quelm with a larger capacity through its cache variable QUELM_" + c.name + ": cmake --preset large -DQUELM_" +
         c.name + "=" + std::to_string(size) + " (or more).";
}

namespace {

}  // namespace

// Excesses do not end the tests, so one run shows all the sizes that must be raised; the flag and
// the text collected on the way are acted on in the last statement.
void check(Channels& io, const ProblemSizes& s, const Capacities& c) {
  bool failed = false;
  std::string detail;  // the excesses in plain words, for standard error
  // The line break goes before each sentence but the first, so the text neither starts nor ends
  // with an empty line.
  auto explain = [&](Capacity which, long long size, long long limit, int face) {
    if (!detail.empty()) detail += "\n";
    detail += capacity_explanation(which, size, limit, face);
  };
  // Suits the messages with two numbers, size then limit. MAXNSF has a third, the face, and is
  // therefore tested in its own loop.
  auto test = [&](Capacity which, long long size, long long limit) {
    if (size <= limit) return;
    io.put(ch::listing, message(which), size, limit);
    explain(which, size, limit, 0);
    failed = true;
  };
  test(Capacity::MAXPRT, s.NPRT, c.MAXPRT);
  test(Capacity::NTEMAX, s.NT, c.NTEMAX);
  test(Capacity::NODMAX, s.NNOD, c.NODMAX);
  test(Capacity::NTRMAX, s.NTRI, c.NTRMAX);
  test(Capacity::MAXZON, s.NZONE, c.MAXZON);
  test(Capacity::MAXSTR, s.NSTR, c.MAXSTR);
  test(Capacity::NRMAX, s.NR, c.NRMAX);
  // The product N x N1 can pass the 32-bit range, for example 80000000 x 30 = 2400000000, which is
  // why test takes 64-bit arguments.
  test(Capacity::MAXJA, s.NN1, c.MAXJA);
  test(Capacity::MAXTRM, s.NTERM, c.MAXTRM);
  test(Capacity::MAXDIR, s.NDIR, c.MAXDIR);
  test(Capacity::MAXNEU, s.NNEU, c.MAXNEU);
  test(Capacity::MAXDIR2D, s.NDIR2D, c.MAXDIR2D);
  test(Capacity::MAXIT, s.ITUNS, c.MAXIT);
  test(Capacity::NMAX, s.N, c.NMAX);
  test(Capacity::MAXVP, s.NUMVP, c.MAXVP);
  test(Capacity::MAXQOUT, s.NQOUT, c.MAXQOUT);
  test(Capacity::MAXSF, s.NSF, c.MAXSF);
  // Per face; the count list may be shorter than NSF when NSF itself is too large.
  const int nfaces = static_cast<int>(std::min<long long>(s.NSF, static_cast<long long>(s.NSFNOD.size())));
  // Faces count from 1 and the vector from 0, so face i is read at i - 1; a negative or zero NSF
  // skips the loop.
  for (int i = 1; i <= nfaces; ++i) {
    const int n = s.NSFNOD[static_cast<std::size_t>(i - 1)];
    if (n > c.MAXNSF) {
      io.put(ch::listing, message(Capacity::MAXNSF), i, n, c.MAXNSF);
      explain(Capacity::MAXNSF, n, c.MAXNSF, i);
      failed = true;
    }
  }
  test(Capacity::ROWMAX, s.NROW, c.ROWMAX);
  test(Capacity::COLMAX, s.NCOL, c.COLMAX);
  test(Capacity::MAXCEL, s.NCELL, c.MAXCEL);
  test(Capacity::MAXRES, s.NUMRES, c.MAXRES);
  test(Capacity::MAXNUDN, s.NUDN, c.MAXNUDN);
  test(Capacity::MAXNUDT, s.NUDT, c.MAXNUDT);
  test(Capacity::MAXNUDC, s.NUDC, c.MAXNUDC);
  // This tests the build and not the problem, so it stops the run even when NLKP is 0. Excesses
  // found above are already in the listing by then.
  if (c.MAXLKP < 3) {
    io.put(ch::listing, maxlkp_small);
    fatal_error("", "this build has MAXLKP = " + std::to_string(c.MAXLKP) +
                        ", and the tabulated moisture curves need at least 3 points; build quelm with "
                        "cmake -DQUELM_MAXLKP=3 (or more)");
  }
  test(Capacity::MAXLKP, s.NLKP, c.MAXLKP);
  // The messages are in the run listing; standard error gets them in words.
  if (failed) fatal_error("", detail);
}

void check_capacity(Channels& io, Capacity which, long long size, long long limit, int face) {
  if (size <= limit) return;
  // The MAXNSF layout has three integer fields with the face first; the other layouts have two.
  if (which == Capacity::MAXNSF)
    io.put(ch::listing, message(which), face, size, limit);
  else
    io.put(ch::listing, message(which), size, limit);
  std::string detail = capacity_explanation(which, size, limit, face);
  // An empty position means there is no place to name, and the sentence is left as it is.
  const std::string where = io.reading_position();
  if (!where.empty()) detail += "\nfound while reading " + where + ".";
  fatal_error("", detail);
}

}  // namespace quelm
