// SPDX-License-Identifier: MIT
// The page's engine in a Web Worker (after the engine's own script in one
// Blob): the page stays responsive while a long plate is computed.
//
// Requests and replies:
//   { id, input: Uint8Array (an IN_FM.txt), title, solveDespiteErrors }
//     -> { progress: [done, total] } while computing, then { id, plate (the
//        nine values' texts in the file's order), diagnostics, status,
//        statusText, summary, texts, estimateTexts, warnings: [{ field, text }],
//        table, csv, svg }
//   { id, kind: "case", fields: [[key, text], ...] } (a model's keys, the
//        lists' entries as "pressure[N].value", in the order of N)
//     -> { id, kind: "case", errors: [{ key, text }], materials, supports, keys }
//        for a refused model, or { id, kind: "case", status, statusText,
//        materials, supports, keys (the library's, as platebend_model_key_name
//        names them), model, method, summary, governing, texts,
//        estimateTexts, columns, rows, tables: { name: { rows, columns } },
//        messages: [{ severity, key, text }], csv, svg, report, hoverRows,
//        ticks: { column: [values] }, differences: { name: [difference,
//        percent] } } (a request's `reference`, { name: value }, is a kept
//        result's main values: the differences are this result's from it)
//   `texts` maps every number the reply's summary shows (values, the
//   columns' ends, the tables' numbers, the support forces' sum) to the library's text of it,
//   `estimateTexts` its residuals and error estimates (two digits); `method`
//   is how the library solved it ("closed form", "numerical", "large
//   deflection");
//   `supports` is what each support takes and gives (supportRules).
//   { id, kind: "read", text } (a case file's text)
//     -> { id, kind: "read", status, statusText, findings: [{ line, text }],
//        fields: [[key, value], ...] } the case as the library read it: every
//        key it holds (the lists' entries as "pressure[N].value"), numbers
//        as doubles, texts as texts
//   any request -> { id, kind, failure } when the engine fails
// The page gives each form its own worker, one request at a time, and
// terminates a worker whose run is superseded or stopped.
"use strict";

const enginePromise = createPlatebendEngine();
let runs = 0;

// A text the engine allocated, taken and freed; null for a null pointer.
function takeText(module, pointer) {
  if (pointer === 0) return null;
  const text = module.UTF8ToString(pointer);
  module._free(pointer);
  return text;
}

function lines(text) {
  return text.split("\n").filter((line) => line.length > 0);
}

function statusText(module, status) {
  return module.UTF8ToString(module._platebend_status_text(status));
}

// The strict checks' findings: "line<TAB>field<TAB>is_error<TAB>text" lines.
function check(module, path) {
  const text = takeText(module, module.ccall("platebend_web_check", "number", ["string"], [path]));
  return lines(text).map((line) => {
    const [row, field, isError, ...words] = line.split("\t");
    return { line: Number(row), field: Number(field), isError: isError === "1",
             text: words.join("\t") };
  });
}

// The nine values as main1 reads them, each as the shortest text that reads
// back as it, in the file's order; null for a file that cannot be read.
function read(module, path) {
  const text = takeText(module, module.ccall("platebend_web_read", "number", ["string"], [path]));
  return text === null ? null : text.split("\n").slice(0, -1);
}

// Values by name: the names in NAME.txt, their doubles in NAME.bin.
function namedValues(module, dir, name) {
  const names = lines(module.FS.readFile(`${dir}/${name}.txt`, { encoding: "utf8" }));
  const bytes = module.FS.readFile(`${dir}/${name}.bin`);
  const values = new Float64Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 8);
  return Object.fromEntries(names.map((n, i) => [n, values[i]]));
}

// The library's text of each number, as the summaries print them (with
// `digits` 6 a value's six significant digits, with 2 a residual's or an
// estimate's two): a Map from the number to its text.
function numberTexts(module, numbers, digits = 6) {
  const values = [...new Set([0, ...numbers])];
  const pointer = module._malloc(values.length * 8);
  if (pointer === 0) throw new Error("out of memory");
  try {
    module.HEAPF64.set(values, pointer >> 3);
    const text = takeText(module, module._platebend_web_number_texts(pointer, values.length,
                                                                     digits));
    if (text === null) throw new Error("out of memory");
    const texts = text.split("\n");
    return new Map(values.map((v, i) => [v, texts[i]]));
  } finally {
    module._free(pointer);
  }
}

// What each support takes and gives, as the library's checks and summary
// have it: { name: { actions: ["moment", ...], force, moment } }, force
// where it holds the deflection, moment where it holds or resists the slope.
function supportRules(module) {
  const text = takeText(module, module._platebend_web_support_rules());
  if (text === null) throw new Error("out of memory");
  return Object.fromEntries(lines(text).map((line) => {
    const [name, actions, force, moment] = line.split("\t");
    return [name, { actions: actions === "" ? [] : actions.split(","), force: force === "1",
                    moment: moment === "1" }];
  }));
}

// The smallest and largest finite value of each column: the ends a plot
// of it labels.
function columnEnds(columns) {
  const ends = [];
  for (const values of Object.values(columns)) {
    let low = Infinity, high = -Infinity;
    for (const v of values) {
      if (!Number.isFinite(v)) continue;
      if (v < low) low = v;
      if (v > high) high = v;
    }
    if (low <= high) ends.push(low, high);
  }
  return ends;
}

// Every number of the result's tables: the page lists them.
function tableNumbers(tables) {
  const numbers = [];
  for (const table of Object.values(tables)) {
    for (const values of Object.values(table.columns)) {
      for (const v of values) numbers.push(v);
    }
  }
  return numbers;
}

function solve(module, dir, title) {
  const status = module.ccall("platebend_web_run", "number", ["string", "string", "string"],
                              [dir + "/IN_FM.txt", dir, title]);
  const reply = { status, statusText: statusText(module, status) };
  if (status === 0) {
    reply.summary = namedValues(module, dir, "summary");
    reply.texts = numberTexts(module, Object.values(reply.summary));
    reply.estimateTexts = numberTexts(module, [reply.summary.edge_residual], 2);
    // The warnings of the theory's limits: "field<TAB>text" lines.
    reply.warnings = lines(module.FS.readFile(dir + "/warnings.txt", { encoding: "utf8" }))
      .map((line) => {
        const tab = line.indexOf("\t");
        return { field: Number(line.slice(0, tab)), text: line.slice(tab + 1) };
      });
    reply.method = module.FS.readFile(dir + "/method.txt", { encoding: "utf8" });
    reply.table = module.FS.readFile(dir + "/OUT_M.xls");
    reply.csv = module.FS.readFile(dir + "/rows.csv", { encoding: "utf8" });
    reply.svg = module.FS.readFile(dir + "/plot.svg", { encoding: "utf8" });
  }
  return reply;
}

// ---- A general plate: a model, its checks and its result, by name ---------

// Scratch for the C API's out-parameters: a double, or up to four 32-bit
// values (ints and pointers).
function withScratch(module, body) {
  const scratch = module._malloc(16);
  try {
    return body(scratch);
  } finally {
    module._free(scratch);
  }
}

// The model's keys, as the library names them.
function modelKeys(module) {
  const keys = [];
  for (let i = 0, name; (name = module._platebend_model_key_name(i)) !== 0; ++i) {
    keys.push(module.UTF8ToString(name));
  }
  return keys;
}

// The lists and their entries' fields, from the library's key names
// ("pressure[].value"): { pressure: ["value", ...], ring: [...] }.
function listFields(keys) {
  const lists = {};
  for (const key of keys) {
    const at = key.indexOf("[].");
    if (at > 0) (lists[key.slice(0, at)] ||= []).push(key.slice(at + 3));
  }
  return lists;
}

const LIST_KEY = /^(\w+)\[(\d+)\]\.(\w+)$/;

function count(module, model, list) {
  return module.ccall("platebend_model_count", "number", ["number", "string"], [model, list]);
}

// Makes sure the model's list holds entry `index`: the entries before it and
// it are added in order (setting a field of entry N, N the list's count,
// adds it), each with nothing set, so that an entry whose fields are all
// empty or refused is still there for the checks to name.
function addEntries(module, model, lists, list, index) {
  for (let n = count(module, model, list); n <= index; n = count(module, model, list)) {
    const key = `${list}[${n}].${lists[list][0]}`;
    const set = module.ccall("platebend_model_set_number", "number",
                             ["number", "string", "number"], [model, key, 0]);
    const unset = module.ccall("platebend_model_unset", "number", ["number", "string"],
                               [model, key]);
    if (set !== 0 || unset !== 0 || count(module, model, list) !== n + 1) {
      throw new Error(`${list}[${n}] could not be added to the model`);
    }
  }
}

// Sets each form field's text on the model: a number read as a case file's
// value, any other key as its text; an empty field is left unset (a list's
// entry is there all the same). Returns the refusals, and the keys they
// concern.
function setFields(module, model, fields, lists, scratch) {
  const errors = [];
  // The material after every other key, as a case file reads it: a value
  // given beside it stands.
  const ordered = [...fields.filter(([key]) => key !== "plate.material"),
                   ...fields.filter(([key]) => key === "plate.material")];
  for (const [key, text] of ordered) {
    const entry = LIST_KEY.exec(key);
    if (entry && entry[1] in lists) addEntries(module, model, lists, entry[1], Number(entry[2]));
    if (text.trim() === "") continue;
    const reason = takeText(module, module.ccall("platebend_web_number", "number",
      ["string", "string", "number"], [key, text, scratch]));
    let status;
    if (reason === null) {
      // A text, a name or a value with its unit: the library's own reason
      // when refused.
      const why = takeText(module, module.ccall("platebend_web_set_text", "number",
        ["number", "string", "string"], [model, key, text]));
      if (why === null) throw new Error("out of memory");
      if (why !== "") errors.push({ key, text: why });
      continue;
    } else if (reason !== "") {
      errors.push({ key, text: reason });
      continue;
    } else {
      status = module.ccall("platebend_model_set_number", "number",
                            ["number", "string", "number"],
                            [model, key, module.HEAPF64[scratch >> 3]]);
    }
    if (status !== 0) errors.push({ key, text: `${key} "${text}": ${statusText(module, status)}` });
  }
  return errors;
}

// The checks' findings, each with the key its text begins with
// ("pressure[1].to" for a list's field; "" for the plate as a whole).
function checkModel(module, model, keys) {
  const text = takeText(module, module._platebend_web_model_check(model));
  if (text === null) throw new Error("the model could not be checked");
  return lines(text).map((finding) => {
    const word = finding.slice(0, finding.indexOf(" "));
    const key = keys.includes(word.replace(/\[\d+\]\./, "[].")) ? word : "";
    return { key, text: finding };
  });
}

// What the model holds, by key: numbers and texts as the library reads them
// back (unset keys absent).
function modelValues(module, model, keys, scratch) {
  const values = {};
  for (const key of keys) {
    const text = module.ccall("platebend_model_get_text", "number", ["number", "string", "number"],
                              [model, key, scratch]);
    if (text === 0) {
      values[key] = module.UTF8ToString(module.HEAPU32[scratch >> 2]);
    } else if (module.ccall("platebend_model_get_number", "number",
                            ["number", "string", "number"], [model, key, scratch]) === 0) {
      values[key] = module.HEAPF64[scratch >> 3];
    }
  }
  return values;
}

// A result's summary values and columns, by the names the result lists.
function resultContents(module, result, scratch) {
  const summary = {};
  const valueCount = module._platebend_result_value_count(result);
  for (let i = 0; i < valueCount; ++i) {
    const name = module.UTF8ToString(module._platebend_result_value_name(result, i));
    module.ccall("platebend_result_value", "number", ["number", "string", "number"],
                 [result, name, scratch]);
    summary[name] = module.HEAPF64[scratch >> 3];
  }
  // The columns in one go: one Float64Array holding them all (one copy out
  // of the engine's memory, where the result keeps them in one block), each
  // column a view of it, so that the reply hands the page one buffer.
  const rows = module._platebend_result_row_count(result);
  const columns = {};
  const columnCount = module._platebend_result_column_count(result);
  const names = [], starts = [];
  for (let i = 0; i < columnCount; ++i) {
    const name = module._platebend_result_column_name(result, i);
    names.push(module.UTF8ToString(name));
    starts.push(module._platebend_result_column(result, name) >> 3);
  }
  const together = starts.every((start, i) => start === starts[0] + i * rows);
  const all = together
    ? module.HEAPF64.slice(starts[0], starts[0] + rows * columnCount)
    : new Float64Array(rows * columnCount);
  names.forEach((name, i) => {
    if (!together) all.set(module.HEAPF64.subarray(starts[i], starts[i] + rows), i * rows);
    columns[name] = all.subarray(i * rows, (i + 1) * rows);
  });
  // The result's tables by name (a large deflection's curve, the modes of a
  // vibration or buckling), each { rows, columns: { name: Float64Array } }.
  const tables = {};
  const tableCount = module._platebend_result_table_count(result);
  for (let t = 0; t < tableCount; ++t) {
    const table = module.UTF8ToString(module._platebend_result_table_name(result, t));
    const tableRows = module.ccall("platebend_result_table_row_count", "number",
                                   ["number", "string"], [result, table]);
    const width = module.ccall("platebend_result_table_column_count", "number",
                               ["number", "string"], [result, table]);
    const tableColumns = {};
    for (let i = 0; i < width; ++i) {
      const name = module.UTF8ToString(module.ccall("platebend_result_table_column_name", "number",
        ["number", "string", "number"], [result, table, i]));
      const pointer = module.ccall("platebend_result_table_column", "number",
                                   ["number", "string", "string"], [result, table, name]);
      tableColumns[name] = pointer === 0 ? new Float64Array(0)
        : module.HEAPF64.slice(pointer >> 3, (pointer >> 3) + tableRows);
    }
    tables[table] = { rows: tableRows, columns: tableColumns };
  }
  const messages = [];
  const messageCount = module._platebend_result_message_count(result);
  for (let i = 0; i < messageCount; ++i) {
    module._platebend_result_message(result, i, scratch, scratch + 4, scratch + 8, scratch + 12);
    const words = module.HEAPU32;
    messages.push({ severity: module.HEAP32[scratch >> 2],
                    key: module.UTF8ToString(words[(scratch + 8) >> 2]),
                    text: module.UTF8ToString(words[(scratch + 12) >> 2]) });
  }
  return { summary, rows, columns, tables, messages };
}

// The rows a plot's hover reads (every row up to 1,000 of them, otherwise
// 1,000 evenly spaced and each column's extremes): the page shows their
// values in the library's text.
function hoverRows(rows, columns) {
  const picked = new Set();
  const stride = Math.max(1, Math.ceil(rows / 1000));
  for (let k = 0; k < rows; k += stride) picked.add(k);
  if (rows > 0) picked.add(rows - 1);
  for (const values of Object.values(columns)) {
    let low = -1, high = -1;
    for (let k = 0; k < values.length; ++k) {
      if (!Number.isFinite(values[k])) continue;
      if (low < 0 || values[k] < values[low]) low = k;
      if (high < 0 || values[k] > values[high]) high = k;
    }
    if (low >= 0) picked.add(low).add(high);
  }
  return [...picked].sort((a, b) => a - b);
}

// An axis's ticks: 1, 2 or 5 times a power of ten apart, about five of them
// between the ends (which the plot labels too).
function niceTicks(low, high) {
  if (!(high > low) || !Number.isFinite(high - low)) return [];
  const raw = (high - low) / 5;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((m) => m >= raw);
  const ticks = [];
  for (let k = Math.ceil(low / step); k * step <= high && ticks.length < 12; ++k) {
    // Whole multiples of the step, written as the step's digits write them.
    ticks.push(Number((k * step).toPrecision(12)));
  }
  return ticks;
}

// Every column's ticks, by name.
function columnTicks(columns) {
  const ticks = {};
  for (const [name, values] of Object.entries(columns)) {
    let low = Infinity, high = -Infinity;
    for (const v of values) {
      if (!Number.isFinite(v)) continue;
      if (v < low) low = v;
      if (v > high) high = v;
    }
    ticks[name] = niceTicks(Math.min(low, 0), Math.max(high, 0));
  }
  return ticks;
}

// This result's main values against a reference's: the difference and the
// relative difference (in percent of the reference) of each value both hold.
function differences(summary, reference) {
  const found = {};
  for (const [name, before] of Object.entries(reference || {})) {
    const now = summary[name];
    if (typeof now !== "number" || !Number.isFinite(now) || !Number.isFinite(before)) continue;
    found[name] = [now - before, before !== 0 ? 100 * (now - before) / Math.abs(before) : NaN];
  }
  return found;
}

function solveCase(module, dir, fields, reference) {
  const model = module._platebend_model_create();
  if (model === 0) throw new Error("out of memory");
  try {
    return withScratch(module, (scratch) => {
      const keys = modelKeys(module);
      const materials = lines(takeText(module, module._platebend_web_materials()) ?? "");
      const supports = supportRules(module);
      const refused = setFields(module, model, fields, listFields(keys), scratch);
      // A field refused is unset in the model: its own reason says more
      // than "missing".
      const findings = checkModel(module, model, keys)
        .filter((f) => !refused.some((r) => r.key === f.key));
      if (refused.length + findings.length > 0) {
        return { errors: [...refused, ...findings], materials, supports, keys,
                 model: modelValues(module, model, keys, scratch) };
      }

      // One solve: the result, and the program's CSV and plot from its rows.
      module.HEAPU32[scratch >> 2] = 0;
      const status = module.ccall("platebend_web_model_solve", "number",
                                  ["number", "string", "number"], [model, dir, scratch]);
      const result = module.HEAPU32[scratch >> 2];
      try {
        const reply = { status, statusText: statusText(module, status), materials, supports, keys,
                        model: modelValues(module, model, keys, scratch) };
        if (result !== 0) Object.assign(reply, resultContents(module, result, scratch));
        if (status !== 0) return reply;
        const governing = module._platebend_web_governing(result);
        reply.governing = governing === 1 ? "tangential" : governing === 0 ? "radial" : null;
        const s = reply.summary;
        reply.hoverRows = hoverRows(reply.rows, reply.columns);
        reply.ticks = columnTicks(reply.columns);
        reply.differences = differences(s, reference);
        const hovered = [];
        for (const values of Object.values(reply.columns)) {
          for (const k of reply.hoverRows) hovered.push(values[k]);
        }
        reply.texts = numberTexts(module, [...Object.values(s), s.inner_force + s.outer_force,
                                           ...columnEnds(reply.columns),
                                           ...tableNumbers(reply.tables), ...hovered,
                                           ...Object.values(reply.ticks).flat(),
                                           ...Object.values(reply.differences).flat()]);
        reply.estimateTexts = numberTexts(module, [s.balance_residual, s.error_estimate,
                                                   s.newton_residual ?? 0], 2);
        reply.method = ["closed form", "numerical", "large deflection"][
          module._platebend_web_method(model)];
        reply.csv = module.FS.readFile(dir + "/rows.csv", { encoding: "utf8" });
        reply.svg = module.FS.readFile(dir + "/plot.svg", { encoding: "utf8" });
        // The library's report of this model and result, as the program writes it.
        const report = module.ccall("platebend_model_report", "number",
                                    ["number", "number", "string"],
                                    [model, result, dir + "/report.html"]);
        if (report !== 0) return { status: report, statusText: statusText(module, report) };
        reply.report = module.FS.readFile(dir + "/report.html", { encoding: "utf8" });
        return reply;
      } finally {
        module._platebend_result_destroy(result);
      }
    });
  } finally {
    module._platebend_model_destroy(model);
  }
}

// What a material fills in, in the case's units: the keys a model with the
// units and the material alone holds.
function materialValues(module, values, keys, scratch) {
  const probe = module._platebend_model_create();
  if (probe === 0) throw new Error("out of memory");
  try {
    for (const key of ["units.length", "units.force", "plate.material"]) {
      if (typeof values[key] !== "string") continue;
      module.ccall("platebend_model_set_text", "number", ["number", "string", "string"],
                   [probe, key, values[key]]);
    }
    return modelValues(module, probe, keys, scratch);
  } finally {
    module._platebend_model_destroy(probe);
  }
}

// A case file's text as the library reads it: its findings (line and
// text) and, where it reads, the keys the model holds, in the library's
// order, each list's entries in theirs.
const DIAGNOSTIC_SIZE = 12 + 2048;  // platebend_diagnostic: three int32 and its text
function readCase(module, text) {
  const model = module._platebend_model_create();
  if (model === 0) throw new Error("out of memory");
  const bytes = new TextEncoder().encode(text);
  const CAPACITY = 32;
  const buffer = module._malloc(bytes.length + 1);
  const diagnostics = module._malloc(CAPACITY * DIAGNOSTIC_SIZE);
  try {
    if (buffer === 0 || diagnostics === 0) throw new Error("out of memory");
    module.HEAPU8.set(bytes, buffer);
    return withScratch(module, (scratch) => {
      const status = module._platebend_model_read_text(model, buffer, bytes.length, diagnostics,
                                                       CAPACITY, scratch);
      const found = Math.min(CAPACITY, module.HEAPU32[scratch >> 2]);
      const findings = [];
      for (let i = 0; i < found; ++i) {
        const at = diagnostics + i * DIAGNOSTIC_SIZE;
        findings.push({ line: module.HEAP32[at >> 2], text: module.UTF8ToString(at + 12) });
      }
      const keys = modelKeys(module);
      const reply = { status, statusText: statusText(module, status), findings, fields: [], keys };
      if (status !== 0) return reply;
      const singles = keys.filter((key) => !key.includes("[]."));
      const lists = listFields(keys);
      const entryKeys = [];
      for (const [list, names] of Object.entries(lists)) {
        for (let n = 0, total = count(module, model, list); n < total; ++n) {
          for (const name of names) entryKeys.push(`${list}[${n}].${name}`);
        }
      }
      const values = modelValues(module, model, [...singles, ...entryKeys], scratch);
      // The values a material filled in (those the file left empty) are
      // left to the material, as the form fills them: a value given beside
      // it stands, and the yield strength of a vibration's material is not
      // the design check's.
      const material = values["plate.material"];
      if (typeof material === "string" && material !== "") {
        const filled = materialValues(module, values, singles, scratch);
        for (const [key, value] of Object.entries(filled)) {
          if (key !== "plate.material" && !key.startsWith("units.") && Object.is(values[key], value)) {
            delete values[key];
          }
        }
      }
      reply.fields = Object.entries(values);
      return reply;
    });
  } finally {
    module._free(buffer);
    module._free(diagnostics);
    module._platebend_model_destroy(model);
  }
}

// Every failure (the engine not loading, a call throwing, a reply that
// cannot be sent) is answered with { id, kind, failure }: the page shows it
// on the form the request came from.
onmessage = async (event) => {
  const { id, kind, input, title, solveDespiteErrors, fields, text, reference } = event.data;
  let module = null;
  let dir = null;
  try {
    module = await enginePromise;
    if (kind === "read") {
      postMessage(Object.assign({ id, kind }, readCase(module, text)));
      return;
    }
    dir = "/run-" + (++runs);
    module.FS.mkdir(dir);
    if (kind === "case") {
      const reply = Object.assign({ id, kind }, solveCase(module, dir, fields, reference));
      // The columns' one buffer moves to the page rather than being copied.
      const columns = Object.values(reply.columns ?? {});
      postMessage(reply, columns.length > 0 ? [columns[0].buffer] : []);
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
    postMessage({ id, kind, failure: String(error) });
  } finally {
    try {
      if (dir !== null) {
        for (const name of module.FS.readdir(dir)) {
          if (name !== "." && name !== "..") module.FS.unlink(dir + "/" + name);
        }
        module.FS.rmdir(dir);
      }
    } catch (error) {
      // A scratch folder left behind: the reply has gone already.
    }
  }
};
