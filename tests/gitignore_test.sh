#!/usr/bin/env bash
# Every file the README and the pages under docs/ tell the user to write at
# the top of a clone is ignored by git (.gitignore): the names their
# commands give to -o, tee and >, each chart's PNG twin too (-o run.png for
# -o run.svg), so that a user's own files stay out of git status. The
# pictures under docs/ are the project's own, and run.pdf is the example of
# a name refused, never written.
#
# Usage: gitignore_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
names=$(awk '/^```/ { inside = !inside; next } inside' README.md docs/*.md |
    grep -oE '(-o|tee|>) +[^ |;&)<>]+' | awk '{ print $2 }' |
    sed -e 's/[:.,]$//' -e 's/\$[{]*[A-Za-z_]*[}]*/1/g' | grep -v -e '^docs/' -e '^/' -e '^-' -e '^run\.pdf$' | sort -u)
[ -n "$names" ] || { echo "FAILED: no file names found in the commands"; exit 1; }
names=$(printf '%s\n' $names $(printf '%s\n' $names | sed -n 's/\.svg$/.png/p') | sort -u)

# Whether a .gitignore line anchored at the top ("/run-*.csv", "/results/")
# covers NAME.
ignored() {
    local name=$1 pattern
    while IFS= read -r pattern; do
        [[ $pattern == /* ]] || continue
        pattern=${pattern#/}
        if [[ $pattern == */ ]]; then
            # shellcheck disable=SC2053
            [[ ${name%%/*}/ == $pattern ]] && return 0
        else
            # shellcheck disable=SC2053
            [[ $name == $pattern ]] && return 0
        fi
    done < .gitignore
    return 1
}

failed=0
for name in $names; do
    if ! ignored "$name"; then
        echo "FAILED: $name, which the docs' commands write, is not in .gitignore"
        failed=1
    fi
done
((failed)) || echo "ok: $(wc -w <<< "$names") names, each ignored"
exit "$failed"
