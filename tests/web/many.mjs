// SPDX-License-Identifier: MIT
// platebend_solve_many in the WebAssembly engine, which has no threads: the
// plates of a JSON array (of the nine values in line order) solved in one
// call on the calling thread. Prints, as JSON, the threads the call uses,
// each plate's status and its summary's bytes in hex.
//
//   node many.mjs BUILD_WEB_DIR PLATES.json
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";

const [built, platesFile] = process.argv.slice(2);
const create = createRequire(import.meta.url)(resolve(built, "platebend-engine.cjs"));
const m = await create();
const plates = JSON.parse(readFileSync(platesFile, "utf8"));
const kPlate = 64, kSummary = 120;  // platebend_plate, platebend_summary
const n = plates.length;
const input = m._malloc(n * kPlate), summaries = m._malloc(n * kSummary);
const statuses = m._malloc(n * 4);
m.HEAPU8.fill(0, input, input + n * kPlate);
plates.forEach((p, i) => {
  const at = input + i * kPlate;
  m.HEAP32[at / 4] = p[0];
  m.HEAP32[at / 4 + 1] = p[1];
  for (let k = 0; k < 6; ++k) m.HEAPF64[at / 8 + 1 + k] = p[2 + k];
  m.HEAP32[(at + 56) / 4] = p[8];
});
const status = m._platebend_solve_many(input, n, 0, 8, 0, 0, 0, summaries, statuses);
const hex = (at, count) => Buffer.from(m.HEAPU8.subarray(at, at + count)).toString("hex");
console.log(JSON.stringify({
  status,
  threads: m._platebend_thread_count(8, n),
  statuses: Array.from(m.HEAP32.subarray(statuses / 4, statuses / 4 + n)),
  summaries: plates.map((_, i) => hex(summaries + i * kSummary, kSummary)),
}));
