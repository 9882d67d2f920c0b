"""Missing values: NaN (and pandas' NA) refused with their position by
default, or with missing="split" taken as gaps that no delay vector spans.
The curves then count the pairs of valid vectors alone, and the analysis
gives the dimension of the present values."""

import numpy as np
import pytest

import corrsum


def henon(n, skip=1000):
    x, y, out = 0.1, 0.1, []
    for i in range(n + skip):
        x, y = 1.0 - 1.4 * x * x + y, 0.3 * x
        if i >= skip:
            out.append(x)
    return np.array(out, dtype=np.float32)


def with_gaps(values, gaps):
    values = values.astype(np.float64)
    for start, length in gaps:
        values[start:start + length] = np.nan
    return values


def brute_force(values, m, t, theiler):
    """The valid vectors' pair count and their squared distances, as the
    engine pairs them: vectors 1 .. L with L = n - (m - 1) t - 1, pairs
    more than `theiler` apart, each sum in double over float32 values."""
    x = values.astype(np.float32).astype(np.float64)
    last = len(x) - (m - 1) * t - 1
    vectors = np.stack([x[k * t:k * t + last] for k in range(m)], axis=1)
    valid = ~np.isnan(vectors).any(axis=1)
    index = np.arange(last)
    i, j = np.triu_indices(last, k=theiler + 1)
    keep = valid[i] & valid[j]
    diff = vectors[i[keep]] - vectors[j[keep]]
    return int(keep.sum()), np.sort((diff * diff).sum(axis=1)), index


GAPS = [(0, 2), (40, 9), (131, 1), (200, 25), (333, 4), (396, 4)]


@pytest.mark.parametrize("delay,theiler", [(1, 0), (2, 3)])
def test_curves_count_the_valid_vectors_alone(delay, theiler):
    values = with_gaps(henon(400), GAPS)
    curves = corrsum.curves(values, [1, 2, 4], delay=delay, theiler=theiler, missing="split")
    assert [c.ndim for c in curves] == [1, 2, 4]
    for curve in curves:
        pairs, squared, _ = brute_force(values, curve.ndim, delay, theiler)
        assert curve.pairs == pairs
        every = (len(values) - (curve.ndim - 1) * delay - 1)
        assert pairs < (every - theiler) * (every - theiler - 1) / 2 * 0.85  # the gaps take a good share
        assert len(curve.ln_r) > 100
        # C(r) is the share of the valid pairs closer than r: bracketed by
        # the brute-force counts just below and just above r.
        r2 = np.exp(2.0 * curve.ln_r.astype(np.float64))
        counted = np.exp(curve.ln_c.astype(np.float64)) * pairs
        below = np.searchsorted(squared, r2 * (1 - 1e-4), side="left")
        above = np.searchsorted(squared, r2 * (1 + 1e-4), side="right")
        assert np.all(counted >= below - 0.5) and np.all(counted <= above + 0.5)


def test_a_series_without_gaps_is_the_same_either_way():
    values = henon(600)
    split = corrsum.curves(values, [1, 3], missing="split")
    plain = corrsum.curves(values, [1, 3])
    for a, b in zip(split, plain):
        assert a.pairs == b.pairs
        assert np.array_equal(a.ln_r, b.ln_r) and np.array_equal(a.ln_c, b.ln_c)
    args = dict(delay=1, dims=[1, 2, 3], surrogates=3, seed=4, threads=2)
    assert corrsum.analyse(values, missing="split", **args).to_json() == corrsum.analyse(values, **args).to_json()


def test_pandas_na_is_a_gap_as_nan_is():
    pd = pytest.importorskip("pandas")
    values = with_gaps(henon(300), [(50, 3), (120, 1)])
    nullable = pd.Series(values, dtype="Float64")
    nullable[200] = pd.NA
    values[200] = np.nan
    assert nullable.isna().sum() == 5
    a = corrsum.curves(nullable, [2], missing="split")[0]
    b = corrsum.curves(values, [2], missing="split")[0]
    assert a.pairs == b.pairs and np.array_equal(a.ln_c, b.ln_c)
    with pytest.raises(ValueError, match="^value 50 of the series is nan"):
        corrsum.curves(nullable, [2])


def test_analyse_gives_the_henon_dimension_across_three_gaps():
    values = with_gaps(henon(3000), [(500, 5), (1400, 1), (2200, 30)])
    result = corrsum.analyse(values, 1, range(1, 9), missing="split", threads=2)
    assert result.dimension == pytest.approx(1.2, abs=0.1)
    assert result.conclusion == corrsum.Conclusion.LOW_DIMENSIONAL
    assert result.p_value == pytest.approx(0.05)
    # Cao's method is not computed over vectors that span a gap: the table
    # says why, the JSON has none.
    assert result.to_dict()["cao"] is None
    assert "cao: none: Cao's method is not computed for a series with gaps" in result.table()
    # The delay chosen from the lag pairs of present values: the map's 1.
    auto = corrsum.analyse(values, "auto", [1, 2], surrogates=0, missing="split", threads=2)
    assert auto.to_dict()["delay"] == 1


def test_missing_values_are_refused_unless_split_and_what_split_cannot_do():
    values = with_gaps(henon(200), [(30, 2)])
    with pytest.raises(ValueError, match="^value 30 of the series is nan: every value must be finite"):
        corrsum.analyse(values, 1, [1, 2])
    with pytest.raises(ValueError, match="^missing: 'drop' is neither 'refuse' nor 'split'"):
        corrsum.curves(values, [1], missing="drop")
    with pytest.raises(ValueError, match="^missing"):
        corrsum.analyse(values, 1, [1], missing=None)
    infinite = values.copy()
    infinite[7] = np.inf
    with pytest.raises(ValueError, match="^value 7 of the series is inf: every value must be finite or missing"):
        corrsum.curves(infinite, [1], missing="split")
    # A gap every fourth value: vectors of 4 values at delay 1 all span one.
    sparse = henon(400).astype(np.float64)
    sparse[3::4] = np.nan
    assert corrsum.curves(sparse, [3], missing="split")[0].pairs > 0
    message = "^the gaps leave no pair of delay vectors of NDIM 4 free of missing values with T = 1"
    with pytest.raises(ValueError, match=message):
        corrsum.curves(sparse, [2, 4], missing="split")
    with pytest.raises(ValueError, match=message):
        corrsum.analyse(sparse, 1, [2, 4], theiler=0, missing="split")
    with pytest.raises(ValueError, match="^the series has no values, only gaps"):
        corrsum.analyse(np.full(50, np.nan), 1, [1], missing="split")
