#!/usr/bin/env bash
# Regenerates the SNP example: simulated data written as a bgzipped VCF with its population
# map and factors (the engine's own data files and the truth are written beside them).
set -euo pipefail
cd "$(dirname "$0")"
../../build/bin/orvanta-simulate --scenario scenario --out-dir . \
  --source-file sim_source.dat --mixture-file sim_mixture.dat --truth-file truth.txt
bgzip -f snp.vcf
# The truth without its per-locus tables: the composition and the sources are what a run is checked against.
sed -i '/^# locus alleles/,$d' truth.txt
rm -f sim_source.dat sim_mixture.dat
