"""corrsum.iaaft and corrsum.read_curve."""

import os

import numpy as np
import pytest

import corrsum
from conftest import run_report


def test_surrogates_keep_the_values_exactly_and_differ_in_order(henon):
    x = henon[:2048]
    surrogates = corrsum.iaaft(x, 5, seed=3)
    assert surrogates.shape == (5, 2048) and surrogates.dtype == np.float32
    values = np.sort(x.astype(np.float32))
    for s in surrogates:
        assert np.array_equal(np.sort(s), values)
        assert not np.array_equal(s, x.astype(np.float32))
    assert len({s.tobytes() for s in surrogates}) == 5
    # The periodogram is the data's up to the last rank step's small change,
    # far from a shuffle's flat one.
    power = lambda s: np.abs(np.fft.rfft(s - s.mean()))[1:] ** 2
    data, surrogate, shuffled = power(x), power(surrogates[0]), power(np.random.default_rng(1).permutation(x))
    assert np.linalg.norm(surrogate - data) < 0.2 * np.linalg.norm(shuffled - data)


def test_the_seed_alone_decides_the_surrogates(henon):
    x = henon[:500]
    first = corrsum.iaaft(x, 3, seed=11)
    assert np.array_equal(first, corrsum.iaaft(x, 3, seed=11))
    assert np.array_equal(first[:2], corrsum.iaaft(x, 2, seed=11))
    assert not np.array_equal(first, corrsum.iaaft(x, 3, seed=12))
    assert np.array_equal(corrsum.iaaft(x, 1, seed=2**64 - 1), corrsum.iaaft(x, 1, seed=2**64 - 1))
    assert corrsum.iaaft(x, 0).shape == (0, 500)


@pytest.mark.parametrize(
    "args,error,words",
    [
        (([], 2), ValueError, "the series is empty"),
        (([1.0, np.nan], 2), ValueError, "value 1 of the series is nan"),
    ],
)
def test_bad_surrogate_arguments_are_refused(args, error, words):
    with pytest.raises(error) as caught:
        corrsum.iaaft(*args)
    assert words in str(caught.value)


ROW = " -0.6891631      0.0000000E+00\r\n"


def test_a_curve_file_reads_as_its_distinct_rows(tmp_path):
    path = tmp_path / "c1.dat"
    path.write_bytes(b"  -5.968695      -5.961508    \r\n" + b"  -5.622121     -4.4703584E-06\r\n" * 2 + ROW.encode())
    ln_r, ln_c = corrsum.read_curve(path)
    assert ln_r.tolist() == [-5.968695, -5.622121, -0.6891631]
    assert ln_c.tolist() == [-5.961508, -4.4703584e-06, 0.0]
    empty = tmp_path / "empty.dat"
    empty.write_bytes(b"")
    assert [a.size for a in corrsum.read_curve(str(empty))] == [0, 0]


@pytest.mark.parametrize(
    "content",
    [
        ROW + " -0.6891631      1,0000000E+00\r\n",  # a comma
        ROW + " -0.7000000      0.0000000E+00\r\n",  # ln r falls
        ROW + " -0.5\r\n",  # too short
    ],
)
def test_a_malformed_curve_file_is_refused_as_the_report_refuses_it(report_program, tmp_path, content):
    path = tmp_path / "c2.dat"
    path.write_text(content, newline="")
    with pytest.raises(ValueError) as caught:
        corrsum.read_curve(path)
    status, out, err = run_report(report_program, [str(path)])
    assert status == 1
    assert f"corrsum-report: {caught.value}\n" == err
    assert str(caught.value).startswith(f"{path}: line 2: malformed row: ")


def test_a_missing_curve_file_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        corrsum.read_curve(tmp_path / "none.dat")


def test_a_file_name_that_is_no_utf8_reads_back_as_given(tmp_path):
    name = os.fsdecode(b"c\xff.dat")
    path = tmp_path / name
    path.write_text(ROW + " -0.5\r\n", newline="")
    with pytest.raises(ValueError) as caught:
        corrsum.read_curve(path)
    assert str(caught.value).startswith(f"{path}: line 2: malformed row: ")
    with pytest.raises(FileNotFoundError) as missing:
        corrsum.read_curve(tmp_path / (name + "x"))
    assert missing.value.filename == str(tmp_path / (name + "x"))
