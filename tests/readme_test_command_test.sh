#!/usr/bin/env bash
# The README's test command works in a fresh clone: the first line of the
# Tests section's block configures and builds the folder it then tests, in
# one line, and CI runs that very line.
#
# Usage: readme_test_command_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
command=$(awk '/^## Tests/ { tests = 1; next } /^## / { tests = 0 }
               tests && /^```sh/ { getline; print; exit }' "$source_dir/README.md")
[ -n "$command" ] || { echo "FAILED: the README's Tests section has no command block"; exit 1; }
folder=$(sed -n 's/.*ctest --test-dir \([^ ]*\).*/\1/p' <<< "$command")
[ -n "$folder" ] || { echo "FAILED: the README's test command runs no ctest --test-dir: $command"; exit 1; }
failed=0
for step in "cmake -S . -B $folder" "cmake --build $folder" "ctest --test-dir $folder"; do
    if [[ $command != *"$step"* ]]; then
        echo "FAILED: the README's test command lacks '$step', which a fresh clone needs: $command"
        failed=1
    fi
done
if [[ $command != "cmake -S . -B $folder"*"&& cmake --build $folder"*"&& ctest --test-dir $folder"* ]]; then
    echo "FAILED: the README's test command does not configure, build and test in that order, each after the last worked: $command"
    failed=1
fi
if ! grep -qxF "$command" "$source_dir/.ci/run"; then
    echo "FAILED: .ci/run does not run the README's test command as it stands: $command"
    failed=1
fi
exit "$failed"
