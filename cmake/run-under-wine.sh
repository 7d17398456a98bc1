#!/bin/sh
# Runs a Windows program under Wine for the tests: run-under-wine.sh WINE PROGRAM ARGS...
# Wine's own diagnostics are silenced; the program's streams pass through.
wine=$1
shift
WINEDEBUG=-all exec "$wine" "$@"
