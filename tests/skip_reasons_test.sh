#!/usr/bin/env bash
# A test that skips says why where ctest --output-on-failure is read: a
# small project of three tests, built as this one builds its own (a script
# that exits 77, a GoogleTest skip, one that passes), and what ctest prints.
#
# Usage: skip_reasons_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/project"
cat > "$scratch/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
include($source_dir/cmake/skip_reasons.cmake)
show_skip_reasons($source_dir/tests/skip_reasons.sh)
add_test(NAME script.skips COMMAND sh -c "echo 'skipped: no frobnicator here'; exit 77")
set_tests_properties(script.skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Suite.Skips COMMAND printf "[ RUN      ] Suite.Skips\\\\nthe_test.cpp:12: Skipped\\\\nthis system lacks a thing\\\\n\\\\n[  SKIPPED ] Suite.Skips (0 ms)\\\\n")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME passes COMMAND sh -c "echo 'all fine, nothing skipped: here'")
CMAKE
cmake -S "$scratch/project" -B "$scratch/build" > "$scratch/configure.log" 2>&1 \
    || { cat "$scratch/configure.log"; echo "FAILED: the project does not configure"; exit 1; }
output=$(ctest --test-dir "$scratch/build" --output-on-failure 2>&1)
failed=0
for line in "skipped: script.skips: no frobnicator here" "skipped: Suite.Skips: this system lacks a thing"; do
    grep -qxF "$line" <<< "$output" || { echo "FAILED: ctest does not say: $line"; failed=1; }
done
if grep -q "passes" <<< "$(grep '^skipped: ' <<< "$output")"; then
    echo "FAILED: a test that passed is listed as skipped"
    failed=1
fi
listed=$(ctest --test-dir "$scratch/build" -N 2>&1)
if grep -q '^skipped: ' <<< "$listed"; then
    echo "FAILED: ctest -N, which runs nothing, lists skips of an earlier run"
    failed=1
fi
((failed)) && { echo "$output"; exit 1; }
echo "ok: each skip is shown with its reason"
