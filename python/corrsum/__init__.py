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

import enum
import numbers
import os
from dataclasses import dataclass

import numpy as np

from . import _corrsum

__version__ = _corrsum.__version__

__all__ = ["Curve", "SlopeCurve", "Analysis", "ChannelFailure", "Conclusion", "curves", "analyse", "iaaft", "read_curve", "plot",
           "PARAMETERS", "__version__"]

# The defaults of the analysis's parameters, from the table the command
# line and the docs take theirs from (report/analysis/parameters.h).
_DEFAULTS = _corrsum.DEFAULTS
#: The parameters of ``analyse`` as the table holds them: name, the
#: command line's option, range, default, unit and help.
PARAMETERS = _corrsum.PARAMETERS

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


class Conclusion(str, enum.Enum):
    """What the data can tell: a str, equal to the JSON's ``conclusion``."""

    LOW_DIMENSIONAL = "low_dimensional"
    NOT_LOW_DIMENSIONAL = "not_low_dimensional"
    UNDETERMINED = "undetermined"

    def __str__(self) -> str:
        return self.value


#: The result of ``analyse``, made in C++ from the analysis itself.
Analysis = _corrsum.Analysis

# The seed's range, for iaaft (analyse checks its own in C++).
_SEED = (0, 2**64 - 1)


def _is_pandas(x) -> bool:
    """Whether x is a pandas object, without importing pandas (an optional
    dependency)."""
    return type(x).__module__.split(".")[0] == "pandas" and hasattr(x, "to_numpy")


def _label(labels, i: int) -> str:
    """ " (label 2024-01-03)" for value i of a pandas Series whose index is
    not its positions; "" otherwise."""
    if labels is None or len(labels) <= i:
        return ""
    label = labels[i]
    if isinstance(label, numbers.Integral) and int(label) == i:
        return ""
    return f" (label {label})"


_MISSING = ("refuse", "split")


def _gaps(missing) -> bool:
    """Whether NaN (and pandas' NA) are gaps to cut the series at, from the
    ``missing`` argument: "refuse" (the default) or "split"."""
    if not isinstance(missing, str) or missing not in _MISSING:
        raise ValueError(f"missing: {missing!r} is neither 'refuse' nor 'split'")
    return missing == "split"


def _series(x, gaps=False) -> np.ndarray:
    """The series as a contiguous float32 array, or the reason it is none.

    The length is checked before any copy, so that a series beyond the
    engine's reach (a broadcast array of billions of values, say) is refused
    at once instead of being copied until memory runs out; a float32 series
    is checked in place, without a float64 copy."""
    if isinstance(x, (str, bytes)):
        raise TypeError("the series must be a 1-D array of numbers, not a string")
    labels = None
    if _is_pandas(x):
        # A pandas Series (or a column of a DataFrame): its values with
        # pandas' missing values (pd.NA of the nullable dtypes) as NaN, and
        # its index to name a bad value by its label too.
        labels = getattr(x, "index", None)
        try:
            x = x.to_numpy(dtype=np.float64, na_value=np.nan)
        except (TypeError, ValueError) as error:
            raise TypeError(f"the series must be numbers: {error}") from None
    try:
        values = np.asarray(x)
    except MemoryError:
        raise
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
    if values.size > _corrsum.LONGEST_SERIES:
        raise ValueError(
            f"the series holds {values.size} values; the engine counts at most {_corrsum.LONGEST_SERIES}"
        )
    if values.dtype != np.float32:
        values = values.astype(np.float64, copy=False)
    bad = np.flatnonzero(~np.isfinite(values) & ~np.isnan(values) if gaps else ~np.isfinite(values))
    if bad.size:
        i = int(bad[0])
        if gaps:
            raise ValueError(f"value {i}{_label(labels, i)} of the series is {values[i]}: every value must be "
                             "finite or missing (NaN)")
        raise ValueError(f"value {i}{_label(labels, i)} of the series is {values[i]}: every value must be finite")
    if values.dtype != np.float32:
        big = np.flatnonzero(np.abs(values) > _FLOAT32_MAX)
        if big.size:
            i = int(big[0])
            raise ValueError(
                f"value {i} of the series is {values[i]!r}: beyond the single-precision range"
            )
    return np.ascontiguousarray(values, dtype=np.float32)


def _whole(name: str, value, limits=None) -> int:
    """An integer argument within `limits` (smallest, largest), refusing
    floats and bools (a delay of 1.5 or True is a mistake, not a 1)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    value = int(value)
    if limits is not None and not limits[0] <= value <= limits[1]:
        raise ValueError(f"{name}: {value} is out of range; use {limits[0]} to {limits[1]}")
    return value


def _seed(seed) -> int:
    return _whole("seed", seed, (_SEED[0], _SEED[1]))


def curves(x, dims, delay=1, theiler=0, threads=None, max_scale=None, missing="refuse") -> list:
    """The correlation curves of a series: the rows corrsum writes for it.

    Arguments:
        x: the series of finite real numbers: a list, a 1-D numpy array
            of any real dtype (a memory-mapped one too) or a pandas Series;
            taken to float32, as the programs read series files; at most
            2147483646 values. A NaN is refused with its position.
        dims: an embedding dimension or a list of distinct ones, each 1 to
            50.
        delay: the delay T in samples, 1 to 500, or "auto" to choose it
            from the series as ``corrsum-report --delay auto`` does.
            Default 1.
        theiler: pairs of delay vectors whose indices differ by this many
            samples or fewer are left out, 0 to 2**30. Default 0, corrsum's
            count, which keeps every pair.
        threads: counting threads, 0 to 1024; None or 0: every available
            core.
        max_scale: count only the pairs closer than this distance, in the
            series' units (a finite number above 0), for records too long
            for an all-pairs count; the one million bins of each curve then
            span the distances up to it alone (as in ``analyse``), so its
            rows reach about a thousandth of it. A max_scale beyond every
            distance gives the whole curves. Default None: every pair.
        missing: what a NaN (or pandas' NA) means: "refuse" (the default)
            refuses it with its position; "split" takes it as a missing
            value and cuts the series there: only the delay vectors free of
            missing values are paired (across the pieces too, the Theiler
            window on the series' own index), ``pairs`` counts those pairs
            and C(r) is normalised by them; the distance scale is that of
            the present values. A series whose gaps leave no pair in the
            largest dimension is refused.

    Returns:
        A list of ``Curve`` in increasing dimension: ``ln_r`` and ``ln_c``
        float32 arrays (natural logarithms of the distance r and of C(r)),
        row for row as corrsum writes them, and ``pairs``, the exact number
        of pairs behind C(r).

    Raises:
        TypeError: an argument of the wrong type (a float delay, a string
            series).
        ValueError: an argument out of range, named first in the message
            ("delay: 0 is out of range; use 1 to 500 or 'auto'"), or a
            series that cannot be counted (empty, not finite, too short).
        MemoryError: the count's memory could not be had.
        KeyboardInterrupt: Ctrl-C; the count releases the GIL and stops
            within about a second.
    """
    gaps = _gaps(missing)
    counted = _corrsum.curves(_series(x, gaps), dims, delay, theiler, threads, max_scale, gaps)
    return [Curve(ndim, ln_r, ln_c, pairs) for ndim, ln_r, ln_c, pairs in counted]


@dataclass(frozen=True)
class ChannelFailure:
    """A channel of a 2-D ``analyse`` that could not be analysed (with
    ``on_failure="keep"``): its name (the DataFrame's column, or its row
    number) and the reason, in the words a 1-D call raises it with. Falsy,
    so ``[r for r in results if r]`` keeps the analyses."""

    channel: object
    reason: str

    def __bool__(self) -> bool:
        return False


def _channels(x):
    """(names, rows) of a 2-D input: a DataFrame's columns by name, a 2-D
    array's rows (channels x time) by number; None for anything else."""
    if _is_pandas(x) and hasattr(x, "columns"):
        return list(x.columns), [x[column] for column in x.columns]
    if isinstance(x, np.ndarray) and x.ndim == 2:
        return list(range(x.shape[0])), list(x)
    return None


def analyse(x, delay, dims, surrogates=_DEFAULTS["surrogates"], seed=_DEFAULTS["seed"], theiler=None, *,
            window=_DEFAULTS["window"], min_span=_DEFAULTS["min_span"], min_pairs=_DEFAULTS["min_pairs"],
            max_c=_DEFAULTS["max_c"], threads=None, max_scale=None, on_failure="raise", missing="refuse"):
    """The correlation dimension of a series with its uncertainty, the
    convergence over the dimensions and the test against IAAFT surrogates:
    the result ``corrsum-report --series FILE --delay DELAY --dims DIMS
    --json`` prints for the same values and options.

    Arguments:
        x: the series of finite real numbers: a list, a 1-D numpy array
            of any real dtype (a memory-mapped one too) or a pandas Series
            (pd.NA counts as missing); taken to float32; at most 2147483646
            values. A NaN is refused with its position (and a Series' index
            label).
        delay: the delay T in samples, 1 to 500, or "auto" to choose it
            from the series (the result's ``delay_choice`` says how).
        dims: an embedding dimension or a list of distinct ones, each 1 to
            50.
        surrogates: IAAFT surrogates for the significance test, 0 to 1000
            (0: no test). Default 19.
        seed: seed of the surrogates, 0 to 2**64 - 1. Default 1.
        theiler: the Theiler window in samples, 0 to 2**30; None: the first
            lag where the autocorrelation falls below 1/e.
        window: points in the sliding window of the local slopes, odd, 3 to
            1001. Default 31.
        min_span: shortest scaling region, in units of ln r, 0.1 to 20.
            Default ln 4 (1.386...).
        min_pairs: pairs needed at the lower end of a region, 0 to 1e18.
            Default 1000.
        max_c: leave out the top of each curve above this C, 1e-12 to 1.
            Default 0.5.
        threads: counting threads, 0 to 1024; None or 0: every core.
        max_scale: count only pairs closer than this distance, in the
            series' units (a finite number above 0); None: every pair.
        on_failure: for several channels only: "raise" (the default)
            raises the first failing channel's error with the channel
            named; "keep" puts a ``ChannelFailure`` in its place and goes
            on with the others.
        missing: what a NaN (or pandas' NA) means: "refuse" (the default)
            refuses it with its position; "split" takes it as a missing
            value and cuts the series at the gaps: the curves pair only the
            delay vectors free of missing values (as ``curves`` does), the
            default Theiler window and ``delay="auto"`` read the lag pairs
            of present values, each IAAFT surrogate is drawn piece by piece
            with the gaps in place (pieces under 16 values only shuffled),
            the segments of the error bars are cut by index as without
            gaps, the stationarity check and the Eckmann-Ruelle limit read
            the present values, and Cao's method is not computed (its
            refusal says so). A series whose gaps leave no pair of vectors
            in the largest dimension is refused.

    Several channels: a 2-D numpy array (channels x time, one row per
    channel) or a pandas DataFrame (one column per channel) is analysed
    channel by channel with the same settings (``corrsum-report --column
    all``); the result is a list with, per channel in order, the very
    ``Analysis`` a 1-D call on it returns. Ctrl-C stops the whole batch.

    The ranges and defaults are those of the parameter table shared with
    ``corrsum-report`` (``corrsum.PARAMETERS``, docs/parameters.md).

    Returns:
        An ``Analysis``: ``dimension`` (D, or None when the estimates do
        not converge) and ``uncertainty``, ``conclusion`` (a
        ``Conclusion``), ``verdict``, ``p_value`` and
        ``surrogate_statistics`` of the surrogate test, ``dims``,
        ``estimates`` and ``regions`` per dimension, ``noise_ln_r`` and
        ``range_ln_r``, ``curves`` (a list of ``SlopeCurve``: ln r, ln C
        and the local slopes, float64), ``to_dict()`` (the JSON object of
        ``corrsum-report --json``: Cao's method, the Takens-Theiler
        estimates, the Eckmann-Ruelle limit, ...), ``to_json()`` (its
        text), ``table()`` and ``figure()``. ``result["D"]`` reads
        ``to_dict()["D"]``.

    Raises:
        TypeError: an argument of the wrong type.
        ValueError: an argument out of range, named first in the message
            ("dims: 0 is not an embedding dimension; use 1 to 50"), or a
            series the analysis refuses (no spread, too few values).
        MemoryError: the analysis's memory could not be had.
        KeyboardInterrupt: Ctrl-C; the counts release the GIL and the
            analysis stops within about a second.
    """
    gaps = _gaps(missing)

    def one(values):
        return _corrsum.analyse(_series(values, gaps), delay, dims, surrogates, seed, theiler, window, min_span,
                                min_pairs, max_c, threads, max_scale, gaps)

    channels = _channels(x)
    if channels is None:
        return one(x)
    if on_failure not in ("raise", "keep"):
        raise ValueError(f"on_failure: {on_failure!r} is neither 'raise' nor 'keep'")
    names, rows = channels
    if not rows:
        raise ValueError("no channel to analyse")
    results = []
    # A KeyboardInterrupt (or MemoryError) is never a channel's failure: it
    # ends the batch.
    for name, row in zip(names, rows):
        try:
            results.append(one(row))
        except (TypeError, ValueError) as error:
            if on_failure == "raise":
                raise type(error)(f"channel {name!r}: {error}") from None
            results.append(ChannelFailure(name, str(error)))
    return results


def iaaft(x, count, seed=_DEFAULTS["seed"]) -> np.ndarray:
    """IAAFT surrogates of a series: each a permutation of the series'
    values (taken to float32) with nearly its power spectrum; the very
    surrogates ``analyse`` draws with the same seed.

    Arguments:
        x: the series, a 1-D array-like of finite real numbers.
        count: how many surrogates, 0 or more.
        seed: 0 to 2**64 - 1. Default 1.

    Returns:
        A float32 array of shape (count, len(x)). Row k is surrogate k of
        the seed, which depends on the seed and k alone (not on ``count``
        or the number of cores), so ``iaaft(x, 5)[3]`` is
        ``iaaft(x, 4)[3]``.

    Raises:
        TypeError, ValueError: a bad argument, named first in the message.
        MemoryError: the surrogates do not fit in memory.
        KeyboardInterrupt: Ctrl-C stops the drawing.
    """
    count = _whole("count", count)
    if count < 0:
        raise ValueError(f"count: {count} is out of range; use 0 or more")
    seed = _seed(seed)
    return _corrsum.iaaft(_series(x), count, seed)


def read_curve(path):
    """The rows of a corrsum curve file, read as corrsum-report reads it.

    Arguments:
        path: the file's path (str, bytes or os.PathLike).

    Returns:
        (ln_r, ln_c): float64 arrays, each repeated row once; both empty
        for an empty file.

    Raises:
        OSError: the file cannot be opened or read (FileNotFoundError for a
            missing one), with the path and the system's reason.
        ValueError: a malformed row, naming the path and the line; or more
            than 64 MB (a file that long, or a device or pipe that gives
            more, such as /dev/zero), which no curve file of corrsum is:
            refused after reading at most that much.
        MemoryError: the file does not fit in memory.
    """
    return _corrsum.read_curve(os.fsencode(os.fspath(path)))


def plot(result, ax=None):
    """Draws an ``Analysis`` (or a list of ``Curve``) with matplotlib: the
    local slopes against ln r with each scaling region and the converged D,
    or the curves themselves (ln C against ln r).

    Arguments:
        result: an ``Analysis`` from ``analyse``, or a list of ``Curve``
            from ``curves``.
        ax: matplotlib axes to draw into; None: a new figure's.

    Returns:
        The axes drawn into.

    Raises:
        ImportError: matplotlib is not installed.
    """
    from ._plot import plot as _plot

    return _plot(result, ax)
