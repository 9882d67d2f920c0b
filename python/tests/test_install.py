"""Both install routes give an importable package of the project's
version: cmake --install into a prefix, and pip into a venv."""

import os
import pathlib
import re
import subprocess

import pytest

from conftest import ROOT

VERSION = re.search(r"project\(corrsum\s+VERSION\s+([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
DEBIAN_PYTHON = "/usr/bin/python3"


def imported_version(python, cwd, env=None):
    done = subprocess.run(
        [python, "-c", "import corrsum; print(corrsum.__version__); print(corrsum.__file__)"],
        capture_output=True, text=True, cwd=cwd, env=env, timeout=120,
    )
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    version, where = done.stdout.splitlines()
    return version, pathlib.Path(where)


def test_cmake_install_puts_the_package_under_the_prefix(tmp_path):
    build = os.environ.get("CORRSUM_BUILD_DIR")
    folder = os.environ.get("CORRSUM_PYTHON_INSTALL_DIR")
    if not build or not folder:
        pytest.skip("CORRSUM_BUILD_DIR and CORRSUM_PYTHON_INSTALL_DIR are not set: run the tests through ctest")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--component", "python", "--prefix", str(prefix)], check=True,
                   capture_output=True, timeout=120)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(prefix / folder)
    version, where = imported_version(DEBIAN_PYTHON, tmp_path, env)
    assert version == VERSION
    assert where == prefix / folder / "corrsum" / "__init__.py"


@pytest.mark.skipif(os.environ.get("CORRSUM_TEST_PIP_INSTALL") != "1",
                    reason="builds the whole module again: set CORRSUM_TEST_PIP_INSTALL=1 (as .ci/python.sh does)")
def test_pip_installs_into_a_venv_offline(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([DEBIAN_PYTHON, "-m", "venv", "--system-site-packages", str(venv)], check=True, timeout=300)
    python = str(venv / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--quiet", str(ROOT)],
                   check=True, env=env, timeout=3600)
    version, where = imported_version(python, tmp_path, env)
    assert version == VERSION
    assert where.is_relative_to(venv)
