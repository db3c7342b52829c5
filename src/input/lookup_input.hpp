// The lookup-table file: tabulated moisture curves, one table of pressure
// head, saturation and relative conductivity per (layer, zone), all with the
// same number of points NLKP.
#pragma once

#include "common/iounit.hpp"
#include "common/soil_records.hpp"

namespace quelm {

// Reads NLKP, then for each layer 1..nstr and, within it, each zone 1..nzone
// NLKP records PCAP, SATC, KRWC into t (sized (nstr, nzone, NLKP)).  Fatal:
// NLKP below 3, NLKP above the capacity cap::MAXLKP (refused before any point
// is stored), and a curve whose heads PCAP are not strictly ascending.
// With t.CLOSE set, every curve then gets one more point, (-1.0E-14, 1, 1)
// (close_at_saturation); the capacity counts it.
void read_lookup_tables(Channels& io, int nstr, int nzone, tblkup& t);

// Adds to every curve of t a last point at the saturation threshold
// -1.0E-14 with SW = Kr = 1, so that between its last point and saturation
// the curve runs linearly up to 1; a curve already ending at or above the
// threshold gets a point just above its last one with the same values (its
// heads there are saturated anyway).  NLKP grows by one.
void close_at_saturation(tblkup& t);

}  // namespace quelm
