#!/usr/bin/env bash
# The Python package: the module in the test preset's build (build/python,
# so the earlier steps' builds stand), then every Python test through ctest,
# with both install routes: pip into a venv made from Debian's
# /usr/bin/python3, offline, and cmake --install into a prefix. The tree is
# configured as build/test is, so under .ci/run's compiler cache only the
# module's own source compiles here.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages cmake make g++ libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libfftw3-dev \
  pkg-config python3-dev python3-pybind11 python3-numpy python3-pytest python3-venv python3-pip \
  python3-setuptools python3-wheel python3-matplotlib python3-pandas \
  python3-nbclient jupyter-nbconvert python3-ipykernel python3-pil
cmake --preset test -B build/python -DPython_EXECUTABLE=/usr/bin/python3
# The module and the programs its tests compare it with.
cmake --build build/python -j2 --target _corrsum corrsum corrsum-report
if [ ! -f build/python/python/corrsum/__init__.py ]; then
  echo "error: CMake left the Python module out (see the configure output above)" >&2
  exit 1
fi
CORRSUM_TEST_PIP_INSTALL=1 ctest --test-dir build/python -R '^python_module$' --output-on-failure
