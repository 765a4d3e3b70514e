"""A system run from Python gives what quorlith-batch gives for the same file, seed and
settings: the same system file bytes and the same picture, pixel for pixel."""
import numpy as np
import pytest

import quorlith
from conftest import EXAMPLES, read_png, run_batch

SWEEPS = 30


@pytest.mark.parametrize("seed", [10, 987654])
@pytest.mark.parametrize("trails", [True, False])
def test_save_after_sweeps_matches_the_batch_run(example, seed, trails, tmp_path):
    expected = tmp_path / "batch.quorlith"
    run_batch(example, "--sweeps", SWEEPS, "--seed", seed, "--out", expected)

    system = quorlith.open(example, seed=seed, trails=trails)
    system.sweep(SWEEPS)
    got = tmp_path / "python.quorlith"
    system.save(got)

    assert system.sweeps == SWEEPS
    assert got.read_bytes() == expected.read_bytes()


def test_settings_apply_as_the_batch_runner_applies_them(tmp_path):
    path = EXAMPLES / "forest-fire.quorlith"
    expected = tmp_path / "batch.quorlith"
    run_batch(path, "--sweeps", 20, "--seed", 5, "--set", "Regrow=0.1", "--set",
              "Lightning=0.001", "--out", expected)
    system = quorlith.open(path, seed=5)
    system.set("Regrow", 0.1)
    system.set("Lightning", 0.001)
    system.sweep(20)
    system.save(tmp_path / "python.quorlith")
    assert (tmp_path / "python.quorlith").read_bytes() == expected.read_bytes()
    assert [r.parameter for r in system.rules if r.name in ("Regrow", "Lightning")] == [
        0.001, 0.1]


def test_remake_draws_the_lattice_batch_remake_draws(example, tmp_path):
    expected = tmp_path / "batch.quorlith"
    run_batch(example, "--sweeps", 10, "--seed", 77, "--remake", "--out", expected)
    system = quorlith.open(example, seed=77)
    system.remake()
    system.sweep(10)
    system.save(tmp_path / "python.quorlith")
    assert (tmp_path / "python.quorlith").read_bytes() == expected.read_bytes()


@pytest.mark.parametrize("scale", [1, 3])
def test_picture_matches_the_batch_png(example, scale, tmp_path):
    png = tmp_path / "batch.png"
    run_batch(example, "--sweeps", SWEEPS, "--seed", 3, "--out", tmp_path / "out.quorlith",
              "--png", png, "--scale", scale)
    system = quorlith.open(example, seed=3)
    system.sweep(SWEEPS)
    picture = system.picture(scale=scale)
    assert picture.dtype == np.uint8
    assert picture.shape == (system.shape[1] * scale, system.shape[0] * scale, 4)
    np.testing.assert_array_equal(picture, read_png(png))


def test_picture_without_trails_shows_each_site_in_its_colour():
    system = quorlith.open(EXAMPLES / "forest-fire.quorlith", trails=False)
    system.sweep(5)
    picture = system.picture(trails=False)
    colours = np.array([np.round(np.clip(t.color, 0, 1) * 255) for t in system.types])
    # Top row first, i across: pixel (row, column) shows site (column, jmax - 1 - row).
    expected = colours[system.lattice.T[::-1]]
    np.testing.assert_allclose(picture[..., :3], expected, atol=1)
