#!/usr/bin/env bash
# After ctest: each test that skipped, and why, as its own output says
# (ctest shows a skipped test's output nowhere, --output-on-failure
# included). Run by ctest itself once the tests are done (CTestCustom.cmake,
# written by tests/CMakeLists.txt), from the log of the run just made:
#   skipped: NAME: REASON
# A GoogleTest skip gives its GTEST_SKIP() message; a script says
# "skipped: REASON" and exits 77.
#
# Usage: skip_reasons.sh BUILD_DIR
set -uo pipefail
# ctest writes the log of the run under a temporary name, renamed once this
# is done; the log without it is an earlier run's.
log=$1/Testing/Temporary/LastTest.log.tmp
[ -f "$log" ] || exit 0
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
