"""Ctrl-C during a count: the count stops and KeyboardInterrupt is raised
within about a second, with no thread left behind."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import corrsum


def threads_of_this_process():
    return len(os.listdir("/proc/self/task")) if os.path.isdir("/proc/self/task") else None


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals reach the main thread")
def test_sigint_stops_a_long_count(henon):
    # 150000 values in ten dimensions: a count of minutes on two cores.
    x = np.random.default_rng(5).standard_normal(150000)
    before = threads_of_this_process()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(1.0, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            corrsum.curves(x, range(1, 11), threads=2)
        stopped = time.monotonic()
    finally:
        timer.cancel()
    timer.join()
    assert sent, "the count ended before the interrupt was sent"
    assert stopped - sent[0] < 1.5
    assert threads_of_this_process() == before
    # The module counts as before afterwards.
    again = corrsum.curves(henon[:1000], [1, 2])
    assert [c.pairs for c in again] == [999 * 998 // 2, 998 * 997 // 2]
