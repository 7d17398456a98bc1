#!/usr/bin/env bash
# The Slurm recipe on a real Slurm: a one-host cluster from Debian's
# packages (munged, slurmctld, three slurmd; tests/slurm_one_host.conf.in),
# with its state, spool, logs and munge key in a scratch folder and ports of
# its own, all on the loopback address. It runs the README's two Slurm
# commands as they stand there, in a scratch folder of their own, waits for
# both jobs, and checks three whole runs (the ladder's 36 regions each), the
# three tasks' cores and the fleet report and chart. Then a second job into
# the same folder with a node that fails, and a third with a node whose run
# is cut off with status 0 and a node cancelled mid-run: each report job's
# text and status. The daemons stay on cores of those this test was started
# with. Every daemon it started is stopped by its pid when it ends, passed
# or failed.
#
# Usage: slurm_cluster_test.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped, with the reason on one line) without Slurm or
# root. KEEP=1 keeps the scratch folder, logs and all.
set -uo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
started=$SECONDS

for program in munged mungekey slurmctld slurmd sbatch scontrol sinfo squeue scancel; do
    if ! command -v "$program" > /dev/null && [ ! -x "/usr/sbin/$program" ]; then
        echo "skipped: no $program here (a one-host Slurm cluster needs Debian's slurm-wlm and munge)"
        exit 77
    fi
done
if (($(id -u) != 0)); then
    echo "skipped: a one-host Slurm cluster needs root (its daemons run as root here)"
    exit 77
fi
export PATH="$PATH:/usr/sbin"

dir=$(mktemp -d /tmp/latladder-slurm.XXXXXX)
chmod 755 "$dir"  # munged wants its socket reachable by all
work="$dir/work"
mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" "$work"
export SLURM_CONF="$dir/slurm.conf"
nodes=(n1 n2 n3)
daemon_pid_files=()

stop_cluster() {
    local status=$?
    trap - EXIT
    # Whatever reads the output may be gone: clean up all the same.
    trap '' PIPE INT TERM HUP
    if [ -e "$dir/slurmctld.pid" ]; then
        # Jobs first, so that no task outlives the cluster.
        local jobs=()
        mapfile -t jobs < <(squeue -h -o %i 2> /dev/null)
        if ((${#jobs[@]})); then
            echo "cancelling the jobs still there: ${jobs[*]}"
            scancel "${jobs[@]}" 2> /dev/null
            for ((i = 0; i < 30; ++i)); do
                [ -z "$(squeue -h -o %i 2> /dev/null)" ] && break
                sleep 1
            done
        fi
    fi
    local pids=() pid_file pid
    for pid_file in "${daemon_pid_files[@]}"; do
        [ -s "$pid_file" ] && pids+=("$(cat "$pid_file")")
    done
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    for pid in "${pids[@]}"; do
        for ((i = 0; i < 50; ++i)); do
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.2
        done
        if kill -0 "$pid" 2> /dev/null; then
            echo "daemon $pid did not stop: killed"
            kill -KILL "$pid" 2> /dev/null
        fi
    done
    if ((status != 0 && status != 77)); then
        for log in "$dir"/log/*.log "$work"/*.out; do
            [ -e "$log" ] || continue
            echo "--- the end of $log"
            tail -n 15 "$log"
        done
    fi
    if [ "${KEEP:-}" = 1 ]; then
        echo "kept: $dir"
    else
        rm -rf "$dir"
    fi
    echo "took $((SECONDS - started)) s"
    exit "$status"
}
trap stop_cluster EXIT
trap "exit 1" INT TERM HUP  # stopped from outside: the daemons are stopped all the same
fail() {
    echo "FAILED: $*"
    exit 1
}
wait_for() {  # SECONDS WHAT COMMAND...
    local limit=$1 what=$2
    shift 2
    for ((i = 0; i < limit * 5; ++i)); do
        "$@" && return 0
        sleep 0.2
    done
    fail "$what: not after $limit s"
}

# Ports of its own: free ones, drawn at random.
taken=" "
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        [[ $taken == *" $port "* ]] && continue
        (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null && continue
        taken+="$port "
        echo "$port"
        return
    done
}

# munge: a key and a socket of its own.
mungekey -c -k "$dir/munge/munge.key" || fail "mungekey"
daemon_pid_files+=("$dir/munge/munged.pid")
munged --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
    --log-file="$dir/log/munged.log" --seed-file="$dir/munge/seed" || fail "munged did not start"
wait_for 10 "munged's pid file" test -s "$dir/munge/munged.pid"

# Cores for each node, from those this test may use: the last six, two a
# node, so that binding the task to one of them is Slurm's doing (on a
# smaller machine one a node, or fewer, shared then). CpuSpecList keeps the
# others from jobs; slurmd would bind itself to them, outside the cores this
# test may use, but SlurmdOffSpec (tests/slurm_one_host.conf.in) keeps each
# node's daemons on that node's own cores.
cores=()
while read -r range; do
    if [[ $range == *-* ]]; then
        for ((c = ${range%-*}; c <= ${range#*-}; ++c)); do cores+=("$c"); done
    else
        cores+=("$range")
    fi
done < <(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status | tr ',' '\n')
per_node=$((${#cores[@]} >= 6 ? 2 : 1))
machine=$(slurmd -C | head -n 1)  # NodeName=host CPUs=... RealMemory=...
cpus=$(sed -n 's/.*CPUs=\([0-9]*\).*/\1/p' <<< "$machine")
[ -n "$cpus" ] || fail "slurmd -C says: $machine"
node_lines=""
for ((k = 0; k < 3; ++k)); do
    own=" "
    for ((j = 0; j < per_node; ++j)); do
        at=$((${#cores[@]} - 3 * per_node + k * per_node + j))
        own+="${cores[at < 0 ? (k * per_node + j) % ${#cores[@]} : at]} "
    done
    node_cores[k]=$own
    spec=""
    for ((c = 0; c < cpus; ++c)); do
        [[ $own == *" $c "* ]] || spec+="${spec:+,}$c"
    done
    node_lines+="${machine/NodeName=* CPUs=/NodeName=${nodes[k]} NodeHostname=$(hostname -s) NodeAddr=127.0.0.1 Port=$(free_port) CPUs=}${spec:+ CpuSpecList=$spec}"$'\n'
    mkdir -p "$dir/spool/${nodes[k]}"
done
echo "nodes ${nodes[*]}, on cores${node_cores[0]}|${node_cores[1]}|${node_cores[2]}"
sed -e "s|@DIR@|$dir|g" -e "s|@HOST@|$(hostname -s)|" -e "s|@CONTROLLER_PORT@|$(free_port)|" \
    "$source_dir/tests/slurm_one_host.conf.in" | awk -v nodes="$node_lines" '$0 == "@NODES@" { printf "%s", nodes; next } 1' \
    > "$SLURM_CONF"

daemon_pid_files+=("$dir/slurmctld.pid")
slurmctld -f "$SLURM_CONF" || fail "slurmctld did not start"
for node in "${nodes[@]}"; do
    daemon_pid_files+=("$dir/slurmd-$node.pid")
    slurmd -f "$SLURM_CONF" -N "$node" || fail "slurmd for $node did not start"
done
all_idle() {
    [ "$(sinfo -h -N -o '%N %t' 2> /dev/null | sort | tr '\n' ' ')" = "n1 idle n2 idle n3 idle " ]
}
wait_for 60 "three idle nodes" all_idle
echo "a cluster of three nodes after $((SECONDS - started)) s"
# Each daemon on cores of those this test was started with.
for pid_file in "${daemon_pid_files[@]}"; do
    daemon=$(cat "$pid_file")
    allowed=$(sed -n 's/^Cpus_allowed_list:\s*//p' "/proc/$daemon/status" | tr ',' '\n')
    while read -r range; do
        for ((c = ${range%-*}; c <= ${range#*-}; ++c)); do
            [[ " ${cores[*]} " == *" $c "* ]] \
                || fail "daemon $daemon ($(cat "/proc/$daemon/comm")) may run on core $c, outside this test's cores ${cores[*]}"
        done
    done <<< "$allowed"
done

# docs/fleet.md's commands, as they stand there (the first sh block under
# "## Slurm"), with the programs of this build on PATH.
commands=$(awk '/^## Slurm/ { on = 1; next } on && /^##/ { exit }
                on && /^```sh$/ { block = 1; next } block && /^```$/ { exit } block' "$source_dir/docs/fleet.md")
[ -n "$commands" ] || fail "docs/fleet.md has no Slurm commands"
echo "docs/fleet.md's commands:"
echo "$commands"
ln -s "$source_dir/fleet" "$work/fleet"
submitted=$(cd "$work" && PATH="$build_dir:$PATH" bash -euo pipefail -c "$commands"$'\n''echo "measuring job: $job"' 2>&1) \
    || fail "the commands failed: $submitted"
measuring=$(sed -n 's/^measuring job: //p' <<< "$submitted")
first=$measuring
reporting=$(sed -n 's/^Submitted batch job //p' <<< "$submitted")
[[ $measuring =~ ^[0-9]+$ && $reporting =~ ^[0-9]+$ ]] || fail "no job ids in: $submitted"

job_state() {
    scontrol show job -o "$1" | grep -o 'JobState=[A-Z_]*' | cut -d= -f2
}
job_exit() {
    scontrol show job -o "$1" | grep -o ' ExitCode=[0-9:]*' | cut -d= -f2
}
both_done() {
    local state
    for job in "$measuring" "$reporting"; do
        state=$(job_state "$job")
        [[ -n $state && $state != PENDING && $state != RUNNING && $state != CONFIGURING && $state != COMPLETING ]] \
            || return 1
    done
}
wait_for 900 "both jobs done" both_done
echo "both jobs done after $((SECONDS - started)) s"
for job in "$measuring" "$reporting"; do
    [ "$(job_state "$job") $(job_exit "$job")" = "COMPLETED 0:0" ] \
        || fail "job $job: $(job_state "$job"), exit code $(job_exit "$job")"
done

# Three whole runs: the ladder's regions, each with a latency, and the
# closing prompt.
ladder=$(sed -n '2,37s/,.*//p' "$source_dir/tests/data/epyc-f26-4k-pages.csv")
for node in "${nodes[@]}"; do
    file="$work/results/$measuring/$node.csv"
    [ -s "$file" ] || fail "no results/$node.csv"
    [ "$(head -n 1 "$file")" = "Region,Latency (ns)" ] || fail "results/$node.csv has no header"
    [ "$(sed -n '2,$s/,.*//p' "$file" | grep -E '^[0-9]+$')" = "$ladder" ] \
        || fail "results/$node.csv does not hold the ladder's 36 regions"
    (($(grep -cE '^[0-9]+,[0-9.e+]+$' "$file") == 36)) || fail "results/$node.csv lacks a latency"
    grep -q "Press the ENTER key to continue" "$file" || fail "results/$node.csv has no closing prompt"
done
# Each task bound to one core of its node's, a core of its own (Slurm's
# --cpu-bind=verbose says which).
bound=" "
for ((k = 0; k < 3; ++k)); do
    line=$(grep -E "^cpu-bind=MASK - ${nodes[k]}, task " "$work/latladder-$measuring.out")
    mask=$(sed -n 's/.* mask \(0x[0-9a-f]*\) set$/\1/p' <<< "$line")
    [ -n "$mask" ] || fail "no core binding reported for ${nodes[k]}: $line"
    core=""
    for ((c = 0; c < 64; ++c)); do
        ((mask == 1 << c)) && core=$c
    done
    [[ -n $core && ${node_cores[k]} == *" $core "* ]] \
        || fail "${nodes[k]}'s task is bound to mask $mask, not to one of its cores (${node_cores[k]})"
    ((per_node == 1)) || [[ $bound != *" $core "* ]] || fail "two tasks bound to core $core"
    bound+="$core "
done
echo "the tasks' cores:$bound"
# The fleet report and chart of the three.
grep -q "fleet report: job $measuring: 3 of 3 nodes' files given to the report (0 with no whole run)" "$work/latladder-fleet-$reporting.out" \
    || fail "the report job did not read the three nodes"
# Each machine is judged, or, where a busy machine disturbed its run (a
# curve that falls), listed as one that cannot be judged, with the reason;
# none is lost.
counts=$(head -n 1 "$work/results/$measuring/fleet.txt")
[[ $counts =~ ^fleet:\ 3\ machines\;\ ([0-3])\ judged,\ ([0-3])\ cannot\ be\ judged,\ 0\ not\ read$ ]] \
    && ((BASH_REMATCH[1] + BASH_REMATCH[2] == 3)) \
    || fail "the fleet report did not account for the three: $counts"
judged=${BASH_REMATCH[1]}
unjudged=${BASH_REMATCH[2]}
echo "$counts"
grep -q "outliers cannot be named robustly among $judged machine" "$work/results/$measuring/fleet.txt" \
    || fail "the fleet report does not say that $judged machines are too few to name one"
if ((unjudged > 0)); then
    grep -A"$unjudged" "^cannot be judged: $unjudged" "$work/results/$measuring/fleet.txt" | tail -n +2 \
        | grep -Eq "^  n[1-3]: " || fail "the fleet report names no reason for the machines it cannot judge"
fi
for node in "${nodes[@]}"; do
    grep -q "^$node  *memory " "$work/results/$measuring/fleet.txt" || fail "the fleet report has no level rows of $node"
done
if command -v xmllint > /dev/null; then
    xmllint --noout "$work/results/$measuring/fleet.svg" || fail "the fleet chart is no well-formed SVG"
else
    [ -s "$work/results/$measuring/fleet.svg" ] || fail "no fleet chart"
fi

# A second job into the same folder, with node n2 failing (a latladder that
# stops after a few regions), and its report job: it reads only the second
# job's files, names n2 with its reason and partial file, and fails.
cat > "$work/failing-latladder" <<EOF
#!/bin/bash
if [ "\$SLURMD_NODENAME" = n2 ]; then
    "$build_dir/latladder" | head -n 5
    exit 3
fi
exec "$build_dir/latladder"
EOF
chmod +x "$work/failing-latladder"
second=$(cd "$work" && PATH="$build_dir:$PATH" LATLADDER="$work/failing-latladder" \
             sbatch --parsable --nodes=3 fleet/slurm/latladder.sbatch) || fail "the second job was not submitted"
second_report=$(cd "$work" && PATH="$build_dir:$PATH" sbatch --parsable --dependency=afterany:$second \
                    fleet/slurm/fleet-report.sbatch "$second" results --fail-on-outliers) \
    || fail "the second report job was not submitted"
measuring=$second reporting=$second_report
wait_for 900 "the second jobs done" both_done
echo "the second jobs done after $((SECONDS - started)) s"
[ "$(job_state "$second_report") $(job_exit "$second_report")" = "FAILED 2:0" ] \
    || fail "the second report job: $(job_state "$second_report"), exit code $(job_exit "$second_report")"
out="$work/latladder-fleet-$second_report.out"
grep -q "fleet report: node n2: no whole run: latladder stopped with status 3 after 4 regions; what it wrote is results/$second/failed/n2-" "$out" \
    || fail "the second report job does not name n2 with its reason and file: $(cat "$out")"
grep -q "fleet report: job $second: 2 of 3 nodes' files given to the report (1 with no whole run)" "$out" \
    || fail "the second report job did not read n1 and n3 alone: $(tail -n 3 "$out")"
grep -q "results/$second/n1.csv" "$work/results/$second/files" && ! grep -q "results/$first/" "$work/results/$second/files" \
    || fail "the second report job read files of another job: $(cat "$work/results/$second/files")"

# A third job: n1 a whole run (the first job's), n2's cut off after 300
# bytes with status 0, n3 the real run, cancelled once it has written a few
# regions and the others are done. Its report job names n2 and n3 with
# what they left, counts them, and fails.
cat > "$work/cut-latladder" <<EOF
#!/bin/bash
case \$SLURMD_NODENAME in
n1) exec cat "$work/results/$first/n1.csv" ;;
n2) head -c 300 "$work/results/$first/n2.csv"; exit 0 ;;
*) exec "$build_dir/latladder" ;;
esac
EOF
chmod +x "$work/cut-latladder"
third=$(cd "$work" && PATH="$build_dir:$PATH" LATLADDER="$work/cut-latladder" \
            sbatch --parsable --nodes=3 fleet/slurm/latladder.sbatch) || fail "the third job was not submitted"
third_report=$(cd "$work" && PATH="$build_dir:$PATH" sbatch --parsable --dependency=afterany:$third \
                   fleet/slurm/fleet-report.sbatch "$third") \
    || fail "the third report job was not submitted"
under_way() {
    local partial
    [ -s "$work/results/$third/n1.csv" ] && compgen -G "$work/results/$third/failed/n2-*.csv" > /dev/null || return 1
    for partial in "$work/results/$third"/.n3.*.partial; do
        [ -e "$partial" ] && (($(grep -cE '^[0-9]+,' "$partial") >= 3)) && return 0
    done
    return 1
}
wait_for 300 "n1 and n2 done and n3 under way in the third job" under_way
scancel "$third" || fail "scancel $third"
measuring=$third reporting=$third_report
wait_for 300 "the third jobs done" both_done
echo "the third jobs done after $((SECONDS - started)) s"
[ "$(job_state "$third")" = CANCELLED ] || fail "the third job: $(job_state "$third"), not CANCELLED"
[ "$(job_state "$third_report") $(job_exit "$third_report")" = "FAILED 2:0" ] \
    || fail "the third report job: $(job_state "$third_report"), exit code $(job_exit "$third_report")"
out="$work/latladder-fleet-$third_report.out"
cut_regions=$(head -c 300 "$work/results/$first/n2.csv" | grep -cE '^[0-9]+,')
grep -q "fleet report: node n2: no whole run: latladder ended with status 0 but left no whole run: $cut_regions regions, cut off; what it wrote is results/$third/failed/n2-" "$out" \
    || fail "the third report job does not name n2's cut-off run: $(cat "$out")"
kept=$(compgen -G "$work/results/$third/failed/n3-*.csv") || fail "n3's cancelled run is not kept: $(ls -a "$work/results/$third")"
cancelled_regions=$(grep -cE '^[0-9]+,' "$kept")
((cancelled_regions >= 3 && cancelled_regions < 36)) || fail "n3's cancelled run holds $cancelled_regions regions"
grep -q "fleet report: node n3: no whole run: latladder ended by SIGTERM (the job cancelled, or out of time) after $cancelled_regions regions; what it wrote is results/$third/failed/n3-" "$out" \
    || fail "the third report job does not name n3's cancelled run: $(cat "$out")"
grep -q "fleet report: job $third: 1 of 3 nodes' files given to the report (2 with no whole run)" "$out" \
    || fail "the third report job did not count n2 and n3 as nodes with no whole run: $(tail -n 3 "$out")"
[ "$(cat "$work/results/$third/files")" = "results/$third/n1.csv" ] \
    || fail "the third report job read other files than n1's: $(cat "$work/results/$third/files")"
echo "passed: three nodes measured and the fleet report made on a one-host Slurm cluster; a second job into the same folder with a failing node reported apart and failed; a third with a run cut off with status 0 and a node cancelled mid-run, each named and counted, failed"
