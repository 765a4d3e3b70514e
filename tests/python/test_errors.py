"""Bad names, values and files raise the exception a Python user expects, with the runner's
message, and change nothing."""
import errno
import math
import warnings

import numpy as np
import pytest

import quorlith
from conftest import EXAMPLES

FOREST = EXAMPLES / "forest-fire.quorlith"


@pytest.fixture
def forest():
    return quorlith.open(FOREST, seed=4)


@pytest.mark.parametrize(
    "name, value, message",
    [
        ("Nope", 1.0, "no rule or pixel type named 'Nope'; it has rules (parameter): 'Catch fire'"),
        ("Regrow", math.nan, "--set Regrow needs a finite number"),
        ("Regrow", math.inf, "--set Regrow needs a finite number"),
        ("Tree", -math.inf, "--set Tree needs a finite number"),
    ],
)
def test_a_bad_setting_is_a_value_error_and_changes_nothing(forest, name, value, message):
    before = [(r.name, r.parameter) for r in forest.rules], [t.field for t in forest.types]
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        forest.set(name, value)
    assert ([(r.name, r.parameter) for r in forest.rules], [t.field for t in forest.types]) == before


def test_a_name_that_two_things_share_is_refused(tmp_path):
    text = FOREST.read_text().replace("\nRegrow\n", "\nTree\n")
    twice = tmp_path / "twice.quorlith"
    twice.write_text(text)
    system = quorlith.open(twice)
    with pytest.raises(ValueError, match="2 rules or pixel types are named 'Tree'"):
        system.set("Tree", 0.5)


def test_fields_and_parameters_are_set_by_name(forest):
    forest.set("Tree", -1.5)
    forest.set("Burn out", 0.25)
    assert forest.types[1].field == -1.5
    assert next(r for r in forest.rules if r.name == "Burn out").parameter == 0.25


@pytest.mark.parametrize("seed", [0, -1, 2**31 - 1, 2**40])
def test_a_seed_outside_the_sources_range_is_refused(seed):
    with pytest.raises(ValueError, match="seed needs a whole number 1 to 2147483646"):
        quorlith.open(FOREST, seed=seed)


def test_a_missing_file_is_file_not_found_naming_the_path(tmp_path):
    missing = tmp_path / "missing.quorlith"
    with pytest.raises(FileNotFoundError) as raised:
        quorlith.open(missing)
    assert raised.value.filename == str(missing)
    assert raised.value.errno == errno.ENOENT


def test_a_folder_is_not_a_system_file(tmp_path):
    with pytest.raises(OSError, match="not a regular file") as raised:
        quorlith.open(tmp_path)
    assert raised.value.filename == str(tmp_path)


@pytest.mark.parametrize(
    "edit, line",
    [
        (lambda lines: lines[:5], 6),  # cut short: the first site missing
        (lambda lines: lines[:3] + ["7"] + lines[4:], 4),  # a site outside the types
        (lambda lines: ["many"] + lines[1:], 1),  # not a number
    ],
)
@pytest.mark.parametrize("verb", ["open", "resume"])
def test_a_refused_file_is_a_format_error_with_its_line(tmp_path, edit, line, verb):
    bad = tmp_path / "bad.quorlith"
    # A checkpoint whose system file is refused: its state is whole, its system file not.
    quorlith.open(FOREST).checkpoint(bad)
    bad.write_text("\n".join(edit(FOREST.read_text().split("\n"))))
    with pytest.raises(quorlith.FileFormatError, match=f"cannot {verb} .*bad.quorlith: ") as raised:
        getattr(quorlith, verb)(bad)
    assert raised.value.filename == str(bad)
    assert raised.value.line == line
    assert f"line {line}:" in str(raised.value)
    assert str(raised.value).count(str(bad)) == 1


def test_saving_into_a_missing_folder_fails_and_writes_nothing(forest, tmp_path):
    target = tmp_path / "no-such-folder" / "out.quorlith"
    with pytest.raises(OSError) as raised:
        forest.save(target)
    assert str(raised.value).startswith(f"cannot write {target}: ")
    assert not target.parent.exists()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: s.paint(128, 0, 1), r"site \(128, 0\) is outside the lattice of 128 x 128"),
        (lambda s: s.paint(0, -1, 1), r"site \(0, -1\) is outside"),
        (lambda s: s.paint(0, 0, 3), r"pixel type 3 is outside 0..2"),
        (lambda s: s.set_lattice(np.zeros((128, 127), int)), r"shape \(128, 128\), not \(128, 127\)"),
        (lambda s: s.set_lattice(np.zeros(128 * 128, int)), r"not \(16384\)"),
        (lambda s: s.set_lattice(np.zeros((128, 128))), "array of integers"),
        (lambda s: s.set_lattice(np.full((128, 128), 3)), r"site \(0, 0\) holds 3"),
        (lambda s: s.set_lattice(np.full((128, 128), 2**40)), r"site \(0, 0\) holds 1099511627776"),
        (lambda s: s.picture(scale=0), "scale needs a whole number 1 to 8, not 0"),
        (lambda s: s.picture(scale=9), "scale needs a whole number 1 to 8, not 9"),
        (lambda s: s.sweep(-1), "sweep needs a count of 0 or more"),
    ],
)
def test_bad_calls_are_value_errors_and_change_nothing(forest, call, message):
    before = np.array(forest.lattice)
    with pytest.raises(ValueError, match=message):
        call(forest)
    np.testing.assert_array_equal(forest.lattice, before)
    assert forest.sweeps == 0


@pytest.fixture
def extra(tmp_path):
    """The forest fire with a line of text after its last rule."""
    path = tmp_path / "extra.quorlith"
    path.write_text(FOREST.read_text() + "a note after the last rule\n")
    return path


def test_text_the_reader_ignores_is_a_warning(extra):
    with pytest.warns(UserWarning, match="system file opened, ignoring 1 line after the last rule"):
        system = quorlith.open(extra)
    assert system.shape == (128, 128)


def test_a_warning_turned_into_an_error_is_raised_as_that_error(extra):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match="ignoring 1 line after the last rule"):
            quorlith.open(extra)
