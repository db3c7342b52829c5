/*
 * Loads the moisture curves and refuses those whose heads do not ascend. read_lookup_tables checks
 * the point count, sizes the three arrays alike, fills them, tests the order and, if t.CLOSE is
 * set, hands over to close_at_saturation, which derives its extra point from the last one read.
 */
#include "input/lookup_input.hpp"

#include <utility>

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
  // With CLOSE set, 10 points in the file are tested as 11.
  check_capacity(io, Capacity::MAXLKP, nlkp + (t.CLOSE ? 1 : 0), cap::MAXLKP);

  t.PCAP.resize(nstr, nzone, nlkp);
  t.SATC.resize(nstr, nzone, nlkp);
  t.KRWC.resize(nstr, nzone, nlkp);
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z)
      for (int k = 1; k <= nlkp; ++k)
        rd.read("a point (PCAP, SATC, KRWC)", t.PCAP(l, z, k), t.SATC(l, z, k),
                t.KRWC(l, z, k));

  // The negated test also refuses NaN and equal heads, which would leave an interval of zero
  // width.
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z)
      for (int k = 1; k < nlkp; ++k)
        if (!(t.PCAP(l, z, k) < t.PCAP(l, z, k + 1))) {
          io.put(ch::listing, not_ascending);
          fatal_error("");
        }
  if (t.CLOSE) close_at_saturation(t);
}

void close_at_saturation(tblkup& t) {
  const int nstr = t.PCAP.size1(), nzone = t.PCAP.size2(), n = t.NLKP;
  constexpr double top = -1.0e-14;  // heads above it are saturated
  FArray3<double> P(nstr, nzone, n + 1), S(nstr, nzone, n + 1), K(nstr, nzone, n + 1);
  for (int l = 1; l <= nstr; ++l)
    for (int z = 1; z <= nzone; ++z) {
      for (int k = 1; k <= n; ++k) {
        P(l, z, k) = t.PCAP(l, z, k);
        S(l, z, k) = t.SATC(l, z, k);
        K(l, z, k) = t.KRWC(l, z, k);
      }
      const double last = t.PCAP(l, z, n);
      const bool below = last < top;
      // A last head of -0.5 is followed by (-1.0e-14, 1, 1); a last head of 0 is followed by
      // 1.0e-14 with its own saturation and conductivity repeated.
      P(l, z, n + 1) = below ? top : last + 1.0e-14;
      S(l, z, n + 1) = below ? 1.0 : t.SATC(l, z, n);
      K(l, z, n + 1) = below ? 1.0 : t.KRWC(l, z, n);
    }
  t.PCAP = std::move(P);
  t.SATC = std::move(S);
  t.KRWC = std::move(K);
  t.NLKP = n + 1;
}

}  // namespace quelm
