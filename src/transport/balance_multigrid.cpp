#include "transport/balance_multigrid.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/threads.hpp"

namespace quelm {

namespace {

// A weighted graph by rows (0-based), off-diagonal weights only.
struct Graph {
  int n = 0;
  std::vector<int> start, col;
  std::vector<double> w;
};

// Pairs every node, in order, with its unpaired neighbour of the largest
// weight (the first of equal ones); a node with none stays alone.  Returns
// the number of groups; group[i] is node i's (0-based, in order of their
// first node).
int pair_up(const Graph& g, std::vector<int>& group) {
  group.assign(static_cast<std::size_t>(g.n), -1);
  int ng = 0;
  for (int i = 0; i < g.n; ++i) {
    if (group[static_cast<std::size_t>(i)] >= 0) continue;
    int best = -1;
    double wbest = 0.0;
    for (int q = g.start[static_cast<std::size_t>(i)]; q < g.start[static_cast<std::size_t>(i) + 1]; ++q) {
      const int j = g.col[static_cast<std::size_t>(q)];
      if (group[static_cast<std::size_t>(j)] >= 0) continue;
      if (g.w[static_cast<std::size_t>(q)] > wbest) {
        wbest = g.w[static_cast<std::size_t>(q)];
        best = j;
      }
    }
    group[static_cast<std::size_t>(i)] = ng;
    if (best >= 0) group[static_cast<std::size_t>(best)] = ng;
    ++ng;
  }
  return ng;
}

// The graph of the groups: the weights between two groups summed, the
// columns of a row in order of first appearance.
Graph coarse_graph(const Graph& g, const std::vector<int>& group, int ng) {
  // members of each group
  std::vector<int> mstart(static_cast<std::size_t>(ng) + 1, 0), member(static_cast<std::size_t>(g.n));
  for (int i = 0; i < g.n; ++i) ++mstart[static_cast<std::size_t>(group[static_cast<std::size_t>(i)]) + 1];
  for (int k = 0; k < ng; ++k) mstart[static_cast<std::size_t>(k) + 1] += mstart[static_cast<std::size_t>(k)];
  {
    std::vector<int> fill(mstart.begin(), mstart.end() - 1);
    for (int i = 0; i < g.n; ++i) member[static_cast<std::size_t>(fill[static_cast<std::size_t>(group[static_cast<std::size_t>(i)])]++)] = i;
  }
  Graph c;
  c.n = ng;
  c.start.assign(static_cast<std::size_t>(ng) + 1, 0);
  std::vector<int> slot(static_cast<std::size_t>(ng), -1);
  for (int k = 0; k < ng; ++k) {
    const int row0 = static_cast<int>(c.col.size());
    for (int m = mstart[static_cast<std::size_t>(k)]; m < mstart[static_cast<std::size_t>(k) + 1]; ++m) {
      const int i = member[static_cast<std::size_t>(m)];
      for (int q = g.start[static_cast<std::size_t>(i)]; q < g.start[static_cast<std::size_t>(i) + 1]; ++q) {
        const int kj = group[static_cast<std::size_t>(g.col[static_cast<std::size_t>(q)])];
        if (kj == k) continue;
        int& s = slot[static_cast<std::size_t>(kj)];
        if (s < row0) {
          s = static_cast<int>(c.col.size());
          c.col.push_back(kj);
          c.w.push_back(0.0);
        }
        c.w[static_cast<std::size_t>(s)] += g.w[static_cast<std::size_t>(q)];
      }
    }
    c.start[static_cast<std::size_t>(k) + 1] = static_cast<int>(c.col.size());
  }
  return c;
}

void to_array(const std::vector<int>& v, IArray1& a) {
  a.resize(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a.data()[i] = v[i];
}
void to_array(const std::vector<double>& v, RArray1& a) {
  a.resize(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a.data()[i] = v[i];
}

// y := A x on a coarse level.
void coarse_product(const MgLevel& L, const double* x, double* y) {
  const int* st = L.START.data();
  const int* col = L.COL.data();
  const double* w = L.W.data();
  const double* d = L.DIAG.data();
  parallel_for(L.n, [&](int i) {
    double s = d[i] * x[i];
    for (int q = st[i]; q < st[i + 1]; ++q) s -= w[q] * x[col[q]];
    y[i] = s;
  });
}

// y := A x on the elements.
void element_product(int NT, const Faces& f, const RArray1& TRANS, const RArray1& DIAG, const double* x, double* y) {
  const int* side = f.SIDE_CNC.data();
  const int* neigh = f.NEIGH.data();
  const double* t = TRANS.data();
  const double* d = DIAG.data();
  parallel_for(NT, [&](int e) {
    double s = d[e] * x[e];
    for (int k = 0; k < 4; ++k) {
      const int nb = neigh[4 * e + k];
      if (nb != 0) s -= t[side[4 * e + k] - 1] * x[nb - 1];
    }
    y[e] = s;
  });
}

// The coarsest level's system solved with its dense factor.  The Laplacian
// is singular (the constant of every connected piece), so the factor is of
// the Laplacian with its diagonal raised by MG_COARSE_SHIFT: a smaller shift
// would blow the round-off in the constant up into the preconditioned
// vectors and stall the conjugate gradients.
void coarsest_solve(const BalanceMultigrid& mg, const MgLevel& L, const double* b, double* x) {
  const int n = L.n;
  const double* a = mg.DENSE.data();
  for (int i = 0; i < n; ++i) x[i] = b[i];
  for (int j = 0; j < n; ++j) {  // L y = b
    x[j] /= a[static_cast<std::size_t>(j) * n + j];
    const double xj = x[j];
    for (int i = j + 1; i < n; ++i) x[i] -= a[static_cast<std::size_t>(j) * n + i] * xj;
  }
  for (int j = n - 1; j >= 0; --j) {  // L^T x = y
    double s = x[j];
    for (int i = j + 1; i < n; ++i) s -= a[static_cast<std::size_t>(j) * n + i] * x[i];
    x[j] = s / a[static_cast<std::size_t>(j) * n + j];
  }
}

// One V-cycle from coarse level l (1-based in mg.LEVEL[l-1]) on its B into its X.
void cycle(BalanceMultigrid& mg, int l) {
  MgLevel& L = mg.LEVEL[l - 1];
  double* b = L.B.data();
  double* x = L.X.data();
  double* r = L.R.data();
  const double* d = L.DIAG.data();
  if (l == mg.NLEVEL) {
    if (mg.DENSE.size() > 0)
      coarsest_solve(mg, L, b, x);
    else  // a coarsest level too large to factor: a Jacobi step
      parallel_for(L.n, [&](int i) { x[i] = d[i] > 0.0 ? MG_JACOBI * b[i] / d[i] : 0.0; });
    return;
  }
  parallel_for(L.n, [&](int i) { x[i] = d[i] > 0.0 ? MG_JACOBI * b[i] / d[i] : 0.0; });
  coarse_product(L, x, r);
  parallel_for(L.n, [&](int i) { r[i] = b[i] - r[i]; });
  MgLevel& C = mg.LEVEL[l];
  const int* ms = C.MSTART.data();
  const int* mem = C.MEMBER.data();
  double* cb = C.B.data();
  parallel_for(C.n, [&](int k) {
    double s = 0.0;
    for (int q = ms[k]; q < ms[k + 1]; ++q) s += r[mem[q]];
    cb[k] = s;
  });
  cycle(mg, l + 1);
  const double* cx = C.X.data();
  parallel_for(C.n, [&](int k) {
    const double c = MG_OVERCORRECT * cx[k];
    for (int q = ms[k]; q < ms[k + 1]; ++q) x[mem[q]] += c;
  });
  coarse_product(L, x, r);
  parallel_for(L.n, [&](int i) { x[i] += d[i] > 0.0 ? MG_JACOBI * (b[i] - r[i]) / d[i] : 0.0; });
}

}  // namespace

void build_balance_multigrid(int NT, const Faces& f, const RArray1& TRANS, const RArray1& DIAG, BalanceMultigrid& mg) {
  mg = BalanceMultigrid{};
  // level 0 as a graph, for the aggregation only
  Graph g;
  g.n = NT;
  g.start.assign(static_cast<std::size_t>(NT) + 1, 0);
  for (int e = 1; e <= NT; ++e) {
    for (int k = 1; k <= 4; ++k) {
      const int nb = f.NEIGH(k, e);
      const double t = nb != 0 ? TRANS(f.SIDE_CNC(k, e)) : 0.0;
      if (!(t > 0.0)) continue;
      g.col.push_back(nb - 1);
      g.w.push_back(t);
    }
    g.start[static_cast<std::size_t>(e)] = static_cast<int>(g.col.size());
  }
  (void)DIAG;
  int nfine = NT;
  while (mg.NLEVEL < MG_MAXLEVELS && nfine > MG_COARSEST) {
    // two rounds of pairing: groups of up to four
    std::vector<int> g1, g2;
    const int n1 = pair_up(g, g1);
    Graph h = coarse_graph(g, g1, n1);
    const int n2 = pair_up(h, g2);
    std::vector<int> group(static_cast<std::size_t>(g.n));
    for (int i = 0; i < g.n; ++i) group[static_cast<std::size_t>(i)] = g2[static_cast<std::size_t>(g1[static_cast<std::size_t>(i)])];
    if (n2 > 0.9 * nfine) break;  // the graph no longer shrinks (pieces of one node)
    Graph c = coarse_graph(g, group, n2);
    MgLevel& L = mg.LEVEL[mg.NLEVEL++];
    L.n = n2;
    to_array(c.start, L.START);
    to_array(c.col, L.COL);
    to_array(c.w, L.W);
    L.DIAG.resize(n2, 0.0);
    for (int i = 0; i < n2; ++i) {
      double s = 0.0;
      for (int q = c.start[static_cast<std::size_t>(i)]; q < c.start[static_cast<std::size_t>(i) + 1]; ++q)
        s += c.w[static_cast<std::size_t>(q)];
      L.DIAG.data()[i] = s;
    }
    std::vector<int> mstart(static_cast<std::size_t>(n2) + 1, 0), member(static_cast<std::size_t>(g.n));
    for (int i = 0; i < g.n; ++i) ++mstart[static_cast<std::size_t>(group[static_cast<std::size_t>(i)]) + 1];
    for (int k = 0; k < n2; ++k) mstart[static_cast<std::size_t>(k) + 1] += mstart[static_cast<std::size_t>(k)];
    std::vector<int> fill(mstart.begin(), mstart.end() - 1);
    for (int i = 0; i < g.n; ++i) member[static_cast<std::size_t>(fill[static_cast<std::size_t>(group[static_cast<std::size_t>(i)])]++)] = i;
    to_array(mstart, L.MSTART);
    to_array(member, L.MEMBER);
    L.B.resize(n2, 0.0);
    L.X.resize(n2, 0.0);
    L.R.resize(n2, 0.0);
    g = std::move(c);
    nfine = n2;
  }
  if (mg.NLEVEL == 0) return;
  mg.R0.resize(NT, 0.0);
  // the coarsest level factored densely
  const MgLevel& L = mg.LEVEL[mg.NLEVEL - 1];
  const int n = L.n;
  if (n > MG_DENSE_MAX) return;
  mg.DENSE.resize(n * n, 0.0);
  double* a = mg.DENSE.data();
  for (int i = 0; i < n; ++i) {
    a[static_cast<std::size_t>(i) * n + i] = L.DIAG.data()[i] * (1.0 + MG_COARSE_SHIFT);
    for (int q = L.START.data()[i]; q < L.START.data()[i + 1]; ++q)
      a[static_cast<std::size_t>(i) * n + L.COL.data()[q]] -= L.W.data()[q];
  }
  for (int j = 0; j < n; ++j) {  // Cholesky by columns, lower part
    double djj = a[static_cast<std::size_t>(j) * n + j];
    for (int k = 0; k < j; ++k) djj -= a[static_cast<std::size_t>(k) * n + j] * a[static_cast<std::size_t>(k) * n + j];
    if (!(djj > 0.0)) djj = L.DIAG.data()[j] > 0.0 ? MG_COARSE_SHIFT * L.DIAG.data()[j] : 1.0;
    const double ljj = std::sqrt(djj);
    a[static_cast<std::size_t>(j) * n + j] = ljj;
    for (int i = j + 1; i < n; ++i) {
      double s = a[static_cast<std::size_t>(j) * n + i];
      for (int k = 0; k < j; ++k) s -= a[static_cast<std::size_t>(k) * n + i] * a[static_cast<std::size_t>(k) * n + j];
      a[static_cast<std::size_t>(j) * n + i] = s / ljj;
    }
  }
}

void apply_balance_multigrid(int NT, const Faces& f, const RArray1& TRANS, const RArray1& DIAG, BalanceMultigrid& mg,
                             const RArray1& R, RArray1& Z) {
  const double* b = R.data();
  double* x = Z.data();
  double* r = mg.R0.data();
  const double* d = DIAG.data();
  parallel_for(NT, [&](int e) { x[e] = d[e] > 0.0 ? MG_JACOBI * b[e] / d[e] : 0.0; });
  element_product(NT, f, TRANS, DIAG, x, r);
  parallel_for(NT, [&](int e) { r[e] = b[e] - r[e]; });
  MgLevel& C = mg.LEVEL[0];
  const int* ms = C.MSTART.data();
  const int* mem = C.MEMBER.data();
  double* cb = C.B.data();
  parallel_for(C.n, [&](int k) {
    double s = 0.0;
    for (int q = ms[k]; q < ms[k + 1]; ++q) s += r[mem[q]];
    cb[k] = s;
  });
  cycle(mg, 1);
  const double* cx = C.X.data();
  parallel_for(C.n, [&](int k) {
    const double c = MG_OVERCORRECT * cx[k];
    for (int q = ms[k]; q < ms[k + 1]; ++q) x[mem[q]] += c;
  });
  element_product(NT, f, TRANS, DIAG, x, r);
  parallel_for(NT, [&](int e) { x[e] += d[e] > 0.0 ? MG_JACOBI * (b[e] - r[e]) / d[e] : 0.0; });
}

double balance_multigrid_bytes(const BalanceMultigrid& mg) {
  double s = 8.0 * mg.R0.size() + 8.0 * mg.DENSE.size();
  for (int l = 0; l < mg.NLEVEL; ++l) {
    const MgLevel& L = mg.LEVEL[l];
    s += 4.0 * (L.START.size() + L.COL.size() + L.MSTART.size() + L.MEMBER.size());
    s += 8.0 * (L.W.size() + L.DIAG.size() + L.B.size() + L.X.size() + L.R.size());
  }
  return s;
}

}  // namespace quelm
