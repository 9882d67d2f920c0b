"""Several channels in one call: a 2-D array (channels x time) or a
DataFrame analysed channel by channel, each result the very one of a 1-D
call; a failing channel named, or kept as a ChannelFailure; Ctrl-C ends the
whole batch."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import corrsum

SETTINGS = dict(delay=1, dims=[1, 2, 3], surrogates=2)


@pytest.fixture(scope="module")
def channels(henon):
    noise = np.random.default_rng(7).random(1000)
    return np.vstack([henon[:1000], noise, np.full(1000, 1.5)])


def test_each_channel_is_its_own_analysis(channels):
    results = corrsum.analyse(channels[:2], **SETTINGS)
    assert isinstance(results, list) and len(results) == 2
    for row, result in zip(channels[:2], results):
        assert isinstance(result, corrsum.Analysis)
        assert result.to_json() == corrsum.analyse(row, **SETTINGS).to_json()
    assert results[0].dimension == pytest.approx(1.2, abs=0.2)
    assert results[1].conclusion == corrsum.Conclusion.NOT_LOW_DIMENSIONAL


def test_a_failing_channel_is_named_or_kept(channels):
    with pytest.raises(ValueError, match=r"^channel 2: the series has no spread"):
        corrsum.analyse(channels, **SETTINGS)
    kept = corrsum.analyse(channels, **SETTINGS, on_failure="keep")
    assert [bool(r) for r in kept] == [True, True, False]
    assert kept[2] == corrsum.ChannelFailure(2, "the series has no spread: all 1000 values are 1.5")
    with_nan = channels.copy()
    with_nan[1, 10] = np.nan
    with pytest.raises(ValueError, match=r"^channel 1: value 10 of the series is nan"):
        corrsum.analyse(with_nan[:2], **SETTINGS)
    with pytest.raises(ValueError, match="on_failure"):
        corrsum.analyse(channels, **SETTINGS, on_failure="skip")


def test_a_dataframe_names_its_channels_by_column(channels):
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"Fz": channels[0], "Cz": channels[1], "flat": channels[2]})
    kept = corrsum.analyse(frame, **SETTINGS, on_failure="keep")
    assert kept[0].to_json() == corrsum.analyse(channels[0], **SETTINGS).to_json()
    assert kept[2].channel == "flat"
    with pytest.raises(ValueError, match=r"^channel 'flat': "):
        corrsum.analyse(frame, **SETTINGS)


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals reach the main thread")
def test_sigint_ends_the_whole_batch():
    # Each channel counts for minutes; the interrupt lands in the first and
    # no other is started.
    x = np.random.default_rng(5).standard_normal((3, 150000))
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(1.0, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            corrsum.analyse(x, 1, range(1, 11), threads=2, on_failure="keep")
        stopped = time.monotonic()
    finally:
        timer.cancel()
    timer.join()
    assert sent and stopped - sent[0] < 1.5
