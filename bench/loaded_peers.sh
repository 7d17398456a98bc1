#!/usr/bin/env bash
# latladder-loaded beside multichase's multiload (../shared/peers, or
# PEERS), on the same cores, each figure REPEATS times in turn: the loaded
# run's idle step against latladder's own 1 GiB region, and against
# multiload's idle chase; its full-load read step (delay 0) against
# multiload's chase beside as many stream-sum load threads; and its peak
# read bandwidth against multiload's bandwidth-only stream-sum on as many
# load threads.  Prints each figure's median and range, and the ratios of
# the medians.
#
#   bench/loaded_peers.sh BUILD_FOLDER [CORES [REPEATS [PEERS]]]
#
# CORES (default 0-7) as taskset takes them: the first chases, the others
# load (N cores: 1 chase and N - 1 load threads, multiload -t N).  The
# ladder runs once, on the first core alone (a few minutes); each repeat
# is one whole loaded run (about two minutes) and three multiload runs.
# With KEEP=FOLDER each loaded run is kept there as loaded-N.csv.  With
# LOADS=N each step walks N loads in place of the ladder's 31 million at
# 1 GiB (a few seconds a step in place of ten), so that on a busy machine
# the runs of a round lie close together in time.
set -euo pipefail
build=${1:?usage: bench/loaded_peers.sh BUILD_FOLDER [CORES [REPEATS [PEERS]]]}
cores=${2:-0-7}
repeats=${3:-3}
peers=${4:-$(dirname "$0")/../../shared/peers}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# The cores of the list, one a line.
expand() {
    tr ',' '\n' <<< "$1" | while IFS=- read -r first last; do seq "$first" "${last:-$first}"; done
}
count=$(expand "$cores" | wc -l)
first=$(expand "$cores" | head -n 1)
loads=$((count - 1))

# A column of multiload's one row, by its header's name.
column() {
    awk -F, -v name="$1" 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/[ \t]/, "", $i); if ($i == name) c = i } }
                          NR == 2 { gsub(/[ \t]/, "", $c); print $c }'
}
# The median and range of the numbers on standard input, one a line.
summary() {
    sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                        printf "%.2f (%.2f to %.2f, %d runs)", m, v[1], v[NR], NR }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "latladder: the 1 GiB region on core $first (the whole ladder)"
taskset -c "$first" "$build/latladder" < /dev/null | awk -F, '$1 == 1048576 { print $2 }' > "$folder/ladder"
for run in $(seq "$repeats"); do
    echo "repeat $run of $repeats: latladder-loaded, then multiload's loaded chase, bandwidth and idle chase"
    taskset -c "$cores" "$build/latladder-loaded" ${LOADS:+--loads "$LOADS"} < /dev/null 2> /dev/null \
        > "$folder/loaded.csv"
    if [ -n "${KEEP:-}" ]; then cp "$folder/loaded.csv" "$KEEP/loaded-$run.csv"; fi
    awk -F, '$1 == "idle" { print $5 }' "$folder/loaded.csv" >> "$folder/idle"
    awk -F, '$1 == "read" && $2 == 0 { print $5 > "'"$folder/full_ns"'"; print $4 > "'"$folder/full_gbs"'" }' \
        "$folder/loaded.csv"
    cat "$folder/full_ns" >> "$folder/our_full_ns"
    cat "$folder/full_gbs" >> "$folder/our_full_gbs"
    awk -F, '$1 == "read" && $4 > peak { peak = $4 } END { print peak }' "$folder/loaded.csv" >> "$folder/our_peak"
    taskset -c "$cores" "$peers/multiload" -X -s 64 -T 1g -m 512M -c chaseload -l stream-sum -t "$count" \
        > "$folder/ml"
    column ChaseNS < "$folder/ml" >> "$folder/ml_full_ns"
    # MiB/s as GB/s.
    column LdAvgMibs < "$folder/ml" | awk '{ print $1 * 1048576 / 1e9 }' >> "$folder/ml_full_gbs"
    taskset -c "$cores" "$peers/multiload" -X -l stream-sum -t "$loads" > "$folder/ml"
    column LdAvgMibs < "$folder/ml" | awk '{ print $1 * 1048576 / 1e9 }' >> "$folder/ml_peak"
    taskset -c "$first" "$peers/multiload" -X -s 64 -T 1g -m 512M -n 3 -t 1 > "$folder/ml"
    column ChaseNS < "$folder/ml" >> "$folder/ml_idle"
done

ratio() { awk -v a="$(median < "$1")" -v b="$(median < "$2")" 'BEGIN { printf "%.3f", a / b }'; }
echo
echo "cores $cores: the chase on core $first, $loads load threads"
echo "latladder, 1 GiB region (ns):                 $(summary < "$folder/ladder")"
echo "idle step (ns):                               $(summary < "$folder/idle")"
echo "multiload idle chase, -m 512M (ns):           $(summary < "$folder/ml_idle")"
echo "full load, read delay 0 (ns):                 $(summary < "$folder/our_full_ns")"
echo "multiload chaseload stream-sum -t $count (ns):    $(summary < "$folder/ml_full_ns")"
echo "full load bandwidth (GB/s):                   $(summary < "$folder/our_full_gbs")"
echo "multiload chaseload bandwidth (GB/s):         $(summary < "$folder/ml_full_gbs")"
echo "peak read bandwidth (GB/s):                   $(summary < "$folder/our_peak")"
echo "multiload stream-sum -t $loads alone (GB/s):      $(summary < "$folder/ml_peak")"
echo
echo "idle step / latladder's 1 GiB:                $(ratio "$folder/idle" "$folder/ladder")"
echo "idle step / multiload's idle chase:           $(ratio "$folder/idle" "$folder/ml_idle")"
echo "full-load latency / multiload's:              $(ratio "$folder/our_full_ns" "$folder/ml_full_ns")"
echo "full-load bandwidth / multiload's:            $(ratio "$folder/our_full_gbs" "$folder/ml_full_gbs")"
echo "peak read bandwidth / multiload's:            $(ratio "$folder/our_peak" "$folder/ml_peak")"
