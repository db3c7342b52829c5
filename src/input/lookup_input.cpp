#include "input/lookup_input.hpp"

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"

namespace quelm {

namespace {
const Format too_few("(/,5X,'NLKP must be at least 3')");
const Format not_ascending("(/,5X,'PCAP values must be in ascending order')");
}  // namespace

void read_lookup_tables(Channels& io, int nstr, int nzone, tblkup& t) {
  FreeReader& rd = io.in(ch::lookup);
  rd.read("the number of points NLKP", t.NLKP);
  const int nlkp = t.NLKP;
  if (nlkp < 3) {
    io.put(ch::listing, too_few);
    fatal_error("");
  }
  check_capacity(io, Capacity::MAXLKP, nlkp, cap::MAXLKP);

  t.PCAP.resize(nstr, nzone, nlkp);
  t.SATC.resize(nstr, nzone, nlkp);
  t.KRWC.resize(nstr, nzone, nlkp);
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z)
      for (int k = 1; k <= nlkp; ++k)
        rd.read("a point (PCAP, SATC, KRWC)", t.PCAP(l, z, k), t.SATC(l, z, k),
                t.KRWC(l, z, k));

  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z)
      for (int k = 1; k < nlkp; ++k)
        if (!(t.PCAP(l, z, k) < t.PCAP(l, z, k + 1))) {
          io.put(ch::listing, not_ascending);
          fatal_error("");
        }
}

}  // namespace quelm
