"""What the Python module's tests share: the batch runner to compare with, the example
systems, and running it in a scratch folder."""
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

EXAMPLES = Path(os.environ.get("QUORLITH_EXAMPLES", Path(__file__).parents[2] / "examples"))
BATCH = os.environ.get("QUORLITH_BATCH", "quorlith-batch")


def example_paths():
    return sorted(EXAMPLES.glob("*.quorlith"))


def run_batch(*args):
    """Runs quorlith-batch quietly; returns its standard output, failing on a non-zero exit."""
    done = subprocess.run([BATCH, *map(str, args), "--quiet"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def read_png(path):
    """A PNG's pixels as (height, width, 4) uint8, opaque."""
    with Image.open(path) as image:
        return np.asarray(image.convert("RGBA"))


@pytest.fixture(params=example_paths(), ids=lambda p: p.stem)
def example(request):
    return request.param
