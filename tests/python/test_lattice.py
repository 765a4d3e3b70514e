"""The lattice seen and written from Python: a view of the model's storage without a copy, and
writes that the next sweep starts from, as a batch run of the written system would."""
import gc

import numpy as np
import pytest

import quorlith
from conftest import EXAMPLES, run_batch

ISING = EXAMPLES / "ising-ferromagnet-near-critical.quorlith"


def test_the_lattice_is_a_read_only_view_that_follows_the_model():
    system = quorlith.open(ISING, seed=2)
    view = system.lattice
    assert view.shape == system.shape and view.dtype == np.int32
    assert not view.flags.writeable and not view.flags.owndata
    assert np.shares_memory(view, system.lattice)
    with pytest.raises(ValueError):
        view[0, 0] = 1
    before = np.array(view)
    system.sweep(3)
    assert not np.array_equal(view, before), "the view did not follow the sweeps"
    np.testing.assert_array_equal(view, system.lattice)


def test_the_view_keeps_its_system_alive():
    system = quorlith.open(ISING, seed=2)
    system.sweep(2)
    view = system.lattice
    expected = np.array(view)
    del system
    gc.collect()
    np.testing.assert_array_equal(view, expected)


def counts_of(system):
    return np.bincount(system.lattice.ravel(), minlength=len(system.types))


@pytest.mark.parametrize("how", ["set_lattice", "paint"])
def test_a_lattice_write_is_seen_by_the_next_sweep(how, tmp_path):
    """Written, then swept: the same as the batch runner sweeping the written system."""
    system = quorlith.open(ISING, seed=6)
    if how == "set_lattice":
        stripes = (np.arange(system.shape[0])[:, None] // 8 + np.zeros(system.shape[1], int)) % 2
        system.set_lattice(stripes)
        np.testing.assert_array_equal(system.lattice, stripes)
    else:
        for i in range(20):
            system.paint(i, 2 * i, 1)
            system.paint(i, 2 * i + 1, 0)
        assert system.lattice[5, 10] == 1 and system.lattice[5, 11] == 0
    written = tmp_path / "written.quorlith"
    system.save(written)
    # Opening `written` with the seed draws what opening the example drew: same sizes, types.
    expected = tmp_path / "batch.quorlith"
    run_batch(written, "--sweeps", 15, "--seed", 6, "--out", expected)
    system.sweep(15)
    system.save(tmp_path / "python.quorlith")
    assert (tmp_path / "python.quorlith").read_bytes() == expected.read_bytes()


def test_painting_shows_the_type_at_full_strength_at_once():
    system = quorlith.open(EXAMPLES / "forest-fire.quorlith", seed=1)
    system.sweep(10)
    fire = 2
    system.paint(7, 9, fire)
    picture = system.picture()
    row, column = system.shape[1] - 1 - 9, 7
    colour = np.round(np.array(system.types[fire].color) * 255)
    np.testing.assert_allclose(picture[row, column, :3], colour, atol=1)


def test_remake_refills_the_lattice_from_the_systems_own_source(tmp_path):
    a = quorlith.open(ISING, seed=8)
    b = quorlith.open(ISING, seed=8)
    before = np.array(a.lattice)

    def described(s):
        return ([(t.name, t.color, t.field) for t in s.types],
                [(r.name, r.kind, r.a, r.b, r.parameter) for r in s.rules])

    system = described(a)
    a.remake()
    b.remake()
    assert not np.array_equal(a.lattice, before)
    np.testing.assert_array_equal(a.lattice, b.lattice)
    c = quorlith.open(ISING, seed=9)
    c.remake()
    assert not np.array_equal(a.lattice, c.lattice)
    # The system is kept: its pixel types and rules are as they were before the remake.
    assert described(a) == system
