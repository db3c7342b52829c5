#include "mesh/lower_index.hpp"

namespace quelm {

void build_lower_index(int N, Pattern& pat) {
  const int nterm = pat.NTERM;
  const int nlow = nterm - N > 0 ? nterm - N : 0;
  pat.LSTART.resize(N + 1);
  pat.LPOS.resize(nlow);
  pat.LROW.resize(nlow);
  int* start = pat.LSTART.data();
  int* lpos = pat.LPOS.data();
  int* lrow = pat.LROW.data();
  const int* topol = pat.TOPOL.data();
  const int* ja = pat.JA.data();
  for (int j = 0; j <= N; ++j) start[j] = 0;
  // start[j+1]: the number of entries of row j (0-based), then where row j begins.
  for (int i = 0; i < N; ++i)
    for (int k = topol[i]; k < topol[i + 1] - 1; ++k) ++start[ja[k]];
  for (int j = 0, run = 0; j < N; ++j) {
    const int c = start[j + 1];
    start[j + 1] = run;
    run += c;
  }
  // Rows taken in ascending order keep each list ascending; start[j+1] ends
  // as the end of row j, the beginning of row j+1.
  for (int i = 0; i < N; ++i)
    for (int k = topol[i]; k < topol[i + 1] - 1; ++k) {
      const int q = start[ja[k]]++;
      lpos[q] = k;
      lrow[q] = i;
    }
}

}  // namespace quelm
