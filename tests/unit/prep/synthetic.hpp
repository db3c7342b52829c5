// Synthetic terrains with known drainage, as in-memory rasters and as
// GeoTIFF files written through GDAL, for the quelm-prep tests.
#pragma once

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>
#include <stdexcept>
#include <string>

#include "terrain.hpp"

namespace quelm::test {

using prep::Grid;

// An empty raster of 10 m cells whose north-west corner is at (500000, 4100000).
inline Grid blank(int nrow, int ncol, double cell = 10.0) {
  Grid g;
  g.nrow = nrow, g.ncol = ncol, g.cell = cell, g.west = 500000.0, g.north = 4100000.0;
  g.z.assign(static_cast<std::size_t>(g.size()), 0.0);
  return g;
}
inline double& at(Grid& g, int r, int c) { return g.z[static_cast<std::size_t>(r) * g.ncol + c]; }
inline double at(const Grid& g, int r, int c) { return g.z[static_cast<std::size_t>(r) * g.ncol + c]; }

// A plane falling ge per metre eastwards and gs per metre southwards.
inline Grid plane(int nrow, int ncol, double ge, double gs, double cell = 10.0) {
  Grid g = blank(nrow, ncol, cell);
  for (int r = 0; r < nrow; ++r)
    for (int c = 0; c < ncol; ++c) at(g, r, c) = 100.0 - ge * c * cell - gs * r * cell;
  return g;
}

// A V-shaped valley: hillslopes falling `side` per metre towards the
// middle column, the whole valley falling `along` per metre southwards;
// the outlet is the south end of the middle column.
inline Grid v_valley(int nrow, int ncol, double side, double along, double cell = 10.0) {
  Grid g = blank(nrow, ncol, cell);
  const int mid = ncol / 2;
  for (int r = 0; r < nrow; ++r)
    for (int c = 0; c < ncol; ++c) at(g, r, c) = 50.0 + side * std::abs(c - mid) * cell + along * (nrow - 1 - r) * cell;
  return g;
}

// A fractal terrain: the sum of waves of random direction and phase whose
// amplitude falls as the wavelength to the power 1.8 (a surface of fractal
// dimension about 2.1), on a plane tilted to the south-east so the
// terrain has one main outlet.  Deterministic for a seed.
inline Grid fractal(int n, double cell, std::uint32_t seed) {
  Grid g = blank(n, n, cell);
  std::uint64_t s = seed;
  auto uniform = [&]() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  };
  const double L = n * cell;
  struct Wave {
    double kx, ky, phase, amp;
  };
  std::vector<Wave> waves;
  for (int octave = 0; octave < 7; ++octave) {
    const double wavelength = L / std::pow(2.0, octave);
    for (int k = 0; k < 6; ++k) {
      const double theta = 2.0 * std::numbers::pi * uniform(), kk = 2.0 * std::numbers::pi / (wavelength * (0.7 + 0.6 * uniform()));
      waves.push_back({kk * std::cos(theta), kk * std::sin(theta), 2.0 * std::numbers::pi * uniform(),
                       40.0 * std::pow(wavelength / L, 1.8)});
    }
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double x = c * cell, y = r * cell;
      double z = 200.0 - 0.02 * x - 0.02 * y;
      for (const Wave& w : waves) z += w.amp * std::sin(w.kx * x + w.ky * y + w.phase);
      at(g, r, c) = z;
    }
  return g;
}

// Writes g as a single-band Float64 GeoTIFF.  epsg 0 writes no coordinate
// system; NaN cells get the no-data value -9999.  cell_y, when given, makes
// the cells rectangular.
inline void write_geotiff(const std::string& path, const Grid& g, int epsg = 32632, double cell_y = 0.0) {
  GDALAllRegister();
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!drv) throw std::runtime_error("no GTiff driver");
  GDALDataset* ds = drv->Create(path.c_str(), g.ncol, g.nrow, 1, GDT_Float64, nullptr);
  if (!ds) throw std::runtime_error("cannot create " + path);
  double gt[6] = {g.west, g.cell, 0.0, g.north, 0.0, -(cell_y > 0.0 ? cell_y : g.cell)};
  ds->SetGeoTransform(gt);
  if (epsg != 0) {
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    ds->SetSpatialRef(&srs);
  }
  GDALRasterBand* b = ds->GetRasterBand(1);
  b->SetNoDataValue(-9999.0);
  std::vector<double> v(g.z);
  for (double& x : v)
    if (std::isnan(x)) x = -9999.0;
  if (b->RasterIO(GF_Write, 0, 0, g.ncol, g.nrow, v.data(), g.ncol, g.nrow, GDT_Float64, 0, 0) != CE_None)
    throw std::runtime_error("cannot write " + path);
  GDALClose(ds);
}

}  // namespace quelm::test
