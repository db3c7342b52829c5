#include "common/check.hpp"

#include <array>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {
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
}  // namespace

void check(Channels& io, const ProblemSizes& s, const Capacities& c) {
  bool failed = false;
  auto test = [&](int k, long long size, long long limit) {
    if (size > limit) {
      io.put(ch::listing, messages[static_cast<std::size_t>(k)], size, limit);
      failed = true;
    }
  };
  test(0, s.NPRT, c.MAXPRT);
  test(1, s.NT, c.NTEMAX);
  test(2, s.NNOD, c.NODMAX);
  test(3, s.NTRI, c.NTRMAX);
  test(4, s.NZONE, c.MAXZON);
  test(5, s.NSTR, c.MAXSTR);
  test(6, s.NR, c.NRMAX);
  test(7, s.NN1, c.MAXJA);
  test(8, s.NTERM, c.MAXTRM);
  test(9, s.NDIR, c.MAXDIR);
  test(10, s.NNEU, c.MAXNEU);
  test(11, s.NDIR2D, c.MAXDIR2D);
  test(12, s.ITUNS, c.MAXIT);
  test(13, s.N, c.NMAX);
  test(14, s.NUMVP, c.MAXVP);
  test(15, s.NQOUT, c.MAXQOUT);
  test(16, s.NSF, c.MAXSF);
  for (int i = 1; i <= s.NSF && i <= static_cast<int>(s.NSFNOD.size()); ++i) {
    const int n = s.NSFNOD[static_cast<std::size_t>(i - 1)];
    if (n > c.MAXNSF) {
      io.put(ch::listing, messages[17], i, n, c.MAXNSF);
      failed = true;
    }
  }
  test(18, s.NROW, c.ROWMAX);
  test(19, s.NCOL, c.COLMAX);
  test(20, s.NCELL, c.MAXCEL);
  test(21, s.NUMRES, c.MAXRES);
  test(22, s.NUDN, c.MAXNUDN);
  test(23, s.NUDT, c.MAXNUDT);
  test(24, s.NUDC, c.MAXNUDC);
  if (c.MAXLKP < 3) {
    io.put(ch::listing, maxlkp_small);
    fatal_error("");
  }
  if (s.NLKP > c.MAXLKP) {
    io.put(ch::listing, messages[25], s.NLKP, c.MAXLKP);
    fatal_error("");
  }
  if (failed) fatal_error("");
}

void check_capacity(Channels& io, Capacity which, long long size, long long limit) {
  if (size <= limit) return;
  io.put(ch::listing, messages[static_cast<std::size_t>(which)], size, limit);
  fatal_error("");
}

}  // namespace quelm
