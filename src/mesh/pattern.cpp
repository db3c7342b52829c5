#include "mesh/pattern.hpp"

#include <string>
#include <utility>

#include "capacities.hpp"
#include "common/check.hpp"
#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"
#include "mesh/lower_index.hpp"
#include "mesh/solve_order.hpp"

namespace quelm {

namespace {

const Format fmt_overflow_pic("(1X,'RIGA = ',I6,' TETRAEDRO = ',I6,'  AUMENTARE N1 ')");
const Format fmt_overflow_new("(1X,//,'RIGA = ',I6,' TETRAEDRO = ',I6,'  AUMENTARE N1 ')");
const Format fmt_chkpic("(/,5X,'ROUTINE CHKPIC  CODICE DI ERRORE = ',I5)");
const Format fmt_chknew("( ' ROUTINE CHKNEW  CODICE DI ERRORE =',I5)");

// Construction in fixed blocks of N1 slots per row.  While the pattern is
// built TOPOL(i+1) holds the number of occupied slots of row i, so no other
// storage is needed; the occupied slots of a block are always its first ones.
class Blocks {
 public:
  Blocks(Channels& io, const Format& overflow, int n1, int* ja, int* count)
      : io_(io), overflow_(overflow), n1_(n1), ja_(ja), count_(count) {}

  // The ascending columns cols[0..n) into row i, keeping the block
  // ascending and each column once: one pass finds the new columns, a
  // backward merge places them.  e names the tetrahedron in the overflow
  // message.
  void insert(int i, const int* cols, int n, int e) {
    int* blk = ja_ + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1_);
    int& c = count_[i - 1];
    int fresh[4];
    int q = 0;
    for (int a = 0, k = 0; a < n; ++a) {
      while (k < c && blk[k] < cols[a]) ++k;
      if (k == c || blk[k] != cols[a]) fresh[q++] = cols[a];
    }
    if (q == 0) return;
    if (c + q > n1_) {
      io_.put(ch::listing, overflow_, i, e);
      fatal_error("");
    }
    int k = c - 1, w = c + q - 1;
    for (int a = q - 1; a >= 0; --a) {
      while (k >= 0 && blk[k] > fresh[a]) blk[w--] = blk[k--];
      blk[w--] = fresh[a];
    }
    c += q;
  }

 private:
  Channels& io_;
  const Format& overflow_;
  int n1_;
  int* ja_;
  int* count_;
};

inline void sort4(int s[4]) {
  auto cs = [&](int a, int b) {
    if (s[a] > s[b]) {
      const int t = s[a];
      s[a] = s[b];
      s[b] = t;
    }
  };
  cs(0, 1);
  cs(2, 3);
  cs(0, 2);
  cs(1, 3);
  cs(1, 2);
}

void build(Channels& io, const Mesh& m, Pattern& pat, bool symmetric) {
  const int n = m.N, n1 = m.N1, nt = m.NT;
  check_capacity(io, Capacity::MAXJA, static_cast<long long>(n) * n1, cap::MAXJA);
  if (n1 < 1) fatal_error("N1 (the bound on the nodes connected to one node) must be at least 1");

  pat.TOPOL.resize(n + 1);
  pat.JA.vec().assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n1), 0);
  int* ja = pat.JA.data();
  int* count = pat.TOPOL.data() + 1;
  if (symmetric) {
    for (int i = 1; i <= n; ++i) {
      ja[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1)] = i;
      count[i - 1] = 1;
    }
  }

  Blocks blocks(io, symmetric ? fmt_overflow_pic : fmt_overflow_new, n1, ja, count);
  for (int e = 1; e <= nt; ++e) {
    int s[4] = {m.TETRA(1, e), m.TETRA(2, e), m.TETRA(3, e), m.TETRA(4, e)};
    for (int v : s)
      if (v < 1 || v > n)
        fatal_error("tetrahedron " + std::to_string(e) + " names node " + std::to_string(v) +
                    ", outside the 3-D mesh (1.." + std::to_string(n) + ")");
    sort4(s);
    // a degenerate tetrahedron may repeat a node; its columns go in once
    int u[4], nu = 0;
    for (int v : s)
      if (nu == 0 || u[nu - 1] != v) u[nu++] = v;
    if (symmetric) {
      for (int a = 0; a + 1 < nu; ++a) blocks.insert(u[a], u + a + 1, nu - a - 1, e);
    } else {
      for (int a = 0; a < nu; ++a) blocks.insert(u[a], u, nu, e);
    }
  }

  // Row starts, then the blocks moved down over the free slots (a row never
  // moves past its own block start, so the copy runs forward safely).
  pat.TOPOL(1) = 1;
  for (int i = 1; i <= n; ++i) pat.TOPOL(i + 1) += pat.TOPOL(i);
  for (int i = 1; i <= n; ++i) {
    const int* src = ja + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1);
    int* dst = ja + (pat.TOPOL(i) - 1);
    const int len = pat.TOPOL(i + 1) - pat.TOPOL(i);
    for (int k = 0; k < len; ++k) dst[k] = src[k];
  }
  pat.NTERM = pat.TOPOL(n + 1) - 1;
  pat.JA.vec().resize(static_cast<std::size_t>(pat.NTERM));
  pat.JA.vec().shrink_to_fit();
}

void check(Channels& io, int n, const Pattern& pat, int& count, PatternError& ierr, bool symmetric) {
  count = 0;
  ierr.fill(0);
  auto fail = [&](int code, int pos, int prev, int col, int first, int last, int row) {
    ierr = {code, pos, prev, col, first, last, row};
  };
  if (n < 2) {
    fail(1000, 0, 0, 0, 0, 0, 0);
  } else if (pat.TOPOL(n + 1) != pat.NTERM + 1) {
    fail(2000, pat.TOPOL(n + 1), 0, 0, 0, 0, n + 1);
  } else {
    for (int i = 1; i <= n && ierr[0] == 0; ++i) {
      const int first = pat.TOPOL(i), last = pat.TOPOL(i + 1) - 1;
      if (last < first - 1) {
        fail(7000, 0, 0, 0, first, last, i);
        break;
      }
      if (last == first - 1) {
        ++count;
        continue;
      }
      for (int k = first + 1; k <= last; ++k) {
        if (pat.JA(k) <= pat.JA(k - 1)) {
          fail(6000, k, pat.JA(k - 1), pat.JA(k), first, last, i);
          break;
        }
      }
      if (ierr[0] != 0) break;
      const int c1 = pat.JA(first);
      if (symmetric) {
        if (c1 > i) ++count;
        if (c1 < i) {
          fail(4000, first, 0, c1, first, last, i);
          break;
        }
      } else {
        if (c1 < 1) {
          fail(4000, first, 0, c1, first, last, i);
          break;
        }
        bool diagonal = false;
        for (int k = first; k <= last && pat.JA(k) <= i; ++k) diagonal = diagonal || pat.JA(k) == i;
        if (!diagonal) ++count;
      }
      if (pat.JA(last) > n) {
        fail(5000, last, 0, pat.JA(last), first, last, i);
        break;
      }
    }
  }
  if (ierr[0] != 0) io.put(ch::listing, symmetric ? fmt_chkpic : fmt_chknew, ierr[0]);
}

// Position of column col in row row, searched forward from position from.
inline int find_in_row(const Pattern& pat, int row, int col, int from, int e) {
  const int end = pat.TOPOL(row + 1);
  const int* ja = pat.JA.data();
  for (int k = from; k < end; ++k)
    if (ja[k - 1] == col) return k;
  fatal_error("the matrix pattern has no entry (" + std::to_string(row) + ", " + std::to_string(col) +
              ") for tetrahedron " + std::to_string(e));
}

}  // namespace

void strpic(Channels& io, const Mesh& m, Pattern& pat) {
  build(io, m, pat, true);
  // The lower rows serve only the products that gather on several threads.
  if (thread_count() > 1) build_lower_index(m.N, pat);
  order_for_threads(m, pat);
}
void strnew(Channels& io, const Mesh& m, Pattern& pat) { build(io, m, pat, false); }

void chkpic(Channels& io, int N, const Pattern& pat, int& count, PatternError& ierr) {
  check(io, N, pat, count, ierr, true);
}
void chknew(Channels& io, int N, const Pattern& pat, int& count, PatternError& ierr) {
  check(io, N, pat, count, ierr, false);
}

// The local nodes are ascending, so the columns k = r..4 of row TETRA(r, e)
// come in ascending order and each search resumes where the last one ended.
void tetpic(const Mesh& m, Pattern& pat) {
  pat.TETJA.resize_upper(m.NT);
  for (int e = 1; e <= m.NT; ++e) {
    for (int r = 1; r <= 4; ++r) {
      const int row = m.TETRA(r, e);
      int pos = pat.TOPOL(row);
      for (int k = r; k <= 4; ++k) {
        pos = find_in_row(pat, row, m.TETRA(k, e), pos, e);
        pat.TETJA(r, k, e) = pos;
      }
    }
  }
}

// The four columns taken in ascending order so that each row is walked once.
void tetnew(const Mesh& m, Pattern& pat) {
  pat.TETJA.resize_full(m.NT);
  for (int e = 1; e <= m.NT; ++e) {
    int order[4] = {1, 2, 3, 4};
    for (int a = 1; a < 4; ++a)
      for (int b = a; b > 0 && m.TETRA(order[b - 1], e) > m.TETRA(order[b], e); --b) std::swap(order[b - 1], order[b]);
    for (int r = 1; r <= 4; ++r) {
      const int row = m.TETRA(r, e);
      int pos = pat.TOPOL(row);
      for (int k : order) {
        pos = find_in_row(pat, row, m.TETRA(k, e), pos, e);
        pat.TETJA(r, k, e) = pos;
      }
    }
  }
}

void strpic_tra(Channels& io, const Mesh& m, Pattern& pat) {
  Mesh sorted;
  sorted.N = m.N;
  sorted.N1 = m.N1;
  sorted.NT = m.NT;
  sorted.TETRA = m.TETRA;
  for (int e = 1; e <= m.NT; ++e)
    for (int a = 2; a <= 4; ++a)
      for (int b = a; b > 1 && sorted.TETRA(b - 1, e) > sorted.TETRA(b, e); --b)
        std::swap(sorted.TETRA(b - 1, e), sorted.TETRA(b, e));
  strpic(io, sorted, pat);
  tetpic(sorted, pat);
  // From the sorted local order back to the generated one.
  for (int e = 1; e <= m.NT; ++e) {
    int s[4];
    for (int j = 1; j <= 4; ++j)
      for (int r = 1; r <= 4; ++r)
        if (sorted.TETRA(r, e) == m.TETRA(j, e)) s[j - 1] = r;
    int pos[4][4];
    for (int j = 1; j <= 4; ++j)
      for (int k = j; k <= 4; ++k) {
        const int a = std::min(s[j - 1], s[k - 1]), b = std::max(s[j - 1], s[k - 1]);
        pos[j - 1][k - 1] = pat.TETJA(a, b, e);
      }
    for (int j = 1; j <= 4; ++j)
      for (int k = j; k <= 4; ++k) pat.TETJA(j, k, e) = pos[j - 1][k - 1];
  }
}

void topia(int N, Pattern& pat) {
  pat.IA.resize(pat.NTERM);
  for (int i = 1; i <= N; ++i)
    for (int k = pat.TOPOL(i); k < pat.TOPOL(i + 1); ++k) pat.IA(k) = i;
}

}  // namespace quelm
