// Checks Kubernetes manifests offline: each object against the API schema
// of its kind (the validators kubernetes-models carries, compiled from the
// Kubernetes OpenAPI document), strictly: a field the schema does not know
// is an error, as the API server's strict field validation makes it. Then
// the latladder Job against what the recipe needs: one pod per node, each
// with one whole CPU and Guaranteed QoS, memory above the 1 GiB block.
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

const here = dirname(fileURLToPath(import.meta.url));
const models = join(here, "node_modules", "kubernetes-models");
const modelsVersion = JSON.parse(readFileSync(join(models, "package.json"), "utf8")).version;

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

// What the latladder Job needs beyond a valid object.
const mebibytes = { Ki: 1 / 1024, Mi: 1, Gi: 1024, Ti: 1024 * 1024, k: 1e3 / 1048576, M: 1e6 / 1048576, G: 1e9 / 1048576 };
function toMebibytes(quantity) {
  const match = /^([0-9.]+)(Ki|Mi|Gi|Ti|k|M|G)?$/.exec(String(quantity));
  return match ? Number(match[1]) * (match[2] ? mebibytes[match[2]] : 1 / 1048576) : NaN;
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
  const apart = (pod.affinity?.podAntiAffinity?.requiredDuringSchedulingIgnoredDuringExecution ?? []).some(
    (term) =>
      term.topologyKey === "kubernetes.io/hostname" &&
      Object.entries(term.labelSelector?.matchLabels ?? {}).length > 0 &&
      Object.entries(term.labelSelector.matchLabels).every(([key, value]) => labels[key] === value),
  );
  if (!apart) {
    errors.push(
      "spec.template.spec.affinity: no required pod anti-affinity on kubernetes.io/hostname over the pods' own labels: two pods could share a node",
    );
  }
  (pod.containers ?? []).forEach((container, i) => {
    const at = `spec.template.spec.containers[${i}]`;
    const requests = container.resources?.requests ?? {};
    const limits = container.resources?.limits ?? {};
    for (const resource of ["cpu", "memory"]) {
      if (limits[resource] === undefined || String(requests[resource] ?? limits[resource]) !== String(limits[resource])) {
        errors.push(`${at}.resources: ${resource} requests and limits differ or are missing: not Guaranteed QoS`);
      }
    }
    if (String(limits.cpu) !== "1") errors.push(`${at}.resources.limits.cpu: not one whole CPU (1)`);
    if (!(toMebibytes(limits.memory) > 1024)) errors.push(`${at}.resources.limits.memory: not above the 1 GiB block`);
    if (container.stdin) errors.push(`${at}.stdin: latladder would wait for Enter at the end`);
  });
  return errors;
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error("usage: check-manifest.mjs FILE...");
  process.exit(2);
}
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
    const errors = [...(await schemaErrors(object)), ...recipeErrors(object)];
    if (errors.length) {
      failed = true;
      for (const error of errors) console.log(`${what}: ${error}`);
    } else {
      console.log(`${what}: valid (${object.apiVersion} ${object.kind}, the schemas of kubernetes-models ${modelsVersion}, no unknown field)`);
    }
  }
}
process.exit(failed ? 1 : 0);
