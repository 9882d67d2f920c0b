#!/usr/bin/env bash
# The example notebook, examples/corrsum.ipynb, run from top to bottom
# against the module of the Python step's build (build/python): fails when a
# cell raises, or when the figure it shows is not a PNG with something
# drawn on it.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages python3-nbclient jupyter-nbconvert python3-ipykernel python3-pil
build=${1:-build/python}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
PYTHONPATH="$PWD/$build/python" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m nbconvert --to notebook --execute --ExecutePreprocessor.timeout=300 \
  --ExecutePreprocessor.kernel_name=python3 --output-dir "$out" --output corrsum.ipynb examples/corrsum.ipynb
/usr/bin/python3 .ci/notebook_figure.py "$out/corrsum.ipynb"
