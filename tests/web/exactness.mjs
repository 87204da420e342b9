// SPDX-License-Identifier: MIT
// For each directory given: reads DIR/IN_FM.txt with the engine (main1's
// rules), runs table() on the plate it holds, and writes DIR/web.xls, or
// DIR/web-status.txt with the status of a refused call.
//
//   node exactness.mjs BUILD_WEB_DIR DIR...
import { readFileSync, writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { join, resolve } from "node:path";

const [built, ...dirs] = process.argv.slice(2);
const { readInput, table, PlateError } = await import(
  pathToFileURL(resolve(built, "platebend.mjs")).href);
for (const dir of dirs) {
  try {
    const plate = await readInput(readFileSync(join(dir, "IN_FM.txt")));
    writeFileSync(join(dir, "web.xls"), await table(plate));
  } catch (error) {
    if (!(error instanceof PlateError)) throw error;
    writeFileSync(join(dir, "web-status.txt"), String(error.status));
  }
}
