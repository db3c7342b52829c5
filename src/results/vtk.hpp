// Snapshots of the 3-D fields as legacy ASCII VTK files (unstructured grid
// of tetrahedra) in the "vtk" folder of the working directory, for the
// initial state and every detailed-output time.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/farray.hpp"
#include "common/format.hpp"
#include "common/iounit.hpp"

namespace quelm {

// "vtk/" + prefix + F + ".vtk" with F in three digits (more when it needs
// them: snapshot 900 and later still get a file of their own).
std::string vtk_path(std::string_view prefix, int F);

// One VTK file being written: created (replacing an old one) on
// construction, records appended through the format engine, closed by
// close() or the destructor.  A file that cannot be created or written
// stops the run with the reason of the system.
class VtkFile {
 public:
  VtkFile(Channels& io, const std::string& path);
  ~VtkFile();
  VtkFile(const VtkFile&) = delete;
  VtkFile& operator=(const VtkFile&) = delete;

  template <class... A>
  void put(const Format& f, const A&... args) {
    args_.clear();
    (args_.add(args), ...);
    f.write(buf_, args_.values());
    spill();
  }
  // One line written without a format.
  template <class... A>
  void list(const A&... args) {
    args_.clear();
    (args_.add(args), ...);
    list_record(buf_, args_.values());
    spill();
  }
  // Lines already formatted (each ending in '\n').
  void text(std::string_view lines) {
    buf_ += lines;
    spill();
  }
  void close();

 private:
  void spill();
  void drain();
  std::string path_;
  std::FILE* f_ = nullptr;
  std::string buf_;
  FArgs args_;
};

// The part every VTK file shares: the header, the data set with its TIME
// field, the N points (coordinates with the record format coord) and the NT
// tetrahedra with their cell types.
void vtk_grid(VtkFile& out, int NT, int N, const IArray2& TETRA, const RArray1& X, const RArray1& Y,
              const RArray1& Z, double time, const Format& coord);

// The flow fields of one snapshot into vtk_path("", F): point data
// "pressure" = PNEW; VTKFLAG >= 2 also "saturation" = SW; VTKFLAG >= 3 the
// cell data "permeability" = KS; VTKFLAG >= 4 also the cell vectors
// "velocity" = (UU, VV, WW).  Arrays of sections not written are not read.
// F is 100 for the initial state and 100 + k at the k-th output time.
void vtkris3d(Channels& io, int NT, int N, int F, const IArray2& TETRA, const RArray1& PNEW, const RArray1& SW,
              const RArray1& UU, const RArray1& VV, const RArray1& WW, const RArray1& X, const RArray1& Y,
              const RArray1& Z, const RArray1& KS, double time, int VTKFLAG);

}  // namespace quelm
