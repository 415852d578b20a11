# The report across data sets (and power scenarios): report.tsv and a self-contained report.html.


def final_targets():
    targets = []
    if analysed_datasets():
        targets += [os.path.join(RESULTS, "report.tsv"), os.path.join(RESULTS, "report.html")]
    targets += [os.path.join(RESULTS, "power", s, "power.tsv") for s in power_scenarios()]
    if power_scenarios():
        targets.append(os.path.join(RESULTS, "power.tsv"))
    return targets


rule report:
    input:
        summaries=expand(RESULTS + "/runs/{ds}/diagnose/summary.tsv", ds=analysed_datasets()),
        verdicts=expand(RESULTS + "/runs/{ds}/diagnose/verdict.txt", ds=analysed_datasets()),
        traces=[t for ds in analysed_datasets() for t in chain_traces(ds)],
        power=expand(RESULTS + "/power/{scenario}/power.tsv", scenario=power_scenarios()),
    output:
        tsv=RESULTS + "/report.tsv",
        html=RESULTS + "/report.html",
    params:
        datasets=" ".join(f"'{ds}'" for ds in analysed_datasets()),
    resources:
        mem_mb=2000,
        runtime=20,
    shell:
        "'{PYTHON}' '{SCRIPTS}/report.py' --results '{RESULTS}' --datasets {params.datasets} "
        "--power {input.power} --tsv '{output.tsv}' --html '{output.html}'"


rule power_all:
    input:
        expand(RESULTS + "/power/{scenario}/power.tsv", scenario=power_scenarios()),
    output:
        RESULTS + "/power.tsv",
    resources:
        mem_mb=200,
        runtime=5,
    shell:
        "'{PYTHON}' '{SCRIPTS}/power.py' --combine {input} --out-table '{output}'"
