#!/usr/bin/env bash
# The Kubernetes recipe's collection (fleet/kubernetes/collect.sh), in
# seconds and without a cluster: kubectl is a stand-in that gives each
# case's pods (name, node, phase, index) and their logs. Three pods on three
# nodes, collected once and again; a pod that failed; two pods on one node;
# a pod still Pending; a finished pod with an empty log.
#
# Usage: kubernetes_recipe_test.sh SOURCE_DIR RUN_FILE
#   RUN_FILE: a whole latladder run, a pod's log
set -uo pipefail
source_dir=$(realpath "$1")
run_file=$(realpath "$2")
collect="$source_dir/fleet/kubernetes/collect.sh"

scratch=$(mktemp -d /tmp/latladder-kubernetes-recipe.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/kubectl" <<'EOF'
#!/usr/bin/env bash
case "$1 $2" in
"get job") cat "$CLUSTER/completions" ;;
"get pods") cat "$CLUSTER/pods" ;;
"logs pod/"*) cat "$CLUSTER/logs/${2#pod/}" 2> /dev/null || { echo "no log of ${2#pod/}" >&2; exit 1; } ;;
*) echo "kubectl stand-in: $*" >&2; exit 1 ;;
esac
EOF
chmod +x "$scratch/kubectl"
export KUBECTL="$scratch/kubectl"

failures=0
fail() {
    echo "FAILED: $case_name: $*"
    failures=$((failures + 1))
}
expect_in() {  # FILE TEXT
    grep -qF -- "$2" "$1" || { fail "$(basename "$1") lacks: $2"; sed 's/^/    | /' "$1"; }
}
# A case: its pods, one "NAME NODE PHASE INDEX" per argument (NODE "-": none), each log the
# whole run unless the case writes another.
new_case() {
    case_name=$1
    shift
    work="$scratch/$case_name"
    export CLUSTER="$work/cluster"
    mkdir -p "$CLUSTER/logs"
    echo 3 > "$CLUSTER/completions"
    : > "$CLUSTER/pods"
    for pod in "$@"; do
        read -r name node phase index <<< "$pod"
        [ "$node" = - ] && node=""  # not on a node
        printf '%s|%s|%s|%s\n' "$name" "$node" "$phase" "$index" >> "$CLUSTER/pods"
        cp "$run_file" "$CLUSTER/logs/$name"
    done
}
collect() {  # then $status is its exit status
    (cd "$work" && "$collect" results > collect.out 2>&1)
    status=$?
}
expect_files() {  # NAMES: what results/*.csv holds
    [ "$(cd "$work/results" && echo *.csv)" = "$*" ] || fail "results/*.csv: $(cd "$work/results" && echo *.csv), not $*"
}

new_case "three nodes" "latladder-0-a n1 Succeeded 0" "latladder-1-b n2 Succeeded 1" "latladder-2-c n3 Succeeded 2"
collect
((status == 0)) || fail "status $status"
expect_files n1.csv n2.csv n3.csv
for node in n1 n2 n3; do
    cmp -s "$work/results/$node.csv" "$run_file" || fail "results/$node.csv is not the pod's log"
done
expect_in "$work/collect.out" "collect: node n2: results/n2.csv (pod latladder-1-b, index 1)"
collect
((status == 0)) || fail "collected again: status $status"
[ ! -e "$work/results/again" ] || fail "collected again: a node counted twice"
expect_files n1.csv n2.csv n3.csv

new_case "a pod that failed" "latladder-0-a n1 Succeeded 0" "latladder-1-b n2 Failed 1" "latladder-2-c n3 Succeeded 2"
head -n 5 "$run_file" > "$CLUSTER/logs/latladder-1-b"
collect
((status == 2)) || fail "status $status, not 2"
expect_files n1.csv n3.csv
cmp -s "$work/results/failed/n2-latladder-1-b.csv" "$CLUSTER/logs/latladder-1-b" || fail "the failed pod's log is not kept"
expect_in "$work/collect.out" "collect: node n2: pod latladder-1-b (index 1) failed; its log is results/failed/n2-latladder-1-b.csv"
expect_in "$work/collect.out" "collect: index 1 of job latladder: no pod of it finished: no file"

new_case "two pods on one node" "latladder-0-a n1 Succeeded 0" "latladder-1-b n1 Succeeded 1" "latladder-2-c n3 Succeeded 2"
echo "Region,Latency (ns)" > "$CLUSTER/logs/latladder-1-b"
collect
((status == 2)) || fail "status $status, not 2"
expect_files n1.csv n3.csv
cmp -s "$work/results/n1.csv" "$run_file" || fail "n1's first run was replaced"
cmp -s "$work/results/again/n1-latladder-1-b.csv" "$CLUSTER/logs/latladder-1-b" || fail "n1's second run is not kept apart"
expect_in "$work/collect.out" "collect: node n1 ran twice: results/n1.csv is another pod's run; pod latladder-1-b's (index 1) is results/again/n1-latladder-1-b.csv"

new_case "a pod still pending" "latladder-0-a n1 Succeeded 0" "latladder-1-b n2 Succeeded 1" "latladder-2-c - Pending 2"
collect
((status == 2)) || fail "status $status, not 2"
expect_files n1.csv n2.csv
expect_in "$work/collect.out" "collect: pod latladder-2-c (index 2) is Pending, not finished"
expect_in "$work/collect.out" "collect: index 2 of job latladder: no pod of it finished: no file"

new_case "an empty log" "latladder-0-a n1 Succeeded 0" "latladder-1-b n2 Succeeded 1" "latladder-2-c n3 Succeeded 2"
: > "$CLUSTER/logs/latladder-2-c"
collect
((status == 2)) || fail "status $status, not 2"
expect_files n1.csv n2.csv
expect_in "$work/collect.out" "collect: node n3: pod latladder-2-c (index 2) finished, but its log is empty or cannot be read"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "the Kubernetes recipe's collection: all cases passed"
