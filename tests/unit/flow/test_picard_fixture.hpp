// A small subsurface problem for the tests of the Picard system, the
// nonlinear iteration and the mass balance: a rectangular surface grid
// extruded into layers by the mesh routines, van Genuchten soil per layer,
// every array of the flow step sized as the driver sizes it, and the run
// listing, standard output and convergence log going to files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/atmospheric.hpp"
#include "boundary/prescribed.hpp"
#include "boundary/seepage.hpp"
#include "common/iounit.hpp"
#include "common/mb_hgraph.hpp"
#include "flow/characteristics.hpp"
#include "flow/chparm.hpp"
#include "flow/masbal.hpp"
#include "flow/newton.hpp"
#include "flow/picard.hpp"
#include "flow/zura3v.hpp"
#include "mesh/geometry.hpp"
#include "mesh/grid_input.hpp"
#include "mesh/materials.hpp"
#include "mesh/mesh3d.hpp"
#include "mesh/pattern.hpp"
#include "support/workdir.hpp"

namespace quelm::test {

inline constexpr double STEADY_DT = 1.7e+100;  // the step of a steady-state run

struct Layering {
  int nx = 3, ny = 3;        // surface nodes per row and column
  double dx = 1.0, dy = 1.0;  // spacing
  double top = 0.0;          // surface elevation
  double depth = 1.0;        // thickness of the mesh
  std::vector<double> zratio = {1.0};
  // per layer, from the top
  std::vector<double> kx = {1.0}, ky = {1.0}, kz = {1.0};
  double porosity = 0.4, storage = 0.0;
  double vgn = 2.0, vgrmc = 0.05, vgpsat = -1.0;
};

// 41 x 37 surface nodes over three anisotropic layers (6,068 nodes): enough
// elements for several colour blocks and solver strips, for the tests that
// compare loops on one and several threads.
inline Layering threaded_layering() {
  Layering L;
  L.nx = 41;
  L.ny = 37;
  L.dx = 2.0;
  L.dy = 3.0;
  L.depth = 3.0;
  L.zratio = {0.2, 0.3, 0.5};
  L.kx = {1.0, 0.2, 5.0};
  L.ky = {0.7, 0.3, 4.0};
  L.kz = {0.5, 0.05, 2.0};
  L.storage = 1e-4;
  return L;
}

struct FlowCase {
  TempDir dir;
  Channels io{dir.path()};
  RunParams p;
  Mesh m;
  Geometry g;
  Pattern pat;
  SoilInput soil;
  vg VG;
  Materials mat;
  SoilChar sc;
  Heads h;
  FlowSystem sys;
  NodalFluxes q;
  Prescribed bc;
  AtmosphericState atm;
  Seepage sf;
  mb_hgraph mb;
  RunStats stats;
  normvl nv;
  NonlinearStep st;

  // IOPT 1 builds the Picard system (sorted tetrahedra, upper pattern),
  // otherwise the Newton system (generated order, full rows, direct solver).
  explicit FlowCase(const Layering& L, int LUMP = 0, int IOPT = 1) {
    dir.write("output/.keep", "");
    io.open_output(ch::listing, "listing.txt");
    io.open_output(ch::console, "console.txt");
    io.open_output(ch::convergence, "convergence.txt");
    p.IOPT = IOPT;
    p.ISOLV = 3;
    p.TETAF = 1.0;
    p.LUMP = LUMP;
    p.KSLOPE = 0;
    p.ITMXCG = 500;
    p.TOLCG = 1e-15;
    p.ITUNS = 20;
    p.TOLUNS = 1e-10;
    p.TOLSWI = 1e30;
    p.ERNLMX = 1e30;
    p.L2NORM = 0;
    p.NLRELX = 0;
    p.OMEGA = 1.0;

    // surface grid, alternating diagonals
    m.NNOD = L.nx * L.ny;
    m.NTRI = 2 * (L.nx - 1) * (L.ny - 1);
    m.NSTR = static_cast<int>(L.zratio.size());
    m.NZONE = 1;
    m.N1 = 30;
    m.IVERT = 0;
    m.BASE = L.depth;
    size_mesh(m);
    for (int k = 1; k <= m.NSTR; ++k) m.ZRATIO(k) = L.zratio[static_cast<std::size_t>(k - 1)];
    auto node = [&](int i, int j) { return j * L.nx + i + 1; };
    for (int j = 0; j < L.ny; ++j)
      for (int i = 0; i < L.nx; ++i) {
        m.X(node(i, j)) = L.dx * i;
        m.Y(node(i, j)) = L.dy * j;
        m.Z(node(i, j)) = L.top;
      }
    int t = 0;
    for (int j = 0; j + 1 < L.ny; ++j)
      for (int i = 0; i + 1 < L.nx; ++i) {
        const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
        const int tri[2][3] = {{a, b, c}, {a, c, d}};
        const int alt[2][3] = {{a, b, d}, {b, c, d}};
        for (int s = 0; s < 2; ++s) {
          ++t;
          for (int k = 0; k < 3; ++k) m.TRIANG(k + 1, t) = ((i + j) % 2 == 0 ? tri : alt)[s][k];
          m.TRIANG(4, t) = 1;
        }
      }
    grdsys(io, p, m, g);
    if (IOPT == 1) {
      strpic(io, m, pat);
      tetpic(m, pat);
    } else {
      strnew(io, m, pat);
      tetnew(m, pat);
      topia(m.N, pat);
    }

    auto per_layer = [&](const std::vector<double>& v) {
      RArray2 a(m.NSTR, 1);
      for (int l = 1; l <= m.NSTR; ++l) a(l, 1) = v[static_cast<std::size_t>(std::min<int>(l, v.size()) - 1)];
      return a;
    };
    soil.IVGHU = 0;
    soil.PERMX = per_layer(L.kx);
    soil.PERMY = per_layer(L.ky);
    soil.PERMZ = per_layer(L.kz);
    soil.POROS = per_layer({L.porosity});
    soil.ELSTOR = per_layer({L.storage});
    soil.VGNCELL = per_layer({L.vgn});
    soil.VGRMCCELL = per_layer({L.vgrmc});
    soil.VGPSATCELL = per_layer({L.vgpsat});
    soil.chord_rec.PMIN = -1.0e10;
    tpnodi(io, m, soil, RArray2(), RArray2(), mat, VG);
    hu HU;
    quelm::bc BC;
    chparm(io, m.N, mat.SNODI, mat.PNODI, soil.IVGHU, VG, HU, BC);
    size_soil_char(sc, m.N, m.NT, soil.IVGHU);

    size_heads(h, m.N);
    size_flow_system(sys, m.N, m.NNOD, pat.NTERM, 2 * m.N, LUMP);
    if (IOPT != 1) size_newton_system(io, pat, m.N, p.ISOLV, sys);
    size_nodal_fluxes(q, m.N, 2 * m.N);
    bc.DIRNOD.resize(2 * m.N);
    bc.DIRVAL.resize(2 * m.N);
    bc.NEUNOD.resize(m.N);
    bc.NEUVAL.resize(m.N);
    size_atmospheric(atm, m.NNOD);
    size_normvl(nv, p.ITUNS);
  }

  int N() const { return m.N; }
  // Node of surface node s (1..NNOD) on layer interface k (0 surface .. NSTR base).
  int node(int s, int k) const { return k * m.NNOD + s; }

  // PTIMEP = PNEW = head(i), POLD, PTNEW, PTOLD as the driver sets them.
  template <class F>
  void set_heads(F head) {
    for (int i = 1; i <= m.N; ++i) h.PTIMEP(i) = h.PNEW(i) = head(i);
    start_step();
  }
  void start_step() {
    for (int i = 1; i <= m.N; ++i) h.POLD(i) = h.PNEW(i);
    weight(m.N, p.TETAF, h.PNEW, h.PTIMEP, h.PTNEW);
    for (int i = 1; i <= m.N; ++i) h.PTOLD(i) = h.PTNEW(i);
  }
  void add_dirichlet(int node, double head) {
    ++bc.NDIR;
    bc.DIRNOD(bc.NDIR) = node;
    bc.DIRVAL(bc.NDIR) = head;
  }
  void add_neumann(int node, double flux) {
    ++bc.NQ;
    bc.NEUNOD(bc.NQ) = node;
    bc.NEUVAL(bc.NQ) = flux;
  }

  // The element values CKRWE, ET1E, PEL of the nodal characteristics, as
  // picuns forms them (the iteration forms them inside its assembly and
  // leaves these arrays alone).
  void element_values() {
    nodelt(m.NT, m.TETRA, sc.CKRW, sc.CKRWE);
    nodelt(m.NT, m.TETRA, sc.ET1, sc.ET1E);
    nodelt(m.NT, m.TETRA, mat.PNODI, mat.PEL);
  }
  void picard_once(double DELTAT) {
    int itlin = 0, lsfail = 0;
    picard(io, p, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, bc, atm, sf, stats, itlin, lsfail);
  }
  void step(double DELTAT) {
    zura3v(io, p, DELTAT, m, g, pat, soil, VG, mat, h, sc, sys, q, bc, atm, sf, mb, stats, nv, st);
  }
  // Sum over the surface area of the mesh.
  double area() const {
    double a = 0.0;
    for (int i = 1; i <= m.NNOD; ++i) a += g.ARENOD(i);
    return a;
  }
  std::string read(const std::string& name) {
    io.flush_all();
    return dir.read(name);
  }
};

// Dense copy of a matrix stored on the symmetric pattern (both triangles).
inline std::vector<std::vector<double>> dense(const Pattern& pat, int N, const RArray1& c) {
  std::vector<std::vector<double>> a(static_cast<std::size_t>(N), std::vector<double>(static_cast<std::size_t>(N)));
  for (int i = 1; i <= N; ++i)
    for (int k = pat.TOPOL(i); k < pat.TOPOL(i + 1); ++k) {
      const int j = pat.JA(k);
      a[i - 1][j - 1] = c(k);
      a[j - 1][i - 1] = c(k);
    }
  return a;
}

// Dense copy of a storage matrix: the diagonal per node when lumped, else the
// matrix on the symmetric pattern.
inline std::vector<std::vector<double>> dense_storage(const Pattern& pat, int N, bool lumped, const RArray1& matrix,
                                                      const RArray1& diagonal) {
  if (!lumped) return dense(pat, N, matrix);
  std::vector<std::vector<double>> a(static_cast<std::size_t>(N), std::vector<double>(static_cast<std::size_t>(N)));
  for (int i = 1; i <= N; ++i) a[i - 1][i - 1] = diagonal(i);
  return a;
}

}  // namespace quelm::test
