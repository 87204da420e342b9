// SPDX-License-Identifier: MIT
// The page in a real browser (Debian's chromium, headless, driven by
// playwright-core; no browser is downloaded): opened from a file with no
// network, it must give the native program's table and summary, download
// main1's bytes, reproduce a shared link, fill itself from an IN_FM.txt, and
// show the library's message beside a field with a decimal comma; its case
// form must give the program's CSV and plot and the library's findings
// beside their fields. Nothing may be loaded from the network. A screenshot
// is kept.
//
//   node browser_test.mjs --web BUILD_WEB --program PLATEBEND [--screenshot FILE]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, value, i, all) =>
  (i % 2 === 0 ? [...pairs, [value.replace(/^--/, ""), all[i + 1]]] : pairs), []));
const page_url = pathToFileURL(resolve(args.web, "index.html")).href;
const scratch = mkdtempSync(join(tmpdir(), "platebend-browser-"));
let failures = 0;

function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok || !detail ? "" : `: ${detail}`}`);
  if (!ok) failures += 1;
}

const NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"];
function inputFile(values, eol = "\n") {
  return "plate" + eol + values.map((v, i) => `${NAMES[i]}\t-\t${v}`).join(eol) + eol;
}

// The native program's table and summary for an input file's text.
function native(text, name) {
  const input = join(scratch, `${name}.txt`);
  const output = join(scratch, `${name}.xls`);
  writeFileSync(input, text);
  const summary = execFileSync(args.program, ["-i", input, "-o", output], { encoding: "utf8" });
  const table = readFileSync(output);
  const rows = table.toString("latin1");
  return { table, rows: rows.slice(rows.indexOf("\n") + 1).replace(/\r\n/g, "\n"), summary };
}

function largest(summary, what) {
  return Number(new RegExp(`${what} = (\\S+)`).exec(summary)[1]);
}

async function waitForResult(page, hashPart) {
  await page.waitForFunction((part) => document.body.dataset.state === "done" &&
                                        location.hash.includes(part), hashPart,
                             { timeout: 60000 });
}

const browser = await chromium.launch({
  executablePath: args.chromium || "/usr/bin/chromium",
  args: ["--no-sandbox"],  // root in CI has no user namespaces for the sandbox
});
const context = await browser.newContext({ acceptDownloads: true, offline: true });
const page = await context.newPage();
const requests = [];
page.on("request", (request) => requests.push(request.url()));
const errors = [];
page.on("pageerror", (error) => errors.push(String(error)));

try {
  // The default plate, opened from a file.
  await page.goto(page_url);
  await waitForResult(page, "ndiv=50");
  const typical = native(inputFile([1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50]), "typical");
  check(await page.textContent("#table") === typical.rows, "the default plate's table is main1's");

  // Filling the form: each change computes again.
  await page.selectOption("#edge_kind", "2");
  await page.fill("#h", "12.5");
  await page.fill("#ndiv", "80");
  await waitForResult(page, "ndiv=80");
  const filled = native(inputFile([1, 2, 206000, 0.3, 12.5, 0.1, 10, 100, 80]), "filled");
  check(await page.textContent("#table") === filled.rows, "a filled form gives the program's table");
  const value = (key) => page.getAttribute(`#summary [data-key=${key}]`, "data-value");
  const pageW = Number(await value("w_max"));
  const nativeW = largest(filled.summary, "largest \\|w\\|");
  check(Math.abs(pageW - nativeW) <= 1e-5 * Math.abs(nativeW),
        "the summary's largest |w| is the program's", `${pageW} against ${nativeW}`);
  const pageEq = Number(await value("stress_eq_max"));
  const nativeEq = largest(filled.summary, "largest sigma_eq");
  check(Math.abs(pageEq - nativeEq) <= 1e-5 * Math.abs(nativeEq),
        "the summary's largest von Mises stress is the program's", `${pageEq} against ${nativeEq}`);
  const governing = /governing: the (\w+) stress/.exec(filled.summary)[1];
  check(await value("governing") === governing, "the summary names the program's governing stress");
  check(await page.locator("#plot svg").count() === 1, "the plot is drawn");

  // The download is main1's bytes.
  const [download] = await Promise.all([page.waitForEvent("download"),
                                        page.click("#download-table")]);
  const saved = join(scratch, "downloaded.xls");
  await download.saveAs(saved);
  check(readFileSync(saved).equals(filled.table), "the downloaded OUT_M.xls is main1's bytes");
  check(download.suggestedFilename() === "OUT_M.xls", "the download is named OUT_M.xls");

  // A shared link computes at once.
  const link = "#load_kind=0&edge_kind=1&e=70000&nu=0.33&h=4&load=2500&r1=15&r2=120&ndiv=40";
  const fresh = await context.newPage();
  fresh.on("request", (request) => requests.push(request.url()));
  await fresh.goto(page_url + link);
  await waitForResult(fresh, "ndiv=40");
  const shared = native(inputFile([0, 1, 70000, 0.33, 4, 2500, 15, 120, 40]), "shared");
  check(await fresh.textContent("#table") === shared.rows, "a shared link reproduces the table");
  await fresh.close();

  // An IN_FM.txt opened with the file picker fills the form.
  const opened = inputFile([1, 1, "2.1e5", "0.28", "3", "0.05", "5", "75", "30"], "\r\n");
  const openedPath = join(scratch, "IN_FM.txt");
  writeFileSync(openedPath, opened);
  await page.setInputFiles("#file", openedPath);
  await waitForResult(page, "ndiv=30");
  check(await page.inputValue("#e") === "210000" && await page.inputValue("#r2") === "75" &&
        await page.inputValue("#edge_kind") === "1", "an opened IN_FM.txt fills the form");
  check(await page.textContent("#table") === native(opened, "opened").rows,
        "an opened IN_FM.txt gives main1's table");

  // A decimal comma: the library's message beside the field, no result.
  await page.fill("#nu", "0,3");
  await page.waitForFunction(() => document.body.dataset.state === "invalid", null,
                             { timeout: 60000 });
  const message = await page.textContent("#nu-message");
  check(message.includes("decimal comma") && message.includes("0.3"),
        "a decimal comma gets the library's message beside Poisson's ratio", message);
  check(await page.getAttribute("#nu", "aria-invalid") === "true", "the field is marked invalid");
  await page.fill("#nu", "0.3");
  await waitForResult(page, "nu=0.3");

  // The general solver, through the library's models and results: a simply
  // supported disc against the textbook and the native program's CSV and
  // plot; the rows read by column name against the CSV; refusals beside
  // their fields.
  await page.fill("#case_title", "disc <1>");
  await page.fill("#inner_radius", "0");
  await page.fill("#outer_radius", "100");
  await page.fill("#thickness", "10");
  await page.selectOption("#outer", "simply-supported");
  await page.fill("#pressure", "0.1");
  await page.fill("#divisions", "40");
  const caseState = (state) => page.waitForFunction(
    (wanted) => document.body.dataset.caseState === wanted, state, { timeout: 60000 });
  await caseState("done");
  const caseValue = async (key) =>
    Number(await page.getAttribute(`#case-summary [data-key=${key}]`, "data-value"));
  const D = 206000 * 1000 / (12 * (1 - 0.09));
  const textbook = 5.3 * 0.1 * 1e8 / (64 * 1.3 * D);
  const caseW = await caseValue("w_max");
  check(Math.abs(caseW - textbook) <= 1e-12 * textbook,
        "the page's simply supported disc has the textbook centre deflection", `${caseW}`);
  const reaction = await caseValue("outer_force");
  check(Math.abs(reaction - 0.1 * Math.PI * 1e4) <= 1e-12 * reaction,
        "the outer support carries the whole pressure", `${reaction}`);
  check((await page.textContent("#case-summary")).includes("governed by the radial stress"),
        "the disc's centre is governed by the radial stress (equal to the tangential there)");
  // WebAssembly has no arithmetic wider than double to measure rounding by:
  // the page says so rather than print a number.
  check((await page.textContent("#case-summary")).includes("no rounding estimate") &&
        !(await page.textContent("#case-summary")).includes("NaN"),
        "the page claims no rounding estimate where it has none");
  const toml = join(scratch, "disc.toml");
  writeFileSync(toml, "title = \"disc <1>\"\n[plate]\ninner_radius = 0\nouter_radius = 100\n" +
                "thickness = 10\nyoungs_modulus = 206000\npoisson_ratio = 0.3\n[support]\n" +
                "inner = \"free\"\nouter = \"simply-supported\"\n[load]\npressure = 0.1\n" +
                "ring_load = 0\n[output]\ndivisions = 40\n");
  const nativeCsv = execFileSync(args.program, ["solve", toml, "--csv", "-"], { encoding: "utf8" });
  const nativeSvg = execFileSync(args.program, ["solve", toml, "--plot", "-"], { encoding: "utf8" });
  const downloaded = async (id) => {
    const [file] = await Promise.all([page.waitForEvent("download"), page.click(id)]);
    return readFileSync(await file.path(), "utf8");
  };
  const caseCsv = await downloaded("#download-case-csv");
  const rowsOf = (text) => text.trim().split("\n").map((line) => line.split(/[,\t]/));
  const [ours, theirs] = [rowsOf(caseCsv), rowsOf(nativeCsv)];
  // The rows are computed in long double: 80 bits natively, 128 in
  // WebAssembly; the last digits may differ.
  let sameCsv = ours.length === 42 && ours.length === theirs.length &&
                ours[0].join() === theirs[0].join();
  for (let k = 1; sameCsv && k < ours.length; ++k) {
    sameCsv = ours[k].every((v, i) => Math.abs(Number(v) - Number(theirs[k][i])) <=
                                      1e-13 * Math.max(1, Math.abs(Number(theirs[k][i]))));
  }
  check(sameCsv, "the case's CSV is the native program's");
  check(await downloaded("#download-case-svg") === nativeSvg,
        "the case's plot is the native program's, byte for byte (the title escaped)");
  // The table the page shows holds the result's columns read by name: the
  // CSV's numbers exactly, under the CSV's header.
  const shown = rowsOf(await page.textContent("#case-table"));
  let sameTable = shown.length === ours.length && shown[0].join() === ours[0].join();
  for (let k = 1; sameTable && k < shown.length; ++k) {
    sameTable = shown[k].every((v, i) => Object.is(Number(v), Number(ours[k][i])));
  }
  check(sameTable, "the page's rows, read by column name, are the CSV's numbers");

  const caseMessage = (id) => page.textContent(`#${id}-message`);
  await page.selectOption("#outer", "guided");
  await caseState("invalid");
  check((await caseMessage("outer")).includes("not held"),
        "a plate not held is refused with the library's message beside the outer edge");
  await page.selectOption("#outer", "simply-supported");
  await page.fill("#poisson_ratio", "0,3");
  await page.fill("#thickness", "");
  await page.fill("#divisions", "2.5");
  await caseState("invalid");
  const comma = await caseMessage("poisson_ratio");
  check(comma.includes("decimal comma") && comma.includes("0.3"),
        "a decimal comma in the case is named beside its field", comma);
  check(await page.getAttribute("#poisson_ratio", "aria-invalid") === "true",
        "the case's field with a decimal comma is marked invalid");
  check((await caseMessage("thickness")).includes("plate.thickness is missing"),
        "an empty thickness gets the library's finding beside it", await caseMessage("thickness"));
  check((await caseMessage("divisions")).includes("not a whole number"),
        "a fractional division count is refused beside its field", await caseMessage("divisions"));
  check(await caseMessage("outer") === "" && await caseMessage("case") === "",
        "no message beside the fields that are right");
  check(await page.textContent("#case-summary") === "" &&
        await page.getAttribute("#download-case-csv", "aria-disabled") === "true",
        "a refused case shows no result");
  await page.fill("#poisson_ratio", "0.3");
  await page.fill("#thickness", "10");
  await page.fill("#divisions", "40");
  await caseState("done");
  check(await caseValue("w_max") === caseW, "the corrected case computes again");

  if (args.screenshot) {
    await page.screenshot({ path: args.screenshot, fullPage: true });
    console.log(`screenshot: ${args.screenshot}`);
  }
  const outside = requests.filter((url) => !/^(file|data|blob):/.test(url));
  check(outside.length === 0, "nothing was loaded from the network", outside.join(", "));
  check(errors.length === 0, "no script error", errors.join("; "));
} finally {
  await browser.close();
}
console.log(failures === 0 ? "browser test: passed" : `browser test: FAILED (${failures})`);
process.exit(failures === 0 ? 0 : 1);
