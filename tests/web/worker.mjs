// SPDX-License-Identifier: MIT
// The page's worker (the engine and web/worker.js, as the page starts it) in
// Node, its engine's exports counted: each case request solves its model
// once, whatever the reply holds (summary, rows, CSV, plot, report). Prints
// one JSON object for exactness_test.py to hold against the native library:
//   texts: [[number, the engine's text of it], ...] for `--numbers`;
//   cases: for each case of `--cases`, { solves, status, governing, method,
//          texts, estimates, rows, summary, tables, tableTexts } (texts the
//          reply's text of every summary value, estimates of its residuals
//          and error estimates, tables the result's tables by name,
//          tableTexts the reply's text of each of their numbers);
//   supports: the reply's support rules;
//   refused: for each support and edge action, whether the engine's checks
//            refuse that action on that support's outer edge.
//
//   node worker.mjs BUILD_WEB_DIR NUMBERS_AND_CASES.json
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import vm from "node:vm";

const [built, request] = process.argv.slice(2);
const { numbers, cases } = JSON.parse(readFileSync(request, "utf8"));
const holder = {};
vm.runInNewContext(readFileSync(join(resolve(built), "worker-source.js"), "utf8"), holder);

// The worker's global scope: Node's, as the engine's Node build expects,
// with postMessage taking the replies.
let replies = [];
const scope = vm.createContext({
  process, require: createRequire(import.meta.url), Buffer, console, URL, WebAssembly,
  TextDecoder, TextEncoder, setTimeout, clearTimeout, performance, __dirname: resolve(built),
  postMessage: (message) => replies.push(message),
});
vm.runInContext(holder.PLATEBEND_WORKER_SOURCE, scope);
const engine = await vm.runInContext("enginePromise", scope);

// Every call of an entry that solves, by name (an export that binds itself
// on its first call sets its property again: the count stays in front).
const calls = {};
for (const name of Object.keys(engine).filter((n) => /^_platebend.*(solve|run|files)/.test(n))) {
  let entry = engine[name];
  const counted = (...args) => {
    calls[name] = (calls[name] ?? 0) + 1;
    return entry(...args);
  };
  Object.defineProperty(engine, name, { get: () => counted, set: (f) => { entry = f; } });
}

async function ask(message) {
  replies = [];
  await scope.onmessage({ data: message });
  const answers = replies.filter((reply) => !reply.progress);
  if (answers.length !== 1) throw new Error(`${answers.length} replies to one request`);
  if (answers[0].failure) throw new Error(answers[0].failure);
  return answers[0];
}

const out = { cases: [] };
for (const fields of cases) {
  for (const name of Object.keys(calls)) delete calls[name];
  const reply = await ask({ id: 1, kind: "case", fields });
  const summaryTexts = Object.values(reply.summary ?? {}).map((v) => [v, reply.texts?.get(v)]);
  const estimates = [...(reply.estimateTexts ?? new Map())];
  out.cases.push({ solves: { ...calls }, status: reply.status, errors: reply.errors,
                   governing: reply.governing, method: reply.method, texts: summaryTexts,
                   estimates: estimates.map(([v, t]) => [Number.isNaN(v) ? "nan" : v, t]),
                   rows: reply.rows, summary: reply.summary,
                   // The result's tables, each column as a list, every number
                   // with the text the reply gives it.
                   tables: Object.fromEntries(Object.entries(reply.tables ?? {}).map(
                     ([name, table]) => [name, { rows: table.rows, columns: Object.fromEntries(
                       Object.entries(table.columns).map(([c, v]) => [c, [...v]])) }])),
                   tableTexts: Object.values(reply.tables ?? {}).flatMap((table) =>
                     Object.values(table.columns).flatMap((v) => [...v]))
                     .map((v) => [v, reply.texts?.get(v)]),
                   csv: reply.csv?.length ?? 0, svg: reply.svg?.length ?? 0,
                   report: reply.report?.length ?? 0 });
  out.supports = reply.supports;
}

// The engine's text of each number, as the worker asks for it.
const pointer = engine._malloc(numbers.length * 8);
engine.HEAPF64.set(numbers, pointer >> 3);
const texts = engine.UTF8ToString(engine._platebend_web_number_texts(pointer, numbers.length, 6));
engine._free(pointer);
out.texts = numbers.map((v, i) => [v, texts.split("\n")[i]]);

// Whether the engine's checks refuse each edge action on each support.
const base = [["plate.inner_radius", "0"], ["plate.outer_radius", "100"],
              ["plate.thickness", "10"], ["plate.youngs_modulus", "200000"],
              ["plate.poisson_ratio", "0.3"], ["pressure[0].value", "0.1"],
              ["edge.outer.stiffness", ""]];
out.refused = {};
for (const support of Object.keys(out.supports)) {
  out.refused[support] = {};
  for (const action of ["stiffness", "moment", "rotation", "displacement"]) {
    const fields = [...base.filter(([key]) => key !== `edge.outer.${action}` &&
                                              !(support === "elastic" && key === "edge.outer.stiffness")),
                    ["support.outer", support], [`edge.outer.${action}`, "0.5"]];
    if (support === "elastic" && action !== "stiffness") fields.push(["edge.outer.stiffness", "1000"]);
    const reply = await ask({ id: 1, kind: "case", fields: fields.filter(([, v]) => v !== "") });
    out.refused[support][action] =
      (reply.errors ?? []).some((e) => e.key === `edge.outer.${action}`);
  }
}
console.log(JSON.stringify(out));
