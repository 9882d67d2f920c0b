"""Shared fixtures: the built programs, the bundled example and the runs of
the programs the package is compared with."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HENON = ROOT / "examples" / "henon.tms"


def program(variable):
    """The built program named by an environment variable (the test run
    from CMake sets them); the tests that need it are skipped without."""
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set: run the tests through ctest")
    return path


@pytest.fixture(scope="session")
def henon():
    return np.loadtxt(HENON)


@pytest.fixture(scope="session")
def corrsum_program():
    return program("CORRSUM_PROGRAM")


@pytest.fixture(scope="session")
def report_program():
    return program("CORRSUM_REPORT_PROGRAM")


def run_report(report_program, args):
    """corrsum-report with `args`: (status, stdout, stderr)."""
    done = subprocess.run([report_program, *args], capture_output=True, text=True, timeout=600)
    return done.returncode, done.stdout, done.stderr
