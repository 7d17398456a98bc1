#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, the way CI does:
#   cmake/test-under-wine.sh BUILD_DIR [CTEST_OPTION...]
#   cmake/test-under-wine.sh build-win -LE e2e    the fast tests
#   cmake/test-under-wine.sh build-win -L e2e     the whole ladder
# The tests get a Wine prefix of their own, BUILD_DIR/wine-prefix, made on the
# first run.  A wine server is started before ctest and kept up until it is
# done, so that no test waits for Wine to start or to shut down, and none of
# Wine's own processes (services.exe, explorer.exe, ...) is started under
# ctest, where it would hold the output pipe open after the last test.  The
# tests run four at a time.  Wine now and then fails to start a process: the
# tests that failed are run once more, and their first failure stays in the
# log above.
set -euo pipefail
build=${1:?usage: test-under-wine.sh BUILD_DIR [CTEST_OPTION...]}
shift
build=$(cd "$build" && pwd)
wine=$(sed -n 's/^LATLADDER_WINE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ ! -x "$wine" ]; then
    echo "$build was configured without Wine (LATLADDER_WINE=$wine), so it has no tests:" \
         "install wine64 and configure it again" >&2
    exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1          # persistent: up until -k
trap '"$wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1  # the prefix, and Wine's own processes

if ! ctest --test-dir "$build" --output-on-failure -j 4 "$@"; then
    echo "== the tests that failed, once more"
    ctest --test-dir "$build" --output-on-failure --rerun-failed "$@"
fi
