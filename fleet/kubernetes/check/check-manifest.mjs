// Checks Kubernetes manifests offline: each object against the API schema
// of its kind (the validators kubernetes-models carries, compiled from the
// Kubernetes OpenAPI document), strictly: a field the schema does not know
// is an error, as the API server's strict field validation makes it. Each
// pod template against every control of the restricted Pod Security
// Standard (privileged, host namespaces, host paths and ports, volume
// types, running as non-root, privilege escalation, capabilities, seccomp,
// AppArmor, SELinux, /proc mount, sysctls), as @monokle/validation's
// pod-security-standards plugin evaluates them (stricter in one place: it
// wants runAsNonRoot on each container, not only on the pod). Then the
// latladder Job against what the recipe needs: one pod per node, each with
// one whole CPU (or both threads of one core) and Guaranteed QoS (every
// container, init containers and sidecars too, quantities compared as
// quantities: 1000m is 1), memory at or above what a run is measured to
// need, a deadline, a node selector on the image's architecture, no image
// that may differ from pod to pod, and no toleration of every taint.
//
//   npm ci --prefix fleet/kubernetes/check
//   node fleet/kubernetes/check/check-manifest.mjs fleet/kubernetes/latladder-job.yaml
//
// Exit status: 0 when every object passes, 1 when one does not, 2 when a
// file cannot be read or parsed.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseAllDocuments } from "yaml";
import { DefaultPluginLoader, MonokleValidator, ResourceParser } from "@monokle/validation";

const here = dirname(fileURLToPath(import.meta.url));
const models = join(here, "node_modules", "kubernetes-models");
const modelsVersion = JSON.parse(readFileSync(join(models, "package.json"), "utf8")).version;
const monokleVersion = JSON.parse(readFileSync(join(here, "node_modules", "@monokle", "validation", "package.json"), "utf8")).version;

// batch/v1 Job -> IoK8sApiBatchV1Job, v1 Pod -> IoK8sApiCoreV1Pod,
// rbac.authorization.k8s.io/v1 Role -> IoK8sApiRbacV1Role.
function schemaName(apiVersion, kind) {
  const [group, version] = apiVersion.includes("/") ? apiVersion.split("/") : ["core", apiVersion];
  const title = (word) => word.charAt(0).toUpperCase() + word.slice(1);
  return `IoK8sApi${title(group.split(".")[0])}${title(version)}${kind}`;
}

// The object as the validator reads it, and the fields it never read: a
// compiled schema reads each field it knows by name and lists the keys of
// a map (labels, resources) only where any key is allowed.
function watched(value, path, checks) {
  if (value === null || typeof value !== "object") return value;
  const read = new Set();
  let listed = false;
  const keys = Array.isArray(value) ? [] : Object.keys(value);
  const copy = Array.isArray(value)
    ? value.map((item, i) => watched(item, `${path}[${i}]`, checks))
    : Object.fromEntries(keys.map((key) => [key, watched(value[key], path ? `${path}.${key}` : key, checks)]));
  checks.push(() => (listed ? [] : keys.filter((key) => !read.has(key)).map((key) => (path ? `${path}.${key}` : key))));
  return new Proxy(copy, {
    get(target, key, receiver) {
      if (typeof key === "string") read.add(key);
      return Reflect.get(target, key, receiver);
    },
    has(target, key) {
      if (typeof key === "string") read.add(key);
      return Reflect.has(target, key);
    },
    ownKeys(target) {
      listed = true;
      return Reflect.ownKeys(target);
    },
  });
}

async function schemaErrors(object) {
  if (typeof object?.apiVersion !== "string" || typeof object?.kind !== "string") {
    return ["no apiVersion and kind"];
  }
  const name = schemaName(object.apiVersion, object.kind);
  let validate;
  try {
    ({ validate } = await import(pathToFileURL(join(models, "_schemas", `${name}.mjs`)).href));
  } catch {
    return [`${object.apiVersion} ${object.kind}: no such kind in the Kubernetes API`];
  }
  const checks = [];
  const errors = [];
  if (!validate(watched(object, "", checks))) {
    for (const error of validate.errors) errors.push(schemaError(error));
  }
  // Only the outermost unknown field: what lies under it was never read.
  const unknown = checks.flatMap((check) => check());
  for (const field of unknown) {
    if (!unknown.some((outer) => field.startsWith(`${outer}.`) || field.startsWith(`${outer}[`))) {
      errors.push(`${field}: no such field in ${object.apiVersion} ${object.kind}`);
    }
  }
  return errors;
}

// /spec/template/spec/containers/0/name -> spec.template.spec.containers[0].name
function schemaError({ instancePath, keyword, params }) {
  const at = instancePath.split("/").slice(1).reduce((path, part) => (/^[0-9]+$/.test(part) ? `${path}[${part}]` : path ? `${path}.${part}` : part), "");
  const what = {
    required: () => `lacks the field ${params.missingProperty}`,
    type: () => `must be of type ${params.type}`,
    enum: () => `must be one of ${params.allowedValues.join(", ")}`,
    format: () => `must be a ${params.format}`,
  }[keyword];
  return `${at || "the object"}: ${what ? what() : `fails ${keyword} ${JSON.stringify(params)}`}`;
}

// The restricted Pod Security Standard, as @monokle/validation evaluates
// it: every rule of its pod-security-standards plugin (the baseline's and
// the restricted level's), each result with the field it is about and the
// control it breaks, in the plugin's own words.
const podSecurity = "pod-security-standards";
async function podSecurityValidator() {
  const validator = new MonokleValidator({ loader: new DefaultPluginLoader(), parser: new ResourceParser() });
  await validator.preload({ plugins: { [podSecurity]: true } });
  const rules = validator.rules[podSecurity] ?? [];
  if (rules.length === 0) throw new Error(`@monokle/validation has no ${podSecurity} rules`);
  await validator.preload({
    plugins: { [podSecurity]: true },
    rules: Object.fromEntries(rules.map((rule) => [`${podSecurity}/${rule.name}`, "err"])),
  });
  return { validator, rules: new Map(rules.map((rule) => [rule.id, rule])) };
}

async function podSecurityErrors({ validator, rules }, object, file, text) {
  const resource = {
    id: "object", fileId: file, filePath: file, fileOffset: 0, text,
    name: object.metadata?.name ?? "", apiVersion: object.apiVersion, kind: object.kind,
    namespace: object.metadata?.namespace, content: object,
  };
  const response = await validator.validate({ resources: [resource] });
  return response.runs.flatMap((run) =>
    run.results.map((result) => {
      const rule = rules.get(result.ruleId);
      const field = result.locations?.flatMap((location) => location.logicalLocations ?? [])
        .find((location) => location.kind === "element")?.fullyQualifiedName;
      // spec.template.spec.containers.0.securityContext -> ...containers[0].securityContext
      const at = (field ?? "the pod").replace(/\.([0-9]+)(?=\.|$)/g, "[$1]");
      return `${at}: breaks the restricted Pod Security level's control ${rule?.name ?? result.ruleId} (${result.ruleId}: ${result.message.text})`;
    }),
  );
}

// What the latladder Job needs beyond a valid object.

// The memory a whole latladder run holds at its peak (its 1 GiB block, the
// block's list and the program), measured as its maximum resident set
// size: 1055456 KiB on machine D (AMD EPYC family 26 under KVM),
// 2027-01-05, /usr/bin/time -v latladder </dev/null. A limit below it
// would have every pod killed for its memory at the last region.
const measuredPeakMemory = 1055456 * 2 ** 10;

// A quantity as a number: CPUs ("1", 1, "1000m", "0.5") or bytes ("1536Mi",
// "1.5Gi", "1610612736", "1.6G", "16e8"); NaN when it is none.
const suffixes = {
  n: 1e-9, u: 1e-6, m: 1e-3, "": 1, k: 1e3, M: 1e6, G: 1e9, T: 1e12, P: 1e15, E: 1e18,
  Ki: 2 ** 10, Mi: 2 ** 20, Gi: 2 ** 30, Ti: 2 ** 40, Pi: 2 ** 50, Ei: 2 ** 60,
};
function quantity(value) {
  if (typeof value === "number") return value;
  const match = /^([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+))(?:(Ki|Mi|Gi|Ti|Pi|Ei|[numkMGTPE])|[eE]([+-]?[0-9]+))?$/.exec(String(value ?? ""));
  if (!match) return NaN;
  const scale = match[3] !== undefined ? 10 ** Number(match[3]) : suffixes[match[2] ?? ""];
  return Number(match[1]) * scale;
}
const sameQuantity = (a, b) => {
  const x = quantity(a);
  const y = quantity(b);
  return Number.isFinite(x) && Number.isFinite(y) && Math.abs(x - y) <= 1e-9 * Math.max(1, Math.abs(x));
};

// Every container of the pod: its containers, its init containers (a
// sidecar is one, with restartPolicy Always) and its ephemeral ones.
function allContainers(pod) {
  return [
    ...(pod.containers ?? []).map((c, i) => [`spec.template.spec.containers[${i}]`, c]),
    ...(pod.initContainers ?? []).map((c, i) => [`spec.template.spec.initContainers[${i}]`, c]),
    ...(pod.ephemeralContainers ?? []).map((c, i) => [`spec.template.spec.ephemeralContainers[${i}]`, c]),
  ];
}

// Whether a label selector (matchLabels and matchExpressions, as the API
// reads them) selects a pod with these labels; a selector with no
// requirement selects nothing here, since it would keep the pods apart
// from every other pod, not from each other.
function selects(selector, labels) {
  const expressions = [
    ...Object.entries(selector?.matchLabels ?? {}).map(([key, value]) => ({ key, operator: "In", values: [value] })),
    ...(selector?.matchExpressions ?? []),
  ];
  const holds = {
    In: ({ key, values }) => key in labels && (values ?? []).includes(labels[key]),
    NotIn: ({ key, values }) => !(key in labels && (values ?? []).includes(labels[key])),
    Exists: ({ key }) => key in labels,
    DoesNotExist: ({ key }) => !(key in labels),
  };
  return expressions.length > 0 && expressions.every((expression) => holds[expression.operator]?.(expression) ?? false);
}

// An image that may differ from one pod to another: a tag that is moved by
// convention (latest, or none), or any tag pulled anew for each pod.
function imageErrors(at, container) {
  const image = String(container.image ?? "");
  const pinned = image.includes("@sha256:");
  const tag = /:([^:/@]+)$/.exec(image.split("@")[0])?.[1];
  const errors = [];
  if (!pinned && (tag === undefined || tag === "latest")) {
    errors.push(`${at}.image: ${image}: a mutable tag (${tag ?? "none"}): the nodes may run different images; name a version or a digest`);
  }
  // Kubernetes pulls latest (or no tag) always where no policy is given.
  const policy = container.imagePullPolicy ?? (tag === undefined || tag === "latest" ? "Always" : "IfNotPresent");
  if (!pinned && policy === "Always") {
    errors.push(`${at}.imagePullPolicy: Always, of a tag: a pod may pull another image than the one before it; use IfNotPresent or a digest`);
  }
  return errors;
}

function recipeErrors(job) {
  if (job.kind !== "Job" || job.metadata?.name !== "latladder") return [];
  const errors = [];
  const spec = job.spec ?? {};
  const pod = spec.template?.spec ?? {};
  const labels = spec.template?.metadata?.labels ?? {};
  if (spec.completionMode !== "Indexed") errors.push("spec.completionMode: not Indexed: the pods are not one per index");
  if (spec.parallelism !== spec.completions) {
    errors.push("spec.parallelism differs from spec.completions: later pods would land on nodes measured already");
  }
  if (pod.restartPolicy !== "Never") errors.push("spec.template.spec.restartPolicy: not Never: a node could run twice");
  if (spec.backoffLimitPerIndex !== 0) {
    errors.push("spec.backoffLimitPerIndex: not 0: a failed pod would start again, perhaps on a node measured already");
  }
  if (spec.backoffLimit !== undefined) {
    errors.push("spec.backoffLimit: set: the Job would fail, and stop every other pod, once that many pods failed");
  }
  if (!(Number.isInteger(spec.activeDeadlineSeconds) && spec.activeDeadlineSeconds > 0)) {
    errors.push("spec.activeDeadlineSeconds: not set: an index no node can take would pend for ever");
  }
  if (!pod.nodeSelector?.["kubernetes.io/arch"]) {
    errors.push("spec.template.spec.nodeSelector: no kubernetes.io/arch: a pod could land on a node the image cannot run on");
  }
  const apart = (pod.affinity?.podAntiAffinity?.requiredDuringSchedulingIgnoredDuringExecution ?? []).some(
    (term) => term.topologyKey === "kubernetes.io/hostname" && selects(term.labelSelector, labels),
  );
  if (!apart) {
    errors.push(
      "spec.template.spec.affinity: no required pod anti-affinity on kubernetes.io/hostname over the pods' own labels: two pods could share a node",
    );
  }
  (pod.tolerations ?? []).forEach((toleration, i) => {
    if (toleration.operator === "Exists" && !toleration.key) {
      errors.push(
        `spec.template.spec.tolerations[${i}]: tolerates every taint: pods would land on nodes that are cordoned off, not ready or kept for others`,
      );
    }
  });
  for (const [at, container] of allContainers(pod)) {
    const requests = container.resources?.requests ?? {};
    const limits = container.resources?.limits ?? {};
    // Guaranteed QoS: every container, init containers and sidecars too,
    // with cpu and memory limits, and requests (where given) equal to them.
    for (const resource of ["cpu", "memory"]) {
      if (limits[resource] === undefined || !sameQuantity(requests[resource] ?? limits[resource], limits[resource])) {
        errors.push(`${at}.resources: ${resource} requests and limits differ or are missing: not Guaranteed QoS`);
      }
    }
    errors.push(...imageErrors(at, container));
  }
  (pod.containers ?? []).forEach((container, i) => {
    const at = `spec.template.spec.containers[${i}]`;
    const limits = container.resources?.limits ?? {};
    if (container.name !== "latladder") return;
    if (!sameQuantity(limits.cpu, 1) && !sameQuantity(limits.cpu, 2)) {
      errors.push(`${at}.resources.limits.cpu: not one whole CPU (1), or the two threads of one core (2)`);
    }
    if (!(quantity(limits.memory) >= measuredPeakMemory)) {
      errors.push(
        `${at}.resources.limits.memory: below the ${Math.ceil(measuredPeakMemory / 2 ** 20)}Mi a run is measured to need: the pod would be killed for its memory`,
      );
    }
    if (container.stdin) errors.push(`${at}.stdin: latladder would wait for Enter at the end`);
  });
  return errors;
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error("usage: check-manifest.mjs FILE...");
  process.exit(2);
}
const security = await podSecurityValidator();
let failed = false;
for (const file of files) {
  let documents;
  try {
    documents = parseAllDocuments(readFileSync(file, "utf8"));
  } catch (error) {
    console.error(`${file}: cannot be read: ${error.message}`);
    process.exit(2);
  }
  for (const [index, document] of documents.entries()) {
    if (document.errors.length) {
      console.error(`${file}: not YAML: ${document.errors[0].message}`);
      process.exit(2);
    }
    const object = document.toJS();
    if (object === null) continue;
    const what = `${file}: ${object.kind ?? "object"} ${object.metadata?.name ?? index + 1}`;
    const errors = [
      ...(await schemaErrors(object)),
      ...(await podSecurityErrors(security, object, file, String(document))),
      ...recipeErrors(object),
    ];
    if (errors.length) {
      failed = true;
      for (const error of errors) console.log(`${what}: ${error}`);
    } else {
      console.log(`${what}: valid (${object.apiVersion} ${object.kind}, the schemas of kubernetes-models ${modelsVersion}, no unknown field; the restricted Pod Security level, @monokle/validation ${monokleVersion})`);
    }
  }
}
process.exit(failed ? 1 : 0);
