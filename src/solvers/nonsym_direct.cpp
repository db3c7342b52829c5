// Sparse LU of the Newton system in the natural row order, without
// pivoting: the symbolic phase (fasins) once per run, the numeric
// factorisation (fanuns) and the two substitutions (avinns) at every call.
//
// The factors: A = L U with L lower triangular holding the pivots on its
// diagonal (kept as reciprocals) and U unit upper triangular.  Row i's
// factor pattern is its own columns with the U patterns of the rows k < i
// it reaches merged in, the standard symbolic elimination; columns are
// stored 0-based and ascending, the L part (< i) and the U part (> i)
// apart.
#include <algorithm>
#include <cstddef>

#include "solvers/nsyslv.hpp"

namespace quelm {

namespace {

constexpr int SORT_STACK = 64;  // enough for 2^32 keys with the smaller segment pushed
constexpr int INSERTION = 10;


// Whether every row is strictly ascending, holds its diagonal, and (i, j)
// stored means (j, i) stored: the patterns a mesh gives.
bool structurally_symmetric(int N, const int* topol, const int* ja) {
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, end = topol[i + 1] - 1;
    bool diag = false;
    for (int p = beg; p < end; ++p) {
      const int j = ja[p] - 1;
      if (j < 0 || j >= N || (p > beg && ja[p] <= ja[p - 1])) return false;
      if (j == i) {
        diag = true;
        continue;
      }
      const int* rb = ja + topol[j] - 1;
      const int* re = ja + topol[j + 1] - 1;
      const int* f = std::lower_bound(rb, re, i + 1);
      if (f == re || *f != i + 1) return false;
    }
    if (!diag) return false;
  }
  return true;
}

// The symbolic phase of a structurally symmetric pattern: row i's U
// pattern is its own columns right of the diagonal with the U patterns of
// its children in the elimination tree (the rows whose first U column is i)
// merged in, a marker keeping each column once; L is the transposed U.
// The same factor pattern as the general elimination, at a cost of the
// order of the fill instead of the fill times the row length.
int fasins_symmetric(int N, const int* topol, const int* ja, NsyDirect& d, bool count_only, int& rows_done) {
  const std::size_t n = static_cast<std::size_t>(N);
  if (count_only) {
    d.link.assign(3 * n + 1, -1);
    d.rowcols.assign(2 * n, 0);
    d.JU.clear();
  }
  int* mark = d.link.data();
  int* child_head = mark + N;
  int* child_next = mark + 2 * N;
  for (int i = 0; i < 3 * N; ++i) mark[i] = -1;
  int* tmp = d.rowcols.data();
  int* comp = tmp + N;
  int nu = 0;
  for (int i = 0; i < N; ++i) {
    int cnt = 0;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) {
      const int j = ja[p] - 1;
      if (j > i) {
        mark[j] = i;
        tmp[cnt++] = j;
      }
    }
    for (int c = child_head[i]; c >= 0; c = child_next[c])
      for (int q = d.IU[static_cast<std::size_t>(c)]; q < d.IU[static_cast<std::size_t>(c) + 1]; ++q) {
        const int j = d.JU[static_cast<std::size_t>(q)];
        if (j > i && mark[j] != i) {
          mark[j] = i;
          tmp[cnt++] = j;
        }
      }
    if (cnt > 1) {
      int ierr = 0;
      sortns({tmp, static_cast<std::size_t>(cnt)}, {comp, static_cast<std::size_t>(cnt)}, 1, cnt, ierr);
      if (ierr != 0) return ierr;
    }
    d.IU[static_cast<std::size_t>(i)] = nu;
    if (!count_only && nu + cnt > d.cap_u) return 3000;
    for (int q = 0; q < cnt; ++q) {
      if (count_only)
        d.JU.push_back(tmp[q]);
      else
        d.JU[static_cast<std::size_t>(nu + q)] = tmp[q];
    }
    nu += cnt;
    d.IU[static_cast<std::size_t>(i) + 1] = nu;
    if (cnt > 0) {
      const int parent = tmp[0];
      child_next[i] = child_head[parent];
      child_head[parent] = i;
    }
    rows_done = i + 1;
  }
  // L = U transposed: rows k < i with i in U_k, ascending k.
  if (count_only) d.JL.assign(static_cast<std::size_t>(nu), 0);
  if (!count_only && nu > d.cap_l) return 3000;
  int* start = mark;  // reused: the next free slot of each L row
  for (int i = 0; i <= N; ++i) d.IL[static_cast<std::size_t>(i)] = 0;
  for (int q = 0; q < nu; ++q) ++d.IL[static_cast<std::size_t>(d.JU[static_cast<std::size_t>(q)]) + 1];
  for (int i = 0; i < N; ++i) d.IL[static_cast<std::size_t>(i) + 1] += d.IL[static_cast<std::size_t>(i)];
  for (int i = 0; i < N; ++i) start[i] = d.IL[static_cast<std::size_t>(i)];
  for (int k = 0; k < N; ++k)
    for (int q = d.IU[static_cast<std::size_t>(k)]; q < d.IU[static_cast<std::size_t>(k) + 1]; ++q)
      d.JL[static_cast<std::size_t>(start[d.JU[static_cast<std::size_t>(q)]]++)] = k;
  d.NFILL = 2 * nu;
  if (!count_only) ++d.nsymbolic;
  return 0;
}
}  // namespace

void sortns(std::span<int> key, std::span<int> companion, int first, int last, int& ierr) {
  ierr = 0;
  if (first < 1 || first >= last) {
    ierr = 1000;
    return;
  }
  int* k = key.data() - 1;  // 1-based
  int* c = companion.data() - 1;
  auto swap = [&](int i, int j) {
    std::swap(k[i], k[j]);
    std::swap(c[i], c[j]);
  };
  int stack[2 * SORT_STACK];
  int top = 0;
  int lo = first, hi = last;
  for (;;) {
    if (hi - lo + 1 <= INSERTION) {
      for (int i = lo + 1; i <= hi; ++i) {
        const int kv = k[i], cv = c[i];
        int j = i - 1;
        while (j >= lo && k[j] > kv) {
          k[j + 1] = k[j];
          c[j + 1] = c[j];
          --j;
        }
        k[j + 1] = kv;
        c[j + 1] = cv;
      }
      if (top == 0) return;
      hi = stack[--top];
      lo = stack[--top];
      continue;
    }
    // Median of first, middle and last as the pivot, placed at lo.
    const int mid = lo + (hi - lo) / 2;
    if (k[mid] < k[lo]) swap(mid, lo);
    if (k[hi] < k[lo]) swap(hi, lo);
    if (k[hi] < k[mid]) swap(hi, mid);
    swap(lo, mid);
    const int pivot = k[lo];
    int i = lo, j = hi + 1;
    for (;;) {
      do ++i;
      while (i <= hi && k[i] < pivot);
      do --j;
      while (k[j] > pivot);
      if (i >= j) break;
      swap(i, j);
    }
    swap(lo, j);
    // The larger segment waits on the stack; the smaller one goes on.
    int l1 = lo, h1 = j - 1, l2 = j + 1, h2 = hi;
    if (h1 - l1 > h2 - l2) {
      std::swap(l1, l2);
      std::swap(h1, h2);
    }
    if (l2 < h2) {
      stack[top++] = l2;
      stack[top++] = h2;
    }
    if (l1 < h1) {
      lo = l1;
      hi = h1;
    } else {
      if (top == 0) return;
      hi = stack[--top];
      lo = stack[--top];
    }
  }
}

int fasins(int N, std::span<const int> TOPOL, std::span<const int> JA, NsyDirect& d, bool count_only,
           int& rows_done) {
  const std::size_t n = static_cast<std::size_t>(N);
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  rows_done = 0;
  if (count_only) {
    d.IL.assign(n + 1, 0);
    d.IU.assign(n + 1, 0);
    if (d.symmetric >= 0) d.symmetric = structurally_symmetric(N, topol, ja) ? 1 : 0;
  }
  if (d.symmetric > 0) return fasins_symmetric(N, topol, ja, d, count_only, rows_done);
  if (count_only) {
    d.link.assign(n + 1, 0);
    int longest = 1;
    for (int i = 0; i < N; ++i) longest = std::max(longest, topol[i + 1] - topol[i]);
    d.rowcols.assign(2 * static_cast<std::size_t>(longest), 0);
    d.JL.clear();
    d.JU.clear();
  }
  int* link = d.link.data();
  const int END = N, HEAD = N;  // node N is the list head; a link to N ends the list
  int nl = 0, nu = 0;
  for (int i = 0; i < N; ++i) {
    const int beg = topol[i] - 1, len = topol[i + 1] - topol[i];
    if (len <= 0) return 1000;
    if (static_cast<std::size_t>(2 * len) > d.rowcols.size()) return 4000;
    int* cols = d.rowcols.data();
    int* pos = cols + len;
    for (int q = 0; q < len; ++q) {
      cols[q] = ja[beg + q];
      pos[q] = beg + q + 1;
    }
    if (len > 1) {
      int ierr = 0;
      sortns({cols, static_cast<std::size_t>(len)}, {pos, static_cast<std::size_t>(len)}, 1, len, ierr);
      if (ierr != 0) return ierr;
    }
    if (cols[0] < 1 || cols[len - 1] > N) return 4000;
    if (cols[0] - 1 > i) return 2000;
    // The row's columns and its diagonal as an ascending linked list.
    int prev = HEAD;
    bool diag = false;
    for (int q = 0; q < len; ++q) {
      const int c = cols[q] - 1;
      if (!diag && c > i) {
        link[prev] = i;
        prev = i;
        diag = true;
      }
      if (prev != HEAD && c <= prev) {
        if (c == prev) continue;  // a column listed twice
        return 4000;
      }
      link[prev] = c;
      prev = c;
      if (c == i) diag = true;
    }
    if (!diag) {
      link[prev] = i;
      prev = i;
    }
    link[prev] = END;
    // Elimination: merge the U pattern of every row k < i the list reaches.
    for (int k = link[HEAD]; k < i; k = link[k]) {
      int cur = k;
      for (int q = d.IU[static_cast<std::size_t>(k)]; q < d.IU[static_cast<std::size_t>(k) + 1]; ++q) {
        const int j = d.JU[static_cast<std::size_t>(q)];
        while (link[cur] < j) cur = link[cur];
        if (link[cur] != j) {
          link[j] = link[cur];
          link[cur] = j;
        }
        cur = j;
      }
    }
    // Store the two parts.
    d.IL[static_cast<std::size_t>(i)] = nl;
    int c = link[HEAD], last = -1;
    for (; c < i; c = link[c]) {
      if (c <= last) return 4000;
      last = c;
      if (count_only) {
        d.JL.push_back(c);
      } else {
        if (nl >= d.cap_l) return 3000;
        d.JL[static_cast<std::size_t>(nl)] = c;
      }
      ++nl;
    }
    if (c != i) return 4000;
    d.IU[static_cast<std::size_t>(i)] = nu;
    last = i;
    for (c = link[i]; c != END; c = link[c]) {
      if (c <= last || c >= N) return 4000;
      last = c;
      if (count_only) {
        d.JU.push_back(c);
      } else {
        if (nu >= d.cap_u) return 3000;
        d.JU[static_cast<std::size_t>(nu)] = c;
      }
      ++nu;
    }
    d.IU[static_cast<std::size_t>(i) + 1] = nu;
    d.IL[static_cast<std::size_t>(i) + 1] = nl;
    rows_done = i + 1;
  }
  d.NFILL = nl + nu;
  if (!count_only) ++d.nsymbolic;
  return 0;
}

int fanuns(int N, std::span<const int> TOPOL, std::span<const int> JA, std::span<const double> COEF1, NsyDirect& d,
           int& bad_row) {
  const int* topol = TOPOL.data();
  const int* ja = JA.data();
  const double* a = COEF1.data();
  double* W = d.W.data();
  const int* IL = d.IL.data();
  const int* JL = d.JL.data();
  const int* IU = d.IU.data();
  const int* JU = d.JU.data();
  double* LV = d.LVAL.data();
  double* UV = d.UVAL.data();
  bad_row = 0;
  for (int i = 0; i < N; ++i) {
    for (int q = IL[i]; q < IL[i + 1]; ++q) W[JL[q]] = 0.0;
    for (int q = IU[i]; q < IU[i + 1]; ++q) W[JU[q]] = 0.0;
    W[i] = 0.0;
    for (int p = topol[i] - 1; p < topol[i + 1] - 1; ++p) W[ja[p] - 1] += a[p];
    for (int q = IL[i]; q < IL[i + 1]; ++q) {
      const int k = JL[q];
      const double lik = W[k];
      LV[q] = lik;
      if (lik == 0.0) continue;
      for (int u = IU[k]; u < IU[k + 1]; ++u) W[JU[u]] -= lik * UV[u];
    }
    const double pivot = W[i];
    if (pivot == 0.0) {
      bad_row = i + 1;
      return 5000;
    }
    const double rp = 1.0 / pivot;
    d.DINV[static_cast<std::size_t>(i)] = rp;
    for (int q = IU[i]; q < IU[i + 1]; ++q) UV[q] = W[JU[q]] * rp;
  }
  return 0;
}

void avinns(int N, const NsyDirect& d, std::span<const double> b, std::span<double> x) {
  const int* IL = d.IL.data();
  const int* JL = d.JL.data();
  const int* IU = d.IU.data();
  const int* JU = d.JU.data();
  const double* LV = d.LVAL.data();
  const double* UV = d.UVAL.data();
  const double* rp = d.DINV.data();
  double* xv = x.data();
  for (int i = 0; i < N; ++i) {
    double s = b[static_cast<std::size_t>(i)];
    for (int q = IL[i]; q < IL[i + 1]; ++q) s -= LV[q] * xv[JL[q]];
    xv[i] = s * rp[i];
  }
  for (int i = N - 1; i >= 0; --i) {
    double s = xv[i];
    for (int q = IU[i]; q < IU[i + 1]; ++q) s -= UV[q] * xv[JU[q]];
    xv[i] = s;
  }
}

}  // namespace quelm
