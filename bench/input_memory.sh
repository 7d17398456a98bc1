#!/usr/bin/env bash
# The memory latladder-plot and latladder-report take for large inputs: makes
# result files of the most results a file may hold (100,000; a larger one is
# refused) and prints each program's
# maximum resident set size (GNU time's "Maximum resident set size").
#
#   bench/input_memory.sh BUILD_FOLDER [FILES]
#
# FILES (default 3) files each of two kinds: every line a region of its own
# (1, 2, 3, ... KiB), and every line the same region. Each program reads the
# files of a kind as separate series and as the runs of one --series.
# load_series_memory (bench/load_series_memory.cpp, built with
# -DLATLADDER_BENCH=ON) is the loading alone, before either program draws
# or tabulates anything.
set -euo pipefail
build=${1:?usage: bench/input_memory.sh BUILD_FOLDER [FILES]}
count=${2:-3}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

limit=$((16 << 20))
# Lines up to the most results a file may hold, or up to just under the
# 16 MiB limit, then the empty line and the prompt.
make_file() {  # KIND PATH
    awk -v kind="$1" -v limit="$limit" 'BEGIN {
        header = "Region,Latency (ns)\n"; trailer = "\nPress the ENTER key to continue..."
        printf "%s", header; size = length(header) + length(trailer)
        for (i = 1; ; ++i) {
            line = (kind == "distinct" ? i : 2) "," (1 + (i % 977) / 1000) "\n"
            if (i > 100000 || size + length(line) > limit) break
            printf "%s", line; size += length(line)
        }
        printf "%s", trailer
    }' > "$2"
}

for kind in distinct repeated; do
    files=()
    for ((i = 1; i <= count; ++i)); do
        make_file "$kind" "$folder/$kind-$i.csv"
        files+=("$folder/$kind-$i.csv")
    done
    lines=$(($(wc -l < "${files[0]}") - 2))
    echo "== $count files of $lines $kind regions, $(stat -c %s "${files[0]}") bytes each"
    for command in load_series_memory "latladder-report --regions" latladder-plot; do
        for grouping in separate series; do
            args=("${files[@]}")
            if [ "$grouping" = series ]; then
                args=(--series all "${files[@]}")
                [ "$command" = load_series_memory ] && args=(--series "${files[@]}")
            fi
            set +e
            program="$build/"$command
            [ "$command" = load_series_memory ] && program="$build/bench/$command"
            /usr/bin/time -v $program "${args[@]}" > /dev/null 2> "$folder/time.txt"
            status=$?
            set -e
            rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$folder/time.txt")
            printf '%-28s %-8s status %d, max RSS %6d MB\n' "$command" "$grouping" "$status" $((rss / 1000))
        done
    done
done
