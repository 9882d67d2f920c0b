#!/usr/bin/env bash
# Installs a built tree into a fresh prefix as a user would, then checks
# that exactly the programs and their manual pages land there, that the
# installed programs run, and that man renders each page without a warning.
# usage: install_check.sh CMAKE BUILD_DIR WITH_REPORT(0|1) WITH_MPI(0|1) [EMULATOR...]
# EMULATOR: the command that runs a cross build's programs (qemu-aarch64 -L ...).
# Exit status 77 (skipped) when no man program is there to render the pages;
# every other check has passed by then.
set -euo pipefail
cmake=$1 build=$2 with_report=$3 with_mpi=$4
shift 4
emulator=("$@")
run() { "${emulator[@]}" "$@"; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected="./bin/corrsum
./share/man/man1/corrsum.1"
if [ "$with_report" = 1 ]; then
  expected="./bin/corrsum
./bin/corrsum-report
./share/man/man1/corrsum-report.1
./share/man/man1/corrsum.1"
fi
if [ "$with_mpi" = 1 ]; then
  expected=$(printf '%s\n./bin/corrsum-report-mpi\n./share/man/man1/corrsum-report-mpi.1\n' "$expected" | LC_ALL=C sort)
fi
# With the Python module built (CORRSUM_PYTHON_INSTALL_DIR, _MODULE and the
# interpreter CORRSUM_PYTHON given), its package lands under the prefix too.
python_dir=${CORRSUM_PYTHON_INSTALL_DIR:-}
if [ -n "$python_dir" ]; then
  expected=$(printf '%s\n' "$expected" "./$python_dir/corrsum/__init__.py" "./$python_dir/corrsum/_plot.py" \
    "./$python_dir/corrsum/$CORRSUM_PYTHON_MODULE" | LC_ALL=C sort)
fi
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$installed"

# The installed programs run: the version, a whole dialogue, the report.
version=$(run "$prefix/bin/corrsum" --version)
[[ $version =~ ^corrsum\ [0-9]+(\.[0-9]+)+$ ]] || fail "corrsum --version printed '$version'"
work="$prefix/work"
mkdir "$work"
printf '0\n0.5\n1\n' > "$work/s.tms"
(cd "$work" && printf 's.tms\n3\n1\n0\n1\n1\nc1.dat\n' | run "$prefix/bin/corrsum" >/dev/null) ||
  fail "the installed corrsum did not end a run normally"
[ -s "$work/c1.dat" ] || fail "the installed corrsum wrote no curve"
if [ "$with_report" = 1 ]; then
  run "$prefix/bin/corrsum-report" --help >/dev/null || fail "corrsum-report --help failed"
  run "$prefix/bin/corrsum-report" "$work/c1.dat" >/dev/null || fail "corrsum-report did not read the curve"
fi
if [ "$with_mpi" = 1 ]; then
  # One rank, started as a singleton without mpirun.
  run "$prefix/bin/corrsum-report-mpi" --version >/dev/null || fail "corrsum-report-mpi --version failed"
fi

if [ -n "$python_dir" ]; then
  imported=$(cd "$prefix" && PYTHONPATH="$prefix/$python_dir" "$CORRSUM_PYTHON" -c \
    'import corrsum; print("corrsum", corrsum.__version__, corrsum.__file__)') ||
    fail "the installed Python package does not import"
  [ "$imported" = "$version $prefix/$python_dir/corrsum/__init__.py" ] ||
    fail "the installed Python package says '$imported', corrsum --version '$version'"
fi

if ! command -v man >/dev/null; then
  echo "install check: no man program; the pages were not rendered" >&2
  exit 77
fi
for page in "$prefix"/share/man/man1/*.1; do
  name=$(basename "$page" .1)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$prefix/page.txt") ||
    fail "man -l $name.1 failed: $warnings"
  [ -z "$warnings" ] || fail "man -l $name.1 warns: $warnings"
  grep -q "^NAME" "$prefix/page.txt" && grep -q "^ *$name " "$prefix/page.txt" ||
    fail "man -l $name.1 does not show the NAME section of $name"
done
echo "install check: $(echo "$installed" | wc -l) files installed, programs run, pages render"
