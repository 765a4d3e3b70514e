#!/usr/bin/env python3
"""Writes the example systems of this folder as .quorlith files.

Energies follow the engine: a site's energy is half the sum of J over its eight neighbours plus
the field of its type, and a flip or swap is accepted with p * min(1, exp(-dE)). A pair energy
J[a][b] therefore acts as J/2 per bond.

Run from anywhere: python3 make_examples.py [folder]. The lattice draws come from a fixed seed,
so the files are the same every time.
"""
import math
import random
import sys
from pathlib import Path

IRREVERSIBLE, REVERSIBLE, SWAP, INTERACTION = 0, 1, 2, 3
ANY = -1


def pixel(name, rgb, persistence=0.0, alpha=1.0, field=0.0, immobile=0, masquerade=-1):
    return dict(name=name, rgb=rgb, persistence=persistence, alpha=alpha, field=field,
                immobile=immobile, masquerade=masquerade)


def rule(name, kind, a, b, param, fac_num=0, fac_pixel=0, ignore_energy=0, disabled=0):
    return dict(name=name, kind=kind, a=a, b=b, param=param, fac_num=fac_num,
                fac_pixel=fac_pixel, ignore_energy=ignore_energy, disabled=disabled)


def system_text(side, sites, pixels, rules):
    real = "{:.10f}".format
    lines = [side, side, len(pixels)] + sites
    for p in pixels:
        lines += [p["name"], p["immobile"], p["masquerade"], *map(real, p["rgb"]),
                  real(p["persistence"]), real(p["alpha"]), real(p["field"])]
    lines.append(len(rules))
    for r in rules:
        lines += [r["name"], r["disabled"], r["ignore_energy"], r["kind"], r["a"], r["b"],
                  real(r["param"]), r["fac_num"], r["fac_pixel"]]
    return "".join(f"{line}\n" for line in lines)


def random_sites(rng, side, weights):
    return rng.choices(range(len(weights)), weights=weights, k=side * side)


def ising(rng, ordered=False):
    # Up and down spins with H = -K sum s s' over the eight neighbours. With J(same) = -c and
    # J(opposite) = +c the engine's energy is K = c / 2 per bond. Equal nearest and diagonal
    # couplings order at K = 0.1901, so c = 0.38 sits just on the disordered side: domains of
    # every size form and dissolve, and the magnetisation wanders widely.
    c = 0.38
    pixels = [pixel("Up", (0.95, 0.85, 0.55)), pixel("Down", (0.10, 0.20, 0.55))]
    rules = [rule("Spin flip", REVERSIBLE, 0, 1, 1.0),
             rule("Up-Up bond", INTERACTION, 0, 0, -c),
             rule("Down-Down bond", INTERACTION, 1, 1, -c),
             rule("Up-Down bond", INTERACTION, 0, 1, c)]
    sites = [0] * (128 * 128) if ordered else random_sites(rng, 128, [1, 1])
    return system_text(128, sites, pixels, rules)


def ising_ordered(rng):
    # The same system with every spin up: the ordered start of the study of its coupling, so that
    # runs above the transition measure the ordered phase instead of domains still coarsening.
    return ising(rng, ordered=True)


def lattice_gas(rng):
    # Particles hop only by swapping with a vacancy, so their number is fixed (Kawasaki
    # dynamics). Cohesion J = -3 between particles is 1.5 per bond; as a lattice gas that is an
    # Ising coupling of 0.375, about twice the critical 0.19: a half-filled box quenched from
    # random unmixes into particle-rich and vacancy-rich domains that coarsen slowly.
    pixels = [pixel("Vacancy", (0.05, 0.05, 0.10)),
              pixel("Particle", (0.95, 0.75, 0.20), persistence=0.5)]
    rules = [rule("Hop", SWAP, 1, 0, 1.0),
             rule("Cohesion", INTERACTION, 1, 1, -3.0)]
    return system_text(128, random_sites(rng, 128, [1, 1]), pixels, rules)


def facilitated(rng):
    # Fredrickson-Andersen model with two facilitating neighbours: a site may flip only while at
    # least two of its eight neighbours are active (the flip's own site does not count, so the
    # constraint keeps detailed balance). The field 2.5 makes activity cost energy; with no
    # interactions the equilibrium is uncorrelated with 1 / (1 + e^2.5) = 7.6% active, so the
    # lattice starts there. Mobility gathers in patches that wander while whole regions stay
    # frozen for hundreds of sweeps; the long history persistence of "Active" draws those
    # patches as trails.
    h = 2.5
    pixels = [pixel("Inactive", (0.10, 0.15, 0.35)),
              pixel("Active", (1.00, 0.55, 0.10), persistence=0.98, field=h)]
    rules = [rule("Constrained flip", REVERSIBLE, 0, 1, 1.0, fac_num=2, fac_pixel=1)]
    return system_text(128, random_sites(rng, 128, [math.exp(h), 1]), pixels, rules)


def forest_fire(rng):
    # Drossel-Schwabl forest fire with irreversible flips: fire spreads to a tree next to a
    # burning site, burns out to ash, ash regrows slowly, and rare lightning restarts fires.
    # Energies are ignored; every rule is a plain rate.
    pixels = [pixel("Ash", (0.18, 0.14, 0.12)),
              pixel("Tree", (0.10, 0.55, 0.15)),
              pixel("Fire", (1.00, 0.45, 0.05), persistence=0.85)]
    rules = [rule("Catch fire", IRREVERSIBLE, 1, 2, 1.0, fac_num=1, fac_pixel=2, ignore_energy=1),
             rule("Lightning", IRREVERSIBLE, 1, 2, 0.0002, ignore_energy=1),
             rule("Burn out", IRREVERSIBLE, 2, 0, 0.5, ignore_energy=1),
             rule("Regrow", IRREVERSIBLE, 0, 1, 0.02, ignore_energy=1)]
    return system_text(128, random_sites(rng, 128, [40, 59.9, 0.1]), pixels, rules)


def cyclic_species(rng):
    # Three species in cyclic dominance, rock-paper-scissors: a site turns into the species that
    # beats it when at least two of its neighbours hold that species, and every site swaps with
    # a random neighbour now and then. Each species is invaded on one side while it invades on
    # the other, so domains of all three chase each other and none takes over.
    pixels = [pixel("Rock", (0.85, 0.20, 0.20)),
              pixel("Paper", (0.90, 0.90, 0.80)),
              pixel("Scissors", (0.20, 0.40, 0.90))]
    rules = [rule(verb, IRREVERSIBLE, prey, predator, 0.5, fac_num=2, fac_pixel=predator,
                  ignore_energy=1)
             for prey, predator, verb in ((0, 1, "Paper wraps rock"), (1, 2, "Scissors cut paper"),
                                          (2, 0, "Rock blunts scissors"))]
    rules.append(rule("Move", SWAP, ANY, ANY, 0.05, ignore_energy=1))
    return system_text(128, random_sites(rng, 128, [1, 1, 1]), pixels, rules)


EXAMPLES = {
    "ising-ferromagnet-near-critical.quorlith": ising,
    "lattice-gas-phase-separation.quorlith": lattice_gas,
    "facilitated-dynamics-fredrickson-andersen.quorlith": facilitated,
    "forest-fire.quorlith": forest_fire,
    "cyclic-dominance-rock-paper-scissors.quorlith": cyclic_species,
    "studies/ising-ordered-start.quorlith": ising_ordered,
}

if __name__ == "__main__":
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for index, (name, build) in enumerate(EXAMPLES.items()):
        (folder / name).write_text(build(random.Random(index)), encoding="ascii", newline="\n")
