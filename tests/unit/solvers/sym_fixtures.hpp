// Small symmetric systems in the Picard storage (upper triangle, diagonal
// first, 1-based positions and columns), dense references to check them
// against, and a runner that calls the solver with its own run listing.
#pragma once

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/iounit.hpp"
#include "solvers/symslv.hpp"
#include "support/workdir.hpp"

namespace quelm::test {

constexpr double PENALTY = 1.0e-9 * 1.7e+100;  // the diagonal of a prescribed-head row
constexpr double RMIN = 1.7e-100;

struct SymSystem {
  int N = 0;
  std::map<std::pair<int, int>, double> upper;  // (i, j) with i <= j, 1-based
  std::vector<int> NODDIR;

  void set(int i, int j, double v) { upper[i <= j ? std::make_pair(i, j) : std::make_pair(j, i)] = v; }
  double at(int i, int j) const {
    auto it = upper.find(i <= j ? std::make_pair(i, j) : std::make_pair(j, i));
    return it == upper.end() ? 0.0 : it->second;
  }
  // A row held at prescribed head: penalty diagonal, couplings kept.
  void prescribe(int i) {
    set(i, i, PENALTY);
    NODDIR.push_back(i);
  }
};

struct Storage {
  int NTERM = 0;
  std::vector<int> TOPOL, JA;
  std::vector<double> COEF1;
};

inline Storage storage(const SymSystem& s) {
  Storage st;
  st.TOPOL.push_back(1);
  for (int i = 1; i <= s.N; ++i) {
    st.JA.push_back(i);
    st.COEF1.push_back(s.at(i, i));
    for (auto it = s.upper.lower_bound({i, i + 1}); it != s.upper.end() && it->first.first == i; ++it) {
      st.JA.push_back(it->first.second);
      st.COEF1.push_back(it->second);
    }
    st.TOPOL.push_back(static_cast<int>(st.JA.size()) + 1);
  }
  st.NTERM = static_cast<int>(st.JA.size());
  return st;
}

// y = A x from the entries, independently of the solver's kernels.
inline std::vector<double> reference_product(const SymSystem& s, const std::vector<double>& x) {
  std::vector<double> y(static_cast<std::size_t>(s.N), 0.0);
  for (const auto& [ij, v] : s.upper) {
    const auto [i, j] = ij;
    y[i - 1] += v * x[j - 1];
    if (i != j) y[j - 1] += v * x[i - 1];
  }
  return y;
}

// The factor as a dense upper-triangular matrix, U[(i-1)*N + (j-1)].
inline std::vector<double> dense_factor(const Storage& st, const std::vector<double>& coef2, int n) {
  std::vector<double> u(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 1; i <= n; ++i)
    for (int k = st.TOPOL[i - 1]; k < st.TOPOL[i]; ++k) u[(i - 1) * n + (st.JA[k - 1] - 1)] = coef2[k - 1];
  return u;
}

// (U^T U)(i, j), 1-based.
inline double utu(const std::vector<double>& u, int n, int i, int j) {
  double s = 0.0;
  for (int k = 1; k <= std::min(i, j); ++k) s += u[(k - 1) * n + (i - 1)] * u[(k - 1) * n + (j - 1)];
  return s;
}

// 1-D Laplacian on n nodes of [0, 1] (linear elements), ends held at zero head.
inline SymSystem laplace_1d(int n) {
  SymSystem s;
  s.N = n;
  const double h = 1.0 / (n - 1);
  for (int i = 1; i <= n; ++i) {
    s.set(i, i, (i == 1 || i == n ? 1.0 : 2.0) / h);
    if (i < n) s.set(i, i + 1, -1.0 / h);
  }
  s.prescribe(1);
  s.prescribe(n);
  return s;
}

// Seven-point Laplacian on the nodes of a box (spacing h), the boundary
// planes held at zero head unless `held` is false.  Node (a, b, c), 1-based,
// is a + nx*(b-1 + ny*(c-1)).
inline SymSystem laplace_3d(int nx, int ny, int nz, double h, bool held = true) {
  SymSystem s;
  s.N = nx * ny * nz;
  auto id = [&](int a, int b, int c) { return a + nx * (b - 1 + ny * (c - 1)); };
  const double w = 1.0 / (h * h);
  for (int c = 1; c <= nz; ++c)
    for (int b = 1; b <= ny; ++b)
      for (int a = 1; a <= nx; ++a) {
        const int i = id(a, b, c);
        s.set(i, i, 6.0 * w);
        if (a < nx) s.set(i, id(a + 1, b, c), -w);
        if (b < ny) s.set(i, id(a, b + 1, c), -w);
        if (c < nz) s.set(i, id(a, b, c + 1), -w);
      }
  if (!held) return s;
  for (int c = 1; c <= nz; ++c)
    for (int b = 1; b <= ny; ++b)
      for (int a = 1; a <= nx; ++a)
        if (a == 1 || a == nx || b == 1 || b == ny || c == 1 || c == nz) s.prescribe(id(a, b, c));
  return s;
}

// A random sparse symmetric matrix, strictly diagonally dominant (hence SPD),
// with about `per_row` upper couplings per row at random distances.
inline SymSystem random_spd(int n, int per_row, unsigned seed) {
  SymSystem s;
  s.N = n;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int> col(1, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < per_row; ++k) {
      const int j = col(gen);
      if (j != i) s.set(i, j, val(gen));
    }
  std::vector<double> rowsum(static_cast<std::size_t>(n), 0.0);
  for (const auto& [ij, v] : s.upper) {
    rowsum[ij.first - 1] += std::abs(v);
    rowsum[ij.second - 1] += std::abs(v);
  }
  std::uniform_real_distribution<double> extra(0.05, 1.0);
  for (int i = 1; i <= n; ++i) s.set(i, i, rowsum[i - 1] + extra(gen));
  return s;
}

struct Solved {
  std::vector<double> x, coef2;
  int ITLIN = 0;
  SymslvEnd how = SymslvEnd::converged;
  std::vector<std::string> lines;  // the run listing
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

inline Solved solve(const SymSystem& s, const std::vector<double>& b, int itmxcg, double tolcg,
                    double x_entry = 0.0) {
  const Storage st = storage(s);
  TempDir dir;
  Solved out;
  {
    Channels io(dir.path());
    io.open_output(ch::listing, "listing.txt");
    out.x.assign(static_cast<std::size_t>(s.N), x_entry);
    out.coef2.assign(static_cast<std::size_t>(st.NTERM), 0.0);
    std::vector<double> scr(5 * static_cast<std::size_t>(s.N), 0.0);
    out.how = symslv(io, ch::listing, s.N, st.NTERM, static_cast<int>(s.NODDIR.size()), out.ITLIN, itmxcg, tolcg,
                     RMIN, s.NODDIR, st.JA, st.TOPOL, out.x, b, st.COEF1, out.coef2, scr);
    io.close(ch::listing);
  }
  out.lines = split_lines(dir.read("listing.txt"));
  return out;
}

// The fields of a solver record "(1X,I4,2(1PE15.6),'  <<SYMMETRIC SOLVER>>')".
struct SolverRecord {
  int itlin = 0;
  double res = 0.0, real = 0.0;
};
inline SolverRecord parse_record(const std::string& line) {
  return {std::stoi(line.substr(1, 4)), std::stod(line.substr(5, 15)), std::stod(line.substr(20, 15))};
}

inline double max_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

}  // namespace quelm::test
