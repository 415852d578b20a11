#!/usr/bin/python3
"""Simulation-based calibration of trellin (Talts et al. 2018).

Each replicate draws a small data set from the model's own prior: the source counts and
factors are fixed data, every parameter (model, coefficients, precision, AlphaX, x, w and the
allele frequencies p ~ Dirichlet(counts + 1)) is drawn from its prior, and the mixture
genotypes from the likelihood. trellin then samples the posterior; the rank of each true value
among the kept draws must be uniform. The quantities: x of the first three sources, w, the
four coefficients, AlphaVariance and AlphaX of the first source. A chi-square test per
quantity, Bonferroni over the quantities for a family error of 0.001, decides.

    bench/sbc/sbc.py TRELLIN [--replicates N] [--draws L] [--thin T] [--burn-in B]
                     [--sampler 0|1] [--seed S] [--work DIR]

Exit status 0: every rank histogram passes; 1: one fails; 2: bad usage or a run failed.
"""
import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

CODES = [1, 2, 3, 4, 5, 6, 7, 14, 15]
SIGMAP, ATAU, BTAU = 1.0, 3.0, 2.0
BINS = 10


def draw_log_gamma(rng, a):
    """log of a Gamma(a, 1) draw; no underflow at small shapes."""
    if a < 1.0:
        return draw_log_gamma(rng, a + 1.0) + math.log(1.0 - rng.random()) / a
    return math.log(rng.gammavariate(a, 1.0))


def dirichlet(rng, alpha):
    logs = [draw_log_gamma(rng, a) for a in alpha]
    top = max(logs)
    w = [math.exp(v - top) for v in logs]
    s = sum(w)
    return [v / s for v in w]


def pick(rng, probs):
    u, acc = rng.random(), 0.0
    for i, q in enumerate(probs):
        acc += q
        if u < acc:
            return i
    return len(probs) - 1


def replicate(rng, generation):
    """One data set and the parameters that made it."""
    n, loci, mix = rng.choice([3, 4]), rng.randint(5, 10), rng.randint(20, 40)
    g1 = [round(rng.gauss(0, 1), 4) for _ in range(n)]
    g2 = [round(rng.gauss(0, 1), 4) for _ in range(n)]
    alleles = [rng.randint(2, 4) for _ in range(loci)]
    counts = [[[0] * k for k in alleles] for _ in range(n)]
    for s in range(n):
        for l, k in enumerate(alleles):
            f = dirichlet(rng, [1.0] * k)
            for _ in range(20):
                counts[s][l][pick(rng, f)] += 1
    # the prior
    code = rng.choice(CODES)
    b = [rng.gauss(0, math.sqrt(SIGMAP)) if code & (1 << j) else 0.0 for j in range(4)]
    tau = rng.gammavariate(ATAU, 1.0 / BTAU)
    alpha = []
    for s in range(n):
        mu = b[1] * g1[s] + b[0] + b[2] * g2[s] + b[3] * g1[s] * g2[s]
        alpha.append(math.exp(mu + rng.gauss(0, 1) / math.sqrt(tau)))
    x = dirichlet(rng, alpha)
    w = rng.random() if generation else 1.0
    p = [[dirichlet(rng, [c + 1.0 for c in counts[s][l]]) for l in range(loci)] for s in range(n)]
    # the mixture: F0 a colonist of source s ~ x; F1 both parents of one source with
    # probability w, else of two sources drawn independently from x
    genotypes = []
    for _ in range(mix):
        s = pick(rng, x)
        t = s if rng.random() < w else pick(rng, x)
        genotypes.append([(pick(rng, p[s][l]), pick(rng, p[t][l])) for l in range(loci)])
    truth = {"w": w, "b0": b[0], "b1": b[1], "b2": b[2], "b3": b[3], "var": 1.0 / tau, "alpha1": alpha[0]}
    for s in range(3):
        truth["x%d" % (s + 1)] = x[s]
    return n, loci, g1, g2, alleles, counts, genotypes, truth


def write_data(folder, n, loci, g1, g2, alleles, counts, genotypes):
    with open(os.path.join(folder, "source.dat"), "w") as f:
        f.write("sbc sources\n%d %d\nG1 of each source\n%s\n" % (n, loci, " ".join(map(str, g1))))
        f.write("per source: label value alleles counts genes\n")
        for s in range(n):
            f.write(" ".join("%d 0 %d %s %d" % (l + 1, alleles[l], " ".join(map(str, counts[s][l])),
                                               sum(counts[s][l])) for l in range(loci)) + "\n")
    with open(os.path.join(folder, "mixture.dat"), "w") as f:
        f.write("sbc mixture\nG2 of each source, then the number of individuals\n")
        f.write("%s\n%d\nlabel and genotypes\n" % (" ".join(map(str, g2)), len(genotypes)))
        for i, g in enumerate(genotypes):
            f.write("%d %s\n" % (i + 1, " ".join(str(a * 100 + c) for a, c in g)))


def write_inival(folder, generation, draws, thin, burn, seeds, sampler):
    with open(os.path.join(folder, "inival.dat"), "w") as f:
        f.write("parameters of the chain: sample size, thinning interval, and burn in period\n")
        f.write("%d %d %d\n" % (draws + 1, thin, burn))
        f.write("epsilon values for w, x, and p\n0.300000 0.100000 0.060000\n")
        f.write("variance for loglinear parameters, alphaX proposal, and gamma parameters\n")
        f.write("%f 5.500000 %f %f\n" % (SIGMAP, ATAU, BTAU))
        f.write("seed for the random number generator\n%d %d\n" % seeds)
        f.write("option (1=RJMCMC, 0=MCMC) - initial model\n1 2\n")
        f.write("Output files name\nsbc\nGeneration\n%d\n" % generation)
        f.write("Source file name\nsource.dat\nMixture file name\nmixture.dat\n")
        f.write("Optional output files (boolean) : NP sources alleles frequencies\n1 0")
        if sampler:
            f.write("\nsampler (0=classic, 1=improved)\n1")


def read_draws(folder):
    rows = []
    with open(os.path.join(folder, "sbcUP.out")) as f:
        for line in f:
            v = line.split()
            row = {"w": float(v[2]), "b0": float(v[4]), "b1": float(v[5]), "b2": float(v[6]), "b3": float(v[7])}
            for s in range(3):
                row["x%d" % (s + 1)] = float(v[8 + s])
            rows.append(row)
    # the nuisance trace: AlphaVariance, then AlphaX of each source
    with open(os.path.join(folder, "sbcNP.out")) as f:
        for row, line in zip(rows, f):
            v = line.split()
            row["var"], row["alpha1"] = float(v[0]), float(v[1])
    return rows


def rank(rng, truth, values):
    """Draws below the truth; ties (coefficients at 0, rounded values) broken at random."""
    below = sum(1 for v in values if v < truth)
    equal = sum(1 for v in values if v == truth)
    return below + rng.randint(0, equal)


def chi_square_upper(stat, df):
    """P(chi-square with df degrees > stat), by the regularised upper incomplete gamma."""
    a, x = df / 2.0, stat / 2.0
    if x <= 0:
        return 1.0
    if x < a + 1:  # series for P
        term = total = 1.0 / a
        k = a
        while term > total * 1e-15:
            k += 1
            term *= x / k
            total += term
        return max(0.0, 1.0 - total * math.exp(-x + a * math.log(x) - math.lgamma(a)))
    # continued fraction for Q (Lentz)
    tiny = 1e-300
    b, c, d = x + 1 - a, 1 / tiny, 1 / (x + 1 - a)
    h = d
    for i in range(1, 1000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        h *= d * c
        if abs(d * c - 1) < 1e-15:
            break
    return math.exp(-x + a * math.log(x) - math.lgamma(a)) * h


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("trellin")
    ap.add_argument("--replicates", type=int, default=200, help="data sets per generation (F0 and F1)")
    ap.add_argument("--draws", type=int, default=99, help="kept draws per run (ranks 0..L)")
    ap.add_argument("--thin", type=int, default=20)
    ap.add_argument("--burn-in", type=int, default=1000)
    ap.add_argument("--sampler", type=int, default=1, choices=[0, 1])
    ap.add_argument("--seed", type=int, default=20261213)
    ap.add_argument("--work", default=None, help="keep the runs in this folder")
    args = ap.parse_args()
    if (args.draws + 1) % BINS:
        sys.exit("sbc.py: --draws + 1 must be a multiple of %d" % BINS)

    rng = random.Random(args.seed)
    work = args.work or tempfile.mkdtemp(prefix="sbc-")
    os.makedirs(work, exist_ok=True)
    names = ["x1", "x2", "x3", "w", "b0", "b1", "b2", "b3", "var", "alpha1"]
    hist = {(g, q): [0] * BINS for g in (0, 1) for q in names}
    for generation in (0, 1):
        for r in range(args.replicates):
            folder = os.path.join(work, "F%d_%03d" % (generation, r))
            os.makedirs(folder, exist_ok=True)
            n, loci, g1, g2, alleles, counts, genotypes, truth = replicate(rng, generation)
            write_data(folder, n, loci, g1, g2, alleles, counts, genotypes)
            write_inival(folder, generation, args.draws, args.thin, args.burn_in,
                         (rng.randint(1, 2**31 - 100), rng.randint(1, 2**31 - 300)), args.sampler)
            run = subprocess.run([args.trellin], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                sys.stderr.write("sbc.py: trellin failed in %s: %s%s\n" % (folder, run.stdout[-300:], run.stderr))
                sys.exit(2)
            rows = read_draws(folder)
            if len(rows) != args.draws:
                sys.stderr.write("sbc.py: %s holds %d draws, expected %d\n" % (folder, len(rows), args.draws))
                sys.exit(2)
            for q in names:
                if q == "w" and generation == 0:
                    continue
                # Values as the trace writes them (six decimals), so that ties are real ties.
                t = round(truth[q], 6)
                k = rank(rng, t, [row[q] for row in rows])
                hist[(generation, q)][k * BINS // (args.draws + 1)] += 1
            if not args.work:
                shutil.rmtree(folder)

    tests = [(g, q) for g in (0, 1) for q in names if not (q == "w" and g == 0)]
    bound = 0.001 / len(tests)
    failed = 0
    print("generation\tquantity\tchi2\tp\tverdict\thistogram")
    for g, q in tests:
        h = hist[(g, q)]
        expected = sum(h) / BINS
        chi2 = sum((c - expected) ** 2 / expected for c in h)
        p = chi_square_upper(chi2, BINS - 1)
        ok = p >= bound
        failed += not ok
        print("F%d\t%s\t%.2f\t%.3g\t%s\t%s" % (g, q, chi2, p, "ok" if ok else "FAIL", " ".join(map(str, h))))
    print("%d of %d rank histograms fail (Bonferroni bound p < %.2g)" % (failed, len(tests), bound))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
