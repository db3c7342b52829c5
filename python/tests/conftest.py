"""The bundled examples run once per test session, each in its own
temporary copy, by the quelm program the build made (QUELM_BINARY)."""

import os
import shutil
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QUELM_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
sys.path.insert(0, os.path.join(SOURCE, "python"))


def _binary():
    b = os.environ.get("QUELM_BINARY") or os.path.join(SOURCE, "build", "large", "quelm")
    if not os.path.exists(b):
        pytest.fail(f"the quelm program {b} is not built (QUELM_BINARY names it)")
    return b


def _run(tmp_path_factory, example):
    d = tmp_path_factory.mktemp(example)
    run_dir = os.path.join(d, example)
    shutil.copytree(os.path.join(SOURCE, "examples", example), run_dir)
    p = subprocess.run([_binary(), "--quiet"], cwd=run_dir, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    return run_dir


@pytest.fixture(scope="session")
def catchment(tmp_path_factory):
    """The DEM catchment example, run: surface routing coupled with the subsurface."""
    return _run(tmp_path_factory, "dem_catchment")


@pytest.fixture(scope="session")
def block(tmp_path_factory):
    """The tilted-block example, run: subsurface only, one profile node."""
    return _run(tmp_path_factory, "tilted_block")


@pytest.fixture(scope="session")
def quelm_plot():
    return os.path.join(SOURCE, "python", "bin", "quelm-plot")


def _run_deck(tmp_path_factory, deck):
    d = tmp_path_factory.mktemp(deck.replace("/", "_"))
    run_dir = os.path.join(d, "run")
    shutil.copytree(os.path.join(SOURCE, "tests", "cases", deck), run_dir)
    p = subprocess.run([_binary(), "--quiet"], cwd=run_dir, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    return run_dir


@pytest.fixture(scope="session")
def solute(tmp_path_factory):
    """A small solute-transport case (rain carrying solute into a column), run."""
    return _run_deck(tmp_path_factory, "solute_rain/ivelrec1")


@pytest.fixture(scope="session")
def nudging(tmp_path_factory):
    """A small nudging case (towards observed moisture contents), run."""
    return _run_deck(tmp_path_factory, "nudging_moisture")


@pytest.fixture(scope="session")
def velocity(tmp_path_factory):
    """A small case with every detailed output (IPRT = 4, VTKFLAG = 4), run."""
    return _run_deck(tmp_path_factory, "darcy_velocity")
