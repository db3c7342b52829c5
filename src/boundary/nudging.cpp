#include "boundary/nudging.hpp"

#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {

const Format F_NUDN("(/,5X,'NUDN   (# OF NUDGING OBSERVATION POINTS)= ',I6)");

}  // namespace

void nudone(Channels& io, const Mesh& m, Nudging& nud) {
  FreeReader& rd = io.in(ch::nudging);
  rd.read("record 1 of the nudging file (NUDN, NUDIVAR, NUDWMODE)", nud.NUDN, nud.NUDIVAR, nud.NUDWMODE);
  io.put(ch::listing, F_NUDN, nud.NUDN);
  if (nud.NUDN < 0)
    rd.fail("record 1 of the nudging file (NUDN, NUDIVAR, NUDWMODE)",
            "NUDN = " + std::to_string(nud.NUDN) + " is negative");
  if (nud.NUDN > 0)
    fatal_error("nudging is not available in this build: the nudging file \"" + rd.path() + "\" gives NUDN = " +
                std::to_string(nud.NUDN) + " observation points; give NUDN = 0");
  nud.NUDG = 0.0;
  nud.NUDT = 0;
  nud.NUDLAST = 0;
  nud.NUDACT = 0;
  nud.NUDNOD.resize(m.N, 0.0);
  nud.NUDCUM.resize(m.N, 0.0);
}

}  // namespace quelm
