"""No input ends the interpreter: a device, a pipe that never ends, a file
too long for any curve file and a series beyond the engine's reach are each
refused with a clear exception, and memory that runs out is a MemoryError.

Each case runs in a child interpreter with its address space capped, so
that a regression (reading /dev/zero until memory is gone) fails the test
with the child's complaint instead of taking the machine's memory, and a
timeout guards against a hang."""

import os
import subprocess
import sys
import textwrap

import pytest

# Far above what each case needs (the curve reader's 64 MB cap, numpy),
# far below the memory a read to the end of /dev/zero would take.
ADDRESS_SPACE = 3 << 30


def run_child(code, *args):
    """Runs `code` in a child interpreter (importing corrsum as this one
    does) whose last line printed is "alive"; returns the other lines."""
    prelude = textwrap.dedent(f"""
        import resource, sys
        resource.setrlimit(resource.RLIMIT_AS, ({ADDRESS_SPACE}, {ADDRESS_SPACE}))
        import numpy as np
        import corrsum
        def refused(call, *args, **kwargs):
            try:
                call(*args, **kwargs)
            except Exception as error:
                print(type(error).__name__ + ": " + str(error), flush=True)
            else:
                print("no exception", flush=True)
        """)
    done = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code) + "\nprint('alive')", *args],
                          capture_output=True, text=True, timeout=120, env=os.environ)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines and lines[-1] == "alive", done.stdout
    return lines[:-1]


def test_a_device_that_never_ends_is_refused():
    (line,) = run_child("refused(corrsum.read_curve, '/dev/zero')")
    assert line == "ValueError: /dev/zero: gives more than 64.0 MB; a curve file of corrsum is at most that"


def test_a_fifo_whose_writer_never_stops_is_refused(tmp_path):
    fifo = tmp_path / "endless.fifo"
    os.mkfifo(fifo)
    # The writer is a thread of the child, so it cannot outlive the test:
    # once the reader gives up it gets a broken pipe and ends.
    lines = run_child("""
        import threading
        ended = []
        def write_forever(path):
            try:
                with open(path, "wb") as fifo:
                    block = b"  -5.968695      -5.961508    \\r\\n" * 2048
                    while True:
                        fifo.write(block)
            except BrokenPipeError:
                ended.append(True)
        writer = threading.Thread(target=write_forever, args=(sys.argv[1],), daemon=True)
        writer.start()
        refused(corrsum.read_curve, sys.argv[1])
        writer.join(60)
        print("writer ended" if ended else "writer still running")
        """, str(fifo))
    assert lines == [f"ValueError: {fifo}: gives more than 64.0 MB; a curve file of corrsum is at most that",
                     "writer ended"]


def test_a_huge_file_is_refused_before_it_is_read(tmp_path):
    sparse = tmp_path / "huge.dat"
    with open(sparse, "wb") as file:
        file.truncate(1 << 30)  # sparse: no disk is used
    (line,) = run_child("refused(corrsum.read_curve, sys.argv[1])", str(sparse))
    assert line == f"ValueError: {sparse}: is 1.1 GB; a curve file of corrsum is at most 64.0 MB"


def test_a_folder_and_a_missing_file_are_os_errors(tmp_path):
    lines = run_child("""
        refused(corrsum.read_curve, sys.argv[1])
        refused(corrsum.read_curve, sys.argv[1] + "/none.dat")
        """, str(tmp_path))
    assert lines == [f"IsADirectoryError: [Errno 21] Is a directory: '{tmp_path}'",
                     f"FileNotFoundError: [Errno 2] No such file or directory: '{tmp_path}/none.dat'"]


def test_a_series_beyond_the_engine_is_refused_without_a_copy():
    # A broadcast array holds one value however long it claims to be.
    lines = run_child("""
        x = np.broadcast_to(np.float32(1.5), (2**31,))
        refused(corrsum.curves, x, [1])
        refused(corrsum.analyse, x, 1, [1])
        refused(corrsum.iaaft, x, 1)
        """)
    words = "ValueError: the series holds 2147483648 values; the engine counts at most 2147483646"
    assert lines == [words] * 3


@pytest.mark.parametrize("call", ["corrsum.analyse(x, 1, [2, 3], surrogates=19)", "corrsum.curves(x, [2, 3])",
                                  "corrsum.iaaft(x, 19)"])
def test_running_out_of_memory_is_a_memory_error(call):
    # The address space is capped just above what the interpreter holds,
    # so the analysis's own allocations fail: std::bad_alloc must come
    # back as MemoryError, never end the process.
    lines = run_child(f"""
        x = np.sin(np.arange(200000) * 0.3)
        with open("/proc/self/status") as status:
            used = next(int(l.split()[1]) * 1024 for l in status if l.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (used + (2 << 20), {ADDRESS_SPACE}))
        refused(lambda: {call})
        resource.setrlimit(resource.RLIMIT_AS, ({ADDRESS_SPACE}, {ADDRESS_SPACE}))
        """)
    assert len(lines) == 1 and lines[0].startswith("MemoryError"), lines
