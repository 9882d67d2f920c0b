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


# (what runs, seconds before the interrupt). The long series takes minutes
# to count in ten dimensions on two cores, so the first interrupt lands in
# the first count; the analysis of 20000 values counts its curves in a
# fraction of that, so the interrupt at 3 s lands in its segments or
# surrogates, where the analysis must stop without starting another count.
INTERRUPTED = [
    pytest.param(lambda x: corrsum.curves(x, range(1, 11), threads=2), 1.0, id="curves"),
    pytest.param(lambda x: corrsum.analyse(x, 1, range(1, 11), threads=2), 1.0, id="analyse-first-count"),
    pytest.param(lambda x: corrsum.analyse(x[:20000], 1, [1, 2], surrogates=19, threads=2), 3.0,
                 id="analyse-after-first-count"),
]


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals reach the main thread")
@pytest.mark.parametrize("run,after", INTERRUPTED)
def test_sigint_stops_a_long_count(henon, run, after):
    x = np.random.default_rng(5).standard_normal(150000)
    before = threads_of_this_process()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(after, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            run(x)
        stopped = time.monotonic()
    finally:
        timer.cancel()
    timer.join()
    assert sent, "the count ended before the interrupt was sent"
    assert stopped - sent[0] < 1.5
    assert threads_of_this_process() == before
    # The module counts and analyses as before afterwards.
    again = corrsum.curves(henon[:1000], [1, 2])
    assert [c.pairs for c in again] == [999 * 998 // 2, 998 * 997 // 2]
    assert corrsum.analyse(henon[:1000], 1, [1, 2], surrogates=0).report["theiler"] >= 1
