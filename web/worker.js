// SPDX-License-Identifier: MIT
// The page's engine in a Web Worker (after the engine's own script in one
// Blob): the page stays responsive while a long plate is computed.
//
// Request: { id, input: Uint8Array (an IN_FM.txt), title }.
// Replies: { progress: [done, total] } while computing, then { id, plate,
// diagnostics, status, statusText, summary, table, csv, svg }.
"use strict";

const PLATE_FIELDS = ["load_kind", "edge_kind", "e", "nu", "h", "load", "r1", "r2", "ndiv"];
const SUMMARY_FIELDS = ["w_max", "w_max_r", "stress_r_max", "stress_r_max_r", "stress_t_max",
                        "stress_t_max_r", "stress_eq_max", "stress_eq_max_r", "edge_residual",
                        "iterations", "row_count"];
const enginePromise = createPlatebendEngine();
let runs = 0;

// The strict checks' findings: "line<TAB>field<TAB>is_error<TAB>text" lines.
function check(module, path) {
  const pointer = module.ccall("platebend_web_check", "number", ["string"], [path]);
  const text = module.UTF8ToString(pointer);
  module._free(pointer);
  return text.split("\n").filter((line) => line.length > 0).map((line) => {
    const [row, field, isError, ...words] = line.split("\t");
    return { line: Number(row), field: Number(field), isError: isError === "1",
             text: words.join("\t") };
  });
}

// The nine values as main1 reads them (platebend_plate's layout: two
// int32, six doubles from byte 8, an int32 at byte 56).
function read(module, path) {
  const plate = module._malloc(64);
  try {
    if (module.ccall("platebend_read_file", "number", ["string", "number"], [path, plate]) !== 0) {
      return null;
    }
    const ints = module.HEAP32, doubles = module.HEAPF64;
    return {
      load_kind: ints[plate >> 2], edge_kind: ints[(plate >> 2) + 1],
      e: doubles[(plate + 8) >> 3], nu: doubles[(plate + 16) >> 3], h: doubles[(plate + 24) >> 3],
      load: doubles[(plate + 32) >> 3], r1: doubles[(plate + 40) >> 3],
      r2: doubles[(plate + 48) >> 3], ndiv: ints[(plate + 56) >> 2],
    };
  } finally {
    module._free(plate);
  }
}

function solve(module, dir, title) {
  const summary = module._malloc(8 * SUMMARY_FIELDS.length);
  try {
    const status = module.ccall("platebend_web_run", "number",
                                ["string", "string", "string", "number"],
                                [dir + "/IN_FM.txt", dir, title, summary]);
    const reply = {
      status,
      statusText: module.UTF8ToString(
        module.ccall("platebend_status_text", "number", ["number"], [status])),
    };
    if (status === 0) {
      reply.summary = {};
      SUMMARY_FIELDS.forEach((name, i) => { reply.summary[name] = module.HEAPF64[(summary >> 3) + i]; });
      reply.table = module.FS.readFile(dir + "/OUT_M.xls");
      reply.csv = module.FS.readFile(dir + "/rows.csv", { encoding: "utf8" });
      reply.svg = module.FS.readFile(dir + "/plot.svg", { encoding: "utf8" });
    }
    return reply;
  } finally {
    module._free(summary);
  }
}

const CASE_SUMMARY = ["w_max", "w_max_r", "stress_eq_max", "stress_eq_max_r", "governing",
                      "inner_support", "inner_force_per_length", "inner_force", "inner_moment",
                      "outer_support", "outer_force_per_length", "outer_force", "outer_moment",
                      "total_load", "balance_residual", "error_estimate", "row_count"];

// A general case from its TOML text: the program's reader, checks and solver.
function solveCase(module, dir, text) {
  module.FS.writeFile(dir + "/case.toml", text);
  const summary = module._malloc(8 * 18);
  try {
    const status = module.ccall("platebend_web_case", "number", ["string", "string", "number"],
                                [dir + "/case.toml", dir, summary]);
    const reply = { status };
    if (status === 10) {
      reply.errors = module.FS.readFile(dir + "/errors.txt", { encoding: "utf8" })
        .split("\n").filter((line) => line.length > 0).map((line) => {
          const [row, key, ...words] = line.split("\t");
          return { line: Number(row), key, text: words.join("\t") };
        });
    } else if (status === 0) {
      reply.summary = {};
      CASE_SUMMARY.forEach((name, i) => { reply.summary[name] = module.HEAPF64[(summary >> 3) + i]; });
      reply.csv = module.FS.readFile(dir + "/rows.csv", { encoding: "utf8" });
      reply.svg = module.FS.readFile(dir + "/plot.svg", { encoding: "utf8" });
    } else {
      reply.statusText = module.UTF8ToString(
        module.ccall("platebend_status_text", "number", ["number"], [status]));
    }
    return reply;
  } finally {
    module._free(summary);
  }
}

onmessage = async (event) => {
  const { id, input, title, solveDespiteErrors, caseText } = event.data;
  const module = await enginePromise;
  const dir = "/run-" + (++runs);
  module.FS.mkdir(dir);
  try {
    if (caseText !== undefined) {
      postMessage(Object.assign({ id, kind: "case" }, solveCase(module, dir, caseText)));
      return;
    }
    module.FS.writeFile(dir + "/IN_FM.txt", input);
    const diagnostics = check(module, dir + "/IN_FM.txt");
    const plate = read(module, dir + "/IN_FM.txt");
    let reply = { id, plate, diagnostics };
    if (solveDespiteErrors || !diagnostics.some((d) => d.isError)) {
      reply = Object.assign(reply, solve(module, dir, title || "platebend"));
    }
    postMessage(reply);
  } catch (error) {
    postMessage({ id, failure: String(error) });
  } finally {
    for (const name of module.FS.readdir(dir)) {
      if (name !== "." && name !== "..") module.FS.unlink(dir + "/" + name);
    }
    module.FS.rmdir(dir);
  }
};

self.PLATE_FIELDS = PLATE_FIELDS;
