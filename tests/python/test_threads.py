"""Systems in threads: two systems sweep side by side with the GIL released, each exactly as it
would alone; one system used from two threads at once stays whole."""
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np

import quorlith
from conftest import EXAMPLES

ISING = EXAMPLES / "ising-ferromagnet-near-critical.quorlith"
SWEEPS = 1000


def swept(seed, sweeps=SWEEPS):
    system = quorlith.open(ISING, seed=seed, trails=False)
    system.sweep(sweeps)
    return system


def test_two_systems_in_two_threads_run_as_each_would_alone(capsys):
    start = time.perf_counter()
    alone = [swept(1), swept(2)]
    one_after_another = time.perf_counter() - start

    systems = [quorlith.open(ISING, seed=s, trails=False) for s in (1, 2)]
    threads = [threading.Thread(target=s.sweep, args=(SWEEPS,)) for s in systems]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    side_by_side = time.perf_counter() - start

    for system, reference in zip(systems, alone):
        np.testing.assert_array_equal(system.lattice, reference.lattice)
    # Reported, not asserted: the time depends on the machine's load and cores.
    with capsys.disabled():
        print(f"\ntwo systems x {SWEEPS} sweeps: one after another {one_after_another:.3f} s, "
              f"in two threads {side_by_side:.3f} s")


def test_one_system_swept_and_read_from_two_threads_stays_whole():
    system = quorlith.open(ISING, seed=3)
    in_use = set(range(len(system.types)))
    values = []

    def read():
        while sweeper.is_alive():
            values.append(set(np.unique(np.array(system.lattice))))
            system.types, system.rules, system.picture()

    sweeper = threading.Thread(target=system.sweep, args=(60,))
    other = threading.Thread(target=system.sweep, args=(40,))
    reader = threading.Thread(target=read)
    for t in (sweeper, other, reader):
        t.start()
    for t in (sweeper, other, reader):
        t.join()
    assert system.sweeps == 100
    assert values and all(copy <= in_use for copy in values)
    assert set(np.unique(system.lattice)) <= {0, 1}


def test_a_checkpoint_taken_while_another_thread_sweeps_matches_its_count(tmp_path):
    system = quorlith.open(ISING, seed=5, trails=False)
    # Both threads on one core: a checkpoint waiting for the lock then runs as soon as the
    # sweeper lets it go, so one taken between a sweep and its count shows within a few.
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(allowed)})
    try:
        sweeper = threading.Thread(target=system.sweep, args=(2000,))
        sweeper.start()
        paths = []
        while sweeper.is_alive():
            paths.append(tmp_path / f"{len(paths)}.quorlith")
            system.checkpoint(paths[-1])
        sweeper.join()
    finally:
        os.sched_setaffinity(0, allowed)
    reference = quorlith.open(ISING, seed=5, trails=False)
    counts, wrong = [], []
    for path in paths:
        resumed = quorlith.resume(path)
        counts.append(resumed.sweeps)
        reference.sweep(resumed.sweeps - reference.sweeps)
        if not np.array_equal(resumed.lattice, reference.lattice):
            wrong.append(resumed.sweeps)
    assert any(0 < n < 2000 for n in counts)
    assert not wrong, f"{len(wrong)} of {len(paths)} checkpoints: lattice ahead of the count"


def test_ctrl_c_stops_a_long_sweep_between_two_sweeps():
    script = textwrap.dedent(f"""
        import sys, quorlith
        s = quorlith.open({str(ISING)!r}, trails=False)
        print("sweeping", flush=True)
        try:
            s.sweep(10**9)
        except KeyboardInterrupt:
            print("stopped", s.sweeps, flush=True)
            s.save(sys.argv[1])
    """)
    out = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"ctrl-c-{os.getpid()}.quorlith")
    child = subprocess.Popen([sys.executable, "-c", script, out], stdout=subprocess.PIPE,
                             text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "sweeping\n"
        time.sleep(0.3)
        child.send_signal(signal.SIGINT)
        stdout, _ = child.communicate(timeout=20)
        assert child.returncode == 0
        word, sweeps = stdout.split()
        assert word == "stopped" and 0 < int(sweeps) < 10**9
        # The lattice saved is whole: every site holds a type in use, which the reader checks.
        assert quorlith.open(out).shape == quorlith.open(ISING).shape
    finally:
        child.kill()
        if os.path.exists(out):
            os.remove(out)
