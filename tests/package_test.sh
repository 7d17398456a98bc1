#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, unpacks it into
# a scratch root and runs the three commands from there.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/latladder_*.deb)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
fail() { echo "FAIL: $*"; exit 1; }

[ "$(basename "$deb")" = "latladder_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"
dpkg-deb -f "$deb" Package | grep -qx latladder || fail "Package field"
dpkg-deb -f "$deb" Maintainer | grep -q . || fail "no Maintainer field"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
for file in ./usr/bin/latladder ./usr/bin/latladder-plot ./usr/bin/latladder-report ./usr/bin/latladder-huge \
            ./usr/share/man/man1/latladder.1 ./usr/share/man/man1/latladder-plot.1 \
            ./usr/share/man/man1/latladder-report.1 ./usr/share/man/man1/latladder-huge.1 ./usr/share/doc/latladder/README.md \
            ./usr/share/doc/latladder/copyright; do
    dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "$file" || fail "$file is not in the package"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
copyright="$root/usr/share/doc/latladder/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    || fail "the copyright file is not in Debian's machine-readable form"
grep -qx "License: Expat" "$copyright" || fail "the copyright file names no licence"
grep -q "^ Permission is hereby granted, free of charge" "$copyright" || fail "the copyright file lacks the licence's text"
set +e
out=$("$root/usr/bin/latladder" -x </dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "latladder -x exited $status"
[ "$out" = "Unknown option 'x' provided." ] || fail "latladder -x wrote: $out"
[ "$("$root/usr/bin/latladder-huge" -x </dev/null)" = "Unknown option 'x' provided." ] || fail "latladder-huge -x"
[ "$("$root/usr/bin/latladder-plot" --version)" = "latladder-plot $version" ] || fail "latladder-plot --version"
[ "$("$root/usr/bin/latladder-report" --version)" = "latladder-report $version" ] \
    || fail "latladder-report --version"
echo "ok: $(basename "$deb") ($depends)"
