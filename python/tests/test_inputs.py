"""The series as users hold it: a list, a memory-mapped array, a pandas
Series (pandas is optional: those tests are skipped without it). Each
gives the very result of the same values as a float32 numpy array."""

import numpy as np
import pytest

import corrsum

VALUES = np.sin(np.arange(600) * 0.37) + 0.3 * np.cos(np.arange(600) * 1.31)
ARGS = dict(delay=2, dims=[1, 2, 3], surrogates=2, seed=5)


@pytest.fixture(scope="module")
def expected():
    return corrsum.analyse(VALUES.astype(np.float32), **ARGS).to_json()


def test_a_list_of_numbers(expected):
    assert corrsum.analyse(VALUES.tolist(), **ARGS).to_json() == expected
    ints = [int(v) for v in (VALUES * 1000).round()]
    assert corrsum.analyse(ints, **ARGS).to_json() == corrsum.analyse(np.array(ints, np.float32), **ARGS).to_json()


@pytest.mark.parametrize("dtype", ["<f4", ">f8", "<f8"])
def test_a_memory_mapped_array(tmp_path, expected, dtype):
    path = tmp_path / "series.bin"
    VALUES.astype(dtype).tofile(path)
    mapped = np.memmap(path, dtype=dtype, mode="r")
    assert corrsum.analyse(mapped, **ARGS).to_json() == expected
    with_gap = np.memmap(path, dtype=dtype, mode="r+")
    with_gap[17] = np.nan
    with pytest.raises(ValueError, match="^value 17 of the series is nan"):
        corrsum.analyse(with_gap, **ARGS)


def test_a_pandas_series(expected):
    pd = pytest.importorskip("pandas")
    timed = pd.Series(VALUES, index=pd.date_range("2024-01-01", periods=len(VALUES), freq="h"))
    assert corrsum.analyse(timed, **ARGS).to_json() == expected
    assert corrsum.analyse(pd.Series(VALUES, dtype="Float64"), **ARGS).to_json() == expected
    assert corrsum.analyse(pd.DataFrame({"x": VALUES})["x"], **ARGS).to_json() == expected
    reversed_index = pd.Series(VALUES[::-1], index=range(len(VALUES) - 1, -1, -1)).sort_index()
    assert corrsum.analyse(reversed_index, **ARGS).to_json() == expected


@pytest.mark.parametrize(
    "make,error,start",
    [
        (lambda pd: pd.Series([1.0, 2.0, None, 4.0] * 50), ValueError, "value 2 of the series is nan"),
        (lambda pd: pd.Series([1.0, 2.0, None, 4.0] * 50, dtype="Float64"), ValueError,
         "value 2 of the series is nan"),
        (lambda pd: pd.Series([1.0, 2.0, np.nan], index=pd.date_range("2024-01-01", periods=3, freq="D")),
         ValueError, "value 2 (label 2024-01-03 00:00:00) of the series is nan"),
        (lambda pd: pd.Series(["a", "b", "c"]), TypeError, "the series must be numbers"),
        # A DataFrame is channels, each refused in its own name.
        (lambda pd: pd.DataFrame({"x": [1.0, 2.0], "y": [3.0, 4.0]}), ValueError,
         "channel 'x': 2 values are too few"),
    ],
)
def test_a_pandas_series_the_analysis_refuses(make, error, start):
    pd = pytest.importorskip("pandas")
    with pytest.raises(error) as caught:
        corrsum.analyse(make(pd), delay=1, dims=[1])
    assert str(caught.value).startswith(start), str(caught.value)
