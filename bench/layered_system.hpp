// The Picard matrix of a layered tetrahedral mesh for the solver
// benchmarks, built here as the run builds it: a structured surface
// triangulation (NX x NX nodes, two triangles per cell) extruded in NSTR
// layers, node k*NNOD + m below surface node m, each prism cut into three
// tetrahedra.  The matrix is the linear-element Laplacian plus a lumped mass
// term (storage over a time step; none in a steady-state system), with a
// strip of surface nodes held at prescribed head by the penalty diagonal, as
// the Picard assembly leaves it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quelm::bench {

inline constexpr int NSTR = 19;  // 20 node levels: NX*NY surface nodes, 20*NX*NY nodes
inline constexpr int NX_SMALL = 100, NX_LARGE = 200;  // square surfaces: 200,000 and 800,000 nodes
inline constexpr double DX = 10.0, DZ = 0.5;          // metres: thin layers, as in a catchment
inline constexpr double STORAGE = 0.02;               // lumped mass coefficient of a transient step (storage / time step)
inline constexpr double PENALTY = 1.0e-9 * 1.7e+100;
inline constexpr double RMIN = 1.7e-100;

struct PicardSystem {
  int N = 0, NTERM = 0;
  std::vector<int> TOPOL, JA, NODDIR;
  std::vector<double> COEF1, TNOTI;
};

// Element stiffness (gradients of the barycentric functions) of a tetrahedron.
inline void element_stiffness(const std::array<std::array<double, 3>, 4>& p, double k[4][4], double& vol) {
  double m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = p[r + 1][c] - p[0][c];
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  vol = std::abs(det) / 6.0;
  // Rows of inv(m)^T are the gradients of the functions of vertices 1..3.
  double inv[3][3];
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  double g[4][3];
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) g[a + 1][c] = inv[c][a];
  for (int c = 0; c < 3; ++c) g[0][c] = -(g[1][c] + g[2][c] + g[3][c]);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) k[a][b] = vol * (g[a][0] * g[b][0] + g[a][1] * g[b][1] + g[a][2] * g[b][2]);
}

inline PicardSystem build_system(const int NX, const double storage = STORAGE) {
  const int NY = NX;
  const int nnod = NX * NY;
  const int n = nnod * (NSTR + 1);
  std::vector<std::array<double, 3>> xyz(static_cast<std::size_t>(n));
  for (int k = 0; k <= NSTR; ++k)
    for (int j = 0; j < NY; ++j)
      for (int i = 0; i < NX; ++i) {
        const double relief = 5.0 * std::sin(0.05 * i) * std::cos(0.04 * j);
        xyz[static_cast<std::size_t>(k) * nnod + j * NX + i] = {i * DX, j * DX, relief - k * DZ};
      }
  // Surface triangles (0-based surface nodes), then three tetrahedra per prism:
  // with the triangle's nodes sorted a < b < c, the diagonal of every side face
  // runs from the lower-numbered top node down, so neighbouring prisms match.
  std::vector<std::array<int, 3>> tri;
  for (int j = 0; j + 1 < NY; ++j)
    for (int i = 0; i + 1 < NX; ++i) {
      const int v00 = j * NX + i, v10 = v00 + 1, v01 = v00 + NX, v11 = v01 + 1;
      tri.push_back({v00, v10, v11});
      tri.push_back({v00, v11, v01});
    }
  std::vector<std::array<int, 4>> tets;
  tets.reserve(tri.size() * 3 * NSTR);
  for (int k = 0; k < NSTR; ++k)
    for (auto t : tri) {
      std::sort(t.begin(), t.end());
      const int top = k * nnod, bot = (k + 1) * nnod;
      const int a = t[0] + top, b = t[1] + top, c = t[2] + top;
      const int a2 = t[0] + bot, b2 = t[1] + bot, c2 = t[2] + bot;
      tets.push_back({a, b, c, c2});
      tets.push_back({a, b, b2, c2});
      tets.push_back({a, a2, b2, c2});
    }

  // Upper pattern, diagonal first.
  std::vector<std::vector<int>> cols(static_cast<std::size_t>(n));
  for (const auto& t : tets)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (t[c] > t[r]) cols[t[r]].push_back(t[c]);
  PicardSystem s;
  s.N = n;
  s.TOPOL.assign(static_cast<std::size_t>(n) + 1, 1);
  for (int i = 0; i < n; ++i) {
    auto& c = cols[i];
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    s.JA.push_back(i + 1);
    for (int j : c) s.JA.push_back(j + 1);
    s.TOPOL[i + 1] = static_cast<int>(s.JA.size()) + 1;
  }
  s.NTERM = static_cast<int>(s.JA.size());
  s.COEF1.assign(static_cast<std::size_t>(s.NTERM), 0.0);
  auto position = [&](int row, int col) {  // 0-based row and column
    const auto first = s.JA.begin() + (s.TOPOL[row] - 1), last = s.JA.begin() + (s.TOPOL[row + 1] - 1);
    return static_cast<std::size_t>(std::lower_bound(first + 1, last, col + 1) - s.JA.begin());
  };
  for (const auto& t : tets) {
    std::array<std::array<double, 3>, 4> p;
    for (int r = 0; r < 4; ++r) p[r] = xyz[t[r]];
    double ke[4][4], vol;
    element_stiffness(p, ke, vol);
    for (int r = 0; r < 4; ++r) {
      s.COEF1[s.TOPOL[t[r]] - 1] += ke[r][r] + storage * vol / 4.0;
      for (int c = 0; c < 4; ++c)
        if (t[c] > t[r]) s.COEF1[position(t[r], t[c])] += ke[r][c];
    }
  }
  // Right-hand side: a smooth field, zero on the held rows (a strip of the
  // surface along one edge, as a ponded outlet).
  s.TNOTI.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s.TNOTI[i] = std::sin(1e-3 * i) + 0.1 * std::cos(0.37 * i);
  for (int j = 0; j < NY; ++j)
    for (int i = 0; i < 3; ++i) {
      const int node = j * NX + i;
      s.NODDIR.push_back(node + 1);
      s.COEF1[s.TOPOL[node] - 1] = PENALTY;
      s.TNOTI[node] = 0.0;
    }
  return s;
}

}  // namespace quelm::bench
