"""What a system measures: the CSV's fractions, and energy and unlike-pair density equal to an
independent NumPy computation over the lattice; checkpoints that continue a run bit for bit."""
import numpy as np
import pytest

import quorlith
from conftest import EXAMPLES, run_batch


def interaction_matrix(system):
    """The live constants from the enabled interaction rules; None ends cover every type."""
    n = len(system.types)
    constants = np.zeros((n, n))
    for rule in system.rules:
        if rule.kind != quorlith.RuleKind.Interaction or rule.disabled:
            continue
        for a in range(n) if rule.a is None else [rule.a]:
            for b in range(n) if rule.b is None else [rule.b]:
                constants[a, b] = constants[b, a] = rule.parameter
    return constants


# Four of the eight neighbours: every neighbour pair of the periodic lattice once.
BONDS = [(1, 0), (0, 1), (1, 1), (1, -1)]


def reference(system):
    lattice = np.array(system.lattice)
    constants = interaction_matrix(system)
    fields = np.array([t.field for t in system.types])
    bond_energy = 0.0
    unlike = 0
    for di, dj in BONDS:
        other = np.roll(lattice, (-di, -dj), axis=(0, 1))
        bond_energy += constants[lattice, other].sum()
        unlike += np.count_nonzero(lattice != other)
    sites = lattice.size
    return bond_energy / sites + fields[lattice].mean(), unlike / (4 * sites)


def test_the_observables_equal_a_computation_over_the_lattice(example):
    system = quorlith.open(example, seed=12)
    system.sweep(25)
    counts = np.bincount(system.lattice.ravel(), minlength=len(system.types))
    np.testing.assert_array_equal(system.counts(), counts)
    np.testing.assert_array_equal(system.fractions(), counts / system.lattice.size)
    energy, unlike = reference(system)
    assert system.energy() == pytest.approx(energy, rel=1e-12, abs=1e-12)
    assert system.unlike() == unlike


def test_the_observables_equal_the_csv_rows(example):
    rows = run_batch(example, "--sweeps", 25, "--every", 10, "--seed", 4, "--out", "/dev/null")
    header, *lines = rows.strip().split("\n")
    system = quorlith.open(example, seed=4, trails=False)
    names = header.split(",")
    for line in lines:
        values = dict(zip(names, line.split(",")))
        sweep = int(values["sweep"])
        system.sweep(sweep - system.sweeps)
        for t, fraction in zip(system.types, system.fractions()):
            assert f"{fraction:.6f}" == values[t.name], (sweep, t.name)
        assert f"{system.energy():.6f}" == values["energy"], sweep
        assert f"{system.unlike():.6f}" == values["unlike"], sweep


@pytest.mark.parametrize("trails", [True, False])
def test_resume_continues_bit_for_bit(example, trails, tmp_path):
    unbroken = quorlith.open(example, seed=21)
    first = next(iter(unbroken.rules), None)
    if first is not None:
        unbroken.set(first.name, first.parameter * 0.75 + 1e-11)  # beyond the file's decimals
    unbroken.sweep(40)
    unbroken.save(tmp_path / "unbroken.quorlith")

    broken = quorlith.open(example, seed=21, trails=trails)
    if first is not None:
        broken.set(first.name, first.parameter * 0.75 + 1e-11)
    broken.sweep(15)
    broken.checkpoint(tmp_path / "ck.quorlith")
    assert (tmp_path / "ck.quorlith.state").exists()
    resumed = quorlith.resume(tmp_path / "ck.quorlith", trails=trails)
    assert resumed.sweeps == 15
    resumed.sweep(25)
    assert resumed.sweeps == 40
    resumed.save(tmp_path / "resumed.quorlith")
    assert (tmp_path / "resumed.quorlith").read_bytes() == (
        tmp_path / "unbroken.quorlith").read_bytes()
    assert resumed.energy() == unbroken.energy()
    # The batch runner continues the same checkpoint to the same bytes.
    run_batch("--resume", tmp_path / "ck.quorlith", "--sweeps", 40, "--out",
              tmp_path / "batch.quorlith")
    assert (tmp_path / "batch.quorlith").read_bytes() == (
        tmp_path / "unbroken.quorlith").read_bytes()


def test_a_checkpoint_with_a_state_of_another_system_is_refused(tmp_path):
    a = quorlith.open(EXAMPLES / "forest-fire.quorlith")
    a.checkpoint(tmp_path / "a.quorlith")
    a.sweep(1)
    a.checkpoint(tmp_path / "b.quorlith")
    (tmp_path / "a.quorlith.state").replace(tmp_path / "b.quorlith.state")
    with pytest.raises(quorlith.FileFormatError, match="cannot resume .*b.quorlith") as raised:
        quorlith.resume(tmp_path / "b.quorlith")
    assert raised.value.line == 0
    # A line at fault in the state file is no line of the system file.
    a.checkpoint(tmp_path / "b.quorlith")
    state = (tmp_path / "b.quorlith.state").read_text()
    (tmp_path / "b.quorlith.state").write_text(state.replace("\nsweeps 1\n", "\nsweeps 1x\n"))
    with pytest.raises(quorlith.FileFormatError, match="b.quorlith.state: line 3: ") as raised:
        quorlith.resume(tmp_path / "b.quorlith")
    assert raised.value.line == 0
    with pytest.raises(FileNotFoundError):
        quorlith.resume(tmp_path / "missing.quorlith")
    (tmp_path / "b.quorlith.state").unlink()
    with pytest.raises(quorlith.FileFormatError) as raised:
        quorlith.resume(tmp_path / "b.quorlith")
    assert raised.value.line == 0
