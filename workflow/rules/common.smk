# The data sets of a run, resolved once from the configuration: those listed, and one per
# replicate of every power scenario. Missing inputs are refused here, before any job runs.
import os
import sys

RESULTS = config.get("results", "results")
BIN = os.path.abspath(config.get("bin_dir", "build/bin"))
SCRIPTS = os.path.join(workflow.basedir, "scripts")
# The scripts run under the Python that runs Snakemake: the one with its packages (matplotlib).
PYTHON = sys.executable
# The front end's default run; a folder's own seeds are kept unless `seeds` is set.
RUN_DEFAULTS = {"chains": 4, "sample_size": 10000, "interval": 25, "burn_in": 5000,
                "seeds": None, "sampler": None}


class ConfigError(Exception):
    pass


def run_settings(*layers):
    settings = dict(RUN_DEFAULTS)
    for layer in layers:
        settings.update(layer or {})
    return settings


def resolve_datasets():
    datasets = {}
    # Run blocks as written (GIVEN): a block sets only what it names, the rest comes from the
    # enclosing block, then from the defaults.
    base = GIVEN.get("run", {})
    given = GIVEN.get("datasets", [])
    for i, d in enumerate(config.get("datasets", [])):
        where = f"datasets[{i}] ({d['name']})"
        if d["name"] in datasets:
            raise ConfigError(f"config: {where}: the name is used twice")
        if "folder" in d:
            inival = os.path.join(d["folder"], "inival.dat")
            if not os.path.isfile(inival):
                raise ConfigError(f"config: {where}: folder: {inival} does not exist")
            kind = "folder"
        else:
            if not os.path.isfile(d["genepop"]):
                raise ConfigError(f"config: {where}: genepop: {d['genepop']} does not exist")
            for key in ("factors", "labels"):
                if key in d and not os.path.isfile(d[key]):
                    raise ConfigError(f"config: {where}: {key}: {d[key]} does not exist")
            if "factors" not in d and not ("sources" in d and "g1" in d and "g2" in d):
                raise ConfigError(f"config: {where}: needs factors, or sources with g1 and g2")
            kind = "genepop"
        datasets[d["name"]] = {"kind": kind, "spec": d, "run": run_settings(base, given[i].get("run"))}
    power = config.get("power")
    if power:
        power_given = GIVEN["power"]
        for j, s in enumerate(power["scenarios"]):
            n = s.get("sources", 6)
            for key in ("x", "g1", "g2"):
                if key in s and len(s[key]) != n:
                    raise ConfigError(f"config: power scenario {s['name']}: {key} has {len(s[key])} "
                                      f"values for {n} sources")
            for r in range(1, power.get("replicates", 10) + 1):
                name = f"power.{s['name']}.r{r}"
                datasets[name] = {"kind": "simulated", "spec": s, "replicate": r,
                                  "run": run_settings(base, power_given.get("run"),
                                                      power_given["scenarios"][j].get("run"))}
    return datasets


try:
    DATASETS = resolve_datasets()
except ConfigError as e:
    raise WorkflowError(str(e))


def power_scenarios():
    power = config.get("power")
    return [s["name"] for s in power["scenarios"]] if power else []


def power_replicates(scenario):
    return [name for name, d in DATASETS.items() if d["kind"] == "simulated" and d["spec"]["name"] == scenario]


def analysed_datasets():
    return [name for name, d in DATASETS.items() if d["kind"] != "simulated"]


def run_dir(ds):
    return os.path.join(RESULTS, "runs", ds)


def chain_traces(ds):
    n = DATASETS[ds]["run"]["chains"]
    return [os.path.join(run_dir(ds), f"chain{k}", f"run_chain{k}UP.out") for k in range(1, n + 1)]


def data_size(ds):
    """Sources, loci and mixture individuals of a data set, as far as known before it is prepared."""
    d = DATASETS[ds]
    if d["kind"] == "simulated":
        s = d["spec"]
        return s.get("sources", 6), s.get("loci", 10), s.get("mixture", 150)
    prepared = os.path.join(run_dir(ds), "data")
    folder = d["spec"].get("folder")
    for source, mixture in ((os.path.join(prepared, "source.dat"), os.path.join(prepared, "mixture.dat")),
                            (folder and os.path.join(folder, "source.dat"), folder and os.path.join(folder, "mixture.dat"))):
        try:
            with open(source) as f:
                f.readline()
                sources, loci = (int(v) for v in f.readline().split()[:2])
            with open(mixture) as f:
                f.readline(); f.readline(); f.readline()
                individuals = int(f.readline().split()[0])
            return sources, loci, individuals
        except (OSError, TypeError, ValueError, IndexError):
            continue
    return 15, 100, 600  # unknown until converted: sized for a large microsatellite set


def chain_minutes(ds):
    """A generous run time: the engine's measured cost per individual, source and locus, times 3."""
    run = DATASETS[ds]["run"]
    sources, loci, individuals = data_size(ds)
    f1 = DATASETS[ds]["spec"].get("generation", "F1") != "F0"
    seconds_per_iteration = sources * loci * max(individuals, 1) * (45e-9 if f1 else 6e-9) + 2e-5
    iterations = run["burn_in"] + run["sample_size"] * run["interval"]
    return max(10, int(3 * iterations * seconds_per_iteration / 60) + 5)
