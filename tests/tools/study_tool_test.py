"""quorlith-study's parts that need no batch runner: the expression language, the study file,
the runs it expands into and their names, the refusal of changed finished runs, the gathered
table, the means and standard errors the plot draws, and the Slurm scripts.

    study_tool_test.py PATH-OF-quorlith-study
"""

import importlib.machinery
import importlib.util
import math
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path


def load_tool(path):
    loader = importlib.machinery.SourceFileLoader("quorlith_study", path)
    spec = importlib.util.spec_from_loader("quorlith_study", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


TOOL_PATH = sys.argv.pop(1) if __name__ == "__main__" else None
qs = load_tool(TOOL_PATH) if TOOL_PATH else None


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch_holder = tempfile.TemporaryDirectory()
        self.scratch = Path(self.scratch_holder.name)
        self.addCleanup(self.scratch_holder.cleanup)
        (self.scratch / "system.quorlith").write_text("a system\n")

    def study(self, text, name="study.toml"):
        path = self.scratch / name
        path.write_text(textwrap.dedent(text))
        return qs.load_study(path)


class ExpressionTest(unittest.TestCase):
    def test_evaluates_the_four_operations_with_precedence_and_unary_signs(self):
        values = {"c": 0.5, "h_2": 2.0}
        for text, expected in [
            ("c", 0.5), ("-c", -0.5), ("+c", 0.5), ("c - -c", 1.0), ("1 + 2 * 3", 7.0),
            ("(1 + 2) * 3", 9.0), ("8 / 2 / 2", 2.0), ("8 - 2 - 1", 5.0), ("-c * h_2", -1.0),
            ("2*(c+1)/4", 0.75), (".5", 0.5), ("1e-3 * h_2", 0.002), ("2.5E+1", 25.0),
            ("  c\t", 0.5), ("-(-(c))", 0.5),
        ]:
            with self.subTest(text=text):
                self.assertEqual(qs.parse_expression(text, values).evaluate(values), expected)

    def test_refuses_everything_but_numbers_names_operators_and_parentheses(self):
        for text, fault in [
            ("__import__('os').system('true')", "at character 12"),
            ("os.system", "unexpected '.'"), ("c ** 2", "unexpected '*'"),
            ("c % 2", "unexpected '%'"), ("(c", "not closed"), ("c)", "unexpected ')'"),
            ("", "empty"), ("   ", "empty"), ("1 2", "unexpected '2'"), ("c +", "ends too early"),
            ("d", "no parameter 'd' (the parameters: c)"), ("c;1", "unexpected ';'"),
            ("[c]", "unexpected '['"), ("c if c else 1", "unexpected 'if'"),
        ]:
            with self.subTest(text=text):
                with self.assertRaises(qs.StudyError) as caught:
                    qs.parse_expression(text, {"c"})
                self.assertIn(fault, str(caught.exception))

    def test_division_by_zero_and_overflow_are_faults_at_the_point_that_makes_them(self):
        for text, fault in [("1 / (c - 1)", "divides by zero at c = 1"),
                            ("1e308 * c * 10", "not a finite number at c = 1")]:
            with self.subTest(text=text), self.assertRaises(qs.StudyError) as caught:
                qs.parse_expression(text, {"c"}).evaluate({"c": 1.0})
            self.assertIn(fault, str(caught.exception))


BASE = 'system = "system.quorlith"\nsweeps = 100\nevery = 10\n'


class StudyFileTest(Scratch):

    def test_refuses_a_faulty_file_with_what_is_wrong(self):
        for body, fault in [
            ('system = "system.quorlith"\nevery = 10\n', "'sweeps' is missing"),
            (BASE + "colour = 1\n", "unknown key colour"),
            (BASE.replace("100", "true"), "'sweeps' must be a whole number 0 or more"),
            (BASE.replace("10\n", "0\n"), "'every' must be a whole number 1 or more"),
            (BASE + "seeds = [0]\n", "a seed must be a whole number 1 to 2147483646, not 0"),
            (BASE + "seeds = [2147483647]\n", "1 to 2147483646"),
            (BASE + "seeds = []\n", "one or more seeds"),
            (BASE + "remake = 1\n", "'remake' must be true or false"),
            (BASE + '[parameters]\nseed = [1]\n[set]\nx = "seed"\n', "not 'seed'"),
            (BASE + '[parameters]\n"a b" = [1]\n', "not 'a b'"),
            (BASE + '[parameters]\nc = []\n', "'c' has no values"),
            (BASE + '[parameters]\nc = ["x"]\n', "a value of 'c' must be a finite number"),
            (BASE + '[parameters]\nc = [nan]\n', "finite number"),
            (BASE + '[parameters]\nc = [1]\nd = [2]\n[set]\nx = "c"\n', "parameter d is used in no"),
            (BASE + '[parameters]\nc = [1]\n[set]\nx = "c * e"\n', "[set] 'x': 'c * e': no parameter 'e'"),
            (BASE + '[set]\n"a=b" = "1"\n', "without '='"),
            (BASE + '[set]\nx = true\n', "'x' must be an expression"),
            (BASE + '[parameters]\nc = [0, 1]\n[set]\nx = "1 / c"\n', "divides by zero at c = 0"),
            ("sweeps = [\n", "study.toml:"),
        ]:
            with self.subTest(body=body), self.assertRaises(qs.StudyError) as caught:
                self.study(body)
            self.assertIn(fault, str(caught.exception))

    def test_the_system_is_found_beside_the_study_file(self):
        (self.scratch / "sub").mkdir()
        study = self.study('system = "../system.quorlith"\nsweeps = 1\nevery = 1\n', "sub/s.toml")
        self.assertEqual(study.system, (self.scratch / "system.quorlith").resolve())
        self.assertEqual([r.name for r in study.runs], ["seed=10"])

    def test_every_combination_with_every_seed_named_by_its_settings(self):
        study = self.study(BASE + textwrap.dedent('''
            seeds = [3, 1]
            [parameters]
            c = [0.30, 1, 2.0, 1e-05]
            h = [-0.5]
            [set]
            "Up-Down bond" = "c"
            "Up-Up bond" = "-c"
            "Up" = "h * 2"
            '''))
        self.assertEqual([r.name for r in study.runs], [
            "c=0.3_h=-0.5_seed=3", "c=0.3_h=-0.5_seed=1", "c=1_h=-0.5_seed=3",
            "c=1_h=-0.5_seed=1", "c=2_h=-0.5_seed=3", "c=2_h=-0.5_seed=1",
            "c=1e-05_h=-0.5_seed=3", "c=1e-05_h=-0.5_seed=1"])
        self.assertEqual(study.runs[0].settings,
                         [("Up-Down bond", "0.3"), ("Up-Up bond", "-0.3"), ("Up", "-1")])
        self.assertEqual(study.runs[-1].seed, 1)

    def test_runs_with_equal_settings_are_one_run(self):
        study = self.study(BASE + textwrap.dedent('''
            seeds = [1, 1, 2]
            [parameters]
            a = [1, 1.0, 2]
            b = [5]
            [set]
            x = "a - a + b"
            '''))
        # 1 and 1.0 are one value, seed 1 once; a = 1 and a = 2 give the same settings.
        self.assertEqual([r.name for r in study.runs], ["a=1_b=5_seed=1", "a=1_b=5_seed=2"])
        self.assertEqual([(point, seed, run.name) for point, seed, run in study.points], [
            ({"a": 1.0, "b": 5.0}, 1, "a=1_b=5_seed=1"), ({"a": 1.0, "b": 5.0}, 2, "a=1_b=5_seed=2"),
            ({"a": 2.0, "b": 5.0}, 1, "a=1_b=5_seed=1"), ({"a": 2.0, "b": 5.0}, 2, "a=1_b=5_seed=2")])


def write_csv(path, rows, columns="Up,Down,energy,unlike"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("sweep," + columns + "\n" + "".join(r + "\n" for r in rows))


class StudyFolderTest(Scratch):
    TEXT = textwrap.dedent('''
        system = "system.quorlith"
        sweeps = 20
        every = 10
        seeds = [1, 2]
        [parameters]
        c = [0.3, 0.5]
        [set]
        bond = "c"
        ''')

    def prepared(self, text=TEXT):
        study = self.study(text)
        out = self.scratch / "out"
        sha = qs.prepare_folder(study, out)
        return study, out, sha

    def finish(self, study, out, sha, run, rows):
        folder = qs.RunFolder(out, run.name)
        folder.path.mkdir(parents=True, exist_ok=True)
        qs.write_atomically(folder.file("settings.json"),
                            qs.json.dumps(qs.run_settings(study, run, sha)))
        write_csv(folder.file("run.csv"), rows)

    def test_gather_writes_one_tidy_row_per_row_of_each_run_in_the_study_order(self):
        study, out, sha = self.prepared()
        for k, run in enumerate(study.runs):
            self.finish(study, out, sha, run, [f"{s},0.{k}5,0.{k}5,-1.{k},0.{k}" for s in (0, 10, 20)])
        self.assertEqual(qs.main(["gather", str(out)]), 0)
        lines = (out / "results.csv").read_text().splitlines()
        self.assertEqual(lines[0], "run,c,seed,sweep,Up,Down,energy,unlike")
        self.assertEqual(lines[1], "c=0.3_seed=1,0.3,1,0,0.05,0.05,-1.0,0.0")
        self.assertEqual(lines[12], "c=0.5_seed=2,0.5,2,20,0.35,0.35,-1.3,0.3")
        self.assertEqual(len(lines), 13)

    def test_gather_refuses_unfinished_runs_unless_partial(self):
        study, out, sha = self.prepared()
        self.finish(study, out, sha, study.runs[1], ["0,1,0,-1,0", "10,1,0,-1,0", "20,1,0,-1,0"])
        self.assertEqual(qs.main(["gather", str(out)]), 1)
        self.assertFalse((out / "results.csv").exists())
        self.assertEqual(qs.main(["gather", str(out), "--partial"]), 0)
        self.assertEqual(len((out / "results.csv").read_text().splitlines()), 4)
        states = qs.folder_states(out)[1]
        self.assertEqual(states, {"c=0.3_seed=1": "missing", "c=0.3_seed=2": "done",
                                  "c=0.5_seed=1": "missing", "c=0.5_seed=2": "missing"})

    def test_a_run_standing_for_two_points_is_gathered_under_each(self):
        study, out, sha = self.prepared(self.TEXT.replace('c = [0.3, 0.5]', 'c = [0.3, 0.5]\nd = [1, 2]')
                                        .replace('bond = "c"', 'bond = "c + d * 0"'))
        self.assertEqual(len(study.runs), 4)
        for run in study.runs:
            self.finish(study, out, sha, run, ["0,1,0,-1,0", "10,1,0,-1,0", "20,1,0,-1,0"])
        self.assertEqual(qs.main(["gather", str(out)]), 0)
        lines = (out / "results.csv").read_text().splitlines()
        self.assertEqual(len(lines), 1 + 8 * 3)
        self.assertEqual(lines[1], "c=0.3_d=1_seed=1,0.3,1,1,0,1,0,-1,0")
        self.assertEqual(lines[7], "c=0.3_d=1_seed=1,0.3,2,1,0,1,0,-1,0")

    def test_a_finished_run_made_otherwise_is_refused_by_name_an_unfinished_one_is_not(self):
        study, out, sha = self.prepared()
        self.finish(study, out, sha, study.runs[0], ["0,1,0,-1,0", "10,1,0,-1,0", "20,1,0,-1,0"])
        unfinished = qs.RunFolder(out, study.runs[2].name)
        unfinished.path.mkdir()
        qs.write_atomically(unfinished.file("settings.json"),
                            qs.json.dumps(qs.run_settings(study, study.runs[2], sha)))
        for change in [('bond = "c"', 'bond = "-c"'), ("sweeps = 20", "sweeps = 30"),
                       ("every = 10", "every = 5"), ("[parameters]", "remake = true\n[parameters]")]:
            with self.subTest(change=change):
                changed = self.study(self.TEXT.replace(*change))
                with self.assertRaises(qs.StudyError) as caught:
                    qs.prepare_folder(changed, out)
                self.assertIn("other settings", str(caught.exception))
                self.assertIn("c=0.3_seed=1", str(caught.exception))
                self.assertNotIn("c=0.5_seed=1", str(caught.exception))
        # What the runner recorded counts too.
        record = qs.RunFolder(out, study.runs[0].name).file("record.json")
        shown = {"seed": 1, "set": ["bond=0.3"], "sweeps": 20, "every": 10, "remake": False}
        for key, value in [(None, None), ("seed", 7), ("set", ["bond=0.30001"]), ("sweeps", 10)]:
            with self.subTest(record=key):
                record.write_text(qs.json.dumps(shown | ({key: value} if key else {})))
                if key is None:
                    qs.prepare_folder(self.study(self.TEXT), out)
                else:
                    with self.assertRaises(qs.StudyError):
                        qs.prepare_folder(self.study(self.TEXT), out)
        record.unlink()
        (self.scratch / "system.quorlith").write_text("another system\n")
        with self.assertRaises(qs.StudyError):
            qs.prepare_folder(self.study(self.TEXT), out)

    def test_a_folder_of_another_study_is_refused(self):
        _, out, _ = self.prepared()
        other = self.study(self.TEXT.replace("c = [", "e = [").replace('"c"', '"e"'))
        with self.assertRaises(qs.StudyError) as caught:
            qs.prepare_folder(other, out)
        self.assertIn("parameters c, not of e", str(caught.exception))

    def test_the_slurm_scripts_are_valid_shell_and_size_the_array(self):
        study = self.study(self.TEXT.replace("seeds = [1, 2]", "seeds = [1, 2, 3]"))
        out = self.scratch / "out"
        self.assertEqual(qs.main(["slurm", str(study.path), "--out", str(out),
                                  "--runs-per-task", "4"]), 0)
        array = (out / "slurm" / "array.sbatch").read_text()
        self.assertIn("#SBATCH --array=0-1\n", array)  # 6 runs, 4 a task
        self.assertIn("--runs-per-task 4", array)
        self.assertIn("#SBATCH --signal=B:TERM@120\n", array)
        self.assertIn("--dependency=afterok", (out / "slurm" / "submit.sh").read_text())
        for script in ("array.sbatch", "gather.sbatch", "submit.sh"):
            with self.subTest(script=script):
                subprocess.run(["bash", "-n", str(out / "slurm" / script)], check=True)
        for flag, value in [("--time", "1:00 --x"), ("--mem", "1G\n#SBATCH --x"),
                            ("--partition", "a'b"), ("--out", str(self.scratch / "a b"))]:
            with self.subTest(flag=flag):
                arguments = ["slurm", str(study.path), "--out", str(out), flag, value]
                self.assertEqual(qs.main(arguments[:3] + arguments[5:] if flag == "--out"
                                         else arguments), 2)
        self.assertFalse((self.scratch / "a b").exists())
        self.assertEqual(qs.task_runs(study, 1, 4), study.runs[4:])
        with self.assertRaises(qs.StudyError):
            qs.task_runs(study, 2, 4)


class CsvTest(unittest.TestCase):
    def test_split_keeps_complete_lines_only(self):
        for text, header, sweeps in [
            ("sweep,A\n0,1\n10,0.5\n", "sweep,A", [0, 10]),
            ("sweep,A\n0,1\n10,0.", "sweep,A", [0]),  # cut short by a kill
            ("sweep,A\n", "sweep,A", []),
            ("", None, []),
            ("sweep,A", None, []),
        ]:
            with self.subTest(text=text):
                got_header, rows = qs.split_csv(text)
                self.assertEqual(got_header, header)
                self.assertEqual([s for s, _ in rows], sweeps)
        self.assertIsNone(qs.split_csv("sweep,A\nx,1\n")[1])

    def test_a_continuation_replaces_the_rows_from_its_first_sweep_on(self):
        rows = [(0, "0,a"), (10, "10,a"), (20, "20,a"), (30, "30,a")]
        for continuation, sweeps in [
            ([(20, "20,b"), (40, "40,b")], [(0, "a"), (10, "a"), (20, "b"), (40, "b")]),
            ([(40, "40,b")], [(0, "a"), (10, "a"), (20, "a"), (30, "a"), (40, "b")]),
            ([(10, "10,b")], [(0, "a"), (10, "b")]),
            ([], [(0, "a"), (10, "a"), (20, "a"), (30, "a")]),
        ]:
            with self.subTest(continuation=continuation):
                self.assertEqual([(s, line.split(",")[1]) for s, line in qs.joined(rows, continuation)],
                                 sweeps)

    def test_the_rows_of_a_run_are_every_kth_sweep_and_the_last(self):
        self.assertEqual(qs.expected_sweeps(20, 10), [0, 10, 20])
        self.assertEqual(qs.expected_sweeps(25, 10), [0, 10, 20, 25])
        self.assertEqual(qs.expected_sweeps(0, 10), [0])


class PlotPointsTest(unittest.TestCase):
    def rows(self):
        rows = []
        # Two seeds at c = 1, three at c = 2; four rows a run, the first half left out.
        for c, seed, values in [("1", 1, [9, 9, 1.0, 3.0]), ("1", 2, [9, 9, 3.0, 5.0]),
                                ("2", 1, [0, 0, 0.2, 0.2]), ("2", 2, [0, 0, 0.4, 0.4]),
                                ("2", 3, [0, 0, 0.6, 0.6])]:
            for k, v in enumerate(values):
                rows.append({"run": f"c={c}_seed={seed}", "c": c, "seed": str(seed),
                             "sweep": str(10 * k), "Up": str((1 + v) / 2),
                             "Down": str((1 - v) / 2), "energy": str(v), "unlike": "0"})
        return rows

    def test_the_pixel_types_are_the_columns_neither_reserved_nor_parameters(self):
        self.assertEqual(qs.type_columns_of(self.rows(), ["c"]), ["Up", "Down"])

    def test_against_a_parameter_each_run_counts_with_its_mean_after_the_burn_in(self):
        lines = qs.plot_points(self.rows(), ["Up", "Down"], "energy", "c", "", 0.5)
        (c1, mean1, error1, n1), (c2, mean2, error2, n2) = lines[""]
        self.assertEqual((c1, mean1, n1), (1.0, 3.0, 2))
        self.assertAlmostEqual(error1, 1.0)  # run means 2 and 4: sd sqrt(2), / sqrt(2)
        self.assertEqual((c2, n2), (2.0, 3))
        self.assertAlmostEqual(mean2, 0.4)
        self.assertAlmostEqual(error2, 0.2 / math.sqrt(3))
        order = qs.plot_points(self.rows(), ["Up", "Down"], "order", "c", "", 0.5)[""]
        self.assertAlmostEqual(order[1][1], 0.4)  # |Up - Down| = v

    def test_against_the_sweep_each_row_counts(self):
        lines = qs.plot_points(self.rows(), ["Up", "Down"], "energy", "sweep", "c", 0.5)
        self.assertEqual(list(lines), ["1", "2"])
        self.assertEqual([p[0] for p in lines["1"]], [0, 10, 20, 30])
        self.assertEqual(lines["1"][3][1:3:], (4.0, 1.0))

    def test_an_unknown_observable_is_refused_with_the_ones_there_are(self):
        with self.assertRaises(qs.StudyError) as caught:
            qs.plot_points(self.rows(), ["Up", "Down"], "Left", "c", "", 0.5)
        self.assertIn("(Up, Down)", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
