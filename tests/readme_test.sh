#!/usr/bin/env bash
# Every output the README, the pages under docs/ and the manual pages'
# EXAMPLES show is the programs' output: each command block that shows
# output is run, on the repo's data files, and what it prints is compared
# with the text shown.
#
#   readme_test.sh [--update] SOURCE_DIR BUILD_DIR CLOCK_TEXT
#
# A block that shows output: in README.md and docs/*.md a fenced block with no language
# ("```") whose commands start with "$ "; in a manual page's EXAMPLES an
# .EX/.EE block with such lines. A command ending in a backslash goes on to
# the next line; every other line is output, shown after the command that
# prints it (standard output and standard error together). Each block runs
# in a scratch folder of its own, where build/ holds the programs and
# tests/data the data files; the programs are also on PATH, as installed.
# "taskset -c N" is left out. A shown line ending in "..." stands for any
# line that starts with the text before it. latladder-clock cannot be run
# for a shown figure: a block running it follows a comment giving the
# chains its figures came from (README: <!-- clock chains: LONG SHORT -->,
# manual page: .\" clock chains: LONG SHORT), and CLOCK_TEXT prints what
# latladder-clock prints for them. A fenced block with no language and no
# command shows output nothing checks, and fails the test.
#
# A Markdown block may show a run of the user's own, as a machine whose
# run tests/data keeps gave it: "<!-- files: run.csv=tests/data/X.csv -->"
# before it copies X.csv to run.csv in its folder, and "<!-- caches:
# 48K,1M,32M -->" stands for the machine's caches: "--caches" is run as
# "--cache-sizes 48K,1M,32M", and the report's words for sizes given are
# read as its words for the machine's ("capacities: as given, ..." as
# "capacities: this machine's caches, ...", "--cache-sizes 48K,1M,32M" in a
# suggested command as "--caches").
#
# --update (or LATLADDER_UPDATE_DOCS=1) writes the programs' outputs into
# the files in place of those shown, keeping each "..." line that still
# matches, and then passes; check the change with git diff.
set -uo pipefail
update=${LATLADDER_UPDATE_DOCS:-0}
if [ "${1:-}" = --update ]; then
    update=1
    shift
fi
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
clock_text=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
checked=0
rewritten=0

# Splits FILE (kind md or man) into its blocks, under folder OUT:
# K.where, K.clock and, for each command J, K.J.cmd, K.J.exp and K.J.range
# (the first and last line of its shown output; last < first when none).
extract() {
    local file=$1 kind=$2 out=$3
    awk -v kind="$kind" -v out="$out" -v name="${file#"$source_dir"/}" '
        function unroff(s) {
            gsub(/\\\(aq/, "\047", s); gsub(/\\\(dq/, "\"", s); gsub(/\\&/, "", s)
            gsub(/\\-/, "-", s); gsub(/\\e/, "\\", s)
            return s
        }
        function finish_command() {
            if (j == 0) return
            printf "%d %d\n", first[j], (last[j] ? last[j] : first[j] - 1) > (out "/" k "." j ".range")
            close(out "/" k "." j ".range")
            printf "%s", expected[j] > (out "/" k "." j ".exp"); close(out "/" k "." j ".exp")
        }
        function finish_block() {
            if (inblock && (shows || !commands)) {
                finish_command()
                print name ":" start > (out "/" k ".where"); close(out "/" k ".where")
                printf "%s", chains > (out "/" k ".clock"); close(out "/" k ".clock")
                printf "%s", files > (out "/" k ".files"); close(out "/" k ".files")
                printf "%s", caches > (out "/" k ".caches"); close(out "/" k ".caches")
                if (!commands) print "no command" > (out "/" k ".bare")
            } else if (inblock) {
                system("rm -f " out "/" k ".*")
                k--
            }
            inblock = 0; chains = ""; files = ""; caches = ""
        }
        function begin_block() {
            inblock = 1; k++; j = 0; shows = 0; commands = 0; continued = 0; start = NR
            delete expected; delete first; delete last
        }
        function take(line) {
            if (continued) {
                cmd = cmd "\n" line
            } else if (line ~ /^\$ /) {
                finish_command()
                j++; commands++; cmd = substr(line, 3); first[j] = NR + 1; last[j] = 0; expected[j] = ""
            } else if (j > 0) {
                expected[j] = expected[j] line "\n"; last[j] = NR; shows = 1
                return
            } else {
                shows = 1
                return
            }
            continued = line ~ /\\$/
            printf "%s\n", cmd > (out "/" k "." j ".cmd"); close(out "/" k "." j ".cmd")
            if (!continued) first[j] = NR + 1
        }
        kind == "md" && /^<!-- clock chains: .* -->$/ {
            chains = $0; sub(/^<!-- clock chains: /, "", chains); sub(/ -->$/, "", chains); next
        }
        kind == "md" && /^<!-- files: .* -->$/ {
            files = $0; sub(/^<!-- files: /, "", files); sub(/ -->$/, "", files); next
        }
        kind == "md" && /^<!-- caches: .* -->$/ {
            caches = $0; sub(/^<!-- caches: /, "", caches); sub(/ -->$/, "", caches); next
        }
        kind == "md" && /^```/ {
            if (skipping) skipping = 0
            else if (inblock) finish_block()
            else if ($0 == "```") begin_block()
            else skipping = 1
            next
        }
        kind == "md" && skipping { next }
        kind == "man" && /^\.SH / { examples = ($0 == ".SH EXAMPLES") }
        kind == "man" && examples && /^\.\\" clock chains: / {
            chains = $0; sub(/^\.\\" clock chains: /, "", chains); next
        }
        kind == "man" && examples && $0 == ".EX" { begin_block(); next }
        kind == "man" && examples && $0 == ".EE" { finish_block(); next }
        inblock { take(kind == "man" ? unroff($0) : $0) }
        END { if (inblock) finish_block() }
    ' "$file"
}

# The shown output with each "..." line that still matches the program's
# line in its place replaced by the shown one: what is compared, and what
# --update writes.
merge_elisions() {
    awk 'NR == FNR { shown[FNR] = $0; next }
         {
             s = shown[FNR]
             if (s ~ /\.\.\.$/ && index($0, substr(s, 1, length(s) - 3)) == 1) print s
             else print
         }' "$1" "$2"
}

roff_escape() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/'/\\\\(aq/g" -e 's/^\./\\\&./'
}

check_file() {
    local file=$1 kind=$2
    local blocks="$scratch/blocks-$(basename "$file")"
    mkdir -p "$blocks"
    extract "$file" "$kind" "$blocks"
    local edits="$blocks/edits"
    : > "$edits"
    local where
    for where in "$blocks"/*.where; do
        [ -e "$where" ] || continue
        local k=${where%.where}
        local here
        here=$(cat "$where")
        if [ -e "$k.bare" ]; then
            echo "FAIL: $here shows output with no command that prints it (give the command, \"\$ ...\")"
            failed=1
            continue
        fi
        local run="$scratch/run-$(basename "$file")-$(basename "$k")"
        mkdir -p "$run"
        ln -s "$build_dir" "$run/build"
        mkdir -p "$run/tests"
        ln -s "$source_dir/tests/data" "$run/tests/data"
        local chains caches copy
        chains=$(cat "$k.clock")
        caches=$(cat "$k.caches")
        for copy in $(cat "$k.files"); do
            cp "$source_dir/${copy#*=}" "$run/${copy%%=*}"
        done
        local j=1
        while [ -e "$k.$j.cmd" ]; do
            local command
            command=$(sed -E 's/(^|[;&|(] *)taskset -c [0-9,-]+ +/\1/g' "$k.$j.cmd")
            if [[ $command =~ latladder-clock ]] && ! [[ $command =~ latladder-clock\ +(-h|--help|--version) ]]; then
                if [ -z "$chains" ]; then
                    echo "FAIL: $here runs latladder-clock with no clock chains comment before the block"
                    failed=1
                    break
                fi
                command=$(printf '%s' "$command" | sed -E "s#(build/)?latladder-clock#\"$clock_text\" $chains#")
            fi
            if [ -n "$caches" ]; then
                command=${command//--caches/--cache-sizes $caches}
                (cd "$run" && PATH="$build_dir:$PATH" bash -c "$command") 2>&1 < /dev/null \
                    | sed -e "s/^capacities: as given, /capacities: this machine's caches, /" \
                          -e "s/--cache-sizes $caches /--caches /g" > "$k.$j.out"
            else
                (cd "$run" && PATH="$build_dir:$PATH" bash -c "$command") > "$k.$j.out" 2>&1 < /dev/null
            fi
            # An output that ends without a line end is shown with one.
            [ -s "$k.$j.out" ] && [ -n "$(tail -c 1 "$k.$j.out")" ] && echo >> "$k.$j.out"
            merge_elisions "$k.$j.exp" "$k.$j.out" > "$k.$j.shown"
            checked=$((checked + 1))
            if ! cmp -s "$k.$j.exp" "$k.$j.shown"; then
                if [ "$update" = 1 ]; then
                    echo "updated: $here, \$ $(head -1 "$k.$j.cmd")"
                    read -r from to < "$k.$j.range"
                    if [ "$kind" = man ]; then roff_escape < "$k.$j.shown" > "$k.$j.new"
                    else cp "$k.$j.shown" "$k.$j.new"; fi
                    echo "$from $to $k.$j.new" >> "$edits"
                    rewritten=$((rewritten + 1))
                else
                    echo "FAIL: $here: the output of \$ $(head -1 "$k.$j.cmd") differs from the one shown"
                    echo "(--- as shown, +++ as the programs print it)"
                    diff -u --label shown --label printed "$k.$j.exp" "$k.$j.shown"
                    failed=1
                fi
            fi
            j=$((j + 1))
        done
    done
    if [ -s "$edits" ]; then
        # Each edit replaces the lines FROM..TO (none when TO < FROM) with a file.
        awk -v edits="$edits" '
            BEGIN { while ((getline line < edits) > 0) { split(line, f, " "); from[f[1]] = f[2]; with[f[1]] = f[3] } }
            {
                if (FNR in from) {
                    while ((getline text < with[FNR]) > 0) print text
                    skip = from[FNR]
                    if (skip < FNR) { print; next }
                }
                if (FNR <= skip) next
                print
            }' "$file" > "$file.updated" && mv "$file.updated" "$file"
    fi
}

check_file "$source_dir/README.md" md
for page in "$source_dir"/docs/*.md; do
    check_file "$page" md
done
for page in "$source_dir"/man/*.1.in; do
    check_file "$page" man
done

if [ "$rewritten" != 0 ]; then
    echo "rewritten: $rewritten of $checked shown outputs, now the programs' own (see git diff)"
elif [ "$failed" = 0 ]; then
    echo "ok: $checked shown outputs are the programs' own"
fi
exit "$failed"
