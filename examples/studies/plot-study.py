#!/usr/bin/python3
"""Draws a study's result: for each value of its parameter, the mean over seeds of one pixel
type's fraction (or of the order parameter |2f - 1|) and its spread across seeds, from the CSV
files that study.sh writes (NAME=VALUE_seed=SEED.csv).

Each run counts with the mean over its rows after the burn-in (the first half by default); the
spread is the standard deviation of those means across seeds. Prints the table it draws.

    plot-study.py DIR --type NAME [--order-parameter] [--burn-in 0.5] [--out FILE.png]

Uses Debian's python3-matplotlib (hence /usr/bin/python3).
"""

import argparse
import csv
import math
import re
import sys
from collections import defaultdict
from pathlib import Path

RUN_NAME = re.compile(r"^(?P<label>[A-Za-z0-9.-]+)=(?P<value>[^_]+)_seed=(?P<seed>\d+)\.csv$")


def run_mean(path, type_name, order_parameter, burn_in):
    with path.open(newline="") as f:
        rows = list(csv.reader(f))
    if not rows or type_name not in rows[0]:
        names = ", ".join(rows[0][1:]) if rows else "none"
        raise SystemExit(f"{path}: no pixel type '{type_name}' (it has {names})")
    column = rows[0].index(type_name)
    samples = [float(row[column]) for row in rows[1:]]
    kept = samples[int(len(samples) * burn_in):]
    if not kept:
        raise SystemExit(f"{path}: no rows after the burn-in")
    if order_parameter:
        kept = [abs(2.0 * f - 1.0) for f in kept]
    return sum(kept) / len(kept)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--type", required=True, help="pixel type whose fraction f is drawn")
    parser.add_argument("--order-parameter", action="store_true", help="draw |2f - 1|")
    parser.add_argument("--burn-in", type=float, default=0.5, help="fraction of rows left out")
    parser.add_argument("--out", type=Path, default=Path("study.png"))
    parser.add_argument("--title", default="")
    args = parser.parse_args()
    if not 0.0 <= args.burn_in < 1.0:
        parser.error("--burn-in must be at least 0 and less than 1")

    by_value = defaultdict(list)
    labels = set()
    for path in sorted(args.folder.glob("*.csv")):
        match = RUN_NAME.match(path.name)
        if match:
            labels.add(match["label"])
            by_value[float(match["value"])].append(
                run_mean(path, args.type, args.order_parameter, args.burn_in))
    if not by_value:
        raise SystemExit(f"{args.folder}: no runs (NAME=VALUE_seed=SEED.csv)")
    if len(labels) > 1:
        raise SystemExit(f"{args.folder}: runs of several parameters: {', '.join(sorted(labels))}")
    label = labels.pop()

    quantity = f"|2f - 1|, f = fraction of {args.type}" if args.order_parameter \
        else f"fraction of {args.type}"
    values = sorted(by_value)
    means, spreads = [], []
    print(f"{label},mean,spread,seeds")
    for v in values:
        runs = by_value[v]
        mean = sum(runs) / len(runs)
        spread = math.sqrt(sum((r - mean) ** 2 for r in runs) / (len(runs) - 1)) \
            if len(runs) > 1 else 0.0
        means.append(mean)
        spreads.append(spread)
        print(f"{v:g},{mean:.6f},{spread:.6f},{len(runs)}")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(6.4, 4.0), layout="constrained")
    for v in values:
        axes.plot([v] * len(by_value[v]), by_value[v], ".", color="0.6", zorder=1)
    axes.errorbar(values, means, yerr=spreads, marker="o", capsize=3, zorder=2,
                  label="mean and spread across seeds")
    axes.plot([], [], ".", color="0.6", label="each run")
    axes.legend(loc="best", fontsize="small")
    axes.set_xlabel(label)
    axes.set_ylabel(quantity)
    if args.title:
        axes.set_title(args.title)
    axes.grid(alpha=0.3)
    figure.savefig(args.out, dpi=120)
    print(f"wrote {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
