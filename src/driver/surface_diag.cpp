/*
 * Derives surface diagnostics from the nodal heads and the atmospheric fluxes. hgraph sums the
 * fluxes over the surface nodes and reports irregular node states, sat_frac returns fractions of
 * saturated nodes, and wtdepth writes one row of water-table elevations. They do not call one
 * another; the last two rely on the numbering in which the node k levels below surface node n is n
 * + k * NNOD.
 */
#include "driver/surface_diag.hpp"

namespace quelm {

namespace {

// The CLOSE and OPEN heads differ only in a blank before the last parenthesis; flag_lines picks
// one by flag.
const Format F_SAT_HEAD_CLOSE("(' HGFLAG(',I1,') AT SATURATED SURFACE NODE ',I6,' (TIME=',1PE8.2,')')");
const Format F_SAT_HEAD_OPEN("(' HGFLAG(',I1,') AT SATURATED SURFACE NODE ',I6,' (TIME=',1PE8.2,' )')");
const Format F_DRY_HEAD_CLOSE("(' HGFLAG(',I1,') AT AIR DRY   SURFACE NODE ',I6,' (TIME=',1PE8.2,')')");
const Format F_DRY_HEAD_OPEN("(' HGFLAG(',I1,') AT AIR DRY   SURFACE NODE ',I6,' (TIME=',1PE8.2,' )')");
const Format F_ACT_INF("(11X,'ACTUAL    INFLOW: INFILTRATION  (',1PE12.5,')')");
const Format F_ACT_EXF("(11X,'ACTUAL    INFLOW: EXFILTRATION  (',1PE12.5,')')");
const Format F_POT_PRE("(11X,'POTENTIAL INFLOW: PRECIPITATION (',1PE12.5,')')");
const Format F_POT_EVA("(11X,'POTENTIAL INFLOW: EVAPORATION   (',1PE12.5,')')");
const Format F_R_EXCEEDS("(11X,'MAGNITUDE OF ACTUAL EXCEEDS MAGNITUDE OF',' POTENTIAL')");
const Format F_R_RUNOFF("(11X,'SURFACE RUNOFF GENERATED AT AN AIR DRY NODE')");
const Format F_R_INF_DRY("(11X,'INFILTRATION AT AN AIR DRY NODE')");
const Format F_R_EXF_SAT("(11X,'EXFILTRATION AT A SATURATED NODE')");
const Format F_R_INF_SAT_EVA("(11X,'INFILTRATION AT A SATURATED NODE WITH',' EVAPORATIVE POTENTIAL FLUX')");
const Format F_R_INF_DRY_EVA("(11X,'INFILTRATION AT AN AIR DRY NODE WITH',' EVAPORATIVE POTENTIAL FLUX')");
const Format F_WT("(70(1PE15.6))");

// The four lines of one raised flag; the wording is fixed per flag.
void flag_lines(Channels& io, int flag, int node, double TIME, double A, double P) {
  const bool saturated = flag == 1 || flag == 5 || flag == 6;
  const bool open = flag == 2 || flag == 3 || flag == 4 || flag == 6;
  const Format& head = saturated ? (open ? F_SAT_HEAD_OPEN : F_SAT_HEAD_CLOSE) : (open ? F_DRY_HEAD_OPEN : F_DRY_HEAD_CLOSE);
  io.put(ch::surface_flag, head, flag, node, TIME);
  const bool exfiltration = flag == 2 || flag == 5;
  const bool evaporation = flag == 5 || flag == 6 || flag == 8;
  io.put(ch::surface_flag, exfiltration ? F_ACT_EXF : F_ACT_INF, A);
  io.put(ch::surface_flag, evaporation ? F_POT_EVA : F_POT_PRE, P);
  const Format* reason = nullptr;
  // Of the flags hgraph raises, only 8 reaches the default.
  switch (flag) {
    case 1:
    case 3: reason = &F_R_EXCEEDS; break;
    case 2:
    case 9: reason = &F_R_RUNOFF; break;
    case 4: reason = &F_R_INF_DRY; break;
    case 5: reason = &F_R_EXF_SAT; break;
    case 6: reason = &F_R_INF_SAT_EVA; break;
    default: reason = &F_R_INF_DRY_EVA; break;
  }
  io.put(ch::surface_flag, *reason);
}

}  // namespace

// Fluxes are positive into the soil. HGFLAG is added to, not cleared, so its counts continue from
// what the caller passes, while the four sums in mb are replaced.
void hgraph(Channels& io, int NNOD, double TIME, double PMIN, const AtmosphericState& atm, const RArray1& PNEW,
            mb_hgraph& mb, std::array<int, 9>& HGFLAG) {
  double pot = 0.0, act = 0.0, ovl = 0.0, ret = 0.0;
  auto raise = [&](int flag, int n, double A, double P) {
    ++HGFLAG[static_cast<std::size_t>(flag - 1)];
    flag_lines(io, flag, n, TIME, A, P);
  };
  for (int n = 1; n <= NNOD; ++n) {
    const double P = atm.ATMPOT(n), A = atm.ATMACT(n);
    pot += P;
    act += A;
    const int state = atm.IFATM(n);
    if (state == ATM_PONDED) {
      // Return flow is kept as a positive sum. With P = 2 and A = -3, ret grows by 3 and ovl by 5,
      // the rain plus the water coming out.
      if (A < 0.0) ret -= A;
      ovl += P - A;
    } else if (state == ATM_HEAD) {
      if (PNEW(n) >= 0.0) {
        if (A < 0.0) {
          if (P >= 0.0) {
            ret -= A;
            ovl += P - A;
          } else {
            raise(5, n, A, P);
            if (P >= A) {
              // Evaporation takes its part first: with P = -1 and A = -3, both sums grow by 2.
              ret += P - A;
              ovl += P - A;
            }
          }
        } else if (P < 0.0) {
          raise(6, n, A, P);
        } else if (P >= A) {
          ovl += P - A;
        } else {
          raise(1, n, A, P);
        }
      } else if (PNEW(n) <= PMIN) {
        // Heads between PMIN and 0 match neither branch and count only in pot and act.
        if (A < 0.0) {
          if (P >= 0.0) {
            raise(2, n, A, P);
            ovl += P;
          }
        } else {
          // Flag 4 always comes with a second one, 8, 3 or 9, so such a node is counted twice and
          // writes eight lines.
          raise(4, n, A, P);
          if (P < 0.0) {
            raise(8, n, A, P);
          } else if (P < A) {
            raise(3, n, A, P);
          } else {
            raise(9, n, A, P);
            ovl += P - A;
          }
        }
      }
    }
  }
  mb.POT_FLUX = pot;
  mb.ACT_FLUX = act;
  mb.OVL_FLUX = ovl;
  mb.RET_FLUX = ret;
}

// Returns the horton, dunne, ponded and saturated fractions, in that order. The first two add up
// to the last, since one node with negative head anywhere below decides between them.
std::array<double, 4> sat_frac(int NNOD, int NSTR, double PONDH_MIN, const RArray1& PNEW) {
  int horton = 0, dunne = 0, ponded = 0, saturated = 0;
  for (int m = 1; m <= NNOD; ++m) {
    if (PNEW(m) < 0.0) continue;
    ++saturated;
    bool dry_below = false;
    for (int k = 1; k <= NSTR; ++k)
      if (PNEW(m + k * NNOD) < 0.0) dry_below = true;
    if (dry_below)
      ++horton;
    else
      ++dunne;
    if (PNEW(m) >= PONDH_MIN) ++ponded;
  }
  // A double divisor avoids integer division, and 1 stands in when there are no nodes.
  const double n = NNOD > 0 ? NNOD : 1;
  return {horton / n, dunne / n, ponded / n, saturated / n};
}

void wtdepth(Channels& io, int NUMVP, const IArray1& NODVP, int NSTR, int NNOD, double TIME, const RArray1& Z,
             const RArray1& PNEW) {
  FArgs a;
  a.add(TIME);
  for (int j = 1; j <= NUMVP; ++j) {
    const int m = NODVP(j);
    double z = 0.0;
    bool found = false;
    // Searching from the base upwards finds the deepest crossing, so a perched one above it is
    // ignored.
    for (int k = NSTR; k >= 1 && !found; --k) {
      const int lower = m + k * NNOD, upper = lower - NNOD;
      if (PNEW(lower) >= 0.0 && PNEW(upper) < 0.0) {
        // Linear interpolation to zero head: heads 1.5 at elevation 8 and -0.5 at 9 give 8 + 1.5 /
        // 2 = 8.75. The signs just tested keep the divisor above zero.
        z = Z(lower) - PNEW(lower) * (Z(lower) - Z(upper)) / (PNEW(lower) - PNEW(upper));
        found = true;
      }
    }
    // Without a crossing, a surface head of zero or more gives the water level above the surface
    // node; otherwise the whole column is negative and the base elevation is written.
    if (!found) z = PNEW(m) >= 0.0 ? Z(m) + PNEW(m) : Z(m + NSTR * NNOD);
    a.add(z);
  }
  io.put_args(ch::water_table, F_WT, a);
}

}  // namespace quelm
