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
    's/^                matchLabels:/                matchExpressions: [{key: app.kubernetes.io\/name, operator: NotIn, values: [latladder]}]/; /^                  app.kubernetes.io\/name: latladder/d|no required pod anti-affinity on kubernetes.io/hostname over the pods'"'"' own labels'
    's/^                  app.kubernetes.io\/name: latladder/                  app: latladder/|no required pod anti-affinity on kubernetes.io/hostname over the pods'"'"' own labels'
    '/^            limits:/,/^              memory:/s/memory: 1536Mi/memory: 2Gi/|memory requests and limits differ or are missing: not Guaranteed QoS'
    '/^            requests:/,/^              memory:/s/cpu: "1"/cpu: 500m/|cpu requests and limits differ or are missing: not Guaranteed QoS'
    's/memory: 1536Mi/memory: 1Gi/|resources.limits.memory: below the 1031Mi a run is measured to need: the pod would be killed for its memory'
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
    # The restricted Pod Security level, control by control.
    '/seccompProfile:/,/type: RuntimeDefault/d|spec.template.spec.containers[0].securityContext.seccompProfile.type: breaks the restricted Pod Security level'"'"'s control seccomp-strict'
    's/^            allowPrivilegeEscalation: false/            privileged: true\n            allowPrivilegeEscalation: false/|spec.template.spec.containers[0].securityContext.privileged: breaks the restricted Pod Security level'"'"'s control privileged-containers'
    's/^      enableServiceLinks: false/      enableServiceLinks: false\n      hostPID: true/|spec.template.spec.hostPID: breaks the restricted Pod Security level'"'"'s control host-namespaces'
    's/^      containers:/      volumes:\n        - name: root\n          hostPath:\n            path: \/\n      containers:/|spec.template.spec.volumes[0].hostPath: breaks the restricted Pod Security level'"'"'s control host-path-volumes'
    's/runAsUser: 65534/runAsUser: 0/; /runAsNonRoot: true/d|spec.template.spec.containers[0].securityContext.runAsUser: breaks the restricted Pod Security level'"'"'s control running-as-non-root-user'
    's/runAsUser: 65534/runAsUser: 0/; /runAsNonRoot: true/d|spec.template.spec.containers[0].securityContext.runAsNonRoot: breaks the restricted Pod Security level'"'"'s control running-as-non-root'
    '/allowPrivilegeEscalation: false/d|spec.template.spec.containers[0].securityContext.allowPrivilegeEscalation: breaks the restricted Pod Security level'"'"'s control privilege-escalation'
    's/^              drop: \["ALL"\]/              add: [SYS_ADMIN, SYS_NICE]/|spec.template.spec.containers[0].securityContext.capabilities.add: breaks the restricted Pod Security level'"'"'s control capabilities'
    's/^              drop: \["ALL"\]/              add: [SYS_ADMIN, SYS_NICE]/|breaks the restricted Pod Security level'"'"'s control capabilities-strict'
    # Memory below what a run is measured to need, every pod killed for it.
    's/memory: 1536Mi/memory: 1025Mi/|spec.template.spec.containers[0].resources.limits.memory: below the 1031Mi a run is measured to need'
    # An image that may differ from pod to pod.
    's/image: localhost\/latladder:1.0.0/image: localhost\/latladder:latest/; s/imagePullPolicy: IfNotPresent/imagePullPolicy: Always/|spec.template.spec.containers[0].image: localhost/latladder:latest: a mutable tag (latest)'
    's/imagePullPolicy: IfNotPresent/imagePullPolicy: Always/|spec.template.spec.containers[0].imagePullPolicy: Always, of a tag'
    's/image: localhost\/latladder:1.0.0/image: localhost\/latladder/; /imagePullPolicy:/d|spec.template.spec.containers[0].imagePullPolicy: Always, of a tag'
    # Every taint tolerated.
    's/^      restartPolicy: Never/      restartPolicy: Never\n      tolerations:\n        - operator: Exists/|spec.template.spec.tolerations[0]: tolerates every taint'
    # An init container with requests and no limits; a sidecar with no resources.
    's/^      containers:/      initContainers:\n        - name: setup\n          image: busybox:1.36\n          resources:\n            requests:\n              cpu: "1"\n              memory: 64Mi\n      containers:/|spec.template.spec.initContainers[0].resources: cpu requests and limits differ or are missing: not Guaranteed QoS'
    's/^      containers:/      initContainers:\n        - name: log-shipper\n          image: busybox:1.36\n          restartPolicy: Always\n      containers:/|spec.template.spec.initContainers[0].resources: memory requests and limits differ or are missing: not Guaranteed QoS'
)
# Correct rewrites pass: quantities compared as quantities (1000m is one
# CPU; 1.5Gi is 1536Mi), both threads of one core, the memory the run is
# measured to need, a version pinned by digest, the anti-affinity as
# matchExpressions, a toleration of one taint.
rewrites=(
    's/cpu: "1"/cpu: 1000m/'
    's/memory: 1536Mi/memory: 1.5Gi/'
    's/cpu: "1"/cpu: 1/'
    's/cpu: "1"/cpu: "2"/'
    's/memory: 1536Mi/memory: 1031Mi/'
    's/image: localhost\/latladder:1.0.0/image: localhost\/latladder@sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/; s/imagePullPolicy: IfNotPresent/imagePullPolicy: Always/'
    's/^                matchLabels:/                matchExpressions: [{key: app.kubernetes.io\/name, operator: In, values: [latladder]}]/; /^                  app.kubernetes.io\/name: latladder/d'
    's/^      restartPolicy: Never/      restartPolicy: Never\n      tolerations:\n        - key: dedicated\n          operator: Exists\n          effect: NoSchedule/'
)
for same in "${rewrites[@]}"; do
    sed "$same" "$manifest" > "$broken"
    if cmp -s "$manifest" "$broken"; then
        echo "FAILED: the rewrite $same changes nothing"
        failures=$((failures + 1))
    elif ! output=$(node "$check/check-manifest.mjs" "$broken"); then
        echo "FAILED: $same: a correct rewrite is refused"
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
echo "the manifest passes, ${#rewrites[@]} correct rewrites of it pass, and ${#breaks[@]} broken copies of it fail"
