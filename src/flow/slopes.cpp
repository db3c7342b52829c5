#include "flow/slopes.hpp"

#include <algorithm>
#include <cmath>

namespace quelm {

void update_chords(int N, const RArray1& PNEW, const RArray1& POLD, RArray1& SWNEW, RArray1& SWUPD) {
  const double *pn = PNEW.data(), *po = POLD.data();
  double *sn = SWNEW.data(), *su = SWUPD.data();
  for (int i = 0; i < N; ++i) {
    const double d = pn[i] - po[i];
    const double s = su[i];
    // a head that did not move measures nothing; the curves do not fall, so
    // a negative chord is round-off
    su[i] = std::fabs(d) > CHORD_MIN_MOVE ? std::max((s - sn[i]) / d, 0.0) : NO_CHORD;
    sn[i] = s;
  }
}

void forget_chords(RArray1& SWUPD) { SWUPD.fill(NO_CHORD); }

void matrix_slopes(int N, bool tables, bool safeguard, const RArray1& ET2, RArray1& SWUPD) {
  const double* et2 = ET2.data();
  double* su = SWUPD.data();
  for (int i = 0; i < N; ++i) {
    const double c = su[i];
    // a node whose curve is flat at its head (saturated) keeps its slope
    const bool use_chord = safeguard && et2[i] > 0.0 && c > CHORD_SAFEGUARD * et2[i];
    if (tables) {
      su[i] = use_chord ? c - et2[i] : 0.0;
    } else {
      // a substitute slope far above the measured chord (a tangent or a
      // central difference on a range where the curve is flat) gives way to
      // the chord as well
      const bool below = safeguard && c >= 0.0 && c * CHORD_SAFEGUARD < et2[i];
      su[i] = use_chord || below ? c : et2[i];
    }
  }
}

void update_element_chords(const Mesh& m, const RArray1& PNEW, const RArray1& POLD, const RArray1& SWE_NEW,
                           const RArray1& SWE_OLD, RArray1& SWUPDE) {
  for (int e = 1; e <= m.NT; ++e) {
    const int n1 = m.TETRA(1, e), n2 = m.TETRA(2, e), n3 = m.TETRA(3, e), n4 = m.TETRA(4, e);
    const double d = 0.25 * ((PNEW(n1) - POLD(n1)) + (PNEW(n2) - POLD(n2)) + (PNEW(n3) - POLD(n3)) +
                             (PNEW(n4) - POLD(n4)));
    SWUPDE(e) = d != 0.0 ? (SWE_NEW(e) - SWE_OLD(e)) / d : 0.0;
  }
}

void tabjac(const Mesh& m, const Pattern& pat, const tblkup& TB, const RArray1& PTNEW, int LUMP, double DELTAT,
            const RArray1& MPD, const RArray1& DSWE, RArray1& SWUPDE, RArray1& COEF1) {
  const int per_layer = 3 * m.NTRI;
  const double row_sum = LUMP != 0 ? 1.0 : 2.5;
  const double rdt = 1.0 / DELTAT;
  const int* topol = pat.TOPOL.data();
  const int* tp = m.TP.data();
  const double* mpd = MPD.data();
  double* c1 = COEF1.data();
  auto share = [&](int node) {
    const int k = node - 1;
    return tp[k] > 0 ? row_sum * mpd[k] / tp[k] : 0.0;
  };
  for (int e = 1; e <= m.NT; ++e) {
    // the chord of the last update where one was measured, the segment's
    // slope otherwise
    const double s = SWUPDE(e) > 0.0 ? SWUPDE(e) : DSWE(e);
    SWUPDE(e) = 0.0;
    if (s == 0.0) continue;
    const int n1 = m.TETRA(1, e), n2 = m.TETRA(2, e), n3 = m.TETRA(3, e), n4 = m.TETRA(4, e);
    const double psi = 0.25 * (PTNEW(n1) + PTNEW(n2) + PTNEW(n3) + PTNEW(n4));
    if (psi >= TB.PCAP((e - 1) / per_layer + 1, m.TETRA(5, e), TB.NLKP)) {
      // above the table's last point: the curve holds its last value and
      // jumps to saturation further up; the diagonal form damps the jump
      for (const int n : {n1, n2, n3, n4}) {
        const int p = topol[n - 1] - 1;
        const double v = share(n) * s;
        c1[p] += v * rdt;
      }
      continue;
    }
    const double w = 0.25 * (share(n1) + share(n2) + share(n3) + share(n4));
    const double v = 0.25 * w * s;
    for (int j = 1; j <= 4; ++j)
      for (int k = j; k <= 4; ++k) {
        const int p = pat.TETJA(j, k, e) - 1;
        c1[p] += v * rdt;
      }
  }
}

}  // namespace quelm
