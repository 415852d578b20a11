#!/usr/bin/env python3
"""Power analysis of one scenario: how well the replicates' posteriors recover the simulated truth.
Per share: bias and RMSE of the posterior mean, coverage of the 90 % interval; overall: the share
of replicates whose most probable model is the true one. --combine joins scenario tables."""
import argparse
import csv
import math
import os
import sys


def read_summary(path):
    with open(path, newline="") as f:
        return {row["variable"]: row for row in csv.DictReader(f, delimiter="\t")}


def read_truth(path):
    truth = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and fields[0] in ("x", "model", "generation", "w", "composition"):
                truth[fields[0]] = fields[1:]
    return truth


def number(text):
    return float("nan") if text in ("NA", "", None) else float(text)


def scenario(args):
    rows, models = [], []
    for summary_path, truth_path in zip(args.summaries, args.truths):
        summary, truth = read_summary(summary_path), read_truth(truth_path)
        replicate = os.path.basename(os.path.dirname(os.path.dirname(summary_path)))
        x = [float(v) for v in truth["x"]]
        for s, true in enumerate(x, start=1):
            r = summary[f"x_{s}"]
            rows.append({"replicate": replicate, "variable": f"x_{s}", "truth": true, "mean": number(r["mean"]),
                         "q5": number(r["q5"]), "q95": number(r["q95"]), "rhat": number(r["rhat"]),
                         "ess_bulk": number(r["ess_bulk"])})
        probabilities = [number(summary[f"model_{m}"]["mean"]) for m in range(1, 10)]
        best = max(range(9), key=lambda m: probabilities[m]) + 1
        true_model = int(truth["model"][0]) if "model" in truth else None
        models.append((replicate, true_model, best, probabilities[true_model - 1] if true_model else float("nan")))

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "replicates.tsv"), "w") as f:
        f.write("scenario\treplicate\tvariable\ttruth\tmean\tq5\tq95\trhat\tess_bulk\n")
        for r in rows:
            f.write(f"{args.scenario}\t{r['replicate']}\t{r['variable']}\t{r['truth']:.6g}\t{r['mean']:.6g}\t"
                    f"{r['q5']:.6g}\t{r['q95']:.6g}\t{r['rhat']:.6g}\t{r['ess_bulk']:.6g}\n")
        for replicate, true_model, best, p in models:
            f.write(f"{args.scenario}\t{replicate}\tmodel\t{true_model or 'NA'}\t{best}\tNA\tNA\tNA\t{p:.6g}\n")

    table = []
    for variable in sorted({r["variable"] for r in rows}, key=lambda v: int(v.split("_")[1])):
        rs = [r for r in rows if r["variable"] == variable]
        errors = [r["mean"] - r["truth"] for r in rs]
        covered = [r["q5"] <= r["truth"] <= r["q95"] for r in rs]
        table.append((variable, sum(r["truth"] for r in rs) / len(rs), sum(errors) / len(rs),
                      math.sqrt(sum(e * e for e in errors) / len(rs)), sum(covered) / len(rs), len(rs)))
    known = [m for m in models if m[1]]
    top = sum(1 for m in known if m[1] == m[2]) / len(known) if known else float("nan")
    with open(os.path.join(args.out, "power.tsv"), "w") as f:
        f.write("scenario\tvariable\ttruth_mean\tbias\trmse\tcoverage90\tp_true_model_top\treplicates\n")
        for variable, truth_mean, bias, rmse, coverage, n in table:
            f.write(f"{args.scenario}\t{variable}\t{truth_mean:.6g}\t{bias:.6g}\t{rmse:.6g}\t{coverage:.6g}\tNA\t{n}\n")
        f.write(f"{args.scenario}\tmodel\tNA\tNA\tNA\tNA\t{'NA' if math.isnan(top) else f'{top:.6g}'}\t{len(models)}\n")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(5.5, 5))
    for i, (variable, *_rest) in enumerate(table):
        rs = [r for r in rows if r["variable"] == variable]
        ax.errorbar([r["truth"] for r in rs], [r["mean"] for r in rs],
                    yerr=[[r["mean"] - r["q5"] for r in rs], [r["q95"] - r["mean"] for r in rs]],
                    fmt="o", ms=4, capsize=2, label=variable, color=f"C{i % 10}")
    ax.plot([0, 1], [0, 1], color="grey", lw=1)
    ax.set_xlabel("true share")
    ax.set_ylabel("posterior mean with 90 % interval")
    ax.set_title(f"{args.scenario}: {len(models)} replicates, true model on top in "
                 + ("n/a" if math.isnan(top) else f"{top:.0%}"))
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(args.out, "power.png"), dpi=90)


def combine(args):
    with open(args.out_table, "w") as out:
        for i, path in enumerate(args.combine):
            with open(path) as f:
                lines = f.read().splitlines()
            out.write("\n".join(lines if i == 0 else lines[1:]) + "\n")


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--scenario")
    p.add_argument("--out")
    p.add_argument("--summaries", nargs="*", default=[])
    p.add_argument("--truths", nargs="*", default=[])
    p.add_argument("--combine", nargs="*")
    p.add_argument("--out-table")
    args = p.parse_args()
    if args.combine is not None:
        combine(args)
    else:
        if len(args.summaries) != len(args.truths) or not args.summaries:
            sys.exit("power: expected one truth per summary")
        scenario(args)


if __name__ == "__main__":
    main()
