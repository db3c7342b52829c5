/*
 * Writes mesh snapshots as text through a buffered file object. VtkFile collects formatted records
 * in memory, hands them to the system in large pieces and needs close() to write out the rest.
 * vtk_grid produces the part up to the cell types, after which a caller appends point data and
 * then cell data, as vtkris3d does.
 */
#include "results/vtk.hpp"

#include <cerrno>
#include <cstring>

#include "common/fatal.hpp"

namespace quelm {

namespace {

const Format F_HEADER(
    "('# vtk DataFile Version 2.0',                                /,'3D Unstructured Grid of Linear Triangles',                     /,'ASCII')");
const Format F_DATASET(
    "('DATASET UNSTRUCTURED_GRID',                                 /, 'FIELD FieldData',1x, i2,                                      /, 'TIME', 1x, i1,1x,i1, 1x, 'double',                            /, 1f18.5)");
// The time when it does not fit the fixed-point field (beyond 1.0E+11 or so):
// a field of asterisks would make the whole file unreadable.
const Format F_TIME_WIDE("(1PE18.10E3)");
// The time once more under the field name ParaView takes for the time of a
// legacy file, in the layout of the TIME field.
const Format F_TIME_VALUE("('TimeValue', 1x, i1,1x,i1, 1x, 'double',/, 1f18.5)");
const Format F_POINTS("('POINTS',1x, i8, ' float')");
const Format F_COORD("(4x, 3(1pe16.8))");
const Format F_CELLS("('CELLS',1x,i8,1x,i8)");
const Format F_CELL("(i1, 3x,i8,3x,i8,3x,i8,3x,i8)");
const Format F_CELL_TYPES("('CELL_TYPES',i8)");
const Format F_PRESSURE(
    "('POINT_DATA', 1x,i8,                                        /, 'SCALARS pressure float',                                      /, 'LOOKUP_TABLE default' )");
// Has no POINT_DATA line because it continues the section opened by the pressure, so it must come
// after the pressure values and before any cell data.
const Format F_SATURATION("('SCALARS saturation float'                                  /, 'LOOKUP_TABLE default' )");
const Format F_PERMEABILITY(
    "('CELL_DATA', 1x,i8,                                        /,'SCALARS permeability float',                                    /, 'LOOKUP_TABLE default' )");
// Likewise continues the CELL_DATA section that the permeability opens.
const Format F_VELOCITY("( 'VECTORS velocity float')");

constexpr int VTK_TETRA = 10;
constexpr std::size_t SPILL_BYTES = 1 << 20;

}  // namespace

std::string vtk_path(std::string_view prefix, int F) {
  std::string num = std::to_string(F);
  // Pads to three digits: 7 becomes 007, while 1000 stays as it is.
  if (num.size() < 3) num.insert(0, 3 - num.size(), '0');
  std::string p = "vtk/";
  p += prefix;
  p += num;
  p += ".vtk";
  return p;
}

VtkFile::VtkFile(Channels& io, const std::string& path) : path_(io.resolve(path)) {
  // While a continued run re-reads its start-up, its outputs are held.
  f_ = std::fopen(io.outputs_held() ? "/dev/null" : path_.c_str(), "w");
  if (!f_) fatal_error("cannot create the VTK file \"" + path_ + "\": " + std::strerror(errno));
  // The extra 4096 bytes leave room for the record that crosses the spill limit, so the buffer
  // normally does not have to grow.
  buf_.reserve(SPILL_BYTES + 4096);
}

// Closes the handle without writing what is still buffered; a complete file needs close() first.
VtkFile::~VtkFile() {
  if (f_) std::fclose(f_);
}

void VtkFile::spill() {
  if (buf_.size() >= SPILL_BYTES) drain();
}

void VtkFile::drain() {
  if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
    // The error number is saved first because fclose may change it, and the handle is cleared so
    // that the destructor cannot close it a second time.
    const int err = errno;
    std::fclose(f_);
    f_ = nullptr;
    fatal_error("cannot write the VTK file \"" + path_ + "\": " + std::strerror(err));
  }
  buf_.clear();
}

// A second call does nothing. The result of fclose is checked as well, since the C library may
// hold data back until then and a full disk can show up only here.
void VtkFile::close() {
  if (!f_) return;
  drain();
  std::FILE* f = f_;
  f_ = nullptr;
  if (std::fclose(f) != 0) fatal_error("cannot write the VTK file \"" + path_ + "\": " + std::strerror(errno));
}

void vtk_grid(VtkFile& out, int NT, int N, const IArray2& TETRA, const RArray1& X, const RArray1& Y,
              const RArray1& Z, double time, const Format& coord) {
  out.put(F_HEADER);
  // Two fields: TIME and TimeValue, both holding the time.
  std::string ds = format_record(F_DATASET, 2, 1, 1, time);
  std::string tv = format_record(F_TIME_VALUE, 1, 1, time);
  // The field 1f18.5 has room for twelve digits before the point, so 1.0E+12 turns into asterisks.
  // Both records print the same time in the same layout, so testing one settles both.
  if (ds.find('*') != std::string::npos) {
    // The search starts at size - 2 to pass over the final newline, and finds the one that ends
    // the line before the time; adding 1 keeps that newline.
    ds.resize(ds.rfind('\n', ds.size() - 2) + 1);  // drop the time line
    ds += format_record(F_TIME_WIDE, time);
    tv.resize(tv.rfind('\n', tv.size() - 2) + 1);
    tv += format_record(F_TIME_WIDE, time);
  }
  // The data set record announces two fields, so both must be out before the points begin.
  out.text(ds);
  out.text(tv);
  out.put(F_POINTS, N);
  for (int i = 1; i <= N; ++i) out.put(coord, X(i), Y(i), Z(i));
  // The second number counts all integers in the cell list: a node count and four nodes per
  // tetrahedron, so NT = 2 gives 10.
  out.put(F_CELLS, NT, 5 * NT);
  // TETRA numbers nodes from 1, VTK from 0, hence the subtraction.
  for (int e = 1; e <= NT; ++e)
    out.put(F_CELL, 4, TETRA(1, e) - 1, TETRA(2, e) - 1, TETRA(3, e) - 1, TETRA(4, e) - 1);
  out.put(F_CELL_TYPES, NT);
  for (int e = 1; e <= NT; ++e) out.list(VTK_TETRA);
}

void vtkris3d(Channels& io, int NT, int N, int F, const IArray2& TETRA, const RArray1& PNEW, const RArray1& SW,
              const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray1& X, const RArray1& Y,
              const RArray1& Z, const RArray1& KS, double time, int VTKFLAG) {
  VtkFile out(io, vtk_path("", F));
  vtk_grid(out, NT, N, TETRA, X, Y, Z, time, F_COORD);
  out.put(F_PRESSURE, N);
  for (int i = 1; i <= N; ++i) out.list(PNEW(i));
  // The tests are nested because the levels build on each other: VTKFLAG = 3 writes pressure,
  // saturation and permeability, but no velocity.
  if (VTKFLAG > 1) {
    out.put(F_SATURATION);
    for (int i = 1; i <= N; ++i) out.list(SW(i));
    if (VTKFLAG > 2) {
      out.put(F_PERMEABILITY, NT);
      for (int e = 1; e <= NT; ++e) out.list(KS(e));
      if (VTKFLAG > 3) {
        out.put(F_VELOCITY);
        for (int e = 1; e <= NT; ++e) out.list(UU(e), VV(e), WW(e));
      }
    }
  }
  out.close();
}

}  // namespace quelm
