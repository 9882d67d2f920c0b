#!/usr/bin/python3
"""corrsum.curves against the command line's in-process count, side by side.

20000 values of the Henon map, NDIM 1 to 10, delay 1, every core: the
module's whole call (conversion, count, curve rows, numpy arrays) is timed
with perf_counter; the count as the programs run it is corrsum_bench's
BM_TenDimensions/1 (all ten jobs in one pass of the fast counter), run as
its own process between the module's calls so both see the same machine.
Prints each round and the medians, and their ratio.

    PYTHONPATH=build/test/python /usr/bin/python3 bench/python_curves_bench.py \
        build/test/bench/corrsum_bench [rounds]
"""

import json
import statistics
import subprocess
import sys
import time

import numpy as np

import corrsum


def henon(n):
    # The series of corrsum_bench: 1000 steps discarded, then x as float.
    x, y = 0.1, 0.0
    for _ in range(1000):
        x, y = 1.0 - 1.4 * x * x + y, 0.3 * x
    out = np.empty(n, dtype=np.float32)
    for i in range(n):
        x, y = 1.0 - 1.4 * x * x + y, 0.3 * x
        out[i] = x
    return out


def bench_count(program):
    done = subprocess.run(
        [program, "--benchmark_filter=^BM_TenDimensions/1/", "--benchmark_format=json",
         "--benchmark_min_time=0.01"],
        capture_output=True, text=True, check=True)
    run = json.loads(done.stdout)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale


def module_count(x):
    start = time.perf_counter()
    curves = corrsum.curves(x, range(1, 11))
    elapsed = time.perf_counter() - start
    assert len(curves) == 10
    return elapsed


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/test/bench/corrsum_bench"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    x = henon(20000)
    module_count(x)  # the first call loads the module's pages
    cli, module = [], []
    print("round  in-process count (s)  corrsum.curves (s)  ratio")
    for r in range(rounds):
        cli.append(bench_count(program))
        module.append(module_count(x))
        print(f"{r + 1:5d}  {cli[-1]:20.3f}  {module[-1]:18.3f}  {module[-1] / cli[-1]:5.3f}")
    c, m = statistics.median(cli), statistics.median(module)
    print(f"median {c:20.3f}  {m:18.3f}  {m / c:5.3f}")


if __name__ == "__main__":
    main()
