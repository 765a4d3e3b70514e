"""Whole studies made by quorlith-study with the real quorlith-batch, in scratch folders: a study
started again skips what is done; a study stopped by SIGTERM continues to the same results as one
made without a break; the Slurm task body, run by hand for every index (and stopped once), gives
the same results as run; changed settings, failing runs and the plot.

    study_runs_test.py PATH-OF-quorlith-study PATH-OF-quorlith-batch EXAMPLES-FOLDER

Each run is sized to take about 1.5 s with the runner given (a sanitizer's build is many times
slower), so that the tests can stop runs while they are under way: 40 rows of K sweeps, a
checkpoint every 10 rows.
"""

import importlib.util
import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

if __name__ == "__main__":
    TOOL, BATCH, EXAMPLES = sys.argv.pop(1), sys.argv.pop(1), Path(sys.argv.pop(1))
    SYSTEM = EXAMPLES / "ising-ferromagnet-near-critical.quorlith"

ISING = textwrap.dedent('''\
    system = "{system}"
    sweeps = {sweeps}
    every = {every}
    seeds = [1, 2]
    remake = {remake}
    checkpoint_every = {checkpoint_every}
    [parameters]
    c = [0.30, 0.46]
    [set]
    "Up-Down bond" = "c"
    "Up-Up bond" = "-c"
    "Down-Down bond" = "{down}"
    ''')


def row_sweeps(seconds=1.5):
    """K such that a run of 40 K sweeps takes about `seconds` with this runner."""
    with tempfile.TemporaryDirectory() as scratch:
        start = time.monotonic()
        subprocess.run([BATCH, SYSTEM, "--sweeps", "200", "--out", Path(scratch, "o.quorlith")],
                       check=True)
        rate = 200 / (time.monotonic() - start)
    return max(1, round(rate * seconds / 40))


def study_text(every, sweeps=None, remake="true", down="-c"):
    return ISING.format(system=SYSTEM, sweeps=40 * every if sweeps is None else sweeps,
                        every=every, remake=remake, checkpoint_every=10 * every, down=down)


def study(*args, check=True, **kwargs):
    result = subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"quorlith-study {' '.join(map(str, args))}: exit "
                             f"{result.returncode}\n{result.stderr}")
    return result


def wait_until(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.02)


def rows_of(folder):
    """The complete rows written so far by the runs of a study folder."""
    counts = {}
    for progress in Path(folder, "runs").glob("*/progress.csv"):
        counts[progress.parent.name] = progress.read_text().count("\n") - 1
    return counts


def children_of(pid):
    children = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            children.append(int(stat.parent.name))
    return children


def resumed_runs(folder):
    resumed = []
    for record in Path(folder, "runs").glob("*/record.json"):
        if json.loads(record.read_text()).get("resumed_at_sweep") is not None:
            resumed.append(record.parent.name)
    return resumed


class StudyRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.holder = tempfile.TemporaryDirectory()
        cls.scratch = Path(cls.holder.name)
        cls.file = cls.scratch / "ising.toml"
        cls.every = row_sweeps()
        cls.file.write_text(study_text(cls.every))
        # The study made without a break: what every other way of making it must give.
        study("run", cls.file, "--out", cls.scratch / "reference", "--jobs", "4")
        study("gather", cls.scratch / "reference")
        cls.reference = (cls.scratch / "reference" / "results.csv").read_bytes()

    @classmethod
    def tearDownClass(cls):
        cls.holder.cleanup()

    def folder(self, name):
        return self.scratch / name

    def test_the_results_hold_every_row_of_every_run_named_by_its_settings(self):
        lines = self.reference.decode().splitlines()
        self.assertEqual(lines[0], "run,c,seed,sweep,Up,Down,energy,unlike")
        self.assertEqual(len(lines), 1 + 4 * 41)
        self.assertTrue(lines[1].startswith("c=0.3_seed=1,0.3,1,0,"))
        self.assertTrue(lines[-1].startswith(f"c=0.46_seed=2,0.46,2,{40 * self.every},"))
        # Remade starts: each seed fills the lattice its own way, whatever the coupling.
        starts = {}
        for line in lines[1:]:
            run, _, _, sweep, up, down, _, unlike = line.split(",")
            if sweep == "0":
                starts[run] = (up, down, unlike)
        self.assertEqual(starts["c=0.3_seed=1"], starts["c=0.46_seed=1"])
        self.assertEqual(starts["c=0.3_seed=2"], starts["c=0.46_seed=2"])
        self.assertNotEqual(starts["c=0.3_seed=1"], starts["c=0.3_seed=2"])
        status = study("status", self.folder("reference")).stdout
        self.assertIn("done     4\n", status)
        self.assertIn("missing  0\n", status)

    def test_a_study_started_again_leaves_its_finished_runs_alone(self):
        before = {p: p.stat().st_mtime_ns for p in self.folder("reference").glob("runs/*/*")}
        result = study("run", self.file, "--out", self.folder("reference"))
        self.assertIn("4 of 4 runs done, making 0", result.stderr)
        self.assertEqual({p: p.stat().st_mtime_ns for p in self.folder("reference").glob("runs/*/*")},
                         before)

    def test_a_study_stopped_by_sigterm_continues_to_the_same_results(self):
        out = self.folder("stopped")
        runner = subprocess.Popen([TOOL, "run", self.file, "--out", out, "--jobs", "2"],
                                  stderr=subprocess.PIPE, text=True)
        # Stopped while its first two runs are under way, past their first checkpoint.
        wait_until(lambda: len(rows_of(out)) == 2 and min(rows_of(out).values()) > 11,
                   "two runs are past their first checkpoint")
        self.assertRegex(study("status", out).stdout, r"running  2: c=0\.3_seed=1 c=0\.3_seed=2\n")
        runner.send_signal(signal.SIGTERM)
        _, stderr = runner.communicate(timeout=60)
        self.assertEqual(runner.returncode, 128 + signal.SIGTERM, stderr)
        self.assertIn("stopped by signal 15", stderr)
        status = study("status", out).stdout
        self.assertRegex(status, r"stopped  2: c=0\.3_seed=1 c=0\.3_seed=2\n")
        self.assertIn("missing  2", status)
        self.assertEqual(study("gather", out, check=False).returncode, 1)

        study("run", self.file, "--out", out, "--jobs", "2")
        self.assertEqual(sorted(resumed_runs(out)), ["c=0.3_seed=1", "c=0.3_seed=2"])
        study("gather", out)
        self.assertEqual((out / "results.csv").read_bytes(), self.reference)

    def test_a_run_killed_after_its_checkpoints_writes_its_later_rows_again(self):
        def kill_when(out, condition, what):
            # The runner and its quorlith-batch, so that no checkpoint is written at the end.
            runner = subprocess.Popen([TOOL, "run", self.file, "--out", out, "--jobs", "1"],
                                      stderr=subprocess.DEVNULL)
            wait_until(condition, what)
            for pid in [runner.pid] + children_of(runner.pid):
                os.kill(pid, signal.SIGKILL)
            runner.wait()
            wait_until(lambda: "running  0" in study("status", out).stdout, "the killed run ends")
            self.assertIn("stopped  1: c=0.3_seed=1\n", study("status", out).stdout)

        def rows_in(path):
            """The rows (sweep / every) of the complete lines of a CSV written so far."""
            try:
                lines = path.read_text().split("\n")[1:-1]
            except FileNotFoundError:
                return []
            return [int(line.split(",", 1)[0]) // self.every for line in lines]

        # Each kill comes once the file named holds the rows from the first to the last given
        # (a continuation writes the rows after its checkpoint): the first run killed at row 15
        # or later, after its checkpoint at row 10; then its continuation killed after its own
        # checkpoint at row 20, before its rows were joined to the first. A third continuation,
        # from row 20 again, is killed too: rows 16 to 20, which only the second one wrote,
        # must outlive it.
        first, second = ("progress.csv", 0, 15), ("segment.csv", 11, 23)
        third = ("segment.csv", 21, 24)
        for kills in ([first, second], [first, second, third]):
            with self.subTest(kills=len(kills)):
                out = self.folder(f"killed-{len(kills)}")
                run = out / "runs" / "c=0.3_seed=1"
                for name, start, last in kills:
                    def holds(name=name, start=start, last=last):
                        rows = rows_in(run / name)
                        return len(rows) > 0 and rows[0] == start and rows[-1] >= last
                    kill_when(out, holds, f"{name} holds rows {start} to {last}")
                study("run", self.file, "--out", out)
                self.assertIn("c=0.3_seed=1", resumed_runs(out))
                study("gather", out)
                self.assertEqual((out / "results.csv").read_bytes(), self.reference)

    def test_the_slurm_task_body_run_by_hand_for_every_index_gives_the_results_of_run(self):
        out = self.folder("slurm")
        study("slurm", self.file, "--out", out, "--runs-per-task", "3")
        array = out / "slurm" / "array.sbatch"
        self.assertIn("#SBATCH --array=0-1\n", array.read_text())
        environment = {k: v for k, v in os.environ.items() if not k.startswith("SLURM_")}

        # Task 0 stopped as a time limit stops it: TERM to the task's shell, which hands it on.
        task = subprocess.Popen(["bash", array], env=environment | {"SLURM_ARRAY_TASK_ID": "0"},
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wait_until(lambda: rows_of(out).get("c=0.3_seed=1", 0) > 11, "task 0 is past its first checkpoint")
        task.send_signal(signal.SIGTERM)
        _, stderr = task.communicate(timeout=60)
        self.assertEqual(task.returncode, 128 + signal.SIGTERM, stderr)

        for index in ("0", "1"):
            subprocess.run(["bash", array], env=environment | {"SLURM_ARRAY_TASK_ID": index},
                           check=True, capture_output=True)
        self.assertIn("c=0.3_seed=1", resumed_runs(out))
        study("gather", out)
        self.assertEqual((out / "results.csv").read_bytes(), self.reference)
        self.assertNotEqual(subprocess.run(["bash", array], env=environment,
                                           capture_output=True).returncode, 0)

    def test_finished_runs_of_other_settings_are_refused_by_name_and_left_alone(self):
        changed = self.folder("changed.toml")
        changed.write_text(study_text(self.every, down="-c * 2"))
        before = {p: p.read_bytes() for p in self.folder("reference").glob("runs/*/*")}
        result = study("run", changed, "--out", self.folder("reference"), check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("c=0.3_seed=1, c=0.3_seed=2, c=0.46_seed=1, c=0.46_seed=2", result.stderr)
        self.assertEqual({p: p.read_bytes() for p in self.folder("reference").glob("runs/*/*")},
                         before)

    def test_a_failing_run_is_reported_and_gathering_refuses(self):
        out = self.folder("failing")
        bad = self.folder("bad.toml")
        bad.write_text(study_text(self.every, sweeps=10).replace('"Up-Up bond"', '"No such rule"'))
        result = study("run", bad, "--out", out, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("4 of 4 runs failed", result.stderr)
        self.assertIn("No such rule", result.stderr)
        status = study("status", out).stdout
        self.assertIn("failed   4", status)
        self.assertEqual(study("gather", out, check=False).returncode, 1)
        self.assertFalse((out / "results.csv").exists())

    def test_plot_draws_pngs_against_the_parameter_and_the_sweeps(self):
        if importlib.util.find_spec("matplotlib") is None:
            self.skipTest("no matplotlib (Debian: python3-matplotlib)")
        out = self.folder("reference")
        for arguments, rows in [(["--y", "order"], 2), (["--y", "unlike", "--x", "sweep", "--log"], 82),
                                (["--y", "Up"], 2), (["--y", "energy", "--output", out / "e.png"], 2)]:
            with self.subTest(arguments=arguments):
                table = study("plot", out, *arguments).stdout.splitlines()
                self.assertEqual(len(table), 1 + rows, table)
                self.assertTrue(table[1].endswith(",2"))  # two seeds a point
        for png in ("order.png", "unlike.png", "Up.png", "e.png"):
            self.assertEqual((out / png).read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(study("plot", out, "--y", "Left", check=False).returncode, 2)


if __name__ == "__main__":
    unittest.main()
