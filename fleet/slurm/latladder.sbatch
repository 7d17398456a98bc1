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
#   failed/<node>-XXXX.csv  latladder stopped before the end; failed/<node>-XXXX.why
#                           says how (its status and how many regions it wrote)
#   again/<node>-XXXX.csv   <node>.csv was there already: the node ran twice
#                           in this job (a requeued job); the report reads
#                           <node>.csv and counts the runs
#
#SBATCH --job-name=latladder
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --mem=0
#SBATCH --no-kill
#SBATCH --time=00:30:00
#SBATCH --output=latladder-%j.out
set -uo pipefail

# One node's run, in the task srun starts there.
run_on_node() {
    local folder=$1
    local node=${SLURMD_NODENAME:-$(hostname -s)}
    local final="$folder/$node.csv"
    local partial="$folder/.$node.$SLURM_PROCID.$$.partial"
    local status=0 kept regions
    "${LATLADDER:-latladder}" > "$partial" || status=$?
    if ((status != 0)); then
        kept=$(mkdir -p "$folder/failed" && mktemp --suffix=.csv "$folder/failed/$node-XXXX") \
            && mv -f "$partial" "$kept" \
            || kept=$partial
        regions=$(grep -c '^[0-9]*,' "$kept")
        echo "latladder stopped with status $status after $regions regions" > "${kept%.csv}.why"
        echo "latladder on node $node: stopped with status $status after $regions regions;" \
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
    bash -c "$(declare -f run_on_node); run_on_node \"\$1\"" latladder-node "$folder"
