// Small meshes for the mesh tests, built in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/iounit.hpp"
#include "mesh/grid_input.hpp"
#include "mesh/mesh.hpp"
#include "support/workdir.hpp"

namespace quelm::test {

// A surface of triangles (node triples, zone) over nodes at (x, y, z),
// extruded in layers with the given ratios.
inline Mesh surface_mesh(const std::vector<std::array<double, 3>>& nodes, const std::vector<std::array<int, 4>>& tris,
                         std::vector<double> zratio = {1.0}, int ivert = 0, double base = 1.0) {
  Mesh m;
  m.NNOD = static_cast<int>(nodes.size());
  m.NTRI = static_cast<int>(tris.size());
  m.NSTR = static_cast<int>(zratio.size());
  m.NZONE = 1;
  for (const auto& t : tris) m.NZONE = std::max(m.NZONE, t[3]);
  m.N1 = 30;
  m.IVERT = ivert;
  m.BASE = base;
  size_mesh(m);
  for (int k = 1; k <= m.NSTR; ++k) m.ZRATIO(k) = zratio[static_cast<std::size_t>(k - 1)];
  for (int i = 1; i <= m.NNOD; ++i) {
    m.X(i) = nodes[static_cast<std::size_t>(i - 1)][0];
    m.Y(i) = nodes[static_cast<std::size_t>(i - 1)][1];
    m.Z(i) = nodes[static_cast<std::size_t>(i - 1)][2];
  }
  for (int t = 1; t <= m.NTRI; ++t)
    for (int j = 1; j <= 4; ++j) m.TRIANG(j, t) = tris[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(j - 1)];
  return m;
}

// The one-triangle surface (1, 2, 3) of the right triangle with legs 1.
inline Mesh one_triangle(std::vector<double> zratio = {1.0}, std::array<int, 3> order = {1, 2, 3}) {
  return surface_mesh({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, {{order[0], order[1], order[2], 1}},
                      std::move(zratio));
}

// A square [0, 2] x [0, 2] as a 3 x 3 grid of nodes in 8 triangles, the
// node numbers shuffled so that no triangle lists its nodes in order.
inline Mesh square_grid(std::vector<double> zratio, int ivert = 0, double base = 1.0) {
  // grid position (ix, iy) -> node number
  const int num[3][3] = {{5, 9, 2}, {7, 1, 8}, {3, 6, 4}};
  std::vector<std::array<double, 3>> nodes(9);
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 3; ++iy) nodes[static_cast<std::size_t>(num[ix][iy] - 1)] = {1.0 * ix, 1.0 * iy, 0.0};
  std::vector<std::array<int, 4>> tris;
  for (int ix = 0; ix < 2; ++ix)
    for (int iy = 0; iy < 2; ++iy) {
      const int a = num[ix][iy], b = num[ix + 1][iy], c = num[ix + 1][iy + 1], d = num[ix][iy + 1];
      if ((ix + iy) % 2 == 0) {
        tris.push_back({c, a, b, 1});
        tris.push_back({d, c, a, 1});
      } else {
        tris.push_back({b, d, a, 1});
        tris.push_back({c, d, b, 1});
      }
    }
  return surface_mesh(nodes, tris, std::move(zratio), ivert, base);
}

// An nx x ny grid of surface nodes at unit spacing in two triangles a cell;
// node numbers in grid order or, when scattered, a multiplicative
// permutation, and the triangles' own order scattered too when
// scatter_triangles is also set.
inline Mesh numbered_grid(int nx, int ny, bool scattered, std::vector<double> zratio, bool scatter_triangles) {
  const int nn = nx * ny;
  auto perm = [&](int k, int n) { return scattered ? static_cast<int>((static_cast<long long>(k) * 7919) % n) : k; };
  std::vector<std::array<double, 3>> nodes(static_cast<std::size_t>(nn));
  std::vector<int> num(static_cast<std::size_t>(nn));
  for (int k = 0; k < nn; ++k) {
    num[static_cast<std::size_t>(k)] = perm(k, nn) + 1;
    nodes[static_cast<std::size_t>(perm(k, nn))] = {1.0 * (k % nx), 1.0 * (k / nx), 0.0};
  }
  std::vector<std::array<int, 4>> tris;
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      auto n = [&](int a, int b) { return num[static_cast<std::size_t>(b * nx + a)]; };
      tris.push_back({n(i, j), n(i + 1, j), n(i + 1, j + 1), 1});
      tris.push_back({n(i, j), n(i + 1, j + 1), n(i, j + 1), 1});
    }
  if (scattered && scatter_triangles) {
    std::vector<std::array<int, 4>> t2(tris.size());
    const int nt = static_cast<int>(tris.size());
    for (int k = 0; k < nt; ++k) t2[static_cast<std::size_t>(perm(k, nt))] = tris[static_cast<std::size_t>(k)];
    tris = t2;
  }
  return surface_mesh(nodes, tris, std::move(zratio));
}

// A working directory with the run listing open on its channel.
struct ListingDir {
  TempDir dir;
  Channels io{dir.path()};
  ListingDir() {
    dir.write("output/.keep", "");  // the run's output folder
    io.open_output(ch::listing, "listing.txt");
  }
  std::string listing() {
    io.flush_all();
    return dir.read("listing.txt");
  }
};

}  // namespace quelm::test
