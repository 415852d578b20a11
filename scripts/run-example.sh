#!/usr/bin/env bash
# Installs what is missing, builds ORVANTA and runs the engine on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF
cmake --build build -j"$(nproc)" --target trellin palvane orvanta-diagnose

run="$top/build/example-run"
rm -rf "$run"
mkdir -p "$run"
cp examples/source.dat examples/mixture.dat examples/inival.dat "$run"/
cd "$run"
# The improved sampler, as recommended: the example's file itself stays the classic reference.
printf '\nsampler (0=classic, 1=improved)\n1' >> inival.dat
echo "Running four chains of the bundled example in $run ..."
start=$(date +%s)
"$top/build/bin/trellin" --chains 4 < /dev/null
echo
echo "Finished in $(( $(date +%s) - start )) s. Output files in $run:"
ls -l "$run"/output*
echo
echo "Per-model summary of chain 1 (from output_chain1.art):"
sed -n '/^Model /,$p' output_chain1.art
echo
echo "Convergence diagnostics of the four chains (orvanta-diagnose):"
"$top/build/bin/orvanta-diagnose" output_chain{1,2,3,4}UP.out
