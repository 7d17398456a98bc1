#!/usr/bin/env bash
# Mutation testing for latladder: which plausible faults do the fast tests miss?
#
# Usage: tests/mutants.sh [FILTER]
#
# Each mutant in tests/mutants.txt is one exact text change in one source
# file (its first occurrence).  The script copies the working tree (tracked
# and untracked files, build folders left out) into a scratch folder,
# configures one Release build there and checks that the unmutated tree
# builds and passes.  Then, one mutant at a time, it applies the change,
# rebuilds incrementally, runs the fast tests and puts the file back:
#
#   caught by T     a test failed (T is the first; "+N more" counts the rest)
#   caught (build)  the mutant did not compile, link or list its tests
#   SURVIVED        every test passed: a fault the tests do not see
#   STALE           the text to change is not in the file any more
#
# The fast tests are all but the whole-ladder run (label e2e), the Debian
# package (label package) and the browser test; a test that hangs is
# stopped after 30 s and counts as failed (Timeout).  FILTER, if given, keeps
# the mutants whose number, file or description contains it.  The exit
# status is 0 when every mutant was caught, 1 when any survived or was
# stale, 2 when the unmutated tree fails or the setup does.
#
# Environment: JOBS (parallel build and test jobs, default 6), MUTANTS_KEEP=1
# keeps the scratch folder (with a log per mutant) for a look afterwards.
# The source tree itself is never touched.  A run takes a few minutes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_tree=$(cd "$here/.." && pwd)
table="$here/mutants.txt"
filter="${1:-}"
jobs="${JOBS:-6}"
fast_tests=(-LE 'e2e|package' -E '^PlotOutput\.ABrowserDrawsTheSeries$')
started=$SECONDS

scratch=$(mktemp -d /tmp/latladder-mutants.XXXXXX)
if [[ "${MUTANTS_KEEP:-}" == 1 ]]; then
    trap 'echo "scratch folder kept: $scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
tree="$scratch/tree"
build="$scratch/build"
logs="$scratch/logs"
mkdir -p "$tree" "$build" "$logs"

# --- the table ---------------------------------------------------------------
files=() descriptions=() finds=() replacements=()
while IFS= read -r line || [[ -n "$line" ]]; do
    case "$line" in
    '' | '#'*) ;;
    '@ '*)
        rest=${line#@ }
        files+=("${rest%% : *}")
        descriptions+=("${rest#* : }")
        ;;
    '- '*) finds+=("${line#- }") ;;
    '+ '*) replacements+=("${line#+ }") ;;
    '+') replacements+=("") ;;
    *)
        echo "mutants.txt: cannot read this line: $line" >&2
        exit 2
        ;;
    esac
done <"$table"
count=${#files[@]}
if ((${#finds[@]} != count || ${#replacements[@]} != count)); then
    echo "mutants.txt: each mutant needs one '@', one '-' and one '+' line" >&2
    exit 2
fi

selected=()
for ((i = 0; i < count; ++i)); do
    number=$((i + 1))
    if [[ -z "$filter" || "$number" == "$filter" || "${files[i]}" == *"$filter"* ||
        "${descriptions[i]}" == *"$filter"* ]]; then
        selected+=("$i")
    fi
done
if ((${#selected[@]} == 0)); then
    echo "no mutant matches '$filter'" >&2
    exit 2
fi

# --- the copy and its build --------------------------------------------------
echo "copying $source_tree to $tree"
(
    cd "$source_tree"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            [[ "$f" == build* || ! -e "$f" ]] || printf '%s\0' "$f"
        done |
        tar --null -T - -cf -
) | tar -C "$tree" -xf -
# The manifest check's packages, installed and ignored by git, go along.
[ -d "$source_tree/fleet/kubernetes/check/node_modules" ] \
    && cp -a "$source_tree/fleet/kubernetes/check/node_modules" "$tree/fleet/kubernetes/check/"

echo "configuring a Release build in $build"
generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
if ! cmake -S "$tree" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DLATLADDER_TESTS=ON \
    >"$logs/configure.log" 2>&1; then
    cat "$logs/configure.log" >&2
    exit 2
fi

# Builds the copy; 0 when it built.
build_tree() { # LOG
    cmake --build "$build" -j "$jobs" >"$1" 2>&1
}

# Runs the fast tests; prints the failing ones, first first, and returns
# ctest's status.
run_tests() { # LOG
    local status=0
    (cd "$build" && ctest -j "$jobs" --timeout 30 "${fast_tests[@]}") >"$1" 2>&1 || status=$?
    # "  12 - Suite.Name (Failed)": the name, and how it failed unless plainly.
    sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1 (\2)/p' "$1" |
        sed 's/ (Failed)$//'
    return "$status"
}

# Replaces the first occurrence of FIND in FILE; 1 when it is not there.
apply_mutant() { # FILE FIND REPLACEMENT
    MUTANT_FILE="$1" MUTANT_FIND="$2" MUTANT_REPLACEMENT="$3" python3 - <<'EOF'
import os, sys
path = os.environ["MUTANT_FILE"]
find = os.environ["MUTANT_FIND"]
with open(path, encoding="utf-8", newline="") as f:
    text = f.read()
at = text.find(find)
if at < 0:
    sys.exit(1)
with open(path, "w", encoding="utf-8", newline="") as f:
    f.write(text[:at] + os.environ["MUTANT_REPLACEMENT"] + text[at + len(find):])
EOF
}

echo "building and testing the unmutated tree"
if ! build_tree "$logs/unmutated-build.log"; then
    tail -n 30 "$logs/unmutated-build.log" >&2
    echo "the unmutated tree does not build: no mutant can be judged" >&2
    exit 2
fi
if ! failed=$(run_tests "$logs/unmutated-test.log"); then
    tail -n 30 "$logs/unmutated-test.log" >&2
    echo "the unmutated tree fails its fast tests: no mutant can be judged" >&2
    exit 2
fi
echo "the unmutated tree passes: $(grep -o '[0-9]*% tests passed.*' "$logs/unmutated-test.log")"
echo

# --- the mutants -------------------------------------------------------------
caught=0 survived=() stale=()
for i in "${selected[@]}"; do
    number=$((i + 1))
    file=${files[i]}
    label=$(printf '#%-2d %s: %s' "$number" "$file" "${descriptions[i]}")
    target="$tree/$file"
    if [[ ! -f "$target" ]]; then
        echo "$label -- STALE (no such file)"
        stale+=("$label")
        continue
    fi
    cp -p "$target" "$scratch/original"
    if ! apply_mutant "$target" "${finds[i]}" "${replacements[i]}"; then
        echo "$label -- STALE (text not found: ${finds[i]})"
        stale+=("$label")
        continue
    fi
    log="$logs/$number"
    if ! build_tree "$log-build.log"; then
        echo "$label -- caught (build: does not compile, link or list its tests)"
        caught=$((caught + 1))
    elif failed=$(run_tests "$log-test.log"); then
        echo "$label -- SURVIVED"
        survived+=("$label")
    else
        if [[ -n "$failed" ]]; then
            first=$(head -n 1 <<<"$failed")
            more=$(($(wc -l <<<"$failed") - 1))
            ((more == 0)) || first+=" (+$more more)"
            echo "$label -- caught by $first"
        else
            echo "$label -- caught (ctest failed without naming a test; see the log)"
        fi
        caught=$((caught + 1))
    fi
    # Back as it was; its new time makes the next build recompile it.
    cp "$scratch/original" "$target"
    touch "$target"
done

# --- the summary -------------------------------------------------------------
elapsed=$((SECONDS - started))
echo
echo "$((${#selected[@]})) mutants: $caught caught, ${#survived[@]} survived, ${#stale[@]} stale" \
    "($((elapsed / 60)) min $((elapsed % 60)) s)"
for label in "${survived[@]}"; do
    echo "  SURVIVED $label"
done
for label in "${stale[@]}"; do
    echo "  STALE    $label"
done
((${#survived[@]} == 0 && ${#stale[@]} == 0))
