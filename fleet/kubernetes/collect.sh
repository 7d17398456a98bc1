#!/usr/bin/env bash
# Collects the runs of the latladder Job (latladder-job.yaml), one file per
# node: each finished pod's log, which is latladder's standard output, as
# RESULTS/<node>.csv, the node being the one the pod ran on.
#
# Usage: collect.sh [RESULTS [JOB]]    (results and latladder by default)
# kubectl's current context and namespace are used; KUBECTL=... for another.
# Then: latladder-report --fleet RESULTS/*.csv
#
# Nothing is lost and no file replaces another; what is not as it should be
# is named, with its pod, node and file:
#   failed/<node>-<pod>.csv   the log of a pod that failed
#   again/<node>-<pod>.csv    a second pod that ran on a node (the report
#                             reads <node>.csv, the first)
#   an index with no finished pod (Pending: no node free of another
#   latladder pod; Running: not done yet)
# Collecting again adds only what is new.
#
# Exit status: 0 when every index left a file of a node of its own, 2
# otherwise.
set -uo pipefail
results=${1:-results}
job=${2:-latladder}
kubectl=${KUBECTL:-kubectl}

if ! completions=$("$kubectl" get job "$job" -o 'jsonpath={.spec.completions}') \
    || ! pods=$("$kubectl" get pods -l "job-name=$job" -o 'jsonpath={range .items[*]}{.metadata.name}{"|"}{.spec.nodeName}{"|"}{.status.phase}{"|"}{.metadata.annotations.batch\.kubernetes\.io/job-completion-index}{"\n"}{end}')
then
    echo "collect: cannot read job $job and its pods with $kubectl" >&2
    exit 2
fi
if ! mkdir -p "$results"; then
    echo "collect: cannot write to $results" >&2
    exit 2
fi

problems=0
collected=0
declare -A finished
# Keeps the log of POD as FILE, unless a file of that name is there: then
# "there" (the same run, collected before) or "taken".
keep_log() {  # POD FILE
    local partial="$results/.$1.partial"
    if ! "$kubectl" logs "pod/$1" > "$partial" || [ ! -s "$partial" ]; then
        rm -f "$partial"
        return 1
    fi
    mkdir -p "$(dirname "$2")"
    if ln "$partial" "$2" 2> /dev/null; then
        rm -f "$partial"
        echo new
    elif cmp -s "$partial" "$2"; then
        rm -f "$partial"
        echo there
    else
        rm -f "$partial"
        echo taken
    fi
}
# One pod a line, its fields apart by "|" (a pod not on a node has none).
while IFS='|' read -r pod node phase index; do
    [ -n "$pod" ] || continue
    case $phase in
    Succeeded)
        finished[$index]=1
        case $(keep_log "$pod" "$results/$node.csv") in
        new | there)
            collected=$((collected + 1))
            echo "collect: node $node: $results/$node.csv (pod $pod, index $index)"
            ;;
        taken)
            again="$results/again/$node-$pod.csv"
            keep_log "$pod" "$again" > /dev/null
            echo "collect: node $node ran twice: $results/$node.csv is another pod's run;" \
                 "pod $pod's (index $index) is $again, and the fleet report reads $results/$node.csv" >&2
            problems=1  # and some node of the fleet has no run
            ;;
        *)
            echo "collect: node $node: pod $pod (index $index) finished, but its log is empty or cannot be read" >&2
            problems=1
            ;;
        esac
        ;;
    Failed)
        failed="$results/failed/$node-$pod.csv"
        if [ -n "$(keep_log "$pod" "$failed")" ]; then
            echo "collect: node $node: pod $pod (index $index) failed; its log is $failed" >&2
        else
            echo "collect: node ${node:-(none)}: pod $pod (index $index) failed, with no log" >&2
        fi
        ;;
    *)
        echo "collect: pod $pod (index $index) is $phase${node:+ on node $node}, not finished" >&2
        ;;
    esac
done <<< "$pods"
for ((index = 0; index < ${completions:-0}; ++index)); do
    if [ -z "${finished[$index]:-}" ]; then
        echo "collect: index $index of job $job: no pod of it finished: no file" >&2
        problems=1
    fi
done
echo "collect: $collected node files in $results"
exit $((problems ? 2 : 0))
