#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, unpacks it into
# a scratch root and runs the commands from there.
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
            ./usr/bin/latladder-loaded ./usr/share/man/man1/latladder-loaded.1.gz \
            ./usr/share/man/man1/latladder.1.gz ./usr/share/man/man1/latladder-plot.1.gz \
            ./usr/share/man/man1/latladder-report.1.gz ./usr/share/man/man1/latladder-huge.1.gz \
            ./usr/share/doc/latladder/README.md \
            ./usr/share/doc/latladder/copyright ./usr/share/doc/latladder/docs/latency-epyc-vm.svg \
            ./usr/share/doc/latladder/docs/page-walks-epyc.svg; do
    dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "$file" || fail "$file is not in the package"
done
# latladder-clock, where it is built (x86-64 and 64-bit ARM).
clock=no
if [ -x "$build/latladder-clock" ]; then
    clock=yes
    for file in ./usr/bin/latladder-clock ./usr/share/man/man1/latladder-clock.1.gz; do
        dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "$file" || fail "$file is not in the package"
    done
fi
dpkg-deb -c "$deb" | awk '{print $6}' | grep -x '.*/man/.*\.1' && fail "a manual page is not compressed"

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
[ "$("$root/usr/bin/latladder-loaded" --version)" = "latladder-loaded $version" ] || fail "latladder-loaded --version"
[ "$("$root/usr/bin/latladder-report" --version)" = "latladder-report $version" ] \
    || fail "latladder-report --version"
if [ "$clock" = yes ]; then
    [ "$("$root/usr/bin/latladder-clock" --version)" = "latladder-clock $version" ] || fail "latladder-clock --version"
fi
# Manual pages as Debian keeps them: gzip -9 with no name or time stamp in
# the header (gzip -9n), each the page the build made.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    header=$(od -An -tx1 -N10 "$page" | tr -d ' \n')
    # magic 1f8b, deflate 08, no flags (no name), no time stamp, best compression 02, Unix 03
    [ "$header" = "1f8b0800000000000203" ] || fail "$(basename "$page") is not compressed with gzip -9n (header $header)"
    cmp -s <(gzip -dc "$page") "$build/man/$(basename "$page" .gz)" || fail "$(basename "$page") differs from the build's"
done
# The README's picture, where the README links it from.
grep -q "(docs/latency-epyc-vm.svg)" "$root/usr/share/doc/latladder/README.md" \
    || fail "the README no longer links docs/latency-epyc-vm.svg: install the picture it links instead"
# Every file the installed README and notes link to is installed beside them.
for doc in "$root"/usr/share/doc/latladder/README.md "$root"/usr/share/doc/latladder/docs/*.md; do
    for link in $(grep -o '](\([^)#:]*\)' "$doc" | sed 's/^](//'); do
        [ -e "$(dirname "$doc")/$link" ] || fail "$(basename "$doc") links to $link, which is not installed"
    done
done
echo "ok: $(basename "$deb") ($depends)"
