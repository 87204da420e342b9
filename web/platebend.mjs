// SPDX-License-Identifier: MIT
// platebend for JavaScript programs (Node, or a page that bundles modules):
// the library's own calculation, compiled to WebAssembly.
//
//   import { solve, table } from "./platebend.mjs";
//   const plate = { load_kind: 1, edge_kind: 0, e: 206000, nu: 0.3, h: 10,
//                   load: 0.1, r1: 10, r2: 100, ndiv: 50 };
//   const result = await solve(plate);   // Float64Arrays, like the Python result
//   const bytes = await table(plate);    // OUT_M.xls, byte for byte main1's
//
// A plate's values are numbers, or strings the input file would hold
// ("nan", "-nan", "0x1.8p3"): they reach the library as the text of an
// IN_FM.txt, read with main1's rules.

export const PARAMETERS = ["load_kind", "edge_kind", "e", "nu", "h", "load", "r1", "r2", "ndiv"];
export const ROW_FIELDS = ["r", "w", "slope", "curvature", "moment_r", "stress_r", "pitch_error",
                           "moment_t", "stress_t", "stress_eq"];

let engine = null;

// Node loads the engine as CommonJS (its ES module build needs a browser);
// a browser imports the ES module.
async function ready() {
  if (engine === null) {
    engine = (async () => {
      let create;
      if (typeof process === "object" && process.versions && process.versions.node) {
        const { createRequire } = await import("node:module");
        create = createRequire(import.meta.url)("./platebend-engine.cjs");
      } else {
        create = (await import("./platebend-engine.mjs")).default;
      }
      return create();
    })();
  }
  return engine;
}

/** The error of a call the library refused; `status` is its status code. */
export class PlateError extends Error {
  constructor(status, text) {
    super(text);
    this.name = "PlateError";
    this.status = status;
  }
}

// A value as the input file writes it. Number's own text is the shortest
// that reads back as the same double; a NaN keeps its sign, zero its sign.
function valueText(v) {
  if (typeof v !== "number") return String(v);
  if (Number.isNaN(v)) {
    const bits = new DataView(new Float64Array([v]).buffer);
    return bits.getUint8(7) & 0x80 ? "-nan" : "nan";
  }
  if (Object.is(v, -0)) return "-0";
  if (v === Infinity) return "inf";
  if (v === -Infinity) return "-inf";
  return String(v);
}

/** The text of an IN_FM.txt holding the plate's nine values. */
export function inputText(plate) {
  const lines = ["platebend"];
  for (const name of PARAMETERS) {
    if (!(name in plate)) throw new TypeError(`platebend: the plate has no "${name}"`);
    lines.push(`${name}\t\t${valueText(plate[name])}`);
  }
  return lines.join("\n") + "\n";
}

function refuse(module, status) {
  const text = module.UTF8ToString(module.ccall("platebend_status_text", "number", ["number"],
                                                [status]));
  throw new PlateError(status, `platebend: ${text}`);
}

let calls = 0;

// Runs one call in a fresh directory of the engine's memory file system.
function inDirectory(module, body) {
  const dir = `/call-${++calls}`;
  module.FS.mkdir(dir);
  try {
    return body(dir);
  } finally {
    for (const name of module.FS.readdir(dir)) {
      if (name !== "." && name !== "..") module.FS.unlink(`${dir}/${name}`);
    }
    module.FS.rmdir(dir);
  }
}

/**
 * Solves a plate as main1 does: one Float64Array per quantity (the table's
 * columns, then the tangential moment and stress and the von Mises stress),
 * ndiv + 1 long, the summary, and the library's warnings on the result
 * (`warnings`: texts, where the plate is too thick or bends too far for the
 * theory).
 */
export async function solve(plate) {
  const module = await ready();
  return inDirectory(module, (dir) => {
    module.FS.writeFile(`${dir}/IN_FM.txt`, inputText(plate));
    const status = module.ccall("platebend_web_run", "number", ["string", "string", "string"],
                                [`${dir}/IN_FM.txt`, dir, "platebend"]);
    if (status !== 0) refuse(module, status);
    const bytes = module.FS.readFile(`${dir}/rows.bin`);
    const all = new Float64Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 8);
    const count = all.length / ROW_FIELDS.length;
    const result = { rows: count };
    ROW_FIELDS.forEach((name, column) => {
      const values = new Float64Array(count);
      for (let k = 0; k < count; ++k) values[k] = all[k * ROW_FIELDS.length + column];
      result[name] = values;
    });
    // The summary by name: the names, then their doubles in that order.
    const names = module.FS.readFile(`${dir}/summary.txt`, { encoding: "utf8" }).split("\n");
    const summary = module.FS.readFile(`${dir}/summary.bin`);
    const numbers = new Float64Array(summary.buffer, summary.byteOffset, summary.byteLength / 8);
    numbers.forEach((value, i) => { result[names[i]] = value; });
    // Where the plate leaves thin-plate, small-deflection theory: the
    // library's warnings ("warning: the thickness ..."), none for most plates.
    result.warnings = module.FS.readFile(`${dir}/warnings.txt`, { encoding: "utf8" })
      .split("\n").filter((line) => line !== "").map((line) => line.slice(line.indexOf("\t") + 1));
    result.table = module.FS.readFile(`${dir}/OUT_M.xls`);
    result.csv = module.FS.readFile(`${dir}/rows.csv`, { encoding: "utf8" });
    result.svg = module.FS.readFile(`${dir}/plot.svg`, { encoding: "utf8" });
    return result;
  });
}

/** The bytes main1 writes to OUT_M.xls for the plate, as a Uint8Array. */
export async function table(plate) {
  const module = await ready();
  return inDirectory(module, (dir) => {
    module.FS.writeFile(`${dir}/IN_FM.txt`, inputText(plate));
    const status = module.ccall("platebend_run_files", "number", ["string", "string"],
                                [`${dir}/IN_FM.txt`, `${dir}/OUT_M.xls`]);
    if (status !== 0) refuse(module, status);
    return module.FS.readFile(`${dir}/OUT_M.xls`);
  });
}

/**
 * The plate in an input file's bytes, read with main1's rules: each value
 * as the shortest text that reads back as it ("nan", "-nan", "-0" kept), so
 * that table() and solve() of the result see exactly the file's values.
 */
export async function readInput(bytes) {
  const module = await ready();
  return inDirectory(module, (dir) => {
    module.FS.writeFile(`${dir}/IN_FM.txt`, bytes);
    const pointer = module.ccall("platebend_web_read", "number", ["string"], [`${dir}/IN_FM.txt`]);
    if (pointer === 0) refuse(module, 1);
    const lines = module.UTF8ToString(pointer).split("\n");
    module._free(pointer);
    const plate = {};
    PARAMETERS.forEach((name, i) => { plate[name] = lines[i]; });
    return plate;
  });
}

/** The library's version, "MAJOR.MINOR.PATCH". */
export async function version() {
  const module = await ready();
  return module.UTF8ToString(module.ccall("platebend_version", "number", [], []));
}
