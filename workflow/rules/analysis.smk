# One data set: its engine files prepared, one job per chain, and the diagnostics of the chains.


def prepare_inputs(wildcards):
    d = DATASETS[wildcards.ds]
    if d["kind"] == "folder":
        return [os.path.join(d["spec"]["folder"], "inival.dat")]
    if d["kind"] == "genepop":
        return [d["spec"][k] for k in ("genepop", "factors", "labels") if k in d["spec"]]
    return [os.path.join(run_dir(wildcards.ds), "sim", f) for f in ("source.dat", "mixture.dat", "truth.txt")]


def prepare_arguments(wildcards):
    d = DATASETS[wildcards.ds]
    s, run = d["spec"], d["run"]
    args = ["--kind", d["kind"], "--bin", BIN, "--sample-size", run["sample_size"], "--interval", run["interval"],
            "--burn-in", run["burn_in"]]
    if run["seeds"]:
        args += ["--seeds", run["seeds"][0], run["seeds"][1]]
    if run["sampler"]:
        args += ["--sampler", run["sampler"]]
    if d["kind"] == "folder":
        args += ["--folder", s["folder"]]
    elif d["kind"] == "genepop":
        args += ["--genepop", s["genepop"], "--mixture", s["mixture"], "--generation", s.get("generation", "F1")]
        if "sources" in s:
            args += ["--sources", ",".join(s["sources"])]
        for key in ("g1", "g2"):
            if key in s:
                args += [f"--{key}", ",".join(str(v) for v in s[key])]
        for key in ("factors", "labels"):
            if key in s:
                args += [f"--{key}", s[key]]
    else:
        args += ["--simulated", os.path.join(run_dir(wildcards.ds), "sim"), "--generation", s.get("generation", "F1")]
    return " ".join(f"'{a}'" for a in args)


rule simulate:
    output:
        multiext(RESULTS + "/runs/{ds}/sim/", "source.dat", "mixture.dat", "truth.txt"),
    params:
        settings=lambda wildcards: simulate_arguments(wildcards.ds),
    resources:
        mem_mb=200,
        runtime=5,
    log:
        RESULTS + "/runs/{ds}/sim/simulate.log",
    shell:
        "'{BIN}/orvanta-simulate' {params.settings} --out-dir '{RESULTS}/runs/{wildcards.ds}/sim' > '{log}' 2>&1"


rule prepare:
    input:
        prepare_inputs,
    output:
        multiext(RESULTS + "/runs/{ds}/data/", "source.dat", "mixture.dat", "inival.dat", "labels.txt"),
    params:
        arguments=prepare_arguments,
    resources:
        mem_mb=1000,
        runtime=10,
    log:
        RESULTS + "/runs/{ds}/data/prepare.log",
    shell:
        "'{PYTHON}' '{SCRIPTS}/prepare.py' {params.arguments} --out '{RESULTS}/runs/{wildcards.ds}/data' > '{log}' 2>&1"


rule chain:
    input:
        rules.prepare.output,
    output:
        trace=RESULTS + "/runs/{ds}/chain{k}/run_chain{k}UP.out",
        rates=RESULTS + "/runs/{ds}/chain{k}/run_chain{k}.art",
    resources:
        mem_mb=300,
        runtime=lambda wildcards: chain_minutes(wildcards.ds),
    log:
        RESULTS + "/runs/{ds}/chain{k}/trellin.log",
    shell:
        "cd '{RESULTS}/runs/{wildcards.ds}/chain{wildcards.k}' && cp ../data/inival.dat inival.dat && "
        "'{BIN}/trellin' --chain {wildcards.k} < /dev/null > trellin.log 2>&1"


rule diagnose:
    input:
        traces=lambda wildcards: chain_traces(wildcards.ds),
        labels=RESULTS + "/runs/{ds}/data/labels.txt",
    output:
        summary=RESULTS + "/runs/{ds}/diagnose/summary.tsv",
        verdict=RESULTS + "/runs/{ds}/diagnose/verdict.txt",
    resources:
        mem_mb=1000,
        runtime=10,
    shell:
        "'{BIN}/orvanta-diagnose' --labels '{input.labels}' {input.traces} > '{output.summary}' 2> '{output.verdict}'"
