#!/usr/bin/env bash
# The time and memory of latladder-report --fleet and latladder-plot --fleet
# for a fleet of many machines' files, beside reading the same files with
# cat (the floor any reader of them pays) and the plain level report of
# them (the same estimate of each machine's levels), in one run on one core.
#
#   bench/fleet_files.sh BUILD_FOLDER [MACHINES [REPEATS [CORE]]]
#
# Makes MACHINES (default 10000) model machines' whole runs with
# BUILD_FOLDER/tests/model_fleet (seed 1, 5% noise, machine 17 with memory
# 40% slower and machine 33 with a quarter of the L3), then runs each
# command REPEATS times (default 5) in turn, pinned to CORE (default 3),
# and prints each one's median and range of wall time and maximum resident
# set size (GNU time).
set -euo pipefail
build=${1:?usage: bench/fleet_files.sh BUILD_FOLDER [MACHINES [REPEATS [CORE]]]}
machines=${2:-10000}
repeats=${3:-5}
core=${4:-3}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/results"
"$build/tests/model_fleet" "$folder/results" "$machines" 1 0.05 17 33
files=("$folder"/results/*.csv)
echo "== ${#files[@]} files, $(du -sk "$folder/results" | cut -f1) KiB, on core $core"

commands=(
    "cat"
    "$build/latladder-report -o $folder/plain.txt"
    "$build/latladder-report --fleet -o $folder/fleet.txt"
    "$build/latladder-report --fleet --format json -o $folder/fleet.json"
    "$build/latladder-report --fleet --cache-sizes 32K,1M,32M -o $folder/given.txt"
    "$build/latladder-plot --fleet -o $folder/fleet.svg"
)
declare -A walls rss
for ((r = 0; r < repeats; ++r)); do
    for c in "${!commands[@]}"; do
        # cat writes to /dev/null; the companions to their -o files.
        /usr/bin/time -f '%e %M' -o "$folder/time.txt" taskset -c "$core" ${commands[$c]} "${files[@]}" > /dev/null
        read -r wall kb < "$folder/time.txt"
        walls[$c]+="$wall "
        rss[$c]+="$kb "
    done
done
summary() {  # VALUES...: the median and the range
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%g (%g to %g)", m, v[1], v[NR] }'
}
for c in "${!commands[@]}"; do
    name=${commands[$c]/#$build\//}
    name=${name// -o */}
    # shellcheck disable=SC2086
    printf '%-44s wall s: %s   max RSS KB: %s\n' "$name" "$(summary ${walls[$c]})" "$(summary ${rss[$c]})"
done
echo "size of fleet.txt $(stat -c %s "$folder/fleet.txt"), fleet.json $(stat -c %s "$folder/fleet.json"), fleet.svg $(stat -c %s "$folder/fleet.svg") bytes"
head -n 4 "$folder/fleet.txt"
