#!/usr/bin/env python3
"""Prepares one data set for the engine: source.dat, mixture.dat, inival.dat (the run settings of
the workflow, output prefix "run", data read from ../data/) and labels.txt (one source label per
line, empty when there are none), all in --out."""
import argparse
import os
import shutil
import subprocess
import sys

HEADERS = [
    "parameters of the chain: sample size, thinning interval, and burn in period",
    "epsilon values for w, x, and p",
    "variance for loglinear parameters, alphaX proposal, and gamma parameters",
    "seed for the random number generator",
    "option (1=RJMCMC, 0=MCMC) - initial model",
    "Output files name",
    "Generation",
    "Source file name",
    "Mixture file name",
    "Optional output files (boolean) : NP sources alleles frequencies",
]
# The set-up window's defaults for everything the workflow does not set.
DEFAULT_VALUES = ["", "0.300000 0.100000 0.060000", "10.000000 5.500000 1.000000 1.000000", "", "1 2",
                  "run", "1", "", "", "0 0"]


# The optional last pair of lines that chooses the improved sampler.
IMPROVED_LINES = ["sampler (0=classic, 1=improved)", "1"]


def sampler_lines(args, own=()):
    """The lines after the twentieth: the configured sampler's, else the folder's own."""
    if args.sampler is None:
        return list(own)
    return IMPROVED_LINES if args.sampler == "improved" else []


def fail(message):
    print(f"prepare: {message}", file=sys.stderr)
    sys.exit(1)


def write_inival(path, values, extra=()):
    lines = []
    for header, value in zip(HEADERS, values):
        lines += [header, value]
    with open(path, "w") as f:
        f.write("\n".join(lines + list(extra)) + "\n")


def run_values(args, generation, template=None):
    values = list(template) if template else list(DEFAULT_VALUES)
    values[0] = f"{args.sample_size} {args.interval} {args.burn_in}"
    if args.seeds:
        values[3] = f"{args.seeds[0]} {args.seeds[1]}"
    elif not template:
        values[3] = "12345 678910"
    values[5] = "run"
    if generation is not None:
        values[6] = "0" if generation == "F0" else "1"
    values[7] = "../data/source.dat"
    values[8] = "../data/mixture.dat"
    return values


def from_folder(args):
    inival = os.path.join(args.folder, "inival.dat")
    with open(inival) as f:
        lines = f.read().splitlines()
    if len(lines) < 20:
        fail(f"{inival}: {len(lines)} lines, expected the 20 lines of a run configuration")
    values = [lines[i].strip() for i in range(1, 20, 2)]
    for name, index in (("source.dat", 7), ("mixture.dat", 8)):
        given = os.path.join(args.folder, values[index])
        if not os.path.isfile(given):
            fail(f"{inival}: the data file {values[index]} is not in {args.folder}")
        shutil.copyfile(given, os.path.join(args.out, name))
    write_inival(os.path.join(args.out, "inival.dat"), run_values(args, None, values), sampler_lines(args, lines[20:]))
    labels = os.path.join(args.folder, "labels.txt")
    if os.path.isfile(labels):
        shutil.copyfile(labels, os.path.join(args.out, "labels.txt"))
    else:
        open(os.path.join(args.out, "labels.txt"), "w").close()


def from_genepop(args):
    prefix = os.path.join(args.out, "dataset")
    command = [os.path.join(args.bin, "genepop2orvanta"), "-m", args.mixture, "-o", prefix]
    if args.sources:
        command += ["-s", args.sources]
    if args.g1 is not None:
        command += ["--g1", args.g1, "--g2", args.g2]
    if args.factors:
        command += ["-f", args.factors]
    if args.labels:
        command += ["-l", args.labels]
    done = subprocess.run(command + [args.genepop], capture_output=True, text=True)
    sys.stdout.write(done.stdout)
    if done.returncode != 0:
        fail(done.stderr.strip())
    os.replace(prefix + "_source.txt", os.path.join(args.out, "source.dat"))
    os.replace(prefix + "_mixture.txt", os.path.join(args.out, "mixture.dat"))
    os.replace(prefix + "_labels.txt", os.path.join(args.out, "labels.txt"))
    write_inival(os.path.join(args.out, "inival.dat"), run_values(args, args.generation), sampler_lines(args))


def from_simulation(args):
    for name in ("source.dat", "mixture.dat"):
        shutil.copyfile(os.path.join(args.simulated, name), os.path.join(args.out, name))
    open(os.path.join(args.out, "labels.txt"), "w").close()
    write_inival(os.path.join(args.out, "inival.dat"), run_values(args, args.generation), sampler_lines(args))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--kind", choices=["folder", "genepop", "simulated"], required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--bin", required=True)
    p.add_argument("--sample-size", type=int, required=True)
    p.add_argument("--interval", type=int, required=True)
    p.add_argument("--burn-in", type=int, required=True)
    p.add_argument("--seeds", type=int, nargs=2)
    p.add_argument("--sampler", choices=["classic", "improved"])
    p.add_argument("--folder")
    p.add_argument("--genepop")
    p.add_argument("--mixture")
    p.add_argument("--sources")
    p.add_argument("--g1")
    p.add_argument("--g2")
    p.add_argument("--factors")
    p.add_argument("--labels")
    p.add_argument("--generation", choices=["F0", "F1"])
    p.add_argument("--simulated")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    {"folder": from_folder, "genepop": from_genepop, "simulated": from_simulation}[args.kind](args)


if __name__ == "__main__":
    main()
