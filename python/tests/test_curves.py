"""corrsum.curves against the curve files of the corrsum program."""

import subprocess

import numpy as np
import pytest

import corrsum
from conftest import HENON


def run_corrsum(program, folder, series, points, delay, dims):
    """Runs corrsum in `folder` with the dialogue's answers (as
    examples/demo.answers gives them): the series, its length, the delay,
    range flag 0, the number of jobs, then each job's NDIM and curve file."""
    answers = [str(series), str(points), str(delay), "0", str(len(dims))]
    for m in dims:
        answers += [str(m), f"c{m}.dat"]
    done = subprocess.run([program], input="\n".join(answers) + "\n", cwd=folder, capture_output=True, text=True,
                          timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    return {m: (folder / f"c{m}.dat").read_text() for m in dims}


def field_matches(text, value):
    """Whether the file's field `text` is `value` written to the digits the
    field shows, in its notation."""
    text = text.strip()
    mantissa = text.split("E")[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    value = float(value)
    written = f"{value:.{decimals}E}" if "E" in text else f"{value:.{decimals}f}"
    return written == text


@pytest.mark.parametrize("points,delay,dims", [(5000, 1, [1, 2, 3, 4, 5, 6]), (1200, 3, [2, 7])])
def test_rows_are_those_of_the_curve_files(tmp_path, corrsum_program, henon, points, delay, dims):
    files = run_corrsum(corrsum_program, tmp_path, HENON, points, delay, dims)
    counted = corrsum.curves(henon[:points], dims, delay=delay)
    assert [c.ndim for c in counted] == dims
    for curve in counted:
        rows = files[curve.ndim].splitlines()
        assert len(rows) == len(curve.ln_r) > 100
        assert curve.ln_r.dtype == np.float32 and curve.ln_c.dtype == np.float32
        for row, ln_r, ln_c in zip(rows, curve.ln_r, curve.ln_c):
            assert field_matches(row[:15], ln_r) and field_matches(row[15:30], ln_c), (row, ln_r, ln_c)
        vectors = points - (curve.ndim - 1) * delay - 1
        assert curve.pairs == vectors * (vectors - 1) // 2


def test_dimensions_come_in_increasing_order_each_as_if_counted_alone(henon):
    together = corrsum.curves(henon[:1500], [4, 1])
    alone = corrsum.curves(henon[:1500], 4)
    assert [c.ndim for c in together] == [1, 4]
    assert np.array_equal(together[1].ln_r, alone[0].ln_r) and np.array_equal(together[1].ln_c, alone[0].ln_c)


def test_any_one_dimensional_array_like_gives_the_same_rows(henon):
    x = henon[:800]
    expected = corrsum.curves(x, [2], delay=2)[0]
    strided = np.empty(1600)
    strided[::2] = x
    for given in (list(x), tuple(x), x.astype(np.float32), strided[::2], x.reshape(1, -1)[0]):
        got = corrsum.curves(given, [2], delay=2)[0]
        assert np.array_equal(got.ln_r, expected.ln_r) and np.array_equal(got.ln_c, expected.ln_c)
    integers = corrsum.curves(np.arange(50) % 7, [1])[0]
    assert integers.pairs == 49 * 48 // 2 and len(integers.ln_r) > 0


def test_a_series_too_short_for_a_dimension_gives_it_no_rows():
    got = corrsum.curves([0.0, 0.5, 1.0], [1, 3])
    assert got[1].pairs == 0 and len(got[1].ln_r) == 0
    assert got[0].pairs == 1 and len(got[0].ln_r) == 163


@pytest.mark.parametrize(
    "x,kwargs,error,words",
    [
        ([], {}, ValueError, "the series is empty"),
        (np.zeros((3, 4)), {}, ValueError, "1-D array, not one of shape (3, 4)"),
        ([1.0, 2.0, np.nan, 4.0], {}, ValueError, "value 2 of the series is nan"),
        ([1.0, -np.inf], {}, ValueError, "value 1 of the series is -inf"),
        ([1.0, 3e39], {}, ValueError, "value 1 of the series is 3e+39: beyond the single-precision range"),
        (["1", "2"], {}, TypeError, "the series must be numbers"),
        ("12", {}, TypeError, "not a string"),
        ([1.0, 2j], {}, TypeError, "not complex"),
        ([[1.0], [2.0, 3.0]], {}, ValueError, "not an array of numbers"),
    ],
)
def test_bad_arguments_are_refused_naming_the_problem(x, kwargs, error, words):
    kwargs = {"dims": [1], **kwargs}
    with pytest.raises(error) as caught:
        corrsum.curves(x, **kwargs)
    assert words in str(caught.value)


@pytest.mark.parametrize("theiler", [0, 1, 10, 996, 997, 5000])
def test_a_theiler_window_leaves_out_the_pairs_close_in_time(henon, theiler):
    x = henon[:1000]
    curve = corrsum.curves(x, [2], delay=2, theiler=theiler)[0]
    vectors = 1000 - 2 - 1
    kept = max(vectors - 1 - theiler, 0)
    assert curve.pairs == kept * (kept + 1) // 2
    if curve.pairs == 0:
        assert len(curve.ln_r) == 0
        return
    # Every row is a whole number of the remaining pairs, the last all of them.
    counts = np.exp(curve.ln_c.astype(np.float64)) * curve.pairs
    assert np.allclose(counts, np.round(counts), rtol=1e-5) and curve.ln_c[-1] == 0
    full = corrsum.curves(x, [2], delay=2)[0]
    assert (theiler == 0) == (np.array_equal(curve.ln_c, full.ln_c) and curve.pairs == full.pairs)


def test_max_scale_bins_the_distances_below_it_alone(henon):
    x = henon[:1500]
    whole = corrsum.curves(x, [2, 5], delay=1)
    # Beyond every distance: the whole curves, bit for bit.
    for b, w in zip(corrsum.curves(x, [2, 5], delay=1, max_scale=10.0), whole):
        assert b.pairs == w.pairs
        assert np.array_equal(b.ln_r, w.ln_r) and np.array_equal(b.ln_c, w.ln_c)
    for max_scale in (0.05, 0.3):
        below = corrsum.curves(x, [2, 5], delay=1, max_scale=max_scale)
        for m, b, w in zip((2, 5), below, whole):
            assert b.pairs == w.pairs
            assert np.all(b.ln_r <= np.log(max_scale) + 1e-6)
            # Finer bins: rows reach far below the whole curve's first.
            assert b.ln_r[0] < w.ln_r[0] - 2.0
            # Each row counts the pairs closer than its r, as a direct
            # count does (up to the float rounding of the row's r).
            v = np.lib.stride_tricks.sliding_window_view(x.astype(np.float32).astype(np.float64), m)[: len(x) - m]
            i, j = np.triu_indices(len(v), 1)
            s = np.sort(((v[i] - v[j]) ** 2).sum(axis=1))
            assert len(s) == b.pairs
            r2 = np.exp(2.0 * b.ln_r.astype(np.float64))
            low = np.searchsorted(s, r2 * (1 - 1e-5))
            high = np.searchsorted(s, r2 * (1 + 1e-5))
            count = np.exp(b.ln_c.astype(np.float64)) * b.pairs
            assert np.all(count >= low * (1 - 1e-6) - 0.5) and np.all(count <= high * (1 + 1e-6) + 0.5)
