"""`cmake --install` puts a module that imports from the install alone."""

import os
import pathlib
import subprocess
import sys

import pytest

import henflow

from conftest import EXAMPLES


def test_installed_module_finds_its_library(tmp_path):
    build = pathlib.Path(henflow.__file__).parent.parent
    if not (build / "cmake_install.cmake").is_file():
        pytest.skip(f"{build} is not a build tree")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    modules = list(prefix.glob("lib/python3*/*-packages/henflow*.so"))
    assert len(modules) == 1, sorted(str(p) for p in prefix.rglob("*.so*"))
    # A clean environment: no build tree on the path, no library path.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(modules[0].parent)
    code = ("import henflow, sys; r = henflow.run(sys.argv[1]); "
            "print(henflow.__file__); print(len(r['exchangers']))")
    done = subprocess.run([sys.executable, "-c", code, str(EXAMPLES / "four-stream.json")],
                          env=env, cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(modules[0]), "5"]
