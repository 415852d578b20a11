#!/usr/bin/env python3
"""The Snakemake workflow end to end on a small analysis and a small power grid, its Slurm dry
run, and refused configurations. Usage: test_workflow.py REPOSITORY BIN_DIR SNAKEMAKE"""
import csv
import os
import subprocess
import sys
import tempfile

REPO, BIN, SNAKEMAKE = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def snakemake(folder, config_text, *args):
    with open(os.path.join(folder, "config.yaml"), "w") as f:
        f.write(config_text)
    return subprocess.run([SNAKEMAKE, "--snakefile", os.path.join(REPO, "workflow", "Snakefile"),
                           "--configfile", "config.yaml", *args], cwd=folder, capture_output=True, text=True)


CONFIG = f"""
bin_dir: {BIN}
results: results
run: {{chains: 2, sample_size: 150, interval: 2, burn_in: 100, seeds: [12345, 678910]}}
datasets:
  - name: example
    folder: {REPO}/examples
  - name: cattle
    genepop: {REPO}/examples/microbov/microbov.gen
    mixture: Borgou
    factors: {REPO}/examples/microbov/factors.csv
    labels: {REPO}/examples/microbov/breeds.csv
    run: {{sampler: improved}}
power:
  replicates: 3
  run: {{chains: 2, sample_size: 100, interval: 2, burn_in: 100}}
  scenarios:
    - {{name: small_f1, sources: 3, loci: 6, mixture: 30, generation: F1, coef: [1, 0.5, 0, 0]}}
    - {{name: small_f0, sources: 4, loci: 5, mixture: 25, generation: F0, x: [0.5, 0.3, 0.15, 0.05]}}
"""


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


with tempfile.TemporaryDirectory() as work:
    run = snakemake(work, CONFIG, "--cores", "2")
    check(run.returncode == 0, "the small configuration runs:\n" + run.stderr[-3000:])
    results = os.path.join(work, "results")
    if run.returncode == 0:
        report = read_rows(os.path.join(results, "report.tsv"))
        for ds, chains in (("example", 2), ("cattle", 2)):
            folder = os.path.join(results, "runs", ds)
            traces = [os.path.join(folder, f"chain{k}", f"run_chain{k}UP.out") for k in range(1, chains + 1)]
            # The report's figures are orvanta-diagnose's, run by hand on the same traces.
            labels = os.path.join(folder, "data", "labels.txt")
            by_hand = subprocess.run([os.path.join(BIN, "orvanta-diagnose"), "--labels", labels, *traces],
                                     capture_output=True, text=True)
            check(by_hand.returncode == 0, f"{ds}: orvanta-diagnose by hand: {by_hand.stderr}")
            expected = list(csv.DictReader(by_hand.stdout.splitlines(), delimiter="\t"))
            ours = [r for r in report if r["dataset"] == ds]
            check(len(ours) == len(expected) and len(ours) > 0, f"{ds}: {len(ours)} report rows, {len(expected)} by hand")
            for a, b in zip(ours, expected):
                for column in ("variable", "mean", "q5", "q95", "rhat", "ess_bulk", "ess_tail"):
                    check(a[column] == b[column], f"{ds} {b['variable']} {column}: report {a[column]}, by hand {b[column]}")
        check(any(r["variable"] == "x_Zebu" for r in report), "the cattle shares carry the breed names")
        # The sampler setting: the cattle data set's configuration ends with the improved pair;
        # the example folder's own (classic) configuration is kept as it is.
        for ds, tail in (("cattle", ["sampler (0=classic, 1=improved)", "1"]), ("example", ["0 0"])):
            with open(os.path.join(results, "runs", ds, "data", "inival.dat")) as f:
                lines = f.read().splitlines()
            check(lines[-len(tail):] == tail, f"{ds}: inival.dat ends {lines[-2:]}")
        with open(os.path.join(results, "report.html")) as f:
            page = f.read()
        check(page.count("data:image/png;base64,") >= 4, "report.html embeds the density and power plots")
        power = read_rows(os.path.join(results, "power.tsv"))
        for scenario, sources in (("small_f1", 3), ("small_f0", 4)):
            rows = [r for r in power if r["scenario"] == scenario]
            check(len(rows) == sources + 1, f"{scenario}: {len(rows)} power rows")
            check(all(r["replicates"] == "3" for r in rows), f"{scenario}: three replicates")
            coverage = [float(r["coverage90"]) for r in rows if r["variable"].startswith("x_")]
            check(all(0 <= c <= 1 for c in coverage), f"{scenario}: coverage is a fraction")
        # Nothing is left to do, and nothing was written outside the results folder.
        again = snakemake(work, CONFIG, "--cores", "2", "-n")
        check("Nothing to be done" in again.stdout + again.stderr, "a second run has nothing to do")
        check(sorted(os.listdir(work)) == [".snakemake", "config.yaml", "results"], f"written: {os.listdir(work)}")

with tempfile.TemporaryDirectory() as work:
    # The Slurm profile, dry: one job per chain, each with its memory and run time.
    dry = snakemake(work, CONFIG, "-n", "--profile", os.path.join(REPO, "workflow", "profiles", "slurm"))
    text = dry.stdout + dry.stderr
    check(dry.returncode == 0, "Slurm dry run:\n" + text[-2000:])
    chain_jobs = text.count("rule chain:")
    check(chain_jobs == 2 * 2 + 2 * 3 * 2, f"one job per chain: {chain_jobs} chain jobs")
    check("mem_mb=300" in text and "runtime=" in text, "chain jobs carry their resources")
    check(not os.path.exists(os.path.join(work, "results")), "a dry run writes nothing")

BAD = [
    ("an unknown key", CONFIG + "colour: blue\n", "colour"),
    ("a missing data file", CONFIG.replace(f"{REPO}/examples/microbov/factors.csv", "/nonexistent/factors.csv"),
     "/nonexistent/factors.csv does not exist"),
    ("an impossible scenario", CONFIG.replace("sources: 3,", "sources: 1,"), "sources"),
]
for what, text, named in BAD:
    with tempfile.TemporaryDirectory() as work:
        r = snakemake(work, text, "--cores", "2")
        out = r.stdout + r.stderr
        check(r.returncode != 0, f"{what} is refused")
        check(named in out, f"{what}: the message names {named!r}:\n{out[-1500:]}")
        check(not os.path.exists(os.path.join(work, "results")), f"{what}: nothing runs")

print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
