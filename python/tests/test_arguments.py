"""Bad arguments are refused under their Python names, before anything is
counted: the message starts with the argument's name and never speaks of
the command line's options."""

import numpy as np
import pytest

import corrsum

SERIES = np.sin(np.arange(200) * 0.3)

# (function, keyword arguments over the good ones, exception, the message's start)
CASES = [
    ("analyse", dict(dims=[0]), ValueError, "dims: 0 is not an embedding dimension; use 1 to 50"),
    ("analyse", dict(dims=[1, 51]), ValueError, "dims: 51 is not an embedding dimension"),
    ("analyse", dict(dims=[1, 3, 1]), ValueError, "dims: 1 is given twice"),
    ("analyse", dict(dims=[]), ValueError, "dims is empty"),
    ("analyse", dict(dims=[1.5]), TypeError, "dims must hold whole numbers"),
    ("analyse", dict(dims="12"), TypeError, "dims must be a whole number or a list of them, not a string"),
    ("analyse", dict(dims=None), TypeError, "dims must be a whole number or a list"),
    ("analyse", dict(delay=0), ValueError, "delay: 0 is out of range; use 1 to 500 or 'auto'"),
    ("analyse", dict(delay=501), ValueError, "delay: 501 is out of range"),
    ("analyse", dict(delay="1"), ValueError, "delay: '1' is neither a whole number nor 'auto'"),
    ("analyse", dict(delay=1.5), TypeError, "delay must be a whole number"),
    ("analyse", dict(delay=True), TypeError, "delay must be a whole number"),
    ("analyse", dict(theiler=-2), ValueError, "theiler: -2 is out of range; use 0 to 1073741824"),
    ("analyse", dict(theiler=2**30 + 1), ValueError, "theiler: 1073741825 is out of range"),
    ("analyse", dict(surrogates=-1), ValueError, "surrogates: -1 is out of range; use 0 to 1000"),
    ("analyse", dict(surrogates=1001), ValueError, "surrogates: 1001 is out of range"),
    ("analyse", dict(surrogates="19"), TypeError, "surrogates must be a whole number"),
    ("analyse", dict(seed=-1), ValueError, "seed: -1 is out of range; use 0 to 18446744073709551615"),
    ("analyse", dict(seed=2**64), ValueError, "seed: 18446744073709551616 is out of range"),
    ("analyse", dict(seed=1.0), TypeError, "seed must be a whole number"),
    ("analyse", dict(window=4), ValueError, "window: 4 is even; use an odd number from 3 to 1001"),
    ("analyse", dict(window=1), ValueError, "window: 1 is out of range; use 3 to 1001"),
    ("analyse", dict(window=1003), ValueError, "window: 1003 is out of range"),
    ("analyse", dict(min_span=0.01), ValueError, "min_span: 0.01 is out of range; use 0.1 to 20"),
    ("analyse", dict(min_span=float("nan")), ValueError, "min_span: nan is not finite"),
    ("analyse", dict(min_pairs=-1), ValueError, "min_pairs: -1.0 is out of range; use 0 to 1e+18"),
    ("analyse", dict(max_c=2.0), ValueError, "max_c: 2.0 is out of range; use 1e-12 to 1"),
    ("analyse", dict(max_c=0.0), ValueError, "max_c: 0.0 is out of range"),
    ("analyse", dict(max_c="0.5"), TypeError, "max_c must be a number"),
    ("analyse", dict(max_scale=0.0), ValueError, "max_scale: 0.0 is out of range; use a number above 0"),
    ("analyse", dict(max_scale=float("inf")), ValueError, "max_scale: inf is not finite"),
    ("analyse", dict(threads=-1), ValueError, "threads: -1 is out of range; use 0 to 1024"),
    ("analyse", dict(threads=1025), ValueError, "threads: 1025 is out of range"),
    ("curves", dict(dims=0), ValueError, "dims: 0 is not an embedding dimension; use 1 to 50"),
    ("curves", dict(dims=[2, 2]), ValueError, "dims: 2 is given twice"),
    ("curves", dict(delay=0), ValueError, "delay: 0 is out of range; use 1 to 500 or 'auto'"),
    ("curves", dict(delay=-3), ValueError, "delay: -3 is out of range"),
    ("curves", dict(theiler=-1), ValueError, "theiler: -1 is out of range"),
    ("curves", dict(theiler=None), TypeError, "theiler must be a whole number"),
    ("curves", dict(threads=-1), ValueError, "threads: -1 is out of range"),
    ("curves", dict(max_scale=-1.0), ValueError, "max_scale: -1.0 is out of range"),
    ("iaaft", dict(count=-1), ValueError, "count: -1 is out of range; use 0 or more"),
    ("iaaft", dict(count=2.0), TypeError, "count must be a whole number"),
    ("iaaft", dict(seed=-5), ValueError, "seed: -5 is out of range"),
]

GOOD = {
    "analyse": dict(delay=1, dims=[1, 2], surrogates=0),
    "curves": dict(dims=[1], delay=1),
    "iaaft": dict(count=2, seed=1),
}


@pytest.mark.parametrize("function,kwargs,error,start", CASES)
def test_a_bad_argument_is_refused_under_its_python_name(function, kwargs, error, start):
    with pytest.raises(error) as caught:
        getattr(corrsum, function)(SERIES, **{**GOOD[function], **kwargs})
    message = str(caught.value)
    name = start.split(":")[0].split(" ")[0]
    assert message.startswith(start), message
    assert message.startswith(name) and "--" not in message, message


@pytest.mark.parametrize(
    "kwargs",
    [dict(dims=[50], delay=500, theiler=2**30, surrogates=1000, seed=2**64 - 1, window=1001, min_span=20.0,
          min_pairs=0, max_c=1.0, threads=1024, max_scale=1e30),
     dict(dims=[1], delay=1, theiler=0, surrogates=0, seed=0, window=3, min_span=0.1, max_c=1e-12, threads=0)],
)
def test_the_ends_of_each_range_pass_the_checks(kwargs):
    # Each end of every range gets past the argument checks: whatever is
    # refused then is the series (too short for NDIM 50 at delay 500, or
    # too little of it left to fit), never an argument.
    try:
        corrsum.analyse(SERIES, **kwargs)
    except ValueError as error:
        message = str(error)
        assert "--" not in message and not message.startswith(tuple(kwargs)), message


@pytest.mark.parametrize("function", ["curves", "analyse", "iaaft", "read_curve", "plot"])
def test_help_describes_every_argument_the_result_and_the_errors(function):
    import inspect

    call = getattr(corrsum, function)
    doc = inspect.getdoc(call)
    for name in inspect.signature(call).parameters:
        assert f"\n    {name}: " in doc, f"{function}: {name} is not described"
    assert "\nReturns:\n" in doc and "\nRaises:\n" in doc
