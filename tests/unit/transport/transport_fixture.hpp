// Meshes and transport states for the transport tests, built in memory.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "input/params.hpp"
#include "mesh/geometry.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "transport/transport.hpp"
#include "unit/mesh/fixtures.hpp"

namespace quelm::test {

// A block over a surface grid of nx x ny squares of size h (each cut in two
// triangles, the diagonals alternating), extruded in nz layers of total
// depth depth; the surface optionally tilted (z = sx x + sy y); the faces,
// the face geometry and the Picard pattern built.
struct Block {
  ListingDir d;
  Mesh m;
  Geometry g;
  Pattern pat;
  TransportState t;

  Block(int nx, int ny, int nz, double h = 1.0, double depth = 1.0, double sx = 0.0, double sy = 0.0) {
    std::vector<std::array<double, 3>> nodes;
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) nodes.push_back({i * h, j * h, sx * i * h + sy * j * h});
    auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    std::vector<std::array<int, 4>> tris;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), e = id(i, j + 1);
        if ((i + j) % 2 == 0) {
          tris.push_back({a, b, c, 1});
          tris.push_back({a, c, e, 1});
        } else {
          tris.push_back({a, b, e, 1});
          tris.push_back({b, c, e, 1});
        }
      }
    m = surface_mesh(nodes, tris, std::vector<double>(static_cast<std::size_t>(nz), 1.0 / nz), 0, depth);
    RunParams p;
    p.IOPT = 1;
    grdsys(d.io, p, m, g);
    int count = 0;
    PatternError ierr{};
    strpic(d.io, m, pat);
    chkpic(d.io, m.N, pat, count, ierr);
    tetpic(m, pat);
    connection_new(m.N, m.NT, m.TETRA, m.X, m.Y, m.Z, t.fc);
    face_geometry(m, m.NNOD, t.fc);
    t.tp.ALPHAL.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.ALPHAT.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.KD.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.DECAY.resize(m.NSTR, m.NZONE, 0.0);
    t.tp.NTLAY = 3 * m.NTRI;
    size_transport(t, m, pat.NTERM);
    t.PHIEL.fill(0.4);
    t.SWOLD.fill(1.0);
    t.SWNEW.fill(1.0);
    t.SWPINT_EL.fill(1.0);
    t.SWINT_EL.fill(1.0);
  }

  // VN of the uniform Darcy flux q on every face (positive out of PLIST(1, f)).
  void uniform_flux(double qx, double qy, double qz) {
    RArray1 U(m.NT, qx), V(m.NT, qy), W(m.NT, qz);
    for (int f = 1; f <= t.fc.NFACE; ++f) t.fc.FACES_FACETYPE(f) = t.fc.PLIST(2, f) != 0 ? -1 : 2;
    // boundary faces take the same uniform flux as prescribed normal flux
    for (int f = 1; f <= t.fc.NFACE; ++f) {
      if (t.fc.PLIST(2, f) != 0) continue;
      const int e = t.fc.PLIST(1, f);
      int k = 1;
      while (t.fc.SIDE_CNC(k, e) != f) ++k;
      double n[3];
      evalelementfacenormal(e, k, n, t.fc, m.XC, m.YC, m.ZC);
      t.fc.FACES_NEUMANNFLUX(f) = qx * n[0] + qy * n[1] + qz * n[2];
    }
    fluxtra(2, t.fc, m.X, m.Y, m.Z, m.XC, m.YC, m.ZC, U, V, W, t.FACEFLUX, t.BKCFLOWINT_NODE, t.VN);
  }

  double mass(const RArray1& c, const RArray1& s) const {
    return solute_mass(m.NT, c, s, t.PHIEL, g.VOLU, RArray1(m.NT, 0.0), 0.0);
  }
};

inline void random_field(RArray1& c, unsigned seed, double lo = 0.0, double hi = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  for (int i = 1; i <= c.size(); ++i) c(i) = u(gen);
}

// The surface nodes (the first NNOD) held at concentration c: the Dirichlet
// list and the per-node flags and values the transport solve reads.
inline void hold_top_nodes(TransportState& t, const Mesh& m, double c) {
  t.NDIRC = m.NNOD;
  t.DIRNODC.resize(m.NNOD);
  t.DIRVALC.resize(m.NNOD);
  t.PUNTDIRC_NODE.resize(m.N, 0);
  t.VALDIRC_NODE.resize(m.N, 0.0);
  for (int i = 1; i <= m.NNOD; ++i) {
    t.DIRNODC(i) = i;
    t.DIRVALC(i) = c;
    t.PUNTDIRC_NODE(i) = 1;
    t.VALDIRC_NODE(i) = c;
  }
}

}  // namespace quelm::test
