#!/usr/bin/env bash
# The manual pages: mandoc's lint finds nothing, and man renders them.
#   man_lint.sh PAGE...
set -euo pipefail
command -v mandoc >/dev/null || { echo "skipped: mandoc is missing"; exit 77; }
report=$(mandoc -Tlint -W style "$@" 2>&1) || true
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
if command -v man >/dev/null; then
    for page in "$@"; do
        name=$(basename "$page" .1)
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || { echo "man -l $page rendered nothing"; exit 1; }
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "$name" || { echo "man -l $page lacks $name"; exit 1; }
    done
fi
echo "ok: $*"
