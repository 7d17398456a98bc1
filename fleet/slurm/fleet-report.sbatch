#!/bin/bash
# The fleet report and chart of a latladder.sbatch job, run after it:
#
#   sbatch --dependency=afterany:$job fleet/slurm/fleet-report.sbatch $job [RESULTS [OPTION...]]
#
# afterany, not afterok: a job of which one node failed ends FAILED, and
# afterok would then never run the report, which is what names that node
# and reads all the others.
#
# It reads RESULTS/<node>.csv ("results" by default) for every node of job
# JOB and writes RESULTS/fleet.txt (latladder-report --fleet, with the
# OPTIONs after RESULTS, such as --fail-on-outliers) and RESULTS/fleet.svg
# (latladder-plot --fleet). A node whose file is missing or empty is named,
# with its file, and left out, and one the report cannot read is named by
# the report; every other node is read. latladder-report and latladder-plot are found on PATH, or given as
# LATLADDER_REPORT and LATLADDER_PLOT.
#
# Exit status: the report's (0, or 1 with --fail-on-outliers when it names a
# machine), or 2 when a node was left out or the report or chart could not
# be written.
#
#SBATCH --job-name=latladder-fleet
#SBATCH --ntasks=1
#SBATCH --time=00:10:00
#SBATCH --output=latladder-fleet-%j.out
set -uo pipefail

if (($# < 1)); then
    echo "usage: fleet-report.sbatch JOB [RESULTS [OPTION...]]" >&2
    exit 2
fi
job=$1
results=${2:-results}
shift $(($# < 2 ? 1 : 2))
report=${LATLADDER_REPORT:-latladder-report}
plot=${LATLADDER_PLOT:-latladder-plot}
left_out=0

# The nodes of the job, as it wrote them; without that list (the job never
# started) every node file in RESULTS.
nodes=()
if [ -s "$results/latladder-$job.nodes" ]; then
    mapfile -t nodes < "$results/latladder-$job.nodes"
else
    echo "fleet report: job $job left no list of its nodes ($results/latladder-$job.nodes):" \
         "it did not start; reading every node file in $results" >&2
    left_out=1
    for file in "$results"/*.csv; do
        name=${file##*/}
        name=${name%.csv}
        [ -e "$file" ] && nodes+=("$name")
    done
fi

files=()
for node in "${nodes[@]}"; do
    file="$results/$node.csv"
    failed=$(compgen -G "$results/failed/$node-$job-*.csv" | tr '\n' ' ')
    if [ ! -e "$file" ]; then
        echo "fleet report: node $node: $file is missing${failed:+ (what it wrote before it stopped: ${failed% })};" \
             "see latladder-$job.out" >&2
        left_out=1
    elif [ ! -s "$file" ]; then
        echo "fleet report: node $node: $file is empty" >&2
        left_out=1
    else
        files+=("$file")
    fi
    again=$(compgen -G "$results/again/$node-*.csv" | tr '\n' ' ')
    if [ -n "$again" ]; then
        echo "fleet report: node $node ran twice: the report reads $file; the other runs are ${again% }" >&2
    fi
done

# A file the report cannot read (another program's, two runs in one) it
# names itself, with the machine and the file, and reads the others all
# the same (status 2, the report written).
status=0
if ((${#files[@]})); then
    rm -f "$results/fleet.txt"
    "$report" --fleet "$@" -o "$results/fleet.txt" "${files[@]}" || status=$?
    if ((status == 2)) && [ -s "$results/fleet.txt" ]; then
        echo "fleet report: the report could not read every node's file: it names them above and in $results/fleet.txt" >&2
        left_out=1
        status=0
    fi
fi
if ((${#files[@]} == 0)); then
    echo "fleet report: no node left a result in $results: no report" >&2
    exit 2
fi
if ((status != 0 && status != 1)); then
    echo "fleet report: latladder-report --fleet failed (status $status)" >&2
    exit 2
fi
# The chart, likewise: status 2 with the chart drawn when a file could
# not be read (the program names it).
rm -f "$results/fleet.svg"
plot_status=0
"$plot" --fleet -o "$results/fleet.svg" "${files[@]}" || plot_status=$?
if ((plot_status != 0)) && ! { ((plot_status == 2)) && [ -s "$results/fleet.svg" ]; }; then
    echo "fleet report: latladder-plot --fleet failed: no chart" >&2
    left_out=1
fi
cat "$results/fleet.txt"
echo "fleet report: ${#files[@]} of ${#nodes[@]} nodes' files given to the report; $results/fleet.txt and $results/fleet.svg"
((left_out)) && exit 2
exit "$status"
