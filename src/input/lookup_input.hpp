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
void read_lookup_tables(Channels& io, int nstr, int nzone, tblkup& t);

}  // namespace quelm
