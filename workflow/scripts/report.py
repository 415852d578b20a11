#!/usr/bin/env python3
"""The report across data sets: report.tsv (one row per data set and quantity) and a
self-contained report.html with, per data set, the shares and their 90 % intervals, R-hat and
ESS flags, model probabilities, the verdict and a plot of the shares' posterior densities."""
import argparse
import base64
import csv
import html
import io
import os

RHAT_LIMIT = 1.01
ESS_LIMIT = 400
COLUMNS = ["mean", "median", "sd", "q5", "q95", "rhat", "ess_bulk", "ess_tail", "mcse_mean", "chain_spread"]


def number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return float("nan")


def flag(row):
    """ok, or what falls short; '' where the figure does not apply (constant, model rows)."""
    if row["variable"].startswith("model_"):
        return ""
    rhat, bulk, tail = number(row["rhat"]), number(row["ess_bulk"]), number(row["ess_tail"])
    short = []
    if rhat == rhat and rhat >= RHAT_LIMIT:
        short.append("rhat")
    if bulk == bulk and bulk < ESS_LIMIT:
        short.append("ess_bulk")
    if tail == tail and tail < ESS_LIMIT:
        short.append("ess_tail")
    if rhat != rhat:
        return ""
    return "ok" if not short else "short:" + "+".join(short)


def read_table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def density_png(traces, labels):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    columns = None
    for path in traces:
        data = np.loadtxt(path, ndmin=2)
        shares = data[:, 8:]
        columns = shares if columns is None else np.vstack([columns, shares])
    fig, ax = plt.subplots(figsize=(7, 3.6))
    grid = np.linspace(0, min(1.0, max(columns.max() * 1.05, 1e-3)), 300)
    for s in range(columns.shape[1]):
        values = columns[:, s]
        label = labels[s] if s < len(labels) else f"x_{s + 1}"
        if values.max() - values.min() < 1e-12:
            ax.axvline(values[0], color=f"C{s % 10}", label=label)
            continue
        # Gaussian kernel density (Silverman's bandwidth), reflected at 0 where the shares end.
        sample = values if len(values) <= 20000 else values[:: len(values) // 20000 + 1]
        h = max(1.06 * sample.std() * len(sample) ** -0.2, 1e-6)
        z = (grid[:, None] - sample[None, :]) / h
        zr = (grid[:, None] + sample[None, :]) / h
        density = (np.exp(-0.5 * z * z) + np.exp(-0.5 * zr * zr)).sum(axis=1) / (len(sample) * h * np.sqrt(2 * np.pi))
        ax.plot(grid, density, color=f"C{s % 10}", label=label)
    ax.set_xlabel("share of the colonists")
    ax.set_ylabel("posterior density")
    ax.set_yscale("symlog", linthresh=1)
    ax.legend(fontsize=7, ncol=2)
    fig.tight_layout()
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=80)
    plt.close(fig)
    return base64.b64encode(buffer.getvalue()).decode()


def embedded(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode()


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--results", required=True)
    p.add_argument("--datasets", nargs="*", default=[])
    p.add_argument("--power", nargs="*", default=[])
    p.add_argument("--tsv", required=True)
    p.add_argument("--html", required=True)
    args = p.parse_args()

    sections = []
    with open(args.tsv, "w") as out:
        out.write("dataset\tvariable\t" + "\t".join(COLUMNS) + "\tflag\n")
        for ds in args.datasets:
            run = os.path.join(args.results, "runs", ds)
            rows = read_table(os.path.join(run, "diagnose", "summary.tsv"))
            for r in rows:
                out.write(f"{ds}\t{r['variable']}\t" + "\t".join(r[c] for c in COLUMNS) + f"\t{flag(r)}\n")
            with open(os.path.join(run, "diagnose", "verdict.txt")) as f:
                verdict = f.read().strip()
            with open(os.path.join(run, "data", "labels.txt")) as f:
                labels = [line.strip() for line in f if line.strip()]
            chains = sorted(d for d in os.listdir(run) if d.startswith("chain"))
            traces = [os.path.join(run, c, f"run_{c}UP.out") for c in chains]
            sections.append((ds, rows, verdict, density_png(traces, labels), len(chains)))

    page = ["<!DOCTYPE html><html><head><meta charset='utf-8'><title>ORVANTA report</title><style>",
            "body{font-family:sans-serif;margin:2em;max-width:70em} table{border-collapse:collapse;margin:.5em 0}",
            "td,th{border:1px solid #ccc;padding:.2em .6em;text-align:right} th{background:#eee}",
            "td:first-child{text-align:left} .short{color:#b00;font-weight:bold} .ok{color:#070}",
            "pre{background:#f6f6f6;padding:.6em;white-space:pre-wrap}</style></head><body>",
            "<h1>ORVANTA report</h1>",
            f"<p>Trust needs R-hat below {RHAT_LIMIT} and bulk and tail ESS of at least {ESS_LIMIT} "
            "(Vehtari et al. 2021); figures that fall short are in red.</p>"]
    for ds, rows, verdict, png, chains in sections:
        page.append(f"<h2>{html.escape(ds)}</h2><p>{chains} chains.</p>")
        page.append("<table><tr><th>quantity</th><th>mean</th><th>90 % interval</th><th>R-hat</th>"
                    "<th>bulk ESS</th><th>tail ESS</th><th></th></tr>")
        for r in rows:
            if r["variable"].startswith("model_"):
                continue
            f = flag(r)
            mark = "<span class='ok'>ok</span>" if f == "ok" else (f"<span class='short'>{f[6:]}</span>" if f else "")

            def cell(name, limit_short):
                cls = " class='short'" if limit_short else ""
                return f"<td{cls}>{html.escape(r[name])}</td>"
            rhat, bulk, tail = number(r["rhat"]), number(r["ess_bulk"]), number(r["ess_tail"])
            page.append(f"<tr><td>{html.escape(r['variable'])}</td><td>{html.escape(r['mean'])}</td>"
                        f"<td>{html.escape(r['q5'])} – {html.escape(r['q95'])}</td>"
                        + cell("rhat", rhat >= RHAT_LIMIT) + cell("ess_bulk", bulk < ESS_LIMIT)
                        + cell("ess_tail", tail < ESS_LIMIT) + f"<td>{mark}</td></tr>")
        page.append("</table><table><tr><th>model</th><th>probability</th><th>MCSE</th><th>spread between chains</th></tr>")
        for r in rows:
            if r["variable"].startswith("model_"):
                page.append(f"<tr><td>{r['variable'][6:]}</td><td>{html.escape(r['mean'])}</td>"
                            f"<td>{html.escape(r['mcse_mean'])}</td><td>{html.escape(r['chain_spread'])}</td></tr>")
        page.append(f"</table><pre>{html.escape(verdict)}</pre>")
        page.append(f"<img alt='posterior densities of the shares of {html.escape(ds)}' src='data:image/png;base64,{png}'>")
    if args.power:
        page.append("<h2>Power analysis</h2>")
        for table in args.power:
            rows = read_table(table)
            page.append(f"<h3>{html.escape(rows[0]['scenario'])}</h3><table><tr><th>share</th><th>true (mean)</th>"
                        "<th>bias</th><th>RMSE</th><th>90 % coverage</th><th>true model on top</th><th>replicates</th></tr>")
            for r in rows:
                page.append("<tr>" + "".join(f"<td>{html.escape(r[c])}</td>" for c in
                            ("variable", "truth_mean", "bias", "rmse", "coverage90", "p_true_model_top", "replicates"))
                            + "</tr>")
            page.append("</table>")
            plot = os.path.join(os.path.dirname(table), "power.png")
            if os.path.exists(plot):
                page.append(f"<img alt='power plot' src='data:image/png;base64,{embedded(plot)}'>")
    page.append("</body></html>")
    with open(args.html, "w") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
