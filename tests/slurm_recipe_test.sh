#!/usr/bin/env bash
# The Slurm recipe's bookkeeping, in seconds and without Slurm: both batch
# scripts run as plain scripts, with srun and scontrol replaced by small
# stand-ins that start the task once per node of SLURM_JOB_NODELIST, and
# latladder, latladder-report and latladder-plot by stand-ins whose runs
# and refusals each case sets. What a node leaves, what the report job
# reads and what both say: a node that fails, one whose run is cut off with
# status 0, one cancelled mid-run, one killed outright, one whose file is
# empty, one that ran twice (its files told from another node's by exact
# name, in a results folder with brackets in its name), a file of another
# program, a chart that fails, the capacity options the chart is given, a
# job that never started.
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
# scontrol: the hostnames of a list, and a job's nodes from $RUNS/job-<job>
# (a job Slurm has forgotten when there is none).
cat > "$stubs/scontrol" <<'EOF'
#!/usr/bin/env bash
[ "$1 $2" = "show hostnames" ] && printf '%s\n' ${3//,/ }
if [ "$1 $2 $3" = "show job -o" ]; then
    [ -e "$RUNS/job-$4" ] || { echo "slurm_load_jobs error: Invalid job id specified" >&2; exit 1; }
    echo "JobId=$4 JobName=latladder NodeList=$(tr ' ' , < "$RUNS/job-$4") ExitCode=0:0"
fi
exit 0
EOF
# latladder: the node's own output from $RUNS/<node>.csv (or the whole run),
# and its status from $RUNS/<node>.status; where $RUNS/<node>.cancelled is,
# it is then ended with SIGTERM, and the task's shell too, as Slurm ends
# every process of a cancelled job's tasks.
cat > "$stubs/latladder" <<'EOF'
#!/usr/bin/env bash
if [ -e "$RUNS/$SLURMD_NODENAME.csv" ]; then cat "$RUNS/$SLURMD_NODENAME.csv"; else cat "$RUN_FILE"; fi
if [ -e "$RUNS/$SLURMD_NODENAME.cancelled" ]; then
    kill -TERM "$PPID" $$
    sleep 10
fi
[ -e "$RUNS/$SLURMD_NODENAME.status" ] && exit "$(cat "$RUNS/$SLURMD_NODENAME.status")"
exit 0
EOF
# latladder-report: names a file that is not a result file and reads the
# others, as the real one does (status 2, the report written); --fleet
# writes the files it read, and with --fail-on-outliers names a machine
# whose run is "slow" (status 1). Its options are kept for the case.
cat > "$stubs/latladder-report" <<'EOF'
#!/usr/bin/env bash
echo "$*" > "$RUNS/report-options"
out=/dev/stdout files=() fail_on_outliers=0
while (($#)); do
    case $1 in
    --fleet) ;;
    --fail-on-outliers) fail_on_outliers=1 ;;
    --caches | --cache-sizes=*) ;;
    --cache-sizes) shift ;;
    --files-from) mapfile -t -O "${#files[@]}" files < "$2"; shift ;;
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
# latladder-plot: the chart drawn, status 2 when a file is not a result
# file; its options kept for the case. Where $RUNS/plot.status is, it ends
# with that status instead, and draws only where $RUNS/plot.draws is.
cat > "$stubs/latladder-plot" <<'EOF'
#!/usr/bin/env bash
echo "$*" > "$RUNS/plot-options"
out="" files=()
while (($#)); do
    case $1 in
    -o) out=$2; shift ;;
    --files-from) mapfile -t -O "${#files[@]}" files < "$2"; shift ;;
    --cache-sizes) shift ;;
    -*) ;;
    *) files+=("$1") ;;
    esac
    shift
done
if [ -e "$RUNS/plot.status" ]; then
    [ -e "$RUNS/plot.draws" ] && echo "<svg/>" > "$out"
    exit "$(cat "$RUNS/plot.status")"
fi
echo "<svg/>" > "$out"
for file in "${files[@]}"; do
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
# Runs the measuring job as job JOB over NODES, in the case's folder, into
# its results folder ($results, "results" by default); Slurm knows the
# job's nodes.
measure_job() {  # JOB NODES...
    local job=$1
    shift
    echo "$*" > "$RUNS/job-$job"
    (cd "$work" && SLURM_JOB_ID=$job SLURM_JOB_NODELIST="$*" bash "$measure" "${results:-results}" > "measure-$job.out" 2>&1)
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
report_job 11 results --cache-sizes 32K,1M,32M
expect_status "the report job" 0 $?
for node in n1 n2 n3; do
    cmp -s "$work/results/11/$node.csv" "$run_file" || fail "results/11/$node.csv is not the node's run"
    expect_in "$work/results/11/fleet.txt" "read results/11/$node.csv"
done
expect_in "$work/report.out" "job 11: 3 of 3 nodes' files given to the report (0 with no whole run)"
[ -s "$work/results/11/fleet.svg" ] || fail "no chart"
# One task per node, on one core it is bound to, standard input /dev/null;
# a failed task ends no other.
for option in --ntasks-per-node=1 --cpus-per-task=1 --cpu-bind=verbose,cores --input=none --kill-on-bad-exit=0; do
    [[ " $(cat "$RUNS/srun-options") " == *" $option "* ]] || fail "srun without $option"
done
grep -q '^#SBATCH --no-kill$' "$measure" || fail "the measuring job lacks --no-kill"
grep -q '^#SBATCH --mem=' "$report" || fail "the report job asks for no memory"
# Both get the files as a list, and the chart the report's capacities.
[[ " $(cat "$RUNS/report-options") " == *" --files-from results/11/files "* ]] || fail "the report without --files-from"
[[ " $(cat "$RUNS/plot-options") " == *" --cache-sizes 32K,1M,32M "* ]] || fail "the chart without --cache-sizes"
leftover=$(find "$work/results" -mindepth 1 -printf '%P\n' | grep -vxE '11|11/n[123]\.csv|11/fleet\.(txt|svg)|11/nodes|11/files')
[ -z "$leftover" ] || fail "files left beside the results: $leftover"

new_case "a node that fails, and a second job into the same folder"
measure_job 12 n1 n2 n3
head -n 11 "$run_file" > "$RUNS/n2.csv"
echo 2 > "$RUNS/n2.status"
measure_job 13 n1 n2 n3
expect_status "the measuring job" 2 $?
expect_in "$work/measure-13.out" "latladder on node n2: stopped with status 2 after 10 regions"
kept=$(compgen -G "$work/results/13/failed/n2-*.csv")
{ [ -n "$kept" ] && cmp -s "$kept" "$RUNS/n2.csv"; } || fail "n2's partial run is not kept"
expect_in "$work/measure-13.out" "what it wrote is ${kept#"$work/"}, not results/13/n2.csv"
report_job 13 results --fail-on-outliers
expect_status "the report job" 2 $?
expect_in "$work/report.out" "node n2: no whole run: latladder stopped with status 2 after 10 regions; what it wrote is ${kept#"$work/"}"
expect_in "$work/results/13/fleet.txt" "read results/13/n1.csv"
expect_in "$work/results/13/fleet.txt" "read results/13/n3.csv"
expect_not_in "$work/results/13/fleet.txt" "n2"
expect_not_in "$work/results/13/fleet.txt" "results/12/"
expect_in "$work/report.out" "job 13: 2 of 3 nodes' files given to the report (1 with no whole run)"

new_case "an empty file, and a node that left none"
measure_job 14 n1 n2 n3
: > "$work/results/14/n1.csv"
rm "$work/results/14/n3.csv"
report_job 14
expect_status "the report job" 2 $?
expect_in "$work/report.out" "node n1: no whole run: results/14/n1.csv is empty"
expect_in "$work/report.out" "node n3: no whole run: it left no file"
expect_in "$work/results/14/fleet.txt" "read results/14/n2.csv"

new_case "a node that ran twice in one job"
measure_job 15 n1 n2
sed '2s/,.*/,9.99/' "$run_file" > "$RUNS/n2.csv"  # the second run differs
(cd "$work" && SLURM_JOB_ID=15 SLURM_JOB_NODELIST="n2" bash "$measure" > "measure-15b.out" 2>&1)
expect_status "the requeued job" 3 $?
again=$(compgen -G "$work/results/15/again/n2-*.csv")
{ [ -n "$again" ] && cmp -s "$again" "$RUNS/n2.csv"; } || fail "n2's second run is not kept apart"
cmp -s "$work/results/15/n2.csv" "$run_file" || fail "n2's first run was replaced"
report_job 15
expect_status "the report job" 0 $?
expect_in "$work/report.out" "node n2 ran 2 times in job 15: the report reads results/15/n2.csv; the others are ${again#"$work/"}"
[ "$(cd "$work/results/15" && echo *.csv)" = "n1.csv n2.csv" ] || fail "results/15/*.csv: $(cd "$work/results/15" && echo *.csv)"

new_case "a file of another program"
measure_job 16 n1 n2 n3
echo "hello" > "$work/results/16/n3.csv"
report_job 16 results --fail-on-outliers
expect_status "the report job" 2 $?
expect_in "$work/report.out" "latladder-report: results/16/n3.csv: not a result file of latladder"
expect_in "$work/report.out" "fleet report: the report could not read every node's file"
[ -s "$work/results/16/fleet.svg" ] || fail "no chart"
expect_not_in "$work/report.out" "no chart"

new_case "a machine named"
{ cat "$run_file"; echo slow; } > "$RUNS/n2.csv"
measure_job 19 n1 n2 n3
report_job 19 results --fail-on-outliers
expect_status "the report job" 1 $?
expect_in "$work/results/19/fleet.txt" "read results/19/n2.csv"

new_case "a job Slurm has forgotten"
measure_job 17 n1 n2
rm "$RUNS/job-17"
report_job 17
expect_status "the report job" 0 $?
expect_in "$work/results/17/fleet.txt" "read results/17/n1.csv"
expect_in "$work/results/17/fleet.txt" "read results/17/n2.csv"

new_case "a run cut off with status 0"
# Cut anywhere: after 300 bytes, before the closing prompt, after the
# header; each node's task fails, and the report job counts the node.
head -c 300 "$run_file" > "$RUNS/n1.csv"
grep -v "Press the ENTER key" "$run_file" > "$RUNS/n2.csv"
head -n 1 "$run_file" > "$RUNS/n3.csv"
measure_job 21 n1 n2 n3 n4
expect_status "the measuring job" 4 $?
report_job 21 results --fail-on-outliers
expect_status "the report job" 2 $?
for node in n1 n2 n3; do
    regions=$(grep -cE '^[0-9]+,' "$RUNS/$node.csv")
    kept=$(compgen -G "$work/results/21/failed/$node-*.csv")
    { [ -n "$kept" ] && cmp -s "$kept" "$RUNS/$node.csv"; } || fail "$node's cut-off run is not kept"
    [ -e "$work/results/21/$node.csv" ] && fail "$node's cut-off run is kept as its file"
    expect_in "$work/measure-21.out" "latladder on node $node: ended with status 0 but left no whole run: $regions regions, cut off; what it wrote is ${kept#"$work/"}"
    expect_in "$work/report.out" "node $node: no whole run: latladder ended with status 0 but left no whole run: $regions regions, cut off; what it wrote is ${kept#"$work/"}"
done
expect_in "$work/report.out" "job 21: 1 of 4 nodes' files given to the report (3 with no whole run)"
[ "$(cat "$work/results/21/files")" = "results/21/n4.csv" ] || fail "the report read: $(cat "$work/results/21/files")"

new_case "a node cancelled mid-run, and one killed outright"
head -n 21 "$run_file" > "$RUNS/n2.csv"
touch "$RUNS/n2.cancelled"
measure_job 22 n1 n2 n3 n3-b
expect_status "the measuring job" 143 $?
kept=$(compgen -G "$work/results/22/failed/n2-*.csv")
{ [ -n "$kept" ] && cmp -s "$kept" "$RUNS/n2.csv"; } || fail "n2's cancelled run is not kept"
expect_in "$work/measure-22.out" "latladder on node n2: ended by SIGTERM (the job cancelled, or out of time) after 20 regions; what it wrote is ${kept#"$work/"}"
[ -z "$(compgen -G "$work/results/22/.*.partial")" ] || fail "partial files left: $(compgen -G "$work/results/22/.*.partial")"
# n3's task killed (SIGKILL) after 7 regions; n3-b's after 9, its file not n3's.
rm "$work/results/22/n3.csv" "$work/results/22/n3-b.csv"
head -n 8 "$run_file" > "$work/results/22/.n3.2.4711.partial"
head -n 10 "$run_file" > "$work/results/22/.n3-b.3.4712.partial"
report_job 22
expect_status "the report job" 2 $?
expect_in "$work/report.out" "node n2: no whole run: latladder ended by SIGTERM (the job cancelled, or out of time) after 20 regions; what it wrote is ${kept#"$work/"}"
expect_in "$work/report.out" "node n3: no whole run: its task was killed after 7 regions; what it wrote is results/22/.n3.2.4711.partial"
expect_in "$work/report.out" "node n3-b: no whole run: its task was killed after 9 regions; what it wrote is results/22/.n3-b.3.4712.partial"
expect_in "$work/report.out" "job 22: 1 of 4 nodes' files given to the report (3 with no whole run)"

new_case "reruns by exact name, in a folder with brackets"
results='runs [2]'
measure_job 23 n-1 n-1-b n2
(cd "$work" && SLURM_JOB_ID=23 SLURM_JOB_NODELIST="n-1-b n2" bash "$measure" "$results" > "measure-23b.out" 2>&1)
expect_status "the requeued job" 3 $?
head -n 5 "$run_file" > "$RUNS/n2.csv"
echo 2 > "$RUNS/n2.status"
rm "$work/$results/23/n2.csv"
(cd "$work" && SLURM_JOB_ID=23 SLURM_JOB_NODELIST="n2" bash "$measure" "$results" > "measure-23c.out" 2>&1)
report_job 23 "$results"
expect_status "the report job" 2 $?
again=$(compgen -G "$work/runs \[2\]/23/again/n-1-b-*.csv")
[ -n "$again" ] || fail "n-1-b's second run is not kept apart"
expect_in "$work/report.out" "node n-1-b ran 2 times in job 23: the report reads $results/23/n-1-b.csv; the others are ${again#"$work/"}"
expect_not_in "$work/report.out" "node n-1 ran"
expect_in "$work/report.out" "node n2: no whole run: latladder stopped with status 2 after 4 regions; what it wrote is $results/23/failed/n2-"
expect_in "$work/report.out" "job 23: 2 of 3 nodes' files given to the report (1 with no whole run)"
unset results

new_case "a chart that fails"
measure_job 24 n1 n2
# Each way the chart can fail: the job fails with it, and says so.
for failing in "1 no-draw" "2 no-draw" "0 no-draw" "2 draws"; do
    rm -f "$RUNS/plot.draws"
    echo "${failing% *}" > "$RUNS/plot.status"
    [ "${failing#* }" = draws ] && touch "$RUNS/plot.draws"
    report_job 24
    expect_status "the report job, with latladder-plot ending ${failing% *} ($failing)" 2 $?
    expect_in "$work/report.out" "job 24: 2 of 2 nodes' files given to the report (0 with no whole run)"
    if [ "${failing#* }" = draws ]; then
        expect_in "$work/report.out" "latladder-plot --fleet could not read every node's file: the chart leaves them out"
    else
        expect_in "$work/report.out" "latladder-plot --fleet failed (status ${failing% *}): no chart"
        [ -e "$work/results/24/fleet.svg" ] && fail "a chart is left where none was drawn ($failing)"
        expect_not_in "$work/report.out" "results/24/fleet.svg"
    fi
done
rm -f "$RUNS/plot.status" "$RUNS/plot.draws"
LATLADDER_PLOT="$scratch/no-such-plot" report_job 24
expect_status "the report job, with no latladder-plot" 2 $?
expect_in "$work/report.out" "latladder-plot --fleet failed (status 127): no chart"

new_case "the capacity options passed on to the chart"
measure_job 25 n1 n2
# The report's options | what the chart must be given, in their order;
# after the results folder, or straight after the job (the folder left
# to its default).
for entry in "--caches|--caches" "--cache-sizes 32K,1M,32M|--cache-sizes 32K,1M,32M" \
             "--cache-sizes=48K,2M,96M|--cache-sizes=48K,2M,96M" \
             "--fail-on-outliers --caches --cache-sizes=32K,512K,16M|--caches --cache-sizes=32K,512K,16M"; do
    read -ra given <<< "${entry%|*}"
    for folder in results ""; do
        report_job 25 ${folder:+"$folder"} "${given[@]}"
        expect_status "the report job with ${folder:+$folder }${entry%|*}" 0 $?
        [[ " $(cat "$RUNS/report-options") " == *" ${entry%|*} "* ]] \
            || fail "the report without ${entry%|*}: $(cat "$RUNS/report-options")"
        [ "$(cat "$RUNS/plot-options")" = "--fleet ${entry#*|} -o results/25/fleet.svg --files-from results/25/files" ] \
            || fail "the chart given $(cat "$RUNS/plot-options") for ${folder:+$folder }${entry%|*}"
    done
done

new_case "a job that never started"
report_job 18
expect_status "the report job" 2 $?
expect_in "$work/report.out" "job 18: Slurm does not know its nodes and results/18/nodes is missing: it did not start; no report"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "the Slurm recipe's bookkeeping: all cases passed"
