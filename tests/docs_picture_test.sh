#!/usr/bin/env bash
# The charts of the README and the pages under docs/ are remade, byte for
# byte, by the commands those pages give for them, from the result files
# kept in tests/data.
#   docs_picture_test.sh SOURCE_DIR PLOT_PROGRAM
set -euo pipefail
cd "$1"
plot=$2
scratch=$(mktemp --suffix=.svg)
trap 'rm -f "$scratch"' EXIT

# remade PICTURE ARGUMENTS: README.md or a page under docs/ gives
# `latladder-plot ARGUMENTS` (with -o PICTURE among them), and they make
# PICTURE.
remade() {
    local picture=$1 arguments=$2
    grep -qF -- "$arguments" README.md docs/*.md \
        || { echo "FAIL: no page gives this command for $picture any more: $arguments"; exit 1; }
    eval "\"\$plot\" ${arguments//"-o $picture"/-o \"\$scratch\"}"
    cmp "$scratch" "$picture" || { echo "FAIL: $picture is not what the command makes"; exit 1; }
    echo "ok: $picture is remade exactly"
}

# As in docs/charts.md and docs/page-walks.md:
remade docs/latency-epyc-vm.svg \
    '--cache-sizes 32K,512K,16M --title "latladder: three runs on a shared EPYC VM" -o docs/latency-epyc-vm.svg --series epyc-vm tests/data/epyc-vm-run-*.csv'
remade docs/page-walks-epyc.svg \
    '--cache-sizes 32K,512K,8M --title "latladder: 4 KiB and huge pages on an EPYC VM" --label epyc-f23 --label epyc-f23-huge --huge-pages epyc-f23-huge -o docs/page-walks-epyc.svg tests/data/epyc-f23-4k-pages.csv tests/data/epyc-f23-huge-pages.csv'
# As in the fleet's page:
remade docs/fleet-model.svg \
    '--fleet --cache-sizes 32K,1M,32M --title "latladder-plot --fleet: 24 model machines" -o docs/fleet-model.svg tests/data/fleet/*.csv'
# As in the page on latency under load:
remade docs/loaded-latency.svg \
    '--title "latladder-loaded: machine D, 8 cores, 2027-01-05" -o docs/loaded-latency.svg --label machine-d tests/data/loaded-epyc-f26.csv'
