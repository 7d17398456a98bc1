#!/usr/bin/env bash
# The Kubernetes manifest against the Kubernetes API schemas, offline
# (fleet/kubernetes/check: kubernetes-models' validators, strict about
# unknown fields, and the recipe's own needs), and the check itself proved:
# each broken copy of the manifest below must fail with its message.
#
# Usage: kubernetes_manifest_test.sh SOURCE_DIR
# Exit status 77 (skipped, with the reason) where node or the check's
# packages (npm ci --prefix fleet/kubernetes/check) are not installed.
set -uo pipefail
source_dir=$(realpath "$1")
manifest="$source_dir/fleet/kubernetes/latladder-job.yaml"
check="$source_dir/fleet/kubernetes/check"
if ! command -v node > /dev/null || [ ! -d "$check/node_modules/kubernetes-models" ]; then
    echo "skipped: the manifest's check is not installed (node, and npm ci --prefix fleet/kubernetes/check)"
    exit 77
fi

failures=0
if ! node "$check/check-manifest.mjs" "$manifest"; then
    echo "FAILED: the manifest does not pass"
    failures=1
fi

broken=$(mktemp /tmp/latladder-manifest.XXXXXX.yaml)
trap 'rm -f "$broken"' EXIT
failures=${failures:-0}
# Each break: a sed edit of the manifest | what the check must say.
breaks=(
    's/^      affinity:/      afinity:/|spec.template.spec.afinity: no such field in batch/v1 Job'
    's/topologyKey: kubernetes.io\/hostname/topologyKey: topology.kubernetes.io\/zone/|no required pod anti-affinity on kubernetes.io/hostname'
    's/^                  app.kubernetes.io\/name: latladder/                  app: latladder/|no required pod anti-affinity on kubernetes.io/hostname over the pods'"'"' own labels'
    '/^            limits:/,/^              memory:/s/memory: 1536Mi/memory: 2Gi/|memory requests and limits differ or are missing: not Guaranteed QoS'
    '/^            requests:/,/^              memory:/s/cpu: "1"/cpu: 500m/|cpu requests and limits differ or are missing: not Guaranteed QoS'
    's/memory: 1536Mi/memory: 1Gi/|resources.limits.memory: not above the 1 GiB block'
    's/cpu: "1"/cpu: "3"/|resources.limits.cpu: not one whole CPU (1), or the two threads of one core (2)'
    's/^  parallelism: 3/  parallelism: 2/|spec.parallelism differs from spec.completions'
    's/^  completionMode: Indexed/  completionMode: NonIndexed/|spec.completionMode: not Indexed'
    's/restartPolicy: Never/restartPolicy: OnFailure/|restartPolicy: not Never'
    's/^  backoffLimitPerIndex: 0/  backoffLimitPerIndex: 2/|spec.backoffLimitPerIndex: not 0'
    's/^  backoffLimitPerIndex: 0/  backoffLimit: 0/|spec.backoffLimit: set: the Job would fail, and stop every other pod'
    's/^          imagePullPolicy: IfNotPresent/          stdin: true/|stdin: latladder would wait for Enter'
    's/^  completions: 3/  completions: three/|spec.completions: must be of type integer'
    's/^        - name: latladder/        - nme: latladder/|spec.template.spec.containers[0]: lacks the field name'
    '/^  activeDeadlineSeconds:/d|spec.activeDeadlineSeconds: not set: an index no node can take would pend for ever'
    '/^      nodeSelector:/,/^        kubernetes.io\/arch:/d|spec.template.spec.nodeSelector: no kubernetes.io/arch'
    '/seccompProfile:/,/type: RuntimeDefault/d|spec.template.spec.containers[0].securityContext.seccompProfile: not RuntimeDefault'
    # An init container with requests and no limits; a sidecar with no resources.
    's/^      containers:/      initContainers:\n        - name: setup\n          image: busybox:1.36\n          resources:\n            requests:\n              cpu: "1"\n              memory: 64Mi\n      containers:/|spec.template.spec.initContainers[0].resources: cpu requests and limits differ or are missing: not Guaranteed QoS'
    's/^      containers:/      initContainers:\n        - name: log-shipper\n          image: busybox:1.36\n          restartPolicy: Always\n      containers:/|spec.template.spec.initContainers[0].resources: memory requests and limits differ or are missing: not Guaranteed QoS'
)
# Quantities compared as quantities: the same manifest written otherwise
# passes (1000m is one CPU; 1.5Gi is 1536Mi).
for same in 's/cpu: "1"/cpu: 1000m/' 's/memory: 1536Mi/memory: 1.5Gi/' 's/cpu: "1"/cpu: 1/'; do
    sed "$same" "$manifest" > "$broken"
    if ! output=$(node "$check/check-manifest.mjs" "$broken"); then
        echo "FAILED: $same: the same quantity written otherwise is refused"
        echo "$output" | sed 's/^/    | /'
        failures=$((failures + 1))
    fi
done
for entry in "${breaks[@]}"; do
    edit=${entry%%|*}
    message=${entry#*|}
    sed "$edit" "$manifest" > "$broken"
    if cmp -s "$manifest" "$broken"; then
        echo "FAILED: the edit $edit changes nothing"
        failures=$((failures + 1))
        continue
    fi
    output=$(node "$check/check-manifest.mjs" "$broken")
    status=$?
    if ((status != 1)) || [[ $output != *"$message"* ]]; then
        echo "FAILED: $edit: status $status, and not: $message"
        echo "$output" | sed 's/^/    | /'
        failures=$((failures + 1))
    fi
done
if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "the manifest passes, and ${#breaks[@]} broken copies of it fail"
