#!/usr/bin/env bash
# Whole trellin runs on simulated data of growing size: processor seconds per iteration (the
# run of n iterations minus the run of one, so reading and the first full likelihood do not
# count), peak resident memory, and for the smaller sets the plain/cached ratio (the plain
# likelihood timed over a few iterations, ORVANTA_LITERAL=1).
#
#   bash bench/engine/sizes.sh           the rows up to the old capacity (a few minutes)
#   bash bench/engine/sizes.sh --snp     also 30 sources x 5000 biallelic loci x 5000 colonists
#                                        (F1 takes minutes per iteration)
# Needs a Release build in build/ (orvanta-simulate, trellin) and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(pwd)/build/bin"
inival="$(pwd)/examples/inival.dat"
snp=0
[ "${1:-}" = "--snp" ] && snp=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu seconds and peak KB of one run: DIR ITERATIONS GENERATION [literal]
run() {
  local dir=$1 n=$2 gen=$3 literal=${4:-0}
  sed -e "2s/.*/$n 1 0/" -e "12s/.*/run/" -e "14s/.*/$gen/" -e "16s/.*/source.dat/" \
      -e "18s/.*/mixture.dat/" -e "20s/.*/0 0/" "$inival" > "$dir/inival.dat"
  (cd "$dir" && ORVANTA_LITERAL=$literal /usr/bin/time -f "%U %S %M" -o time.txt \
     "$bin/trellin" < /dev/null > /dev/null) || { echo "trellin failed in $dir" >&2; exit 1; }
  awk '{printf "%.3f %d\n", $1 + $2, $3}' "$dir/time.txt"
}

# per-iteration seconds: DIR N GEN [literal]
per_iteration() {
  local dir=$1 n=$2 gen=$3 literal=${4:-0}
  read -r t1 _ < <(run "$dir" 1 "$gen" "$literal")
  read -r tn kb < <(run "$dir" "$n" "$gen" "$literal")
  awk -v a="$t1" -v b="$tn" -v n="$n" -v kb="$kb" 'BEGIN {printf "%.4f %.1f\n", (b - a) / (n - 1), kb / 1024}'
}

printf "%-26s %-5s %12s %10s %12s %8s\n" "data (n x L x N)" "gen" "s/iteration" "peak MiB" "plain s/it" "ratio"
row() {
  local name=$1 sources=$2 loci=$3 alleles=$4 mixture=$5 gen=$6 n=$7 plain=${8:-0}
  local dir="$work/${sources}_${loci}_${alleles}_${mixture}"
  mkdir -p "$dir"
  [ -f "$dir/source.dat" ] || (cd "$dir" && "$bin/orvanta-simulate" --sources="$sources" --loci="$loci" \
      --alleles="$alleles" --mixture="$mixture" --seed=7 > /dev/null)
  read -r per mib < <(per_iteration "$dir" "$n" "$gen")
  local plainper=- ratio=-
  if [ "$plain" -gt 1 ]; then
    read -r plainper _ < <(per_iteration "$dir" "$plain" "$gen" 1)
    ratio=$(awk -v a="$plainper" -v b="$per" 'BEGIN {printf "%.0f", a / b}')
  fi
  printf "%-26s %-5s %12s %10s %12s %8s\n" "$name" "F$gen" "$per" "$mib" "$plainper" "$ratio"
}

row "15 x 100 x 600"  15 100  10 600 1 30 3
row "15 x 100 x 600"  15 100  10 600 0 60 6
row "15 x 200 x 600"  15 200  10 600 1 20
row "15 x 200 x 600"  15 200  10 600 0 40
row "6 x 1500 x 600, 2 alleles" 6 1500 2 600 1 10
row "6 x 1500 x 600, 2 alleles" 6 1500 2 600 0 20
row "15 x 1500 x 601 (old cap.)" 15 1500 10 601 1 6
row "15 x 1500 x 601 (old cap.)" 15 1500 10 601 0 12
if [ "$snp" = 1 ]; then
  row "30 x 5000 x 5000, SNP" 30 5000 2 5000 0 3
  row "30 x 5000 x 5000, SNP" 30 5000 2 5000 1 2
fi
