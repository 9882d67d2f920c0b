"""Correlation integrals and correlation dimensions of a time series.

The numbers are those of the corrsum programs: ``curves`` gives the rows
``corrsum`` writes into its curve files, ``analyse`` the result
``corrsum-report --series FILE --json`` prints, both counted by the same
engine. The series is taken to single precision first, as the programs read
their series files.

    >>> import numpy as np, corrsum
    >>> x = np.loadtxt("examples/henon.tms")
    >>> result = corrsum.analyse(x, delay=1, dims=range(1, 7))
    >>> print(result.verdict)
"""

from __future__ import annotations

import math
import numbers
import os
from dataclasses import dataclass, field
import json as _json

import numpy as np

from . import _corrsum

__version__ = _corrsum.__version__

__all__ = ["Curve", "SlopeCurve", "Analysis", "curves", "analyse", "iaaft", "read_curve", "plot", "__version__"]

# The largest finite single-precision value: a larger one would become
# infinity when the series is taken to single precision.
_FLOAT32_MAX = float(np.finfo(np.float32).max)


@dataclass(frozen=True)
class Curve:
    """One embedding dimension's correlation curve.

    ``ln_r`` and ``ln_c`` are float32, row for row what corrsum writes (a
    bin the sampling visits twice gives its row twice); ``pairs`` is the
    exact number of pairs of delay vectors behind C(r)."""

    ndim: int
    ln_r: np.ndarray
    ln_c: np.ndarray
    pairs: int


@dataclass(frozen=True)
class SlopeCurve:
    """A curve as the analysis sees it (each distinct finite row once, in
    float64) with its local slopes d ln C / d ln r (NaN where the slope
    window does not fit)."""

    ndim: int
    ln_r: np.ndarray
    ln_c: np.ndarray
    local_slope: np.ndarray


@dataclass(frozen=True)
class Analysis:
    """The result of ``analyse``: ``report`` is the JSON object of
    ``corrsum-report --json`` as a dict; ``curves`` the analysed curves."""

    report: dict
    curves: list = field(default_factory=list)

    def to_dict(self) -> dict:
        """The JSON object of ``corrsum-report --json`` (a fresh copy)."""
        return _json.loads(_json.dumps(self.report))

    @property
    def verdict(self) -> str:
        return self.report["verdict"]

    @property
    def converged(self) -> bool:
        return self.report["converged"]

    @property
    def dimension(self):
        """The correlation dimension D, or None when the estimates do not
        converge."""
        return self.report["D"]

    @property
    def uncertainty(self):
        return self.report["uncertainty"]


def _series(x) -> np.ndarray:
    """The series as a contiguous float32 array, or the reason it is none."""
    if isinstance(x, (str, bytes)):
        raise TypeError("the series must be a 1-D array of numbers, not a string")
    try:
        values = np.asarray(x)
    except Exception as error:  # ragged nested lists and the like
        raise ValueError(f"the series is not an array of numbers: {error}") from None
    if values.dtype == object or not (
        np.issubdtype(values.dtype, np.number) or np.issubdtype(values.dtype, np.bool_)
    ):
        raise TypeError(f"the series must be numbers, not {values.dtype}")
    if np.issubdtype(values.dtype, np.complexfloating):
        raise TypeError("the series must be real numbers, not complex")
    if values.ndim != 1:
        raise ValueError(f"the series must be a 1-D array, not one of shape {values.shape}")
    if values.size == 0:
        raise ValueError("the series is empty")
    values = values.astype(np.float64, copy=False)
    bad = np.flatnonzero(~np.isfinite(values))
    if bad.size:
        i = int(bad[0])
        raise ValueError(f"value {i} of the series is {values[i]}: every value must be finite")
    big = np.flatnonzero(np.abs(values) > _FLOAT32_MAX)
    if big.size:
        i = int(big[0])
        raise ValueError(
            f"value {i} of the series is {values[i]!r}: beyond the single-precision range"
        )
    return np.ascontiguousarray(values, dtype=np.float32)


def _whole(name: str, value) -> int:
    """An integer option, refusing floats and bools (a delay of 1.5 or True
    is a mistake, not a 1)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return int(value)


def _dims(dims) -> list:
    if isinstance(dims, numbers.Integral) and not isinstance(dims, bool):
        dims = [dims]
    try:
        listed = list(dims)
    except TypeError:
        raise TypeError(f"dims must be a whole number or a list of them, not {type(dims).__name__}") from None
    if not listed:
        raise ValueError("dims is empty: give at least one embedding dimension")
    return [_whole("each of dims", d) for d in listed]


def _delay(delay) -> str:
    """A whole delay, or "auto": chosen from the series as corrsum-report's
    --delay auto chooses it."""
    if isinstance(delay, str):
        if delay == "auto":
            return delay
        raise ValueError(f'delay must be a whole number or "auto", not {delay!r}')
    return str(_whole("delay", delay))


def _count_options(dims, delay, threads) -> list:
    """The options as corrsum-report spells them, so that its own parser
    checks them and refuses a bad one in its words."""
    options = [
        "--delay", _delay(delay),
        "--dims", ",".join(str(d) for d in _dims(dims)),
    ]
    if threads is not None:
        options += ["--threads", str(_whole("threads", threads))]
    return options


def _real(name: str, value) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, not {value}")
    return repr(value)


def _theiler(theiler) -> int:
    theiler = _whole("theiler", theiler)
    if theiler < 0:
        raise ValueError(f"theiler must be 0 or more, not {theiler}")
    return theiler


def curves(x, dims, delay=1, theiler=0, threads=None, max_scale=None) -> list:
    """The correlation curves of the series ``x`` for each embedding
    dimension in ``dims`` (1 to 50), delay ``delay``, as ``Curve`` objects
    in increasing dimension: the rows corrsum writes for the same series.
    Pairs of delay vectors whose indices differ by ``theiler`` or less are
    left out (0, corrsum's count, keeps every pair).

    ``max_scale``: count only the pairs closer than this distance (in the
    series' units), for records too long for an all-pairs count; each
    curve then holds the first rows of the whole curve, up to that scale.

    ``threads`` counting threads (None: every available core). The count
    releases the GIL and stops on Ctrl-C."""
    options = _count_options(dims, delay, threads)
    if max_scale is not None:
        options += ["--max-scale", _real("max_scale", max_scale)]
    counted = _corrsum.curves(_series(x), options, _theiler(theiler))
    return [Curve(ndim, ln_r, ln_c, pairs) for ndim, ln_r, ln_c, pairs in counted]


def analyse(x, delay, dims, surrogates=19, seed=1, theiler=None, *, window=None, min_span=None,
            min_pairs=None, max_c=None, threads=None, max_scale=None) -> Analysis:
    """The correlation dimension of the series ``x`` with its uncertainty,
    the convergence over ``dims`` and the test against ``surrogates`` IAAFT
    surrogates drawn with ``seed``: the result of ``corrsum-report --series
    FILE --delay DELAY --dims DIMS --json`` for the same values, options
    alike: theiler, window, min_span, min_pairs, max_c and max_scale are
    --theiler, --window, --min-span, --min-pairs, --max-c and --max-scale,
    each left to the program's default when None. ``delay="auto"`` chooses
    the delay from the series as --delay auto does; the result's
    ``delay_choice`` says how, beside Cao's method (``cao``), the
    Takens-Theiler estimates (``takens``) and the Eckmann-Ruelle limit
    (``eckmann_ruelle``).

    The counts release the GIL; Ctrl-C stops the analysis within about a
    second and raises KeyboardInterrupt."""
    options = _count_options(dims, delay, threads)
    if theiler is not None:
        options += ["--theiler", str(_whole("theiler", theiler))]
    options += ["--surrogates", str(_whole("surrogates", surrogates))]
    seed = _whole("seed", seed)
    if not 0 <= seed < 2**64:
        raise ValueError(f"seed must be 0 to 2^64 - 1, not {seed}")
    options += ["--seed", str(seed)]
    if window is not None:
        options += ["--window", str(_whole("window", window))]
    for name, flag, value in (("min_span", "--min-span", min_span), ("min_pairs", "--min-pairs", min_pairs),
                              ("max_c", "--max-c", max_c), ("max_scale", "--max-scale", max_scale)):
        if value is not None:
            options += [flag, _real(name, value)]
    text, analysed = _corrsum.analyse(_series(x), options)
    return Analysis(_json.loads(text), [SlopeCurve(*c) for c in analysed])


def iaaft(x, count, seed=1) -> np.ndarray:
    """``count`` IAAFT surrogates of ``x`` as a float32 array of shape
    (count, len(x)): each a permutation of the series' values (taken to
    single precision) with nearly its power spectrum; the very surrogates
    ``analyse`` draws with the same seed. Row k is surrogate k of the seed,
    which depends on the seed and k alone (not on ``count`` or the number of
    cores it is drawn on), so ``iaaft(x, 5)[3]`` is ``iaaft(x, 4)[3]``."""
    count = _whole("count", count)
    seed = _whole("seed", seed)
    if not 0 <= seed < 2**64:
        raise ValueError(f"seed must be 0 to 2^64 - 1, not {seed}")
    return _corrsum.iaaft(_series(x), count, seed)


def read_curve(path):
    """The rows of a corrsum curve file as (ln_r, ln_c) float64 arrays, each
    repeated row once. A malformed row raises ValueError naming the file and
    the line."""
    path = os.fspath(path)
    with open(path, "rb") as file:
        data = file.read()
    try:
        return _corrsum.read_curve(data)
    except ValueError as error:
        raise ValueError(f"{path}: {error}") from None


def plot(result, ax=None):
    """Draws an ``Analysis`` (or a list of ``Curve``) with matplotlib: the
    local slopes against ln r with each scaling region and the converged D,
    or the curves themselves. Returns the axes."""
    from ._plot import plot as _plot

    return _plot(result, ax)
