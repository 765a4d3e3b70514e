#!/usr/bin/env python3
"""The forest-fire example from Python: six snapshots of the lattice, with their trails, beside
the density of each pixel type over time.

    PYTHONPATH=build/python python3 examples/python/forest_fire.py --out forest-fire.png
"""
import argparse
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import quorlith

EXAMPLES = Path(__file__).resolve().parents[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--system", default=EXAMPLES / "forest-fire.quorlith", type=Path)
    parser.add_argument("--sweeps", type=int, default=1500, help="sweeps in all")
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--out", default="forest-fire.png", type=Path)
    args = parser.parse_args()

    system = quorlith.open(args.system, seed=args.seed)
    names = [t.name for t in system.types]
    snapshots_at = np.linspace(0, args.sweeps, 6).astype(int)
    snapshots = {}
    densities = np.empty((args.sweeps + 1, len(names)))
    densities[0] = system.fractions()
    for sweep in range(1, args.sweeps + 1):
        if sweep - 1 in snapshots_at:
            snapshots[sweep - 1] = system.picture(scale=2)
        system.sweep()
        densities[sweep] = system.fractions()
    snapshots[args.sweeps] = system.picture(scale=2)

    figure = plt.figure(figsize=(12, 5.2), layout="constrained")
    grid = figure.add_gridspec(2, 5)
    for k, sweep in enumerate(snapshots_at):
        axes = figure.add_subplot(grid[k // 3, k % 3])
        axes.imshow(snapshots[sweep], interpolation="nearest")
        axes.set_title(f"sweep {sweep}", fontsize=10)
        axes.axis("off")
    plot = figure.add_subplot(grid[:, 3:])
    colours = [np.clip(t.color, 0.0, 1.0) * 0.85 for t in system.types]
    for t, name in enumerate(names):
        plot.plot(densities[:, t], label=name, color=colours[t], linewidth=1)
    plot.set_xlabel("sweep")
    plot.set_ylabel("fraction of sites")
    plot.set_ylim(0, 1)
    plot.legend()
    plot.set_title(f"{args.system.stem}, seed {args.seed}", fontsize=10)
    figure.savefig(args.out, dpi=90)
    print(f"{args.out}: {args.sweeps} sweeps; final fractions "
          + ", ".join(f"{n} {d:.3f}" for n, d in zip(names, densities[-1])))


if __name__ == "__main__":
    main()
