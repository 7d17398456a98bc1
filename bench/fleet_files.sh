#!/usr/bin/env bash
# The time and memory of latladder-report --fleet and latladder-plot --fleet
# for a fleet of many machines' files, beside reading the same files with
# cat (the floor any reader of them pays), one run of each command after
# another, the files given as a list (--files-from: 100,000 names are more
# than a command line holds). With a second build folder, that build's
# report and chart of the same files side by side (an older build, for the
# figures before a change), and whether each of their outputs is the same
# bytes.
#
#   bench/fleet_files.sh BUILD_FOLDER [MACHINES [REPEATS [OTHER_BUILD]]]
#
# Makes MACHINES (default 100000) model machines' whole runs with
# BUILD_FOLDER/tests/model_fleet (seed 1, 5% noise, machine 17 with memory
# 40% slower and machine 33 with a quarter of the L3), then runs each
# command REPEATS times (default 3) in turn and prints each one's median and
# range of wall time and maximum resident set size (GNU time). OTHER_BUILD's
# programs may lack --files-from: they are given the files on the command
# line, with a stack limit raised so that the kernel takes that many
# arguments (ulimit -s unlimited).
set -euo pipefail
build=${1:?usage: bench/fleet_files.sh BUILD_FOLDER [MACHINES [REPEATS [OTHER_BUILD]]]}
machines=${2:-100000}
repeats=${3:-3}
other=${4:-}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/results"
"$build/tests/model_fleet" "$folder/results" "$machines" 1 0.05 17 33
find "$folder/results" -name '*.csv' | sort > "$folder/list"
echo "== $(wc -l < "$folder/list") files, $(du -sk "$folder/results" | cut -f1) KiB, $(nproc) processors"

# The report in each format, the band alone and the chart: OUTPUT and its
# options.
outputs=(
    "fleet.txt --fleet"
    "fleet.md --fleet --format markdown"
    "fleet.csv --fleet --format csv"
    "fleet.json --fleet --format json"
    "regions.txt --fleet --regions"
)
commands=("xargs -a $folder/list cat")
for output in "${outputs[@]}"; do
    commands+=("$build/latladder-report ${output#* } -o $folder/${output%% *} --files-from $folder/list")
done
commands+=("$build/latladder-plot --fleet -o $folder/fleet.svg --files-from $folder/list")
if [ -n "$other" ]; then
    for output in "${outputs[@]}"; do
        commands+=("$other/latladder-report ${output#* } -o $folder/other-${output%% *} @FILES")
    done
    commands+=("$other/latladder-plot --fleet -o $folder/other-fleet.svg @FILES")
fi
declare -A walls rss
for ((r = 0; r < repeats; ++r)); do
    for c in "${!commands[@]}"; do
        command=${commands[$c]}
        if [[ $command == *@FILES ]]; then
            # The files as arguments, in a shell whose stack takes them all.
            command="ulimit -s unlimited && exec ${command% @FILES} \$(cat $folder/list)"
        fi
        /usr/bin/time -f '%e %M' -o "$folder/time.txt" bash -c "$command" > /dev/null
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
    name=${commands[$c]//$folder\//}
    name=${name/ --files-from list/}
    # shellcheck disable=SC2086
    printf '%-70s wall s: %s   max RSS KB: %s\n' "$name" "$(summary ${walls[$c]})" "$(summary ${rss[$c]})"
done
if [ -n "$other" ]; then
    # The two builds' outputs, byte for byte.
    for output in "${outputs[@]}" "fleet.svg"; do
        file=${output%% *}
        if cmp -s "$folder/$file" "$folder/other-$file"; then
            echo "$file: the same bytes from both builds"
        else
            echo "$file: the builds differ"
        fi
    done
fi
echo "size of fleet.txt $(stat -c %s "$folder/fleet.txt"), fleet.json $(stat -c %s "$folder/fleet.json"), fleet.svg $(stat -c %s "$folder/fleet.svg") bytes"
head -n 4 "$folder/fleet.txt" | cut -c1-160
