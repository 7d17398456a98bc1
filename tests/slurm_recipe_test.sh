#!/usr/bin/env bash
# The Slurm recipe's bookkeeping, in seconds and without Slurm: both batch
# scripts run as plain scripts, with srun and scontrol replaced by small
# stand-ins that start the task once per node of SLURM_JOB_NODELIST, and
# latladder, latladder-report and latladder-plot by stand-ins whose runs
# and refusals each case sets. What a node leaves, what the report job
# reads and what both say: a node that fails, one whose file is empty, one
# that ran twice, a file of another program, a job that never started.
# (The real run, on a real Slurm, is slurm_cluster_test.sh.)
#
# Usage: slurm_recipe_test.sh SOURCE_DIR RUN_FILE
#   RUN_FILE: a whole latladder run, the stand-in's output
set -uo pipefail
source_dir=$(realpath "$1")
run_file=$(realpath "$2")
measure="$source_dir/fleet/slurm/latladder.sbatch"
report="$source_dir/fleet/slurm/fleet-report.sbatch"

scratch=$(mktemp -d /tmp/latladder-slurm-recipe.XXXXXX)
if [ "${KEEP:-}" = 1 ]; then
    echo "kept: $scratch"
else
    trap 'rm -rf "$scratch"' EXIT
fi
stubs="$scratch/bin"
mkdir -p "$stubs"

# srun: the task once per node, in turn, with the variables Slurm gives it;
# its status is the last failed task's, as srun's is. Its options are kept
# for the case to read.
cat > "$stubs/srun" <<'EOF'
#!/usr/bin/env bash
options=()
while [[ $1 == --* ]]; do options+=("$1"); shift; done
echo "${options[*]}" > "$RUNS/srun-options"
status=0 procid=0
for node in $SLURM_JOB_NODELIST; do
    SLURMD_NODENAME=$node SLURM_PROCID=$procid "$@" < /dev/null || status=$?
    procid=$((procid + 1))
done
exit $status
EOF
cat > "$stubs/scontrol" <<'EOF'
#!/usr/bin/env bash
[ "$1 $2" = "show hostnames" ] && printf '%s\n' $3
EOF
# latladder: the node's own output from $RUNS/<node>.csv (or the whole run),
# and its status from $RUNS/<node>.status.
cat > "$stubs/latladder" <<'EOF'
#!/usr/bin/env bash
if [ -e "$RUNS/$SLURMD_NODENAME.csv" ]; then cat "$RUNS/$SLURMD_NODENAME.csv"; else cat "$RUN_FILE"; fi
[ -e "$RUNS/$SLURMD_NODENAME.status" ] && exit "$(cat "$RUNS/$SLURMD_NODENAME.status")"
exit 0
EOF
# latladder-report: names a file that is not a result file and reads the
# others, as the real one does (status 2, the report written); --fleet
# writes the files it read, and with --fail-on-outliers names a machine
# whose run is "slow" (status 1).
cat > "$stubs/latladder-report" <<'EOF'
#!/usr/bin/env bash
out=/dev/stdout files=() fail_on_outliers=0
while (($#)); do
    case $1 in
    --fleet) ;;
    --fail-on-outliers) fail_on_outliers=1 ;;
    -o) out=$2; shift ;;
    *) files+=("$1") ;;
    esac
    shift
done
status=0 read=()
for file in "${files[@]}"; do
    if [ "$(head -n 1 "$file")" = "Region,Latency (ns)" ]; then
        read+=("$file")
    else
        echo "latladder-report: $file: not a result file of latladder" >&2
        status=2
    fi
done
printf 'read %s\n' "${read[@]}" > "$out"
((status)) && exit $status
((fail_on_outliers)) && grep -q slow "${read[@]}" && exit 1
exit 0
EOF
# latladder-plot: the chart drawn, status 2 when a file is not a result file.
cat > "$stubs/latladder-plot" <<'EOF'
#!/usr/bin/env bash
[ "$1 $2" = "--fleet -o" ] && echo "<svg/>" > "$3"
shift 3
for file in "$@"; do
    [ "$(head -n 1 "$file")" = "Region,Latency (ns)" ] || exit 2
done
exit 0
EOF
chmod +x "$stubs"/*
export PATH="$stubs:$PATH" RUN_FILE="$run_file"

failures=0
fail() {
    echo "FAILED: $case_name: $*"
    failures=$((failures + 1))
}
expect_status() {  # WHAT EXPECTED ACTUAL
    (($2 == $3)) || fail "$1 ended with status $3, not $2"
}
expect_in() {  # FILE TEXT
    if [ ! -e "$1" ]; then
        fail "no $(basename "$1")"
    elif ! grep -qF -- "$2" "$1"; then
        fail "$(basename "$1") lacks: $2"
        sed 's/^/    | /' "$1"
    fi
}
expect_not_in() {  # FILE TEXT
    if grep -qF -- "$2" "$1"; then fail "$(basename "$1") has: $2"; fi
}
# Runs the measuring job as job JOB over NODES, in the case's folder.
measure_job() {  # JOB NODES...
    local job=$1
    shift
    (cd "$work" && SLURM_JOB_ID=$job SLURM_JOB_NODELIST="$*" bash "$measure" > "measure-$job.out" 2>&1)
}
report_job() {  # JOB [ARGUMENTS...]
    (cd "$work" && bash "$report" "$@" > report.out 2>&1)
}
new_case() {
    case_name=$1
    work="$scratch/$case_name"
    export RUNS="$work/runs"
    mkdir -p "$RUNS"
}

new_case "three nodes"
measure_job 11 n1 n2 n3
expect_status "the measuring job" 0 $?
report_job 11
expect_status "the report job" 0 $?
for node in n1 n2 n3; do
    cmp -s "$work/results/$node.csv" "$run_file" || fail "results/$node.csv is not the node's run"
    expect_in "$work/results/fleet.txt" "read results/$node.csv"
done
expect_in "$work/report.out" "3 of 3 nodes' files given to the report"
[ -s "$work/results/fleet.svg" ] || fail "no chart"
# One task per node, on one core it is bound to, standard input /dev/null.
for option in --ntasks-per-node=1 --cpus-per-task=1 --cpu-bind=verbose,cores --input=none; do
    [[ " $(cat "$RUNS/srun-options") " == *" $option "* ]] || fail "srun without $option"
done
leftover=$(find "$work/results" -mindepth 1 -printf '%P\n' | grep -vxE 'n[123]\.csv|fleet\.(txt|svg)|latladder-11\.nodes')
[ -z "$leftover" ] || fail "files left beside the results: $leftover"

new_case "a node that fails"
head -n 11 "$run_file" > "$RUNS/n2.csv"
echo 2 > "$RUNS/n2.status"
measure_job 12 n1 n2 n3
expect_status "the measuring job" 2 $?
expect_in "$work/measure-12.out" "latladder on node n2: stopped with status 2 after 10 regions"
kept=$(compgen -G "$work/results/failed/n2-12-*.csv")
{ [ -n "$kept" ] && cmp -s "$kept" "$RUNS/n2.csv"; } || fail "n2's partial run is not kept"
expect_in "$work/measure-12.out" "what it wrote is ${kept#"$work/"}, not results/n2.csv"
report_job 12
expect_status "the report job" 2 $?
expect_in "$work/report.out" "node n2: results/n2.csv is missing (what it wrote before it stopped: ${kept#"$work/"})"
expect_in "$work/results/fleet.txt" "read results/n1.csv"
expect_in "$work/results/fleet.txt" "read results/n3.csv"
expect_not_in "$work/results/fleet.txt" "n2"
expect_in "$work/report.out" "2 of 3 nodes' files given to the report"

new_case "an empty file"
: > "$RUNS/n1.csv"
measure_job 13 n1 n2 n3
report_job 13
expect_status "the report job" 2 $?
expect_in "$work/report.out" "node n1: results/n1.csv is empty"
expect_in "$work/results/fleet.txt" "read results/n2.csv"
expect_in "$work/results/fleet.txt" "read results/n3.csv"
expect_not_in "$work/results/fleet.txt" "n1"

new_case "a node that ran twice"
measure_job 14 n1 n2
echo "Region,Latency (ns)" > "$RUNS/n2.csv"  # the second run differs
measure_job 15 n2 n3
expect_status "the second measuring job" 3 $?
again=$(compgen -G "$work/results/again/n2-15-*.csv")
{ [ -n "$again" ] && cmp -s "$again" "$RUNS/n2.csv"; } || fail "n2's second run is not kept apart"
cmp -s "$work/results/n2.csv" "$run_file" || fail "n2's first run was replaced"
expect_in "$work/measure-15.out" "latladder on node n2: the node ran twice: results/n2.csv is there from an earlier run; this run is ${again#"$work/"}"
report_job 15
expect_status "the report job" 0 $?
expect_in "$work/report.out" "node n2 ran twice: the report reads results/n2.csv; the other runs are ${again#"$work/"}"
expect_in "$work/results/fleet.txt" "read results/n2.csv"
expect_in "$work/results/fleet.txt" "read results/n3.csv"
expect_not_in "$work/results/fleet.txt" "again"
# The runs kept apart stay out of results/*.csv: one file per node there.
[ "$(cd "$work/results" && echo *.csv)" = "n1.csv n2.csv n3.csv" ] || fail "results/*.csv: $(cd "$work/results" && echo *.csv)"

new_case "a file of another program"
measure_job 16 n1 n2 n3
echo "hello" > "$work/results/n3.csv"
report_job 16 results --fail-on-outliers
expect_status "the report job" 2 $?
expect_in "$work/report.out" "latladder-report: results/n3.csv: not a result file of latladder"
expect_in "$work/report.out" "fleet report: the report could not read every node's file: it names them above and in results/fleet.txt"
[ -s "$work/results/fleet.svg" ] || fail "no chart"
expect_not_in "$work/report.out" "no chart"
expect_in "$work/results/fleet.txt" "read results/n1.csv"
expect_in "$work/results/fleet.txt" "read results/n2.csv"
expect_not_in "$work/results/fleet.txt" "n3"

new_case "a machine named"
{ cat "$run_file"; echo slow; } > "$RUNS/n2.csv"
measure_job 19 n1 n2 n3
report_job 19 results --fail-on-outliers
expect_status "the report job" 1 $?
expect_in "$work/results/fleet.txt" "read results/n2.csv"
[ -s "$work/results/fleet.svg" ] || fail "no chart"
expect_in "$work/report.out" "3 of 3 nodes' files given to the report"

new_case "a job that never started"
measure_job 17 n1 n2
rm "$work/results/latladder-17.nodes"
report_job 17
expect_status "the report job" 2 $?
expect_in "$work/report.out" "job 17 left no list of its nodes (results/latladder-17.nodes): it did not start"
expect_in "$work/results/fleet.txt" "read results/n1.csv"
expect_in "$work/results/fleet.txt" "read results/n2.csv"

new_case "no node at all"
measure_job 18 n1
rm "$work/results/n1.csv"
report_job 18
expect_status "the report job" 2 $?
expect_in "$work/report.out" "no node left a result in results: no report"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "the Slurm recipe's bookkeeping: all cases passed"
