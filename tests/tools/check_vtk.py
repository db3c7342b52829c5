#!/usr/bin/env python3
"""Reads a VTK snapshot of quelm with VTK's own legacy reader and checks it.

    check_vtk.py FILE --points N --cells NT --pressure P1,P2,... [--time T]
                 [--arrays NAME,...] [--rtol R] [--scalar NAME] [--writer PROGRAM --workdir DIR]

With --writer the program is first run as `PROGRAM DIR` to write FILE
(a path relative to DIR).  The file must load without errors, hold N points
and NT cells, all tetrahedra with point numbers inside 0..N-1, the point
array "pressure" equal to the given values (the files declare their arrays
"float", so to single precision, or to the relative tolerance R when the
values come from a file printed to fewer digits; --scalar names another point
array to compare instead), and, when given, the field TIME and the
named point or cell arrays.  Without the python3 `vtk` module (Debian:
python3-vtk9) the check prints a skip notice and succeeds.
"""
import argparse
import os
import subprocess
import sys

VTK_TETRA = 10


def close(a, b, rel=2e-7, abs_tol=1e-30):
    return abs(a - b) <= max(rel * max(abs(a), abs(b)), abs_tol)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--points", type=int, required=True)
    ap.add_argument("--cells", type=int, required=True)
    ap.add_argument("--pressure", required=True, help="comma-separated values, node order")
    ap.add_argument("--scalar", default="pressure", help="the point array the --pressure values are compared with")
    ap.add_argument("--time", type=float)
    ap.add_argument("--arrays", default="", help="further arrays that must be present")
    ap.add_argument("--rtol", type=float, default=2e-7, help="relative tolerance of the pressures")
    ap.add_argument("--writer")
    ap.add_argument("--workdir", default=".")
    a = ap.parse_args()

    path = a.file
    if a.writer:
        subprocess.run([a.writer, a.workdir], check=True)
    if not os.path.isabs(path):
        path = os.path.join(a.workdir, path)
    if not os.path.isfile(path):
        sys.exit(f"check_vtk: {path} was not written")

    try:
        import vtk  # noqa: F401
        from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
        from vtkmodules.vtkCommonCore import vtkCommand
    except ImportError:
        print("check_vtk: SKIPPED, the python3 vtk module is not installed (Debian package python3-vtk9)")
        return 0

    errors = []

    def on_error(_obj, _event):
        errors.append("the reader reported an error")

    reader = vtkUnstructuredGridReader()
    reader.AddObserver(vtkCommand.ErrorEvent, on_error)
    reader.SetFileName(path)
    reader.ReadAllScalarsOn()
    reader.ReadAllVectorsOn()
    reader.ReadAllFieldsOn()
    reader.Update()
    grid = reader.GetOutput()

    fails = list(errors)
    if grid.GetNumberOfPoints() != a.points:
        fails.append(f"{grid.GetNumberOfPoints()} points, expected {a.points}")
    if grid.GetNumberOfCells() != a.cells:
        fails.append(f"{grid.GetNumberOfCells()} cells, expected {a.cells}")
    for c in range(grid.GetNumberOfCells()):
        if grid.GetCellType(c) != VTK_TETRA:
            fails.append(f"cell {c} has type {grid.GetCellType(c)}, not a tetrahedron")
            break
        ids = grid.GetCell(c).GetPointIds()
        pts = [ids.GetId(k) for k in range(ids.GetNumberOfIds())]
        if len(pts) != 4 or any(p < 0 or p >= a.points for p in pts):
            fails.append(f"cell {c} has points {pts}")
            break

    want = [float(v) for v in a.pressure.split(",")]
    pressure = grid.GetPointData().GetArray(a.scalar)
    if pressure is None:
        fails.append(f"no point array '{a.scalar}'")
    else:
        got = [pressure.GetValue(i) for i in range(pressure.GetNumberOfTuples())]
        if len(got) != len(want):
            fails.append(f"{len(got)} pressure values, expected {len(want)}")
        for i, (g, w) in enumerate(zip(got, want)):
            if not close(g, w, rel=a.rtol):
                fails.append(f"{a.scalar} of point {i}: {g!r}, expected {w!r}")

    if a.time is not None:
        # TIME, and TimeValue, the name ParaView takes the time from.
        for field in ("TIME", "TimeValue"):
            tarr = grid.GetFieldData().GetArray(field)
            if tarr is None or tarr.GetNumberOfTuples() != 1:
                fails.append(f"no one-value field {field}")
            elif not close(tarr.GetValue(0), a.time, rel=1e-12):
                fails.append(f"{field} {tarr.GetValue(0)!r}, expected {a.time!r}")

    for name in filter(None, a.arrays.split(",")):
        arr = grid.GetPointData().GetArray(name) or grid.GetCellData().GetArray(name)
        if arr is None:
            fails.append(f"no array '{name}'")

    if fails:
        for f in fails:
            print(f"check_vtk: {path}: {f}")
        return 1
    print(f"check_vtk: {path}: {a.points} points, {a.cells} tetrahedra, pressure as given")
    return 0


if __name__ == "__main__":
    sys.exit(main())
