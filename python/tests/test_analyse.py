"""corrsum.analyse against corrsum-report --series ... --json."""

import json
import subprocess
import sys

import numpy as np
import pytest

import corrsum
from conftest import HENON, ROOT, run_report


def canonical(document):
    return json.dumps(document, sort_keys=True)


@pytest.mark.parametrize(
    "kwargs,cli",
    [
        (dict(delay=1, dims=range(1, 7)), ["--delay", "1", "--dims", "1..6"]),
        (
            dict(points=2000, delay=2, dims=[2, 3, 4, 5], surrogates=4, seed=7, window=21, min_span=1.0, max_c=0.3,
                 min_pairs=50.0, threads=1),
            ["--points", "2000", "--delay", "2", "--dims", "2,3,4,5", "--surrogates", "4", "--seed", "7",
             "--window", "21", "--min-span", "1.0", "--max-c", "0.3", "--min-pairs", "50", "--threads", "1"],
        ),
        (dict(points=1500, delay=1, dims=[2, 3, 4], surrogates=3, theiler=40),
         ["--points", "1500", "--delay", "1", "--dims", "2,3,4", "--surrogates", "3", "--theiler", "40"]),
    ],
)
def test_result_is_the_command_lines_json(report_program, henon, kwargs, cli):
    kwargs = dict(kwargs)
    points = kwargs.pop("points", len(henon))
    status, out, err = run_report(report_program, ["--series", str(HENON), "--json", *cli])
    assert (status, err) == (0, "")
    result = corrsum.analyse(henon[:points], **kwargs)
    assert result.to_dict() == json.loads(out)
    assert canonical(result.to_dict()) == canonical(json.loads(out))
    # The very text, keys in the same order, numbers written the same way.
    assert result.to_json() == out
    # The verdict in words names the keyword arguments; the JSON keeps the
    # command line's text.
    expected = json.loads(out)["verdict"].replace("--theiler", "theiler=").replace("--surrogates ", "surrogates=")
    assert result.verdict == expected


def test_the_verdict_advises_keyword_arguments_not_options(henon):
    result = corrsum.analyse(henon[:3000], delay=1, dims=range(1, 7), surrogates=0)
    assert "surrogates=19" in result.verdict, result.verdict
    assert "--" not in result.verdict
    assert "--surrogates 19" in result.to_dict()["verdict"]


def test_an_automatic_delay_is_chosen_as_the_command_line_chooses_it(report_program, henon):
    status, out, err = run_report(report_program, ["--series", str(HENON), "--json", "--delay", "auto", "--dims", "1..4",
                                                   "--surrogates", "0"])
    assert status == 0 and "--delay auto: T = " in err
    result = corrsum.analyse(henon, "auto", range(1, 5), surrogates=0)
    assert canonical(result.to_dict()) == canonical(json.loads(out))
    choice = result.report["delay_choice"]
    assert choice["rule"] in ("mutual_information", "autocorrelation")
    assert len(choice["information"]) == choice["max_delay"] + 1
    # Cao's method over the run's dimensions; Henon's map needs two.
    cao = result.report["cao"]
    assert len(cao["E1"]) == len(cao["E2"]) == 4
    assert cao["suggested_ndim"] == 2 and cao["stochastic"] is False
    assert result.report["eckmann_ruelle"]["standing"] == "below"
    given = corrsum.analyse(henon[:2000], 1, [1, 2], surrogates=0)
    assert given.report["delay_choice"]["rule"] == "given"


def test_curves_and_slopes_are_those_analysed(henon):
    result = corrsum.analyse(henon[:3000], 1, [2, 3], surrogates=0)
    assert result.report["surrogates"] is None
    # The analysis leaves out the pairs within its Theiler window (the
    # data's default here), the count with the same window gives its rows.
    assert result.report["theiler"] >= 1
    counted = corrsum.curves(henon[:3000], [2, 3], theiler=result.report["theiler"])
    for analysed, rows in zip(result.curves, counted):
        assert analysed.ndim == rows.ndim
        # The analysis keeps each distinct finite row once, in float64.
        keep = np.ones(len(rows.ln_r), bool)
        keep[1:] = (rows.ln_r[1:] != rows.ln_r[:-1]) | (rows.ln_c[1:] != rows.ln_c[:-1])
        keep &= np.isfinite(rows.ln_r) & np.isfinite(rows.ln_c)
        assert np.array_equal(analysed.ln_r, rows.ln_r[keep].astype(np.float64))
        assert np.array_equal(analysed.ln_c, rows.ln_c[keep].astype(np.float64))
        # 31-point windows: the first and last 15 slopes do not fit.
        slopes = analysed.local_slope
        assert len(slopes) == len(analysed.ln_r)
        assert np.isnan(slopes[:15]).all() and np.isnan(slopes[-15:]).all() and np.isfinite(slopes[15:-15]).all()
        window = slice(100 - 15, 100 + 16)
        assert slopes[100] == pytest.approx(np.polyfit(analysed.ln_r[window], analysed.ln_c[window], 1)[0], rel=1e-9)
    estimate = result.report["dimensions"][1]
    lo, hi = estimate["region"]["ln_r"]
    inside = (result.curves[1].ln_r >= lo) & (result.curves[1].ln_r <= hi)
    assert estimate["D"] == pytest.approx(np.polyfit(result.curves[1].ln_r[inside], result.curves[1].ln_c[inside], 1)[0],
                                          rel=1e-9)


def cli_error(report_program, tmp_path, values, args):
    """The command line's complaint, without its "corrsum-report: " and the
    series file's name."""
    series = tmp_path / "series.tms"
    series.write_text("".join(f"{v!r}\n" for v in values))
    status, out, err = run_report(report_program, ["--series", str(series), *args])
    assert status != 0 and out == ""
    first = err.splitlines()[0].removeprefix("corrsum-report: ")
    return first.removeprefix(f"{series}: ")


@pytest.mark.parametrize(
    "values,kwargs,args",
    [
        ([0.1, 0.5, 0.2, 0.9, 0.3], dict(delay=1, dims=range(1, 11)), ["--delay", "1", "--dims", "1..10"]),
        ([0.1] * 30, dict(delay=7, dims=[4, 5]), ["--delay", "7", "--dims", "4,5"]),
        ([0.5, 1.5, 0.25, 2.0] * 5, dict(delay=1, dims=[3], theiler=17), ["--delay", "1", "--dims", "3", "--theiler", "17"]),
        ([-3e38, 0.0, 3e38, 1.0] * 10, dict(delay=1, dims=[1]), ["--delay", "1", "--dims", "1"]),
    ],
)
def test_a_series_the_analysis_cannot_use_is_refused_in_the_command_lines_words(report_program, tmp_path, values, kwargs, args):
    with pytest.raises(ValueError) as caught:
        corrsum.analyse(values, **kwargs)
    assert str(caught.value) == cli_error(report_program, tmp_path, values, args)


def test_nothing_is_written_to_the_console(capfd, henon):
    corrsum.analyse(henon[:1000], 1, [1, 2], surrogates=2)
    corrsum.curves(henon[:1000], [1, 2])
    for bad in (dict(x=[np.nan], dims=[1]), dict(x=henon, dims=[99])):
        with pytest.raises(ValueError):
            corrsum.curves(**bad)
    assert capfd.readouterr() == ("", "")


def test_plot_draws_the_slopes_and_the_regions(henon):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    result = corrsum.analyse(henon[:2000], 1, [1, 2, 3, 4], surrogates=0)
    ax = corrsum.plot(result)
    # One line of local slopes and one of its region per dimension, and the
    # converged D.
    labels = [line.get_label() for line in ax.get_lines()]
    assert [label for label in labels if label.startswith("NDIM")] == ["NDIM 1", "NDIM 2", "NDIM 3", "NDIM 4"]
    assert len(ax.get_lines()) == 4 + 4 + result.converged
    ax = corrsum.plot(corrsum.curves(henon[:500], [1, 2]), ax=plt.figure().add_subplot())
    assert len(ax.get_lines()) == 2
    with pytest.raises(TypeError):
        corrsum.plot("not a result")
    plt.close("all")


def test_the_package_works_without_matplotlib():
    code = (
        "import sys; sys.modules['matplotlib'] = None\n"
        "import corrsum\n"
        "r = corrsum.analyse([0.1 * (i % 17) + 0.01 * (i % 5) for i in range(400)], 1, [1, 2], surrogates=0)\n"
        "try:\n"
        "    corrsum.plot(r)\n"
        "except ImportError as e:\n"
        "    print(e)\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=ROOT, timeout=120)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "corrsum.plot needs matplotlib (Debian: python3-matplotlib)\n"
