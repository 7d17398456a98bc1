#!/bin/bash
# latladder once on every node of the job: one task per node, the node
# exclusive (no other job beside it) with all its memory (--mem=0), the
# task bound to one core, standard input from /dev/null; half an hour at
# most (a run takes 1.5 to 5 minutes).
# Each node's run becomes RESULTS/<node>.csv (RESULTS is the first argument,
# "results" by default, under the folder sbatch was run in; it must be on a
# file system every node shares). Then the fleet report reads them:
#
#   job=$(sbatch --parsable --nodes=3 fleet/slurm/latladder.sbatch)
#   sbatch --dependency=afterany:$job fleet/slurm/fleet-report.sbatch $job
#
# latladder is found on PATH (sbatch passes the environment it was run in),
# or given as LATLADDER=/path/to/latladder.
#
# What a node does not leave as RESULTS/<node>.csv is kept in a folder of
# its own, so that RESULTS/*.csv stays one file per node, never over another
# node's or an earlier run's file, and named on standard error (the job's
# output, latladder-<job>.out):
#   failed/<node>-<job>-XXXX.csv  latladder stopped before the end (its status
#                                 and message are in the job's output)
#   again/<node>-<job>-XXXX.csv   <node>.csv was there already: the node ran
#                                 twice (a requeued job, two jobs into one
#                                 folder); the fleet report reads <node>.csv
#
#SBATCH --job-name=latladder
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --mem=0
#SBATCH --time=00:30:00
#SBATCH --output=latladder-%j.out
set -uo pipefail

# One node's run, in the task srun starts there.
run_on_node() {
    local results=$1
    local node=${SLURMD_NODENAME:-$(hostname -s)}
    local final="$results/$node.csv"
    local partial="$results/.$node.$SLURM_JOB_ID.$SLURM_PROCID.partial"
    local status=0 kept
    "${LATLADDER:-latladder}" > "$partial" || status=$?
    if ((status != 0)); then
        kept=$(mkdir -p "$results/failed" && mktemp --suffix=.csv "$results/failed/$node-$SLURM_JOB_ID-XXXX") \
            && mv -f "$partial" "$kept" \
            || kept=$partial
        echo "latladder on node $node: stopped with status $status after $(grep -c '^[0-9]*,' "$kept") regions;" \
             "what it wrote is $kept, not $final" >&2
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
    kept=$(mkdir -p "$results/again" && mktemp --suffix=.csv "$results/again/$node-$SLURM_JOB_ID-XXXX") \
        && mv -f "$partial" "$kept" \
        || kept=$partial
    echo "latladder on node $node: the node ran twice: $final is there from an earlier run;" \
         "this run is $kept, and the fleet report reads $final" >&2
    return 3
}

results=${1:-results}
# The node list tells the fleet report which nodes should have a file.
if ! mkdir -p "$results" || ! scontrol show hostnames "$SLURM_JOB_NODELIST" > "$results/latladder-$SLURM_JOB_ID.nodes"
then
    echo "latladder: cannot write to $results" >&2
    exit 2
fi
srun --ntasks-per-node=1 --cpus-per-task=1 --cpu-bind=verbose,cores --input=none \
    bash -c "$(declare -f run_on_node); run_on_node \"\$1\"" latladder-node "$results"
