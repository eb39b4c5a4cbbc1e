"""Shared fixtures for the tests of the Python module.

Run from the source tree against a build:

    PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python

The command-line program is looked up next to the module (<build>/henflow) unless
HENFLOW_CLI names it.
"""

import os
import pathlib

import pytest

import henflow

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = SOURCE_DIR / "examples"


@pytest.fixture(scope="session")
def cli():
    """Path of the built command-line program."""
    path = pathlib.Path(
        os.environ.get("HENFLOW_CLI", pathlib.Path(henflow.__file__).parent.parent / "henflow")
    )
    if not path.is_file():
        pytest.fail(f"command-line program not built: {path} (set HENFLOW_CLI)")
    return path
