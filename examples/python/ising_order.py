#!/usr/bin/env python3
"""The Ising-like example's order parameter across its coupling c, from Python: every coupling
with every seed, run in threads (sweeps release the GIL), the order parameter |2f - 1| of the
up-spin fraction f measured from the lattice view and averaged over the second half of each
run, then the mean and standard error across seeds.

    PYTHONPATH=build/python python3 examples/python/ising_order.py --out ising-order.png
"""
import argparse
import os
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import quorlith

EXAMPLES = Path(__file__).resolve().parents[1]


def order_parameter_run(system_path, coupling, seed, sweeps, every, remake):
    """|2f - 1| after every `every`-th sweep of one run."""
    system = quorlith.open(system_path, seed=seed, trails=False)
    system.set("Up-Down bond", coupling)
    system.set("Up-Up bond", -coupling)
    system.set("Down-Down bond", -coupling)
    if remake:
        system.remake()
    up = next(t.index for t in system.types if t.name == "Up")
    rows = []
    for _ in range(sweeps // every):
        system.sweep(every)
        # A reduction over the lattice view itself: no copy of the lattice is made.
        rows.append(abs(2.0 * np.count_nonzero(system.lattice == up) / system.lattice.size - 1.0))
    return np.array(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # From all spins up: above the transition the spread across seeds is then a physical one, not
    # domains of a random start still coarsening.
    parser.add_argument("--system", default=EXAMPLES / "studies" / "ising-ordered-start.quorlith",
                        type=Path)
    parser.add_argument("--couplings", default="0.30 0.32 0.34 0.36 0.38 0.40 0.42 0.44 0.46 0.48 0.50")
    parser.add_argument("--seeds", default="1 2 3 4 5 6")
    parser.add_argument("--sweeps", type=int, default=20000)
    parser.add_argument("--every", type=int, default=50)
    parser.add_argument("--remake", action="store_true", help="refill each lattice at random first")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--out", default="ising-order.png", type=Path)
    args = parser.parse_args()
    couplings = [float(c) for c in args.couplings.split()]
    seeds = [int(s) for s in args.seeds.split()]

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = {(c, s): pool.submit(order_parameter_run, args.system, c, s, args.sweeps,
                                    args.every, args.remake)
                for c in couplings for s in seeds}
        # rows[c, s, k]: |2f - 1| after sweep (k + 1) x every
        rows = np.array([[runs[c, s].result() for s in seeds] for c in couplings])

    burned_in = rows[:, :, rows.shape[2] // 2:].mean(axis=2)  # one value a run
    mean = burned_in.mean(axis=1)
    stderr = burned_in.std(axis=1, ddof=1) / np.sqrt(len(seeds)) if len(seeds) > 1 else 0 * mean

    figure, axes = plt.subplots(figsize=(6.4, 4.2), layout="constrained")
    for k, c in enumerate(couplings):
        axes.plot([c] * len(seeds), burned_in[k], ".", color="0.7")
    axes.errorbar(couplings, mean, yerr=stderr, fmt="o-", capsize=3, color="C0",
                  label=f"mean of {len(seeds)} seeds, standard error")
    axes.set_xlabel("coupling c")
    axes.set_ylabel("order parameter |2f - 1|")
    axes.set_title(f"{args.system.stem}: {args.sweeps} sweeps, second half", fontsize=10)
    axes.legend()
    figure.savefig(args.out, dpi=100)
    print("c       mean    stderr")
    for c, m, e in zip(couplings, mean, stderr):
        print(f"{c:.3f}  {m:.4f}  {e:.4f}")


if __name__ == "__main__":
    main()
