# Power analysis: D simulated replicates of every scenario, each analysed like a data set, then
# bias, RMSE and 90 % coverage of every share and how often the true model comes out on top.


def simulate_arguments(ds):
    d = DATASETS[ds]
    s = d["spec"]
    keys = {"sources": "sources", "loci": "loci", "alleles": "alleles", "sample_size": "sample-size",
            "mixture": "mixture", "generation": "generation", "w": "w", "fst": "fst", "missing": "missing",
            "alpha_variance": "alpha-variance"}
    args = [f"--seed={s.get('seed', 1) * 1000 + d['replicate']}"]
    for key, option in keys.items():
        if key in s:
            args.append(f"--{option}={s[key]}")
    for key in ("x", "coef", "g1", "g2"):
        if key in s:
            args.append(f"--{key}=" + ",".join(str(v) for v in s[key]))
    return " ".join(f"'{a}'" for a in args)


rule power_scenario:
    input:
        summaries=lambda wildcards: [os.path.join(run_dir(ds), "diagnose", "summary.tsv")
                                     for ds in power_replicates(wildcards.scenario)],
        truths=lambda wildcards: [os.path.join(run_dir(ds), "sim", "truth.txt")
                                  for ds in power_replicates(wildcards.scenario)],
    output:
        table=RESULTS + "/power/{scenario}/power.tsv",
        replicates=RESULTS + "/power/{scenario}/replicates.tsv",
        plot=RESULTS + "/power/{scenario}/power.png",
    resources:
        mem_mb=1000,
        runtime=10,
    shell:
        "'{PYTHON}' '{SCRIPTS}/power.py' --scenario '{wildcards.scenario}' --out '{RESULTS}/power/{wildcards.scenario}' "
        "--summaries {input.summaries} --truths {input.truths}"
