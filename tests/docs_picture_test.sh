#!/usr/bin/env bash
# The README's chart is remade, byte for byte, by the command the README
# gives for it, from the result files kept in tests/data.
#   docs_picture_test.sh SOURCE_DIR PLOT_PROGRAM
set -euo pipefail
cd "$1"
plot=$2
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
# As in the README's Plotting section:
"$plot" --cache-sizes 32K,512K,16M --title "latladder: three runs on a shared EPYC VM" \
    -o "$scratch" --series epyc-vm tests/data/epyc-vm-run-*.csv
grep -qF -- '--cache-sizes 32K,512K,16M --title "latladder: three runs on a shared EPYC VM" -o docs/latency-epyc-vm.svg --series epyc-vm tests/data/epyc-vm-run-*.csv' README.md \
    || { echo "FAIL: the README no longer gives this command for docs/latency-epyc-vm.svg"; exit 1; }
cmp "$scratch" docs/latency-epyc-vm.svg || { echo "FAIL: docs/latency-epyc-vm.svg is not what the command makes"; exit 1; }
echo "ok: docs/latency-epyc-vm.svg is remade exactly"
