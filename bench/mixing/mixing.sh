#!/usr/bin/env bash
# Mixing of the two samplers at the front end's default run length, as a benchmark (not a
# test): four chains (10000 samples x 25 after a burn-in of 5000) of the bundled example and
# of the cattle example, classic and improved, then per data set and sampler the worst R-hat
# and the smallest bulk and tail ESS over the log-likelihood, w and every share, the largest
# difference of a model probability between the chains, and the ESS per CPU-second of the
# worst-mixing quantity.
#   bash bench/mixing/mixing.sh [BUILD_BIN] [WORK_FOLDER]
# Needs trellin, orvanta-diagnose and genepop2orvanta built (cmake --build build).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$top/build/bin}" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
printf 'dataset\tsampler\tchains\tcpu_s\tmax_rhat\tmin_ess_bulk\tmin_ess_tail\tworst\tmodel_spread\tess_per_cpu_s\n'

run() {  # name folder labels sampler
  local name=$1 folder=$2 labels=$3 sampler=$4
  ( cd "$folder"
    sed -i '2s/.*/10000 25 5000/' inival.dat
    # The first twenty lines, then the sampler pair for the improved one.
    head -n 20 inival.dat > inival.tmp && mv inival.tmp inival.dat
    [ "$sampler" = improved ] && printf '\nSampler (0=classic, 1=improved)\n1\n' >> inival.dat
    # CPU time of the whole set (user and system): trellin waits for its chains, so the shell's
    # count of its children includes them.
    TIMEFORMAT='%U %S'
    cpu=$( { time "$bin/trellin" --chains 4 < /dev/null > /dev/null; } 2>&1 | tail -n 1 )
    prefix=$(sed -n '12p' inival.dat)
    "$bin/orvanta-diagnose" ${labels:+--labels "$labels"} "${prefix}"_chain{1,2,3,4}UP.out > summary.tsv 2> verdict.txt
    awk -F'\t' -v name="$name" -v sampler="$sampler" -v cpu="$cpu" '
      BEGIN { split(cpu, c, " "); seconds = c[1] + c[2]; rhat = 0; bulk = 1e300; tail = 1e300; spread = 0 }
      NR == 1 { next }
      $1 ~ /^model_/ { if ($12 + 0 > spread) spread = $12 + 0; next }
      $1 == "loglik" || $1 == "w" || $1 ~ /^x_/ {
        if ($8 == "NA") next
        if ($8 + 0 > rhat) rhat = $8 + 0
        if ($9 + 0 < bulk) { bulk = $9 + 0; worst = $1 }
        if ($10 + 0 < tail) tail = $10 + 0
      }
      END { printf "%s\t%s\t4\t%.1f\t%.4f\t%.0f\t%.0f\t%s\t%.3f\t%.3f\n", name, sampler, seconds, rhat, bulk, tail, worst, spread, bulk / seconds }
    ' summary.tsv
  )
}

E="$top/examples/microbov"
for sampler in classic improved; do
  mkdir -p "$work/example-$sampler" && cp "$top"/examples/{source.dat,mixture.dat,inival.dat} "$work/example-$sampler/"
  run example "$work/example-$sampler" "" $sampler
  mkdir -p "$work/cattle-$sampler"
  "$bin/genepop2orvanta" -l "$E/breeds.csv" -m Borgou -f "$E/factors.csv" -o "$work/cattle-$sampler/cattle" "$E/microbov.gen" > /dev/null
  cp "$E/inival.dat" "$work/cattle-$sampler/"
  run cattle "$work/cattle-$sampler" cattle_labels.txt $sampler
done
echo "Work folder (traces, summary.tsv, verdict.txt per data set): $work" >&2
