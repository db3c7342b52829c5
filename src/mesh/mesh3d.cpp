/*
 * Turns the surface triangulation into the tetrahedral mesh and its derived data. grdsys drives
 * the start-up: it checks and sorts the triangles, has gen3d cut the prisms and place the buried
 * nodes, optionally replaces the coordinates from a file, then computes volumes, node lists and
 * colours. The order matters, as later steps read what earlier ones left in m. With IPRT1 = 3 the
 * run ends inside gen3d.
 */
#include "mesh/mesh3d.hpp"

#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"
#include "mesh/geometry.hpp"
#include "mesh/grid_input.hpp"

namespace quelm {

namespace {

constexpr double RMAX = 1.7e+100;

const Format fmt_stop("(//,' IPRT1=3: Program terminating after output of X, Y, Z',' coordinate values')");
const Format fmt_coord_head("(2I7,'  NNOD   N')");
const Format fmt_coord_node("(I7,3(1PE15.6))");
const Format fmt_grid3d_head("(3I9)");
const Format fmt_grid3d_tetra("(5I7)");
const Format fmt_grid3d_node("(3(1PE15.6))");
const Format fmt_grid2d_head("(2I7,1x,'1 0')");
const Format fmt_grid2d_node("('N ',I7,2(1PE15.6))");
const Format fmt_grid2d_tri("('E ',5I7,'.')");

void centroids(Mesh& m) {
  nodelt(m.NT, m.TETRA, m.X, m.XC);
  nodelt(m.NT, m.TETRA, m.Y, m.YC);
  nodelt(m.NT, m.TETRA, m.Z, m.ZC);
}

// The three tetrahedra of every prism, layer by layer from the top.
void cut_prisms(Mesh& m) {
  int e = 0;
  for (int l = 1; l <= m.NSTR; ++l) {
    const int u = (l - 1) * m.NNOD;
    const int w = l * m.NNOD;
    for (int t = 1; t <= m.NTRI; ++t) {
      const int p = m.TRIANG(1, t), q = m.TRIANG(2, t), r = m.TRIANG(3, t), z = m.TRIANG(4, t);
      // u and w are the node offsets of the upper and lower interface. With p < q < r each side
      // face is split from its higher-numbered node above to its lower-numbered one below, so
      // prisms sharing a face cut it along the same diagonal. With NNOD = 4, triangle 1, 2, 3 of
      // layer 1 gives {1,2,3,5}, {5,6,7,3}, {2,3,6,5}.
      const int cut[3][4] = {{u + p, u + q, u + r, w + p}, {w + p, w + q, w + r, u + r}, {u + q, u + r, w + q, w + p}};
      for (const auto& c : cut) {
        ++e;
        for (int i = 1; i <= 4; ++i) m.TETRA(i, e) = c[i - 1];
        m.TETRA(5, e) = z;
      }
    }
  }
}

// X, Y of every buried node from its surface node; Z by the IVERT rule.
void buried_nodes(Mesh& m) {
  double zmin = RMAX;
  for (int i = 1; i <= m.NNOD; ++i)
    if (m.Z(i) < zmin) zmin = m.Z(i);
  double s = 0.0;
  for (int k = 1; k <= m.NSTR; ++k) {
    // The fraction of the total depth down to interface k: ratios 0.25, 0.75 give 0.25, then 1.
    s += m.ZRATIO(k);
    const int off = k * m.NNOD;
    for (int i = 1; i <= m.NNOD; ++i) {
      const double zs = m.Z(i);
      double z = 0.0;
      switch (m.IVERT) {
        case 0: z = zs - m.BASE * s; break;
        // Layers flatten with depth towards a level base at zmin - BASE: zs = 10, zmin = 8, BASE =
        // 2 gives 8 at s = 0.5 and 6 at s = 1.
        case 1: z = zs - (zs - zmin + m.BASE) * s; break;
        case 2: z = zmin - m.BASE * s; break;
        case 3: z = zs - m.DEPTH(i) * s; break;
        // Interfaces follow the surface except the last, which is level.
        case 4: z = k < m.NSTR ? zs - m.BASE * s : zmin - m.BASE; break;
        default: fatal_error("IVERT = " + std::to_string(m.IVERT) + " has no rule for the buried elevations");
      }
      m.X(off + i) = m.X(i);
      m.Y(off + i) = m.Y(i);
      m.Z(off + i) = z;
    }
  }
}

void export_mesh(Channels& io, const Mesh& m) {
  io.put(ch::listing, fmt_stop);
  io.put(ch::console, fmt_stop);

  io.put(ch::coordinates, fmt_coord_head, m.NNOD, m.N);
  for (int i = 1; i <= m.N; ++i) io.put(ch::coordinates, fmt_coord_node, i, m.X(i), m.Y(i), m.Z(i));

  io.put(ch::grid3d, fmt_grid3d_head, m.NNOD, m.N, m.NT);
  for (int e = 1; e <= m.NT; ++e) io.put(ch::grid3d, fmt_grid3d_tetra, m.TETRA.column(e));
  for (int i = 1; i <= m.N; ++i) io.put(ch::grid3d, fmt_grid3d_node, m.X(i), m.Y(i), m.Z(i));

  io.put(ch::grid2d_exp, fmt_grid2d_head, m.NTRI, m.NNOD);
  for (int i = 1; i <= m.NNOD; ++i) io.put(ch::grid2d_exp, fmt_grid2d_node, i, m.X(i), m.Y(i));
  for (int t = 1; t <= m.NTRI; ++t) io.put(ch::grid2d_exp, fmt_grid2d_tri, t, m.TRIANG.column(t));
}

}  // namespace

// Insertion sort within each row; k = 3 for TRIANG and k = 4 for TETRA keep the zone in its slot
// behind the nodes.
void riord(int nrows, IArray2& a, int k) {
  for (int r = 1; r <= nrows; ++r) {
    for (int i = 2; i <= k; ++i) {
      const int v = a(i, r);
      int j = i - 1;
      while (j >= 1 && a(j, r) > v) {
        a(j + 1, r) = a(j, r);
        --j;
      }
      a(j + 1, r) = v;
    }
  }
}

void nodelt(int NT, const IArray2& TETRA, const RArray1& nodal, RArray1& element) {
  // Each pass writes only its own element(e), so the threads need no ordering.
  QUELM_OMP(parallel for schedule(static) if (NT >= THREAD_MIN_LOOP))
  for (int e = 1; e <= NT; ++e)
    element(e) = element_mean(TETRA, nodal, e);
}

void gen3d(Channels& io, const RunParams& p, Mesh& m) {
  size_mesh(m);
  cut_prisms(m);
  buried_nodes(m);
  centroids(m);

  io.open_output(ch::grid3d, "output/grid3d");
  io.open_output(ch::grid2d_exp, "output/grid2d.exp");
  if (p.IPRT1 == 3) {
    export_mesh(io, m);
    stop_run(RUN_COMPLETED);
  }
  io.close(ch::grid3d);
  io.close(ch::grid2d_exp);
}

void grdsys(Channels& io, const RunParams& p, Mesh& m, Geometry& g) {
  size_mesh(m);
  check_triang(io, m);
  check_ivert(io, m);

  riord(m.NTRI, m.TRIANG, 3);
  area2d(io, m, g);
  gen3d(io, p, m);

  if (p.IPRT1 == -1) {
    FreeReader& rd = io.in(ch::node_coordinates);
    for (int i = 1; i <= m.N; ++i) {
      const std::string what = "X, Y, Z of node " + std::to_string(i) + " in the node-coordinate input file";
      rd.read(what, m.X(i), m.Y(i), m.Z(i));
    }
    // gen3d took the centroids from the generated coordinates, so they are redone.
    centroids(m);
  }

  // tetpic needs ascending local nodes, since the upper pattern holds no column below its row. The
  // sort precedes the node lists because they record local vertex positions.
  if (p.IOPT == 1) riord(m.NT, m.TETRA, 4);
  volbas(io, m, g);
  // The node lists serve only the loops that gather on several threads.
  if (thread_count() > 1) build_node_elements(m.N, m.NT, m.TETRA, m.node_elements);
  build_element_colours(m.N, m.NT, m.TETRA, m.colours);
}

}  // namespace quelm
