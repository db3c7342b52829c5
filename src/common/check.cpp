#include "common/check.hpp"

#include <algorithm>
#include <array>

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
const Format maxlkp_small("(' VALUE OF MAXLKP MUST BE AT LEAST 3')");

const Format& message(Capacity c) { return messages[static_cast<std::size_t>(c)]; }

}  // namespace

void check(Channels& io, const ProblemSizes& s, const Capacities& c) {
  bool failed = false;
  auto test = [&](Capacity which, long long size, long long limit) {
    if (size <= limit) return;
    io.put(ch::listing, message(which), size, limit);
    failed = true;
  };
  test(Capacity::MAXPRT, s.NPRT, c.MAXPRT);
  test(Capacity::NTEMAX, s.NT, c.NTEMAX);
  test(Capacity::NODMAX, s.NNOD, c.NODMAX);
  test(Capacity::NTRMAX, s.NTRI, c.NTRMAX);
  test(Capacity::MAXZON, s.NZONE, c.MAXZON);
  test(Capacity::MAXSTR, s.NSTR, c.MAXSTR);
  test(Capacity::NRMAX, s.NR, c.NRMAX);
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
  for (int i = 1; i <= nfaces; ++i) {
    const int n = s.NSFNOD[static_cast<std::size_t>(i - 1)];
    if (n > c.MAXNSF) {
      io.put(ch::listing, message(Capacity::MAXNSF), i, n, c.MAXNSF);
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
  if (c.MAXLKP < 3) {
    io.put(ch::listing, maxlkp_small);
    fatal_error("");
  }
  test(Capacity::MAXLKP, s.NLKP, c.MAXLKP);
  // The messages are in the run listing; the stop adds nothing to them.
  if (failed) fatal_error("");
}

void check_capacity(Channels& io, Capacity which, long long size, long long limit, int face) {
  if (size <= limit) return;
  if (which == Capacity::MAXNSF)
    io.put(ch::listing, message(which), face, size, limit);
  else
    io.put(ch::listing, message(which), size, limit);
  fatal_error("");
}

}  // namespace quelm
