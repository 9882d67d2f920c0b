"""The result of corrsum.analyse as Python objects: numpy arrays and plain
values that say what the report's JSON says, the JSON itself (to_dict,
to_json), and a brief repr and an HTML view for notebooks."""

import json
import math

import numpy as np
import pytest

import corrsum
from conftest import HENON, run_report


@pytest.fixture(scope="module")
def tested(henon):
    # Few points and surrogates: the figures stay the command line's, and
    # every part of the result (a converged D, a surrogate test) is there.
    return corrsum.analyse(henon[:2000], delay=1, dims=range(1, 6), surrogates=4, seed=3)


def nan_as_none(values):
    return [None if math.isnan(v) else v for v in values]


def test_the_arrays_say_what_the_json_says(tested):
    d = tested.to_dict()
    assert tested.dimension == d["D"] and tested.uncertainty == d["uncertainty"]
    assert tested.converged is d["converged"] is True
    assert tested.conclusion == d["conclusion"] and isinstance(tested.conclusion, corrsum.Conclusion)
    assert str(tested.conclusion) == d["conclusion"]
    assert (tested.n, tested.delay, tested.theiler) == (d["n"], d["delay"], d["theiler"])
    assert tested.dims.tolist() == [e["ndim"] for e in d["dimensions"]] == [1, 2, 3, 4, 5]
    assert nan_as_none(tested.estimates) == [e["D"] for e in d["dimensions"]]
    regions = [e["region"]["ln_r"] if e["region"] else [None, None] for e in d["dimensions"]]
    assert [nan_as_none(row) for row in tested.regions] == regions
    assert tested.range_ln_r.tolist() == d["range_ln_r"] and tested.noise_ln_r == d["noise_ln_r"]
    s = d["surrogates"]
    assert nan_as_none(tested.surrogate_statistics) == s["D"] and len(s["D"]) == 4
    assert (tested.surrogate_data, tested.p_value) == (s["data"], s["p_value"])
    assert tested["D"] == d["D"] and tested.report == d
    assert [c.ndim for c in tested.curves] == [1, 2, 3, 4, 5]
    assert tested.curves[0].ln_r.dtype == np.float64


def test_the_curves_are_those_of_the_json_with_curves(report_program, henon, tmp_path):
    series = tmp_path / "s.tms"
    series.write_text("".join(f"{v!r}\n" for v in henon[:1500].astype(np.float32).tolist()))
    args = ["--series", str(series), "--delay", "1", "--dims", "2,3", "--surrogates", "0", "--json", "--curves"]
    status, out, err = run_report(report_program, args)
    assert (status, err) == (0, "")
    result = corrsum.analyse(henon[:1500], delay=1, dims=[3, 2], surrogates=0)
    assert result.to_json(curves=True) == out
    listed = json.loads(out)["dimensions"]
    for curve, entry in zip(result.curves, listed):
        assert curve.ln_r.tolist() == entry["ln_r"] and curve.ln_c.tolist() == entry["ln_c"]
        assert nan_as_none(curve.local_slope) == entry["local_slope"]
    assert result.surrogate_statistics is None and result.p_value is None


def test_a_notebook_sees_a_brief_repr_and_the_table_with_the_figure(tested):
    text = repr(tested)
    assert text.startswith("<corrsum.Analysis: D = ") and " +- " in text
    assert f", {tested.conclusion.value}, p = {tested.p_value:.3f}>" in text
    assert len(text) < 120
    html = tested._repr_html_()
    assert tested.verdict.split(":")[0] in html and "<svg" in html and "<?xml" not in html
    assert tested.table() in html.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
    png = tested.figure("png")
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    with pytest.raises(ValueError, match="format: eps is not a figure format"):
        tested.figure("eps")


@pytest.mark.parametrize(
    "dims,delay",
    [(np.arange(1, 4), np.int64(2)), (range(1, 4), 2), ((3, 1, 2), np.uint8(2)), ([np.int32(2), 1, 3], 2)],
)
def test_numbers_and_sequences_as_users_hold_them(henon, dims, delay):
    plain = corrsum.analyse(henon[:800], delay=2, dims=[1, 2, 3], surrogates=0)
    typed = corrsum.analyse(henon[:800], delay=delay, dims=dims, surrogates=0)
    assert typed.to_json() == plain.to_json()


def test_the_defaults_are_the_tables():
    import inspect

    signature = inspect.signature(corrsum.analyse)
    rows = {row["name"]: row for row in corrsum.PARAMETERS}
    # on_failure is how a batch of channels treats a failing one, and
    # missing how the input's NaN are read (Python's alone: the command
    # line's readers refuse them), not analysis settings.
    settings = {name: p for name, p in signature.parameters.items() if name not in ("x", "on_failure", "missing")}
    assert list(rows) == list(settings)
    for name, parameter in settings.items():
        if parameter.default not in (inspect.Parameter.empty, None):
            assert rows[name]["default"].split(" ")[0] == f"{parameter.default:g}", name
