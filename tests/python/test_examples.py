"""The example scripts of examples/python run, on small settings, and draw their figures."""
import os
import subprocess
import sys
from pathlib import Path

from PIL import Image

from conftest import EXAMPLES

SCRIPTS = EXAMPLES / "python"


def run(script, *args):
    done = subprocess.run([sys.executable, str(SCRIPTS / script), *map(str, args)],
                          capture_output=True, text=True, env=os.environ, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_forest_fire_draws_snapshots_and_densities(tmp_path):
    out = tmp_path / "forest.png"
    printed = run("forest_fire.py", "--sweeps", 60, "--out", out)
    assert "60 sweeps" in printed and "Tree" in printed
    with Image.open(out) as figure:
        assert figure.width > figure.height > 200


def test_ising_order_prints_one_row_a_coupling(tmp_path):
    out = tmp_path / "ising.png"
    printed = run("ising_order.py", "--sweeps", 200, "--every", 50, "--couplings", "0.30 0.50",
                  "--seeds", "1 2", "--jobs", 2, "--out", out)
    rows = [line.split() for line in printed.strip().split("\n")[1:]]
    assert [row[0] for row in rows] == ["0.300", "0.500"]
    assert all(0.0 <= float(row[1]) <= 1.0 for row in rows)
    assert Path(out).stat().st_size > 0
