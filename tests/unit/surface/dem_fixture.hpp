// Hand-built surface tables of a small raster, as the DEM triangulation
// produces them.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "common/farray.hpp"
#include "surface/exchange.hpp"

namespace quelm {

// The surface tables of a raster in triangulation order, built by hand for
// the tests (what the DEM triangulation produces): corners numbered corner
// row by corner row from the north, blocks block-row by block-row, two
// triangles (TL, BL, BR) and (TL, BR, TR) per used block.
struct Dem {
  int NROW, NCOL, D;
  double DX = 10.0, DY = 20.0;
  RArray2 DEM_MAP;
  IArray2 INDCEL, INDCELWL, LAKES_MAP, NODI, CELL, TRIANG;
  IArray1 TP2D;
  RArray1 ELEV_CELLWL;
  int NNOD = 0, NBLOCK = 0, NTRI = 0, NCELL = 0;

  Dem(int nrow, int ncol, int d, std::initializer_list<int> zero_cells = {})
      : NROW(nrow), NCOL(ncol), D(d) {
    DEM_MAP.resize(nrow, ncol, 1.0);
    for (int c : zero_cells) DEM_MAP((c - 1) / ncol + 1, (c - 1) % ncol + 1) = 0.0;
    LAKES_MAP.resize(nrow, ncol, 0);
    build();
  }
  void build() {
    INDCEL.resize(NROW, NCOL, 0);
    INDCELWL.resize(NROW, NCOL, 0);
    ELEV_CELLWL.resize(NROW * NCOL, 0.0);
    NCELL = 0;
    for (int i = 1; i <= NROW; ++i)
      for (int j = 1; j <= NCOL; ++j)
        if (DEM_MAP(i, j) != 0.0) {
          ++NCELL;
          INDCELWL(i, j) = (i - 1) * NCOL + j;
          if (LAKES_MAP(i, j) <= 0) INDCEL(i, j) = (i - 1) * NCOL + j;
          ELEV_CELLWL((i - 1) * NCOL + j) = DEM_MAP(i, j);
        }
    NODI.resize(NROW + 1, NCOL + 1, 0);
    std::vector<std::pair<int, int>> blocks;
    for (int i0 = 1; i0 + D - 1 <= NROW; i0 += D)
      for (int j0 = 1; j0 + D - 1 <= NCOL; j0 += D) {
        bool used = false;
        for (int i = i0; i < i0 + D; ++i)
          for (int j = j0; j < j0 + D; ++j) used = used || DEM_MAP(i, j) != 0.0;
        if (!used) continue;
        blocks.push_back({i0, j0});
        NODI(i0, j0) = NODI(i0 + D, j0) = NODI(i0 + D, j0 + D) = NODI(i0, j0 + D) = -1;
      }
    NNOD = 0;
    for (int p = 1; p <= NROW + 1; ++p)
      for (int q = 1; q <= NCOL + 1; ++q)
        if (NODI(p, q) != 0) NODI(p, q) = ++NNOD;
    NBLOCK = static_cast<int>(blocks.size());
    NTRI = 2 * NBLOCK;
    CELL.resize(5, NBLOCK, 0);
    TRIANG.resize(4, NTRI, 1);
    TP2D.resize(NNOD, 0);
    for (int b = 1; b <= NBLOCK; ++b) {
      const auto [i0, j0] = blocks[b - 1];
      const int TL = NODI(i0, j0), BL = NODI(i0 + D, j0), BR = NODI(i0 + D, j0 + D), TR = NODI(i0, j0 + D);
      CELL(1, b) = TL, CELL(2, b) = BL, CELL(3, b) = BR, CELL(4, b) = TR, CELL(5, b) = 1;
      TRIANG(1, 2 * b - 1) = TL, TRIANG(2, 2 * b - 1) = BL, TRIANG(3, 2 * b - 1) = BR;
      TRIANG(1, 2 * b) = TL, TRIANG(2, 2 * b) = BR, TRIANG(3, 2 * b) = TR;
      for (int t : {2 * b - 1, 2 * b})
        for (int c = 1; c <= 3; ++c) ++TP2D(TRIANG(c, t));
    }
  }
  // ARENOD as the mesh geometry gives it: a third of the triangle areas at each node.
  RArray1 arenod() const {
    RArray1 a(NNOD, 0.0);
    const double tri = D * D * DX * DY / 2.0;
    for (int t = 1; t <= NTRI; ++t)
      for (int c = 1; c <= 3; ++c) a(TRIANG(c, t)) += tri / 3.0;
    return a;
  }
  SurfaceTables tables(const RArray1& ARENOD) const {
    SurfaceTables t;
    t.NROW = NROW, t.NCOL = NCOL, t.DOSTEP = D, t.NBLOCK = NBLOCK, t.NCELL = NCELL, t.NNOD = NNOD, t.NTRI = NTRI;
    t.DELTA_X = DX, t.DELTA_Y = DY;
    t.CELL = &CELL, t.DEM_MAP = &DEM_MAP, t.INDCEL = &INDCEL, t.INDCELWL = &INDCELWL, t.LAKES_MAP = &LAKES_MAP;
    t.ELEV_CELLWL = &ELEV_CELLWL, t.TP2D = &TP2D, t.TRIANG = &TRIANG, t.ARENOD = &ARENOD;
    return t;
  }
};

}  // namespace quelm
