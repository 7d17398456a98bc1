#!/usr/bin/env bash
# After ctest: each test that skipped, and why, as its own output says
# (ctest shows a skipped test's output nowhere, --output-on-failure
# included). Run by ctest itself once the tests are done (CTestCustom.cmake,
# written by tests/CMakeLists.txt), from the log of the run just made:
#   skipped: NAME: REASON
# A GoogleTest skip gives its GTEST_SKIP() message; a script says
# "skipped: REASON" and exits 77.
#
# Usage: skip_reasons.sh --start BUILD_DIR    before the tests (marks the time)
#        skip_reasons.sh BUILD_DIR            after them
# A ctest that ran no test (-N) leaves an older log, which says nothing of
# it.
set -uo pipefail
if [ "$1" = --start ]; then
    mkdir -p "$2/Testing/Temporary" && touch "$2/Testing/Temporary/skip_reasons.start"
    exit 0
fi
# ctest writes the log under a temporary name, renamed once this is done.
start=$1/Testing/Temporary/skip_reasons.start
log=
for candidate in "$1/Testing/Temporary/LastTest.log.tmp" "$1/Testing/Temporary/LastTest.log"; do
    if [ -f "$candidate" ] && [ "$candidate" -nt "$start" ]; then
        log=$candidate
        break
    fi
done
[ -n "$log" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
    /^Output:$/ { output = 1; reason = ""; gtest = 0; getline; next }
    /^<end of output>$/ { output = 0; next }
    !output { next }
    /^skipped: / && reason == "" { reason = substr($0, 10); print "skipped: " name ": " reason; next }
    /: Skipped$/ { gtest = 1; reason = ""; next }
    gtest && /^\[  SKIPPED \]/ { print "skipped: " name ": " (reason == "" ? "(no reason given)" : reason); gtest = 0; next }
    gtest && $0 != "" { reason = reason == "" ? $0 : reason " " $0; next }
' "$log"
