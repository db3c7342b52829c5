#include "boundary/rootuptake.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fatal.hpp"

namespace quelm {

namespace {

// Width of the wet-side fall of the stress factor above FEDWET.
constexpr double WET_RAMP = 0.001;

// Clears the column below surface node i.
void clear_column(int i, int NNOD, int NSTR, double* q) {
  for (int j = 0; j <= NSTR; ++j) q[i - 1 + j * NNOD] = 0.0;
}

}  // namespace

double feddes_stress(double psi, double FEDWET, double FEDOPT, double FEDWLT) {
  const double b = 1.0 - (psi - FEDWET) / WET_RAMP;
  if (b <= 0.0) return 0.0;
  const double wet = std::min(b, 1.0);
  if (FEDOPT == FEDWLT) return wet;  // no dry-side ramp defined
  const double a = std::clamp((psi - FEDWLT) / (FEDOPT - FEDWLT), 0.0, 1.0);
  return std::min(a, wet);
}

void etran(Channels& io, int N, int NNOD, int NSTR, const RArray1& ATMPOT, const RArray1& Z, const RArray1& PNEW,
           const RArray1& /*PNODI*/, const IArray1& VEG_TYPE, const feddes& FD, RArray1& QTRANIE) {
  if (N <= 0 || NNOD <= 0) return;
  double* q = QTRANIE.data();
  const double* z = Z.data();
  const double* p = PNEW.data();
  // Vegetation types with parameters: 1..NVEG (none when NVEG = 0).
  const int nveg = FD.ZROOT.size();
  for (int i = 1; i <= NNOD; ++i) {
    clear_column(i, NNOD, NSTR, q);
    const int v = VEG_TYPE(i);
    if (v < 1 || v > nveg) continue;
    const double zroot = FD.ZROOT(v);
    if (zroot < 0.0) continue;
    const double fedwet = FD.FEDWET(v), fedopt = FD.FEDOPT(v), fedwlt = FD.FEDWLT(v);
    const double feddis = FD.FEDDIS(v);
    const double tp = ATMPOT(i) < 0.0 ? -ATMPOT(i) * FD.FEDTRA : 0.0;

    // Walk down the root zone; the nodal weights E_j go into QTRANIE first.
    const double zs = z[i - 1];
    double s1 = 0.0, s2 = 0.0;
    int nlev = 0;  // levels 1..nlev are in the root zone
    for (int j = 1; j <= NSTR + 1; ++j) {
      const int node = i + (j - 1) * NNOD;
      const double d = zs - z[node - 1];
      if (d > zroot) break;
      if (j == NSTR + 1) {
        io.list(ch::console, "DECREASE ZROOT, TOO CLOSE TO THE BOTTOM");
        fatal_error("the root depth ZROOT of vegetation type " + std::to_string(v) +
                    " reaches the base of the mesh below surface node " + std::to_string(i));
      }
      const double zabove = j == 1 ? zs : z[node - NNOD - 1];
      const double dz = (zabove - z[node + NNOD - 1]) / 2.0;
      const double alpha = feddes_stress(p[node - 1], fedwet, fedopt, fedwlt);
      // A root zone of zero depth holds no roots.
      const double droot = zroot > 0.0 ? std::exp(-feddis * d / zroot) * (1.0 - d / zroot) : 0.0;
      q[node - 1] = std::max(alpha * dz * droot, 0.0);
      s1 += alpha * droot * dz;
      s2 += droot * dz;
      nlev = j;
    }

    const double l = std::max(s2, 0.0);
    const double comp = l > 0.0 ? std::max(s1 / l, FD.FEDCMP(v)) : 0.0;
    if (l <= 0.0 || comp <= 0.0) {
      // No roots, or every root stressed to zero with no compensation floor.
      clear_column(i, NNOD, NSTR, q);
      continue;
    }
    for (int j = 1; j <= nlev; ++j) {
      double& e = q[i - 1 + (j - 1) * NNOD];
      e = e * tp / l / comp;
    }
  }
}

void etran_record(Channels& io, double TIME, int N, int NNOD, int NSTR, const RArray1& QTRANIE, int NR,
                  const IArray1& CONTR) {
  double total = 0.0;
  for (int n = 1; n <= N; ++n) total += QTRANIE(n);
  FArgs rec;
  rec.add(TIME).add(total);
  for (int r = 1; r <= NR; ++r) {
    const int c = CONTR(r);
    double col = 0.0;
    if (c >= 1 && c <= N)
      for (int node = c, k = 0; k <= NSTR && node <= N; ++k, node += NNOD) col += QTRANIE(node);
    rec.add(col);
  }
  std::string line;
  list_record(line, rec.values());
  io.write(ch::fort666, line);
}

}  // namespace quelm
