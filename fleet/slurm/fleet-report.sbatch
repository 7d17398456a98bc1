#!/bin/bash
# The fleet report and chart of one latladder.sbatch job, run after it:
#
#   sbatch --dependency=afterany:$job fleet/slurm/fleet-report.sbatch $job [RESULTS] [OPTION...]
#
# afterany, not afterok: a job of which one node failed ends FAILED, and
# afterok would then never run the report, which is what names that node
# and reads all the others.
#
# It reads only that job's files, RESULTS/<job>/<node>.csv ("results" by
# default; an argument after the job that begins with "-" is an OPTION,
# not RESULTS), for every node Slurm gave the job (scontrol; the job's own list
# RESULTS/<job>/nodes when Slurm has forgotten the job), and writes
# RESULTS/<job>/fleet.txt (latladder-report --fleet, with the OPTIONs after
# RESULTS, such as --fail-on-outliers or --cache-sizes LIST) and
# RESULTS/<job>/fleet.svg (latladder-plot --fleet, with the OPTIONs it
# takes: --caches, --cache-sizes LIST). The files go to both as a list,
# RESULTS/<job>/files (--files-from), however many nodes there are. Each
# node of the job with no whole run is named with the reason and the file
# it left (a task killed outright: its .<node>.<task>.<pid>.partial file,
# with the regions it holds), and each node that ran more than once with
# its count. A node's files are found by its exact name: node n-1 is not
# given node n-1-b's.
# latladder-report and latladder-plot are found on PATH, or given as
# LATLADDER_REPORT and LATLADDER_PLOT.
#
# Exit status: 2 when a node of the job has no whole run, the report could
# not read a node's file, or the report or the chart could not be made;
# else the report's (0, or 1 with --fail-on-outliers when it names a
# machine slower).
#
# Memory: the report holds about 6 KB per machine and its text about 0.6
# KB: 1 GiB is ample for 100,000 nodes.
#
#SBATCH --job-name=latladder-fleet
#SBATCH --ntasks=1
#SBATCH --mem=1G
#SBATCH --time=00:10:00
#SBATCH --output=latladder-fleet-%j.out
set -uo pipefail

if (($# < 1)); then
    echo "usage: fleet-report.sbatch JOB [RESULTS [OPTION...]]" >&2
    exit 2
fi
job=$1
shift
results=results
if (($# > 0)) && [[ $1 != -* ]]; then
    results=$1
    shift
fi
folder=$results/$job
report=${LATLADDER_REPORT:-latladder-report}
plot=${LATLADDER_PLOT:-latladder-plot}
left_out=0

# The options the chart takes too.
chart_options=()
options=("$@")
for ((i = 0; i < ${#options[@]}; ++i)); do
    case ${options[i]} in
    --caches) chart_options+=(--caches) ;;
    --cache-sizes=*) chart_options+=("${options[i]}") ;;
    --cache-sizes) chart_options+=(--cache-sizes "${options[i + 1]:-}") ;;
    esac
done

# The files NODE left in FOLDER (failed/ or again/): NODE-XXXX.csv, mktemp's
# four letters or digits after the node's exact name, one a line.
node_files() {  # FOLDER NODE
    local file name rest
    for file in "$1"/*.csv; do
        name=${file##*/}
        rest=${name#"$2-"}
        [[ $rest != "$name" && $rest =~ ^[A-Za-z0-9]{4}\.csv$ ]] && echo "$file"
    done
}
# What NODE's task left in FOLDER when it was killed outright:
# .NODE.<task>.<pid>.partial, one a line.
node_partials() {  # FOLDER NODE
    local file name rest
    for file in "$1"/.*.partial; do
        name=${file##*/}
        rest=${name#".$2."}
        [[ $rest != "$name" && $rest =~ ^[0-9]+\.[0-9]+\.partial$ ]] && echo "$file"
    done
}

# The nodes of the job, from Slurm; else from the job's own list.
nodes=()
nodelist=$(scontrol show job -o "$job" 2> /dev/null | grep -o ' NodeList=[^ ]*' | cut -d= -f2)
if [ -n "$nodelist" ] && [ "$nodelist" != "(null)" ]; then
    mapfile -t nodes < <(scontrol show hostnames "$nodelist")
elif [ -s "$folder/nodes" ]; then
    mapfile -t nodes < "$folder/nodes"
else
    echo "fleet report: job $job: Slurm does not know its nodes and $folder/nodes is missing:" \
         "it did not start; no report" >&2
    exit 2
fi

: > "$folder/files" 2> /dev/null || { echo "fleet report: cannot write to $folder" >&2; exit 2; }
given=0
missing=0
for node in "${nodes[@]}"; do
    file="$folder/$node.csv"
    mapfile -t again < <(node_files "$folder/again" "$node")
    if [ -s "$file" ]; then
        echo "$file" >> "$folder/files"
        given=$((given + 1))
        if ((${#again[@]} > 0)); then
            echo "fleet report: node $node ran $((1 + ${#again[@]})) times in job $job: the report reads $file;" \
                 "the others are ${again[*]}" >&2
        fi
        continue
    fi
    missing=$((missing + 1))
    left_out=1
    partial=$(node_files "$folder/failed" "$node" | head -n 1)
    killed=$(node_partials "$folder" "$node" | head -n 1)
    if [ -n "$partial" ]; then
        why=$(cat "${partial%.csv}.why" 2> /dev/null || echo "latladder stopped")
        echo "fleet report: node $node: no whole run: $why; what it wrote is $partial; see latladder-$job.out" >&2
    elif [ -n "$killed" ]; then
        echo "fleet report: node $node: no whole run: its task was killed after $(grep -cE '^[0-9]+,' "$killed") regions;" \
             "what it wrote is $killed; see latladder-$job.out" >&2
    elif [ -e "$file" ]; then
        echo "fleet report: node $node: no whole run: $file is empty" >&2
    else
        echo "fleet report: node $node: no whole run: it left no file (its task did not start," \
             "or was ended before latladder did); see latladder-$job.out" >&2
    fi
done

if ((given == 0)); then
    echo "fleet report: no node of job $job left a whole run in $folder: no report" >&2
    exit 2
fi
# A file the report cannot read (another program's, two runs in one) it
# names itself, with the machine and the file, and reads the others all
# the same (status 2, the report written).
status=0
rm -f "$folder/fleet.txt"
"$report" --fleet "$@" -o "$folder/fleet.txt" --files-from "$folder/files" || status=$?
if ((status == 2)) && [ -s "$folder/fleet.txt" ]; then
    echo "fleet report: the report could not read every node's file: it names them above and in $folder/fleet.txt" >&2
    left_out=1
    status=0
fi
if ((status != 0 && status != 1)); then
    echo "fleet report: latladder-report --fleet failed (status $status)" >&2
    exit 2
fi
# The chart, whole or not at all: any failure of it fails the job.
rm -f "$folder/fleet.svg"
plot_status=0
"$plot" --fleet "${chart_options[@]}" -o "$folder/fleet.svg" --files-from "$folder/files" || plot_status=$?
if ((plot_status == 0)) && [ -s "$folder/fleet.svg" ]; then
    :
elif ((plot_status == 2)) && [ -s "$folder/fleet.svg" ]; then
    echo "fleet report: latladder-plot --fleet could not read every node's file: the chart leaves them out" >&2
    left_out=1
else
    echo "fleet report: latladder-plot --fleet failed (status $plot_status): no chart" >&2
    rm -f "$folder/fleet.svg"
    left_out=1
fi
cat "$folder/fleet.txt"
echo "fleet report: job $job: ${given} of ${#nodes[@]} nodes' files given to the report" \
     "(${missing} with no whole run); $folder/fleet.txt$([ -s "$folder/fleet.svg" ] && echo " and $folder/fleet.svg")"
((left_out)) && exit 2
exit "$status"
