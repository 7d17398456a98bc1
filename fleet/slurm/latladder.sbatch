#!/bin/bash
# latladder once on every node of the job: one task per node, the node
# exclusive (no other job beside it) with all its memory (--mem=0), the
# task bound to one core, standard input from /dev/null; half an hour at
# most (a run takes 1.5 to 5 minutes).
# Each job writes into a folder of its own, RESULTS/<job>/ (RESULTS is the
# first argument, "results" by default, under the folder sbatch was run in;
# it must be on a file system every node shares): each node's run is
# RESULTS/<job>/<node>.csv, so that no job reads another's files. Then the
# fleet report reads that job's files:
#
#   job=$(sbatch --parsable --nodes=3 fleet/slurm/latladder.sbatch)
#   sbatch --dependency=afterany:$job fleet/slurm/fleet-report.sbatch $job
#
# latladder is found on PATH (sbatch passes the environment it was run in),
# or given as LATLADDER=/path/to/latladder.
#
# A node that fails ends neither the job nor the other nodes' runs
# (--no-kill, srun --kill-on-bad-exit=0). What a node does not leave as
# RESULTS/<job>/<node>.csv is kept beside it, never over another file, and
# named on standard error (the job's output, latladder-<job>.out):
#   failed/<node>-XXXX.csv  no whole run: latladder stopped before the end,
#                           was ended by a signal (the job cancelled, or out
#                           of time), or ended with status 0 but left no
#                           whole run (the ladder's 36 regions and the
#                           closing prompt); failed/<node>-XXXX.why says
#                           which, with how many regions it wrote
#   again/<node>-XXXX.csv   <node>.csv was there already: the node ran twice
#                           in this job (a requeued job); the report reads
#                           <node>.csv and counts the runs
# (XXXX: four letters or digits.) A task killed outright (SIGKILL) leaves
# what it wrote as .<node>.<task>.<pid>.partial; the report job names it.
#
# A node's task ends 0 with a whole run, else: latladder's status (128 + the
# signal's number when a signal ended it), 2 when <node>.csv cannot be
# written, 3 when the node ran twice, 4 when latladder ended 0 with no whole
# run.
#
#SBATCH --job-name=latladder
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --mem=0
#SBATCH --no-kill
#SBATCH --time=00:30:00
#SBATCH --output=latladder-%j.out
set -uo pipefail

# Whether FILE is a whole run: the header, the ladder's 36 regions each
# with its latency, and the closing prompt after them, as latladder writes
# it when it runs to its end.
whole_run() {  # FILE
    local ladder_regions=36
    [ "$(head -n 1 "$1")" = "Region,Latency (ns)" ] \
        && (($(grep -cE '^[0-9]+,[0-9.e+-]+$' "$1") == ladder_regions)) \
        && [[ $(tail -n 1 "$1") == "Press the ENTER key to continue"* ]]
}

# One node's run, in the task srun starts there.
run_on_node() {
    local folder=$1
    local node=${SLURMD_NODENAME:-$(hostname -s)}
    local final="$folder/$node.csv"
    local partial="$folder/.$node.$SLURM_PROCID.$$.partial"
    local status=0 signal="" why="" kept regions
    # A job cancelled or out of time is ended by a signal to every process
    # of its tasks, latladder and this shell alike: the shell lives on
    # after latladder to keep what it wrote and say why.
    trap 'signal=TERM' TERM
    trap 'signal=INT' INT
    trap 'signal=HUP' HUP
    "${LATLADDER:-latladder}" > "$partial" || status=$?
    regions=$(grep -cE '^[0-9]+,' "$partial")
    if ((status != 0)) && [ -n "$signal" ]; then
        why="ended by SIG$signal (the job cancelled, or out of time) after $regions regions"
    elif ((status != 0)); then
        why="stopped with status $status after $regions regions"
    elif ! whole_run "$partial"; then
        why="ended with status 0 but left no whole run: $regions regions, cut off"
        status=4
    fi
    if [ -n "$why" ]; then
        kept=$(mkdir -p "$folder/failed" && mktemp --suffix=.csv "$folder/failed/$node-XXXX") \
            && mv -f "$partial" "$kept" \
            || kept=$partial
        echo "latladder $why" > "${kept%.csv}.why"
        echo "latladder on node $node: $why; what it wrote is $kept, not $final" >&2
        return "$status"
    fi
    # A hard link is made only where no file of that name is: a run never
    # replaces another.
    if ln "$partial" "$final" 2>/dev/null; then
        rm -f "$partial"
        echo "latladder on node $node: $final"
        return 0
    fi
    if [ ! -e "$final" ]; then
        echo "latladder on node $node: cannot write $final; the run is in $partial" >&2
        return 2
    fi
    kept=$(mkdir -p "$folder/again" && mktemp --suffix=.csv "$folder/again/$node-XXXX") \
        && mv -f "$partial" "$kept" \
        || kept=$partial
    echo "latladder on node $node: the node ran twice: $final is there from an earlier run;" \
         "this run is $kept, and the fleet report reads $final" >&2
    return 3
}

folder=${1:-results}/$SLURM_JOB_ID
# The node list, for the fleet report when Slurm no longer knows the job.
if ! mkdir -p "$folder" || ! scontrol show hostnames "$SLURM_JOB_NODELIST" > "$folder/nodes"; then
    echo "latladder: cannot write to $folder" >&2
    exit 2
fi
srun --ntasks-per-node=1 --cpus-per-task=1 --cpu-bind=verbose,cores --input=none --kill-on-bad-exit=0 \
    bash -c "$(declare -f whole_run run_on_node); run_on_node \"\$1\"" latladder-node "$folder"
