"""The VTK snapshots (legacy ASCII unstructured grids of tetrahedra),
read with VTK's own reader (Debian's python3-vtk9)."""

import numpy as np
import pandas as pd


def _reader(path):
    import vtk  # python3-vtk9

    r = vtk.vtkUnstructuredGridReader()
    r.SetFileName(str(path))
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
    r.ReadAllFieldsOn()
    r.Update()
    return r.GetOutput()


def _array(a):
    from vtk.util.numpy_support import vtk_to_numpy

    return vtk_to_numpy(a)


def vtk_time(path):
    """The time a VTK snapshot holds (its TimeValue field, else TIME)."""
    g = _reader(path)
    fd = g.GetFieldData()
    for name in ("TimeValue", "TIME"):
        a = fd.GetArray(name)
        if a is not None:
            return float(a.GetValue(0))
    return float("nan")


def read_vtk(path):
    """A VTK snapshot as (points, cells, time): points a DataFrame by node
    (from 1) with x, y, z and every point array (pressure, saturation, ...),
    cells a DataFrame by element (from 1) with its four nodes and every cell
    array (permeability, velocity as velocity_x, _y, _z, ...)."""
    g = _reader(path)
    xyz = _array(g.GetPoints().GetData()).astype(float)
    points = pd.DataFrame(xyz, columns=["x", "y", "z"], index=pd.RangeIndex(1, len(xyz) + 1, name="node"))
    pd_ = g.GetPointData()
    for k in range(pd_.GetNumberOfArrays()):
        a = pd_.GetArray(k)
        points[a.GetName()] = _array(a).astype(float)
    conn = _array(g.GetCells().GetConnectivityArray()).reshape(-1, 4) + 1
    cells = pd.DataFrame(conn, columns=["node1", "node2", "node3", "node4"],
                         index=pd.RangeIndex(1, len(conn) + 1, name="element"))
    cd = g.GetCellData()
    for k in range(cd.GetNumberOfArrays()):
        a = cd.GetArray(k)
        v = _array(a).astype(float)
        if v.ndim == 2:
            for j, c in enumerate("xyz"[: v.shape[1]]):
                cells[f"{a.GetName()}_{c}"] = v[:, j]
        else:
            cells[a.GetName()] = v
    return points, cells, vtk_time(path)
