"""Builds the package's compiled module with the project's own CMake build,
so that the module holds the very engine and analysis the programs are
built from. The version is CMake's project version."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(corrsum\s+VERSION\s+([0-9.]+)", text).group(1)


def pybind11_cmake_args():
    """-Dpybind11_DIR from the pybind11 package when this interpreter can
    import it: in an isolated build (pip install . with its build
    requirements) pybind11 is a pip package whose CMake files no system
    search finds; with Debian's python3-pybind11 it names the same files
    CMake would find anyway."""
    try:
        import pybind11
    except ImportError:
        return []
    return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]


def cmake_program():
    """The cmake on PATH: in an isolated build pip puts the build
    environment's scripts, the cmake pip package's among them, first. (Not
    `import cmake`, which the project's own cmake/ folder would shadow.)"""
    found = shutil.which("cmake")
    if not found:
        raise RuntimeError("no cmake on PATH: install CMake 3.25 or later (Debian: cmake)")
    return found


class CMakeBuild(build_ext):
    """Configures the project with CORRSUM_PYTHON for this interpreter,
    builds the module's target and copies the module where setuptools
    packs it."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        cmake = cmake_program()
        configure = [
            cmake, "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release", "-DCORRSUM_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}",
            *pybind11_cmake_args(),
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build_dir), "--target", "_corrsum", "-j", jobs], check=True)
        built = sorted((build_dir / "python" / "corrsum").glob("_corrsum*.so"))
        if not built:
            raise RuntimeError(
                "CMake left the Python module out: it needs python3-dev, python3-pybind11, libcli11-dev, "
                "nlohmann-json3-dev, libfftw3-dev and pkg-config (see the configure output above)")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["corrsum"],
    package_dir={"": "python"},
    ext_modules=[Extension("corrsum._corrsum", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
