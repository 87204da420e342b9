// SPDX-License-Identifier: MIT
// The page in a real browser (Debian's chromium, headless, driven by
// playwright-core; no browser is downloaded): opened from a file with no
// network, its view of main1's input (#seed) must give the native
// program's table and summary, download
// main1's bytes, reproduce a shared link, fill itself from an IN_FM.txt, and
// show the library's message beside a field with a decimal comma and the
// library's warnings beside a result; its case form must give the program's
// CSV and plot for bands, rings, edge actions and heat set through the form,
// the library's findings beside their fields and its warnings beside the
// result, and a link that reproduces the whole case. A link's values are
// checked as the form's own (no lines injected into the input file); a huge
// run is superseded by a newer request or stopped, and each form's
// failures show on its own panel. The case's Report is the library's page,
// and the program's report, opened in the browser, shows the CSV's numbers to
// 6 significant digits. A thickness profile draws its section to scale and
// its result's thickness over the radius; a large-deflection diaphragm asks
// for its edge's in-plane condition beside the field, then gives the
// program's rows, w/h and load-deflection curve against the reference
// table, drawn on the plot's scales, and refuses what it does not take
// beside its field. Nothing may be loaded from the network.
// Screenshots of the page and of the report are kept.
//
//   node browser_test.mjs --web BUILD_WEB --program PLATEBEND [--screenshot FILE]
//                         [--report-screenshot FILE]
import { execFileSync, spawnSync } from "node:child_process";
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

// The texts of the program's warnings ("platebend: FILE: warning: TEXT").
function warningsOf(stderr) {
  return stderr.split("\n").filter((line) => line.includes(": warning: "))
    .map((line) => line.slice(line.indexOf(": warning: ") + ": warning: ".length));
}

// The program's warnings on where thin-plate, small-deflection theory
// stops holding (it has others for the seed plate: the edge residual).
const theoryWarnings = (stderr) => warningsOf(stderr)
  .filter((text) => text.startsWith("the thickness ") || text.startsWith("the largest |w| "));

// The native program's table and summary for an input file's text.
function native(text, name) {
  const input = join(scratch, `${name}.txt`);
  const output = join(scratch, `${name}.xls`);
  writeFileSync(input, text);
  const run = spawnSync(args.program, ["-i", input, "-o", output], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`the program refused ${name}: ${run.stderr}`);
  const table = readFileSync(output);
  const rows = table.toString("latin1");
  return { table, rows: rows.slice(rows.indexOf("\n") + 1).replace(/\r\n/g, "\n"),
           summary: run.stdout, warnings: theoryWarnings(run.stderr) };
}

// The native program on a case file: its CSV, plot and warnings, or (exit
// 1) its findings, each without the "platebend: FILE:LINE: " before it.
function solveCase(name, toml) {
  const file = join(scratch, `${name}.toml`);
  writeFileSync(file, toml);
  const run = (output) => spawnSync(args.program, ["solve", file, output, "-"], { encoding: "utf8" });
  const csv = run("--csv");
  const findings = csv.stderr.split("\n").filter((line) => line.startsWith("platebend: ") &&
                                                  !line.includes(": warning: "))
    .map((line) => line.replace(/^platebend: [^:]*(:\d+)?: /, ""));
  if (csv.status !== 0) return { status: csv.status, findings };
  return { status: 0, csv: csv.stdout, svg: run("--plot").stdout, warnings: warningsOf(csv.stderr) };
}

// The native program's report of a case file, with its CSV beside it.
function reportCase(name, toml) {
  const file = join(scratch, `${name}.toml`);
  const [csv, html] = [join(scratch, `${name}.csv`), join(scratch, `${name}.html`)];
  writeFileSync(file, toml);
  const run = spawnSync(args.program, ["solve", file, "--csv", csv, "--report", html, "-q"],
                        { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`the program refused ${name}: ${run.stderr}`);
  return { csv: readFileSync(csv, "utf8"), url: pathToFileURL(html).href };
}

// What a report summarises, from a CSV's full-precision rows: each
// quantity's largest size and the radius of its first row.
function extremesOf(csv) {
  const [header, ...rows] = rowsOf(csv);
  const column = (name) => rows.map((row) => Number(row[header.indexOf(name)]));
  const r = column("r");
  const found = {};
  for (const [name, key] of [["w", "w_max"], ["stress_eq", "stress_eq_max"],
                             ["stress_r", "stress_r_max"], ["stress_t", "stress_t_max"]]) {
    const sizes = column(name).map(Math.abs);
    const at = sizes.indexOf(Math.max(...sizes));
    found[key] = sizes[at];
    found[`${key}_r`] = r[at];
  }
  return found;
}

// A report's value cell, as text.
const reportCell = (html, name) =>
  (new RegExp(`<tr id="value-${name}">.*?<td class="num">([^<]*)</td>`).exec(html) || [])[1];

// The rows of a CSV (or the page's tab-separated table).
const rowsOf = (text) => text.trim().split("\n").map((line) => line.split(/[,\t]/));

// The page's CSV against the program's: the same header and, row for row,
// the same numbers. The program computes the rows in long double (80 bits),
// WebAssembly in double: the last digits may differ, by at most 1e-13 of
// the column's largest size (the measure of the library's error estimate;
// a quantity crossing zero has no digits of its own there).
function sameCsv(ours, theirs, rows) {
  const [a, b] = [rowsOf(ours), rowsOf(theirs)];
  let same = a.length === rows + 1 && a.length === b.length && a[0].join() === b[0].join() &&
             a.every((row, k) => row.length === a[0].length && b[k].length === a[0].length);
  for (let i = 0; same && i < a[0].length; ++i) {
    const size = Math.max(...b.slice(1).map((row) => Math.abs(Number(row[i]))));
    same = a.slice(1).every((row, k) => Math.abs(Number(row[i]) - Number(b[k + 1][i])) <= 1e-13 * size);
  }
  return same;
}

function largest(summary, what) {
  return Number(new RegExp(`${what} = (\\S+)`).exec(summary)[1]);
}

// A plot's polyline (or a polygon) as its points, [x, y] in the SVG's
// pixels.
async function pointsOf(page, selector) {
  const text = await page.getAttribute(selector, "points").catch(() => null);
  return (text || "").trim().split(/\s+/).filter(Boolean).map((p) => p.split(",").map(Number));
}

// Whether pixels are an affine image of the values, as a plot draws its
// numbers: the map through the smallest and the largest value, every point
// within `tolerance` pixels of it (the points are written to 0.01 or 0.1
// pixel).
function drawsValues(values, pixels, tolerance) {
  if (values.length < 2 || pixels.length !== values.length) return false;
  let lo = 0, hi = 0;
  values.forEach((v, k) => {
    if (v < values[lo]) lo = k;
    if (v > values[hi]) hi = k;
  });
  const slope = values[hi] > values[lo] ? (pixels[hi] - pixels[lo]) / (values[hi] - values[lo]) : 0;
  return slope !== 0 && values.every((v, k) =>
    Math.abs(pixels[lo] + slope * (v - values[lo]) - pixels[k]) <= tolerance);
}

// Whether every point lies within one of a plot's panels (its frames).
async function insideFrames(page, plot, points) {
  const frames = await page.$$eval(`${plot} rect.frame`, (rects) => rects.map((r) =>
    ["x", "y", "width", "height"].map((a) => Number(r.getAttribute(a)))));
  return points.length > 0 && points.every(([x, y]) => frames.some(([fx, fy, w, h]) =>
    x >= fx - 0.01 && x <= fx + w + 0.01 && y >= fy - 0.01 && y <= fy + h + 0.01));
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
  // The default plate, opened from a file: main1's input is the page's
  // second view, with its own link.
  await page.goto(page_url + "#seed");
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
  // The same words and six-digit numbers as the program's summary.
  const summaryText = (key) => page.textContent(`#summary [data-key=${key}]`);
  const method = /method:      (.*)/.exec(filled.summary)[1];
  check(await summaryText("iterations") === method,
        "the method and its Newton updates in the program's words",
        await summaryText("iterations"));
  check(filled.summary.includes(`largest |w| = ${await summaryText("w_max")} (`),
        "the largest |w| shown as the program prints it", await summaryText("w_max"));
  check(await page.locator("#plot svg").count() === 1, "the plot is drawn");
  // h = 12.5 over a span of 90: more than a tenth, as the program warns.
  const seedWarnings = (await page.locator("#warnings li").allTextContents())
    .map((text) => text.replace(/^Warning: /, ""));
  check(filled.warnings.length === 1 && filled.warnings[0].startsWith("the thickness 12.5 ") &&
        JSON.stringify(seedWarnings) === JSON.stringify(filled.warnings),
        "the library's thickness warning is beside the plate's result, as the program gives it",
        JSON.stringify(seedWarnings));
  check(await page.evaluate(() => document.querySelector("#warnings li")?.dataset.key) === "h",
        "the warning names the thickness");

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
  await page.click("#nav-case");
  await page.fill("#case_title", "disc <1>");
  await page.fill("#inner_radius", "0");
  await page.fill("#outer_radius", "100");
  await page.fill("#thickness", "10");
  await page.selectOption("#outer", "simply-supported");
  await page.fill("#band-0-value", "0.1");
  await page.fill("#divisions", "40");
  // Waits until the case is computed or refused, and fails at once for the
  // other outcome.
  const caseState = async (wanted) => {
    await page.waitForFunction(() => !["editing", "computing"].includes(document.body.dataset.caseState),
                               null, { timeout: 60000 });
    const state = await page.evaluate(() => document.body.dataset.caseState);
    if (state !== wanted) {
      throw new Error(`the case is ${state}, not ${wanted}: ` +
                      `${await page.textContent("#case-progress")} ${await page.textContent("#case")}`);
    }
  };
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
  // The form's pressure band from the inner radius is the case file's
  // [load] pressure: the same rows and plot.
  const disc = solveCase("disc", "title = \"disc <1>\"\n[plate]\ninner_radius = 0\n" +
    "outer_radius = 100\nthickness = 10\nyoungs_modulus = 206000\npoisson_ratio = 0.3\n" +
    "[support]\ninner = \"free\"\nouter = \"simply-supported\"\n[load]\npressure = 0.1\n" +
    "ring_load = 0\n[output]\ndivisions = 40\n");
  const downloaded = async (id, from = page) => {
    const [file] = await Promise.all([from.waitForEvent("download"), from.click(id)]);
    return readFileSync(await file.path(), "utf8");
  };
  const caseCsv = await downloaded("#download-case-csv");
  const ours = rowsOf(caseCsv);
  check(sameCsv(caseCsv, disc.csv, 41), "the case's CSV is the native program's");
  check(await downloaded("#download-case-svg") === disc.svg,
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
  // A subnormal thickness is a number, as the program reads it (its other
  // findings about such a plate aside); one beyond double's range is not.
  for (const [text, taken] of [["1e-308", true], ["2.5E-310", true], ["1e400", false]]) {
    await page.fill("#thickness", text);
    await caseState("invalid");
    const said = await caseMessage("thickness");
    check(said.includes("not a number") !== taken,
          `the thickness ${text} is ${taken ? "taken" : "refused"} as the program does`, said);
  }
  await page.fill("#poisson_ratio", "0.3");
  await page.fill("#thickness", "10");
  await page.fill("#divisions", "40");
  await caseState("done");
  check(await caseValue("w_max") === caseW, "the corrected case computes again");

  // Everything the case file holds, set through the form: two bands (one
  // linear), two rings, a moment on the free inner edge and a temperature
  // difference, against the program on the same case file.
  const plateToml = (thickness) => "title = \"bands & rings\"\n[plate]\ninner_radius = 20\n" +
    `outer_radius = 100\nthickness = ${thickness}\nyoungs_modulus = 206000\n` +
    "poisson_ratio = 0.3\nthermal_expansion = 1.2e-5\n[support]\ninner = \"free\"\n" +
    "outer = \"clamped\"\n[edge.inner]\nmoment = 15\n";
  const firstBand = "[[pressure]]\nvalue = 0.05\nfrom = 30\nto = 80\n";
  const rest = "[[pressure]]\nvalue = 0.02\nvalue_to = 0.1\n" +
    "[[ring]]\nload = 500\nradius = 40\n[[ring]]\nload = -200\nradius = 70\n" +
    "[temperature]\ndifference = 10\n[output]\ndivisions = 50\n";
  const full = solveCase("full", plateToml(4) + firstBand + rest);
  check(full.status === 0, "the program solves the full case", full.findings);
  await page.fill("#case_title", "bands & rings");
  await page.fill("#inner_radius", "20");
  await page.fill("#thickness", "4");
  await page.selectOption("#inner", "free");
  await page.selectOption("#outer", "clamped");
  check(await page.isVisible("#inner_moment") && !await page.isVisible("#inner_rotation") &&
        await page.isVisible("#outer_rotation") && !await page.isVisible("#outer_moment") &&
        !await page.isVisible("#outer_stiffness"),
        "each edge shows the actions its support takes");
  await page.fill("#inner_moment", "15");
  await page.fill("#band-0-value", "0.05");
  await page.fill("#band-0-from", "30");
  await page.fill("#band-0-to", "80");
  await page.click("#add-band");
  await page.fill("#band-1-value", "0.02");
  await page.fill("#band-1-value_to", "0.1");
  for (const [i, load, radius] of [[0, "500", "40"], [1, "-200", "70"]]) {
    await page.click("#add-ring");
    await page.fill(`#ring-${i}-load`, load);
    await page.fill(`#ring-${i}-radius`, radius);
  }
  await page.fill("#temperature_difference", "10");
  await page.fill("#thermal_expansion", "1.2e-5");
  await page.fill("#divisions", "50");
  await caseState("done");
  const fullCsv = await downloaded("#download-case-csv");
  check(sameCsv(fullCsv, full.csv, 51),
        "bands, rings, an edge moment and heat set in the form give the program's CSV");
  check(await downloaded("#download-case-svg") === full.svg,
        "and the program's plot, byte for byte");
  const caseWarnings = async (from = page) => (await from.locator("#case-warnings li")
    .allTextContents()).map((text) => text.replace(/^Warning: /, ""));
  check(JSON.stringify(await caseWarnings()) === JSON.stringify(full.warnings),
        "the result's warnings are the program's", JSON.stringify(await caseWarnings()));

  // The case's Report: the library's page of the form's model, its numbers
  // the page's result to 6 significant digits.
  const pageReport = await downloaded("#download-case-report");
  check(pageReport.startsWith("<!DOCTYPE html>") && pageReport.includes("<title>bands &amp; rings") &&
        !pageReport.includes("<script") && pageReport.includes("<code>ring[1].load</code>"),
        "the case's Report is the library's page of the form's model");
  const reportW = reportCell(pageReport, "w_max");
  check(Number(reportW) === Number((await caseValue("w_max")).toPrecision(6)),
        "the Report's largest |w| is the page's to 6 significant digits", reportW);

  // The program's report of the same case, read in the browser as a
  // reviewer would: every extreme it shows is the CSV's, rounded to 6
  // significant digits; both plots are drawn; nothing is fetched.
  const filed = reportCase("full-report", plateToml(4) + firstBand + rest);
  const reader = await context.newPage();
  reader.on("request", (request) => requests.push(request.url()));
  reader.on("pageerror", (error) => errors.push(String(error)));
  await reader.goto(filed.url);
  for (const [name, value] of Object.entries(extremesOf(filed.csv))) {
    const shown = (await reader.textContent(`#value-${name} td.num`)).trim();
    const digits = shown.split(/e/i)[0].replace(/[-+.]/g, "").replace(/^0+/, "").length;
    check(Number(shown) === Number(value.toPrecision(6)) && digits <= 6,
          `the report shows the CSV's ${name} to 6 significant digits`, `${shown} for ${value}`);
  }
  const checks = await reader.textContent("#checks");
  check(await reader.locator("#plots svg").count() === 1 &&
        await reader.locator("#plots svg polyline").count() === 3 &&
        (full.warnings.length > 0 ? full.warnings.every((w) => checks.includes(w))
                                  : checks.includes("No warnings")),
        "the report draws the plot and lists the program's warnings");
  if (args["report-screenshot"]) {
    await reader.screenshot({ path: args["report-screenshot"], fullPage: true });
    console.log(`report screenshot: ${args["report-screenshot"]}`);
  }
  await reader.close();

  // The link holds the whole case: a fresh page opened with it computes the
  // same rows, its form filled.
  const hash = await page.evaluate(() => location.hash);
  check(["title=bands%20%26%20rings", "plate.thermal_expansion=1.2e-5", "support.inner=free",
         "edge.inner.moment=15", "pressure[0].from=30", "pressure[1].value_to=0.1",
         "ring[1].load=-200", "temperature.difference=10", "output.divisions=50", "ndiv=30"]
          .every((part) => hash.includes(part)), "the link holds the whole case", hash);
  const linked = await context.newPage();
  linked.on("request", (request) => requests.push(request.url()));
  linked.on("pageerror", (error) => errors.push(String(error)));
  await linked.goto(page_url + hash);
  await linked.waitForFunction(() => document.body.dataset.caseState === "done", null,
                               { timeout: 60000 });
  check(sameCsv(await downloaded("#download-case-csv", linked), full.csv, 51),
        "the link reproduces the case's rows");
  check(await linked.textContent("#case-table") === await page.textContent("#case-table") &&
        await linked.inputValue("#band-1-value_to") === "0.1" &&
        await linked.inputValue("#ring-1-radius") === "70" &&
        await linked.inputValue("#inner_moment") === "15" &&
        await linked.inputValue("#h") === "3",
        "the link fills both forms");
  await linked.close();

  // A rotation where the edge takes none: the library's finding beside the
  // field, as the program reports it for the same case file.
  await page.selectOption("#outer", "simply-supported");
  await caseState("done");
  check(!await page.isVisible("#outer_rotation"),
        "a simply supported edge shows no rotation field while it is empty");
  await page.selectOption("#outer", "clamped");
  await page.fill("#outer_rotation", "0.001");
  await caseState("done");
  await page.selectOption("#outer", "simply-supported");
  await caseState("invalid");
  const misplaced = solveCase("misplaced", plateToml(4).replace("\"clamped\"", "\"simply-supported\"") +
    "[edge.outer]\nrotation = 0.001\n" + firstBand + rest);
  const rotationMessage = await caseMessage("outer_rotation");
  check(misplaced.status === 1 && misplaced.findings.length === 1 &&
        misplaced.findings[0].startsWith("edge.outer.rotation ") &&
        rotationMessage === misplaced.findings[0],
        "a rotation on a simply supported edge gets the library's message beside it",
        `${rotationMessage} / ${misplaced.findings}`);
  check(await page.isVisible("#outer_rotation") &&
        await page.getAttribute("#outer_rotation", "aria-invalid") === "true",
        "the misplaced field stays shown, marked invalid");
  await page.fill("#outer_rotation", "");
  await page.selectOption("#outer", "clamped");
  await caseState("done");
  check(sameCsv(await downloaded("#download-case-csv"), full.csv, 51),
        "without the rotation the case computes again");

  // Removing the first band computes again: the program's rows for the case
  // without it.
  await page.click("#band-0-remove");
  await caseState("done");
  const fewer = solveCase("fewer", plateToml(4) + rest);
  check(sameCsv(await downloaded("#download-case-csv"), fewer.csv, 51) &&
        !sameCsv(fewer.csv, full.csv, 51),
        "removing a band computes the case without it");
  check(await page.inputValue("#band-0-value_to") === "0.1" &&
        await page.locator("#band-1-value").count() === 0,
        "the bands after it move up");

  // A thick plate: the library's warning beside the result, the program's
  // words.
  await page.fill("#thickness", "12");
  await caseState("done");
  const thick = solveCase("thick", plateToml(12) + rest);
  const shownWarnings = await caseWarnings();
  check(thick.warnings.some((w) => w.startsWith("the thickness 12 is more than a tenth")) &&
        JSON.stringify(shownWarnings) === JSON.stringify(thick.warnings),
        "a thick plate's warning is beside the case's result", JSON.stringify(shownWarnings));
  check(await page.evaluate(() => document.querySelector("#case-warnings li")?.dataset.key) ===
          "plate.thickness",
        "the warning names the thickness");
  check(sameCsv(await downloaded("#download-case-csv"), thick.csv, 51),
        "the thick plate's rows are the program's");

  // The elastic edge: its stiffness shown and required, then the program's
  // rows.
  const elasticToml = (stiffness) => plateToml(12).replace("outer = \"clamped\"",
    "outer = \"elastic\"") + (stiffness ? `[edge.outer]\nstiffness = ${stiffness}\n` : "") + rest;
  await page.selectOption("#outer", "elastic");
  await caseState("invalid");
  const unsprung = solveCase("unsprung", elasticToml(""));
  check(await page.isVisible("#outer_stiffness") && !await page.isVisible("#outer_rotation") &&
        unsprung.status === 1 && await caseMessage("outer_stiffness") === unsprung.findings.join(" "),
        "an elastic edge asks for its stiffness in the library's words",
        `${await caseMessage("outer_stiffness")} / ${unsprung.findings}`);
  await page.fill("#outer_stiffness", "5e5");
  await caseState("done");
  const sprung = solveCase("sprung", elasticToml("5e5"));
  check(sameCsv(await downloaded("#download-case-csv"), sprung.csv, 51) &&
        !sameCsv(sprung.csv, thick.csv, 51),
        "an elastic outer edge gives the program's rows");
  // The spring's moment is the plate's radial moment at the edge: the
  // program's last row.
  const sprungRows = rowsOf(sprung.csv);
  const column = sprungRows[0].indexOf("moment_r");
  const edgeMoment = Number(sprungRows[sprungRows.length - 1][column]);
  const largestMoment = Math.max(...sprungRows.slice(1).map((row) => Math.abs(Number(row[column]))));
  const shownMoment = Number(await page.getAttribute("#case-summary [data-key=outer_force]",
                                                     "data-moment"));
  check(Math.abs(shownMoment - edgeMoment) <= 1e-13 * largestMoment && edgeMoment !== 0 &&
        /Outer edge\s*elastic: force .* edge moment /.test(await page.textContent("#case-summary")),
        "the elastic edge's force and moment are shown", `${shownMoment} against ${edgeMoment}`);

  // Units, a material and a design check: "1.2 cm", the material's E and
  // nu and the allowed stress in MPa give the program's rows for the same
  // case in the declared system, and its design figures.
  const unitsToml = elasticToml("5e5")
    .replace("[plate]", "[units]\nlength = \"mm\"\nforce = \"N\"\n[plate]")
    .replace("youngs_modulus = 206000\npoisson_ratio = 0.3\n", "material = \"steel-s355\"\n")
    .replace("thickness = 12", "thickness = \"1.2 cm\"") +
    "[design]\nallowable_stress = \"200 MPa\"\n";
  const inUnits = solveCase("units", unitsToml);
  check(inUnits.status === 0, "the program solves the case in units", inUnits.findings);
  const programSummary = spawnSync(args.program, ["solve", join(scratch, "units.toml")],
                                   { encoding: "utf8" }).stdout;
  await page.selectOption("#units_length", "mm");
  await page.selectOption("#units_force", "N");
  await page.fill("#material", "steel-s355");
  await page.fill("#youngs_modulus", "");
  await page.fill("#poisson_ratio", "");
  await page.fill("#thickness", "1.2 cm");
  await page.fill("#allowable_stress", "200 MPa");
  await caseState("done");
  const shownUtilisation = await caseValue("utilisation");
  const printedUtilisation = Number(/utilisation (\S+)/.exec(programSummary)[1]);
  check(sameCsv(await downloaded("#download-case-csv"), inUnits.csv, 51) &&
        Math.abs(shownUtilisation - printedUtilisation) <= 5e-6 * printedUtilisation &&
        (await page.textContent("#case-summary")).includes("mm and N"),
        "a case in units with a material and a design check gives the program's rows and figures",
        `${shownUtilisation} against ${printedUtilisation}`);
  await page.fill("#thickness", "1.2 furlong");
  await caseState("invalid");
  check((await caseMessage("thickness")).includes("unknown unit \"furlong\""),
        "an unknown unit is named beside its field", await caseMessage("thickness"));
  await page.fill("#thickness", "12");

  // A link's values are checked as the form's own: a select's value that
  // is not one of its options (here one that would add the lines of
  // another plate to the input file) and a number with a tab are refused
  // beside their fields, and no other plate's result is shown.
  const injected = encodeURIComponent("1\nedge\t\t2\ne\t\t70000\nnu\t\t0.3\nh\t\t4\n" +
    "load\t\t0.1\nr1\t\t10\nr2\t\t100\nndiv\t\t20");
  const hostile = await context.newPage();
  hostile.on("request", (request) => requests.push(request.url()));
  hostile.on("pageerror", (error) => errors.push(String(error)));
  await hostile.goto(page_url + `#seed&load_kind=${injected}&edge_kind=0&e=206000&nu=0.3&h=10&` +
    "load=0.1&r1=10&r2=100%095&ndiv=50&plate.inner_radius=57&plate.outer_radius=150&" +
    "plate.thickness=12%0A5&plate.youngs_modulus=206000&plate.poisson_ratio=0.3&" +
    "support.inner=free&support.outer=bogus&pressure[0].value=1.6");
  // The engine has had the time to answer anything sent to it.
  await hostile.waitForTimeout(3000);
  const hostileMessage = (id) => hostile.textContent(`#${id}-message`);
  check(await hostile.evaluate(() => document.body.dataset.state) === "invalid" &&
        await hostile.textContent("#summary") === "" && await hostile.textContent("#table") === "" &&
        await hostile.locator("#plot svg").count() === 0,
        "a link with a line break in a select's value computes no plate",
        await hostile.textContent("#progress"));
  const kindMessage = await hostileMessage("load_kind");
  check(kindMessage.includes("link") && kindMessage.includes("not one of") &&
        kindMessage.includes("\\n") &&
        await hostile.getAttribute("#load_kind", "aria-invalid") === "true",
        "the select's refused value is named beside its field", kindMessage);
  const r2Message = await hostileMessage("r2");
  check(r2Message.includes("link") && r2Message.includes("\\t") &&
        await hostileMessage("edge_kind") === "" && await hostileMessage("e") === "",
        "a tab in a number from the link is refused beside its field alone", r2Message);
  check(await hostile.evaluate(() => document.body.dataset.caseState) === "invalid" &&
        await hostile.textContent("#case-summary") === "" &&
        (await hostileMessage("outer")).includes("not one of") &&
        (await hostileMessage("thickness")).includes("\\n") &&
        await hostileMessage("inner") === "" && await hostileMessage("inner_radius") === "",
        "the case's fields from the link are checked too, each refusal beside its field",
        `${await hostileMessage("outer")} / ${await hostileMessage("thickness")}`);
  // Choosing a load kind and correcting r2 computes the plate the form shows.
  await hostile.selectOption("#load_kind", "1");
  await hostile.fill("#r2", "100");
  await waitForResult(hostile, "r2=100&");
  check(await hostile.textContent("#table") === typical.rows,
        "corrected, the form's own plate is computed");

  // A huge run is superseded by a newer request: the small plate's result
  // within seconds; Stop ends a run; the case form has its own engine.
  const busy = await context.newPage();
  busy.on("request", (request) => requests.push(request.url()));
  busy.on("pageerror", (error) => errors.push(String(error)));
  await busy.goto(page_url + "#load_kind=1&edge_kind=0&e=206000&nu=0.3&h=10&load=0.1&r1=10&" +
                  "r2=100&ndiv=20000000");
  await busy.waitForFunction(() => document.body.dataset.caseState === "done", null,
                             { timeout: 60000 });
  // Still computing the huge plate after a second, with its Stop button.
  await busy.waitForTimeout(1000);
  check(await busy.evaluate(() => document.body.dataset.state) === "computing" &&
        (await busy.textContent("#progress")).startsWith("Computing…") &&
        await busy.isVisible("#stop"),
        "a huge NDIV shows it is computing, and a Stop button",
        await busy.textContent("#progress"));
  await busy.fill("#ndiv", "50");
  const superseded = Date.now();
  await busy.waitForFunction(() => document.body.dataset.state === "done", null,
                             { timeout: 10000 }).catch(() => {});
  check(await busy.evaluate(() => document.body.dataset.state) === "done" &&
        await busy.textContent("#table") === typical.rows && !await busy.isVisible("#stop"),
        "a newer request supersedes the running one: the small plate's result",
        `${Date.now() - superseded} ms: ${await busy.textContent("#progress")}`);
  await busy.fill("#ndiv", "20000000");
  await busy.waitForFunction(() => document.body.dataset.state === "computing", null,
                             { timeout: 10000 });
  // Meanwhile the case form computes.
  await busy.click("#nav-case");
  await busy.fill("#divisions", "40");
  await busy.waitForFunction(() => document.body.dataset.caseState === "done", null,
                             { timeout: 10000 }).catch(() => {});
  check(await busy.evaluate(() => document.body.dataset.caseState) === "done",
        "the case computes while the plate is computing",
        await busy.textContent("#case-progress"));
  await busy.click("#nav-seed");
  await busy.click("#stop");
  check(await busy.evaluate(() => document.body.dataset.state) === "stopped" &&
        (await busy.textContent("#progress")).startsWith("Stopped") &&
        await busy.textContent("#summary") === "" && !await busy.isVisible("#stop"),
        "Stop ends the run and says so", await busy.textContent("#progress"));
  await busy.click("#nav-case");
  await busy.fill("#divisions", "20000000");
  await busy.waitForFunction(() => document.body.dataset.caseState === "computing", null,
                             { timeout: 10000 });
  await busy.waitForTimeout(1500);
  check(await busy.evaluate(() => document.body.dataset.caseState) === "computing" &&
        /^Computing… \(\d+ s\)$/.test(await busy.textContent("#case-progress")),
        "a long case shows its progress", await busy.textContent("#case-progress"));
  await busy.click("#case-stop");
  check(await busy.evaluate(() => document.body.dataset.caseState) === "stopped" &&
        (await busy.textContent("#case-progress")).startsWith("Stopped") &&
        await busy.evaluate(() => document.body.dataset.state) === "stopped",
        "the case's Stop ends the case's run alone", await busy.textContent("#case-progress"));
  await busy.fill("#divisions", "100");
  await busy.click("#nav-seed");
  await busy.fill("#ndiv", "50");
  await busy.waitForFunction(() => document.body.dataset.caseState === "done" &&
                                   document.body.dataset.state === "done", null,
                             { timeout: 10000 }).catch(() => {});
  check(await busy.evaluate(() => document.body.dataset.caseState === "done" &&
                                   document.body.dataset.state === "done"),
        "after Stop, both forms compute again");
  await busy.close();

  // A failure of the case's engine (a request its worker cannot read, then
  // the worker failing) is shown on the case's panel, the case form no
  // longer computing; the plate's panel keeps its result.
  const failing = await context.newPage();
  failing.on("pageerror", (error) => errors.push(String(error)));
  await failing.addInitScript(() => {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message && message.kind === "case" && self.breakCase === "engine") {
        message = Object.assign({}, message, { fields: 42 });
      }
      post.call(this, message, ...rest);
      // The worker fails before it answers.
      if (message && message.kind === "case" && self.breakCase === "worker") {
        this.dispatchEvent(new ErrorEvent("error", { message: "worker lost" }));
      }
    };
  });
  await failing.goto(page_url);
  await failing.waitForFunction(() => document.body.dataset.caseState === "done" &&
                                      document.body.dataset.state === "done", null,
                                { timeout: 60000 });
  for (const kind of ["engine", "worker"]) {
    await failing.evaluate((k) => { self.breakCase = k; }, kind);
    await failing.fill("#divisions", kind === "engine" ? "41" : "42");
    await failing.waitForFunction(() => !["editing", "computing"].includes(document.body.dataset.caseState),
                                  null, { timeout: 10000 }).catch(() => {});
    check(await failing.evaluate(() => document.body.dataset.caseState) === "failed" &&
          (await failing.textContent("#case-progress")).startsWith("The engine failed") &&
          await failing.evaluate(() => document.body.dataset.state) === "done" &&
          (await failing.textContent("#progress")).startsWith("Done"),
          `a failure of the case's ${kind} shows on the case's panel`,
          `${await failing.textContent("#case-progress")} / ${await failing.textContent("#progress")}`);
  }
  await failing.evaluate(() => { self.breakCase = ""; });
  await failing.fill("#divisions", "100");
  await failing.waitForFunction(() => document.body.dataset.caseState === "done", null,
                                { timeout: 10000 }).catch(() => {});
  check(await failing.evaluate(() => document.body.dataset.caseState) === "done",
        "after a failure the case computes again");
  await failing.close();

  // A stepped annulus in thick theory on a foundation, from a link: the
  // profile's points, the theory and the foundation fields filled, the rows
  // with the thickness, rotation and shear stress, the step's radius twice.
  const stepped = await context.newPage();
  const steppedCase = [
    "plate.inner_radius=20", "plate.outer_radius=100", "plate.youngs_modulus=200000",
    "plate.poisson_ratio=0.3", "support.inner=free", "support.outer=simply-supported",
    "pressure[0].value=0.1", "output.divisions=8", "thickness[0].radius=20",
    "thickness[0].value=16", "thickness[1].radius=60", "thickness[1].value=16",
    "thickness[2].radius=60", "thickness[2].value=8", "thickness[3].radius=100",
    "thickness[3].value=6", "analysis.theory=thick", "foundation.modulus=0.01"].join("&");
  await stepped.goto(`${page_url}#${steppedCase}`);
  await stepped.waitForFunction(() => document.body.dataset.caseState === "done", null,
                                { timeout: 60000 }).catch(() => {});
  const steppedRows = (await stepped.textContent("#case-table")).trim().split("\n");
  const steppedHeader = steppedRows[0].split("\t");
  check(await stepped.inputValue("#point-2-value") === "8" &&
        await stepped.inputValue("#theory") === "thick" &&
        await stepped.inputValue("#foundation_modulus") === "0.01",
        "a link fills the profile's points, the theory and the foundation");
  check(["thickness", "rotation", "stress_shear"].every((name) => steppedHeader.includes(name)) &&
        steppedRows.length === 11 &&
        steppedRows.filter((row) => row.split("\t")[0] === "60").length === 2,
        "a stepped thick plate's rows hold the thickness, rotation and shear stress, the step twice",
        steppedRows.slice(0, 2).join(" | "));
  // The section: the four points along the top face and back along the
  // bottom one, the step a vertical edge at the same x.
  const section = (await stepped.getAttribute("#section-picture polygon", "points") || "")
    .split(" ").map((p) => p.split(",").map(Number));
  check(section.length === 8 && section[1][0] === section[2][0] && section[1][1] < section[2][1],
        "the profile's section is drawn, the step a vertical edge", JSON.stringify(section));
  // Drawn from the points: the top face at each point's radius and half its
  // thickness above the midplane, the bottom face its mirror image, each
  // to one scale.
  const midplane = Number((await stepped.getAttribute("#section-picture svg", "viewBox"))
    .split(" ")[3]) / 2;
  const drawsProfile = async (profile) => {
    const drawn = await pointsOf(stepped, "#section-picture polygon");
    const top = drawn.slice(0, profile.length), bottom = drawn.slice(profile.length).reverse();
    return drawn.length === 2 * profile.length &&
      drawsValues(profile.map(([r]) => r), top.map(([x]) => x), 0.11) &&
      drawsValues([0, ...profile.map(([, h]) => h)], [0, ...top.map(([, y]) => midplane - y)], 0.11) &&
      bottom.every(([x, y], k) => x === top[k][0] && Math.abs(y - midplane - (midplane - top[k][1])) <= 0.11);
  };
  check(await drawsProfile([[20, 16], [60, 16], [60, 8], [100, 6]]),
        "the section is the profile's points to scale, about the midplane",
        JSON.stringify(await pointsOf(stepped, "#section-picture polygon")));
  // The result's thickness column beside the library's plot, drawn from
  // the rows.
  const thicknessColumn = steppedRows.slice(1).map((row) => row.split("\t"));
  const drawnThickness = await pointsOf(stepped, "#case-columns-plot polyline[data-key=thickness]");
  check(await stepped.isVisible("#case-columns") &&
        drawnThickness.length === thicknessColumn.length &&
        drawsValues(thicknessColumn.map((row) => Number(row[0])), drawnThickness.map(([x]) => x), 0.011) &&
        drawsValues(thicknessColumn.map((row) => Number(row[steppedHeader.indexOf("thickness")])),
                    drawnThickness.map(([, y]) => y), 0.011),
        "the rows' thickness is drawn over the radius", JSON.stringify(drawnThickness));
  // Editing a point draws the section again at once, and the result's
  // thickness after it.
  await stepped.fill("#point-3-value", "12");
  check(await drawsProfile([[20, 16], [60, 16], [60, 8], [100, 12]]),
        "an edited point redraws the section",
        JSON.stringify(await pointsOf(stepped, "#section-picture polygon")));
  const at = steppedHeader.indexOf("thickness");
  await stepped.waitForFunction((column) => document.body.dataset.caseState === "done" &&
    document.querySelector("#case-table").textContent.trim().split("\n").pop().split("\t")[column] === "12",
    at, { timeout: 60000 }).catch(() => {});
  const edited = (await stepped.textContent("#case-table")).trim().split("\n").slice(1)
    .map((row) => Number(row.split("\t")[at]));
  const redrawn = await pointsOf(stepped, "#case-columns-plot polyline[data-key=thickness]");
  check(edited[edited.length - 1] === 12 &&
        drawsValues(edited, redrawn.map(([, y]) => y), 0.011),
        "the result's thickness follows the edited profile", JSON.stringify(redrawn));
  // (Read before the next edit, whose reply clears the summary.)
  check((await stepped.textContent("#case-summary")).includes("numerical") &&
        (await stepped.textContent("#case-summary")).includes("the foundation's"),
        "its summary names the numerical solver and the foundation's share",
        await stepped.textContent("#case-summary"));
  await stepped.fill("#point-0-value", "");
  check(await stepped.locator("#section-picture polygon").count() === 0,
        "a point without its thickness draws no section");
  await stepped.close();

  // A link with a long profile fills it in one pass: every point, numbered
  // in order, each entry numbered once (not the whole list again for each
  // point added), counted as the entries' title changes.
  const long = await context.newPage();
  long.on("pageerror", (error) => errors.push(String(error)));
  await long.goto(page_url);
  await long.evaluate(() => {
    self.titleChanges = 0;
    new MutationObserver((records) => { self.titleChanges += records.length; })
      .observe(document.querySelector("#profile"),
               { subtree: true, attributes: true, attributeFilter: ["aria-label"] });
  });
  const points = 2000;
  await long.evaluate((hash) => { location.hash = hash; }, [
    "plate.inner_radius=0", "plate.outer_radius=100", "plate.youngs_modulus=200000",
    "plate.poisson_ratio=0.3", "support.outer=clamped", "pressure[0].value=0.1",
    ...Array.from({ length: points }, (_, k) =>
      `thickness[${k}].radius=${(100 * k) / (points - 1)}&thickness[${k}].value=${10 + k % 3}`)]
    .join("&"));
  await long.waitForFunction((n) => document.querySelectorAll("#profile .entry").length === n,
                             points, { timeout: 60000 }).catch(() => {});
  const longEntries = await long.evaluate(() => {
    const entries = [...document.querySelectorAll("#profile .entry")];
    if (entries.length === 0) return {};
    return { first: entries[0].getAttribute("aria-label"),
             last: entries[entries.length - 1].getAttribute("aria-label"),
             lastKey: entries[entries.length - 1].querySelector("[data-field=value]").dataset.key,
             lastValue: document.querySelector(`#point-${entries.length - 1}-value`)?.value };
  });
  const titleChanges = await long.evaluate(() => self.titleChanges);
  check(longEntries.first === "Point 1" && longEntries.last === `Point ${points}` &&
        longEntries.lastKey === `thickness[${points - 1}].value` &&
        longEntries.lastValue === String(10 + (points - 1) % 3),
        "a link's 2,000 profile points are all there, numbered in order",
        JSON.stringify(longEntries));
  check(titleChanges === points, "each of a link's entries is numbered once",
        `${titleChanges} titles set for ${points} points`);
  await long.close();

  // Large deflection: a clamped disc held in the plane, q a^4/(E h^4) = 50
  // in five load steps, set from a link without its in-plane condition.
  // The reference table of the von Karman disc (nu = 0.3, clamped, held)
  // gives w/h = 1.0520 at 10 (the first step) and 2.1980 at 50.
  const diaphragm = await context.newPage();
  diaphragm.on("request", (request) => requests.push(request.url()));
  diaphragm.on("pageerror", (error) => errors.push(String(error)));
  const diaphragmToml = ({ inPlane = "", analysis = "", extra = "" } = {}) =>
    "title = \"diaphragm\"\n[plate]\ninner_radius = 0\n" +
    "outer_radius = 100\nthickness = 1\nyoungs_modulus = 200000\npoisson_ratio = 0.3\n" +
    "[support]\nouter = \"clamped\"\n" + inPlane + "[load]\npressure = 0.1\n" +
    "[analysis]\ndeflection = \"large\"\nsteps = 5\n" + analysis + "[output]\ndivisions = 20\n" +
    extra;
  const heldInPlane = "outer_in_plane = \"held\"\n";
  const diaphragmState = async (wanted) => {
    await diaphragm.waitForFunction(() => !["editing", "computing"].includes(document.body.dataset.caseState),
                                    null, { timeout: 60000 });
    const state = await diaphragm.evaluate(() => document.body.dataset.caseState);
    if (state !== wanted) {
      throw new Error(`the diaphragm is ${state}, not ${wanted}: ` +
                      `${await diaphragm.textContent("#case-progress")} ${await diaphragm.textContent("#case")}`);
    }
  };
  await diaphragm.goto(`${page_url}#` + ["plate.inner_radius=0", "plate.outer_radius=100",
    "plate.thickness=1", "plate.youngs_modulus=200000", "plate.poisson_ratio=0.3",
    "support.outer=clamped", "pressure[0].value=0.1", "output.divisions=20",
    "analysis.deflection=large", "analysis.steps=5"].join("&"));
  await diaphragmState("invalid");
  const unheld = solveCase("unheld", diaphragmToml());
  const inPlaneMessage = await diaphragm.textContent("#outer_in_plane-message");
  check(unheld.status === 1 && unheld.findings.length === 1 &&
        unheld.findings[0].startsWith("support.outer_in_plane ") &&
        inPlaneMessage === unheld.findings[0] &&
        await diaphragm.getAttribute("#outer_in_plane", "aria-invalid") === "true" &&
        await diaphragm.getAttribute("#outer_in_plane", "aria-required") === "true" &&
        await diaphragm.isVisible("#outer_in_plane") && !await diaphragm.isVisible("#inner_in_plane") &&
        await diaphragm.textContent("#case-summary") === "",
        "a large deflection without the outer edge's in-plane condition asks for it beside the " +
        "field, in the program's words (a solid plate's centre needs none)",
        `${inPlaneMessage} / ${unheld.findings}`);

  await diaphragm.selectOption("#outer_in_plane", "held");
  await diaphragmState("done");
  const held = solveCase("held", diaphragmToml({ inPlane: heldInPlane }));
  check(held.status === 0, "the program solves the diaphragm", held.findings);
  const diaphragmCsv = await downloaded("#download-case-csv", diaphragm);
  const [heldHeader] = rowsOf(held.csv);
  check(["u", "force_r", "force_t", "stress_r_top", "stress_t_top", "stress_eq_top"]
          .every((name) => heldHeader.includes(name)) &&
        rowsOf(await diaphragm.textContent("#case-table"))[0].join() === heldHeader.join() &&
        sameCsv(diaphragmCsv, held.csv, 21),
        "the diaphragm's rows, with u, the membrane forces and the top face, are the program's");
  const diaphragmValue = async (key) =>
    Number(await diaphragm.getAttribute(`#case-summary [data-key="${key}"]`, "data-value"));
  const wOverH = await diaphragmValue("w_max_over_h");
  const csvW = Math.max(...rowsOf(held.csv).slice(1).map((row) => Math.abs(Number(row[1]))));
  // h = 1: w/h is the rows' largest |w|.
  check(Math.abs(wOverH - 2.1980) <= 5e-4 && Math.abs(wOverH - csvW) <= 1e-12 * csvW &&
        Number(await diaphragm.textContent("#case-summary [data-key=w_max_over_h]")) ===
          Number(wOverH.toPrecision(6)),
        "the page shows w/h, the reference table's 2.1980", `${wOverH}`);
  const linearW = await diaphragmValue("w_max_linear");
  const diaphragmD = 200000 / (12 * (1 - 0.09));
  check(Math.abs(linearW - 0.1 * 1e8 / (64 * diaphragmD)) <= 1e-12 * linearW,
        "beside it linear theory's largest |w|, q a^4/(64 D)", `${linearW}`);
  // The load-deflection curve: listed and drawn, its points the program's
  // --curve, each drawn where it lies on the plot's scales.
  const curveFile = join(scratch, "held-curve.csv");
  spawnSync(args.program, ["solve", join(scratch, "held.toml"), "--curve", curveFile, "-q"]);
  const programCurve = rowsOf(readFileSync(curveFile, "utf8")).slice(1).map((row) => row.map(Number));
  const listed = await diaphragm.$$eval("#case-curve-table tbody tr", (rows) =>
    rows.map((row) => [...row.cells].map((cell) => Number(cell.dataset.value))));
  check(await diaphragm.isVisible("#case-curve") && listed.length === 5 &&
        programCurve.length === 5 &&
        listed.every((point, k) => point.every((v, i) =>
          Math.abs(v - programCurve[k][i]) <= 1e-12 * Math.abs(programCurve[k][i]))) &&
        Math.abs(listed[0][1] - 1.0520) <= 2e-4,
        "the load-deflection curve lists the program's points, w/h 1.0520 at the first step",
        JSON.stringify(listed));
  const largeCurve = await pointsOf(diaphragm, "#case-curve-plot polyline[data-key=curve_w_max]");
  const linearCurve = await pointsOf(diaphragm, "#case-curve-plot polyline[data-key=curve_w_max_linear]");
  const both = [...largeCurve, ...linearCurve];
  check(largeCurve.length === 5 && linearCurve.length === 5 &&
        await diaphragm.locator("#case-curve-plot circle[data-key=curve_w_max]").count() === 5 &&
        drawsValues([...listed.map((p) => p[0]), ...listed.map((p) => p[0])],
                    both.map(([x]) => x), 0.011) &&
        drawsValues([...listed.map((p) => p[1]), ...listed.map((p) => p[2])],
                    both.map(([, y]) => y), 0.011) &&
        await insideFrames(diaphragm, "#case-curve-plot", both),
        "the curve plot draws the large deflection beside the linear one, on one scale",
        JSON.stringify(both));
  // The columns the library's plot leaves out, drawn from the rows.
  const heldRows = rowsOf(held.csv);
  const drawnColumns = [];
  for (const name of ["u", "force_r", "force_t", "stress_r_top", "stress_t_top"]) {
    const drawn = await pointsOf(diaphragm, `#case-columns-plot polyline[data-key=${name}]`);
    const column = heldRows.slice(1).map((row) => Number(row[heldHeader.indexOf(name)]));
    if (!(drawn.length === 21 &&
          drawsValues(heldRows.slice(1).map((row) => Number(row[0])), drawn.map(([x]) => x), 0.011) &&
          drawsValues(column, drawn.map(([, y]) => y), 0.011) &&
          await insideFrames(diaphragm, "#case-columns-plot", drawn))) drawnColumns.push(name);
  }
  check(drawnColumns.length === 0 && await diaphragm.isVisible("#case-columns"),
        "u, the membrane forces and the top face's stresses are drawn over the radius",
        drawnColumns.join(", "));

  // What large deflection does not take yet is refused beside its field, in
  // the program's words; a curve asks for large deflection.
  // (Heat without an expansion coefficient also gets its own finding.)
  for (const [id, key, value, toml] of [
    ["foundation_modulus", "foundation.modulus", "0.01", { extra: "[foundation]\nmodulus = 0.01\n" }],
    ["theory", "analysis.theory", "thick", { analysis: "theory = \"thick\"\n" }],
    ["temperature_difference", "temperature.difference", "10",
     { extra: "[temperature]\ndifference = 10\n" }]]) {
    await (id === "theory" ? diaphragm.selectOption(`#${id}`, value) : diaphragm.fill(`#${id}`, value));
    await diaphragmState("invalid");
    const program = solveCase(`refused-${id}`, diaphragmToml({ inPlane: heldInPlane, ...toml }));
    const shown = await diaphragm.textContent(`#${id}-message`);
    check(program.status === 1 &&
          shown === program.findings.filter((f) => f.startsWith(`${key} `)).join(" ") &&
          shown.includes("cannot be combined with analysis.deflection = \"large\"") &&
          await diaphragm.getAttribute(`#${id}`, "aria-invalid") === "true" &&
          await diaphragm.textContent("#case-summary") === "",
          `large deflection with ${id} is refused beside that field`, `${shown} / ${program.findings}`);
    await (id === "theory" ? diaphragm.selectOption(`#${id}`, "") : diaphragm.fill(`#${id}`, ""));
    await diaphragmState("done");
  }
  await diaphragm.selectOption("#deflection", "");
  await diaphragmState("invalid");
  check((await diaphragm.textContent("#steps-message")).startsWith("analysis.steps needs analysis.deflection") &&
        await diaphragm.isVisible("#steps") && await diaphragm.isVisible("#outer_in_plane"),
        "steps with small deflection are refused beside the steps, which stay shown while they " +
        "hold a value, as does the in-plane condition", await diaphragm.textContent("#steps-message"));
  await diaphragm.fill("#steps", "");
  await diaphragm.selectOption("#outer_in_plane", "");
  await diaphragmState("done");
  check(!await diaphragm.isVisible("#steps") && !await diaphragm.isVisible("#outer_in_plane") &&
        await diaphragm.isHidden("#case-curve") && await diaphragm.isHidden("#case-columns") &&
        await diaphragm.locator("#case-summary [data-key=w_max_over_h]").count() === 0,
        "small deflection hides the in-plane and steps fields, the curve and the further columns");
  await diaphragm.close();

  // Vibration and buckling: the form offers each analysis' keys where it
  // takes them (an inner edge's force on an annulus only), a temperature
  // rise asks for the edges' in-plane condition, and the link keeps the
  // analysis.
  const kinds = await context.newPage();
  kinds.on("request", (request) => requests.push(request.url()));
  kinds.on("pageerror", (error) => errors.push(String(error)));
  await kinds.goto(`${page_url}#` + ["plate.inner_radius=0", "plate.outer_radius=100",
    "plate.thickness=1", "plate.youngs_modulus=200000", "plate.poisson_ratio=0.3",
    "support.outer=clamped", "pressure[0].value=0.1"].join("&"));
  const MODES_FIELDS = ["modes", "nodal_diameters", "density", "in_plane_force",
                        "in_plane_outer_force", "in_plane_inner_force", "temperature_rise"];
  const visibleFields = async () => {
    const shown = [];
    for (const id of MODES_FIELDS) if (await kinds.isVisible(`#${id}`)) shown.push(id);
    return shown.join(" ");
  };
  const hashHas = (part) => kinds.waitForFunction((p) => location.hash.includes(p), part,
                                                  { timeout: 10000 }).then(() => true, () => false);
  check(await kinds.isVisible("#analysis_kind") &&
        await kinds.inputValue("#analysis_kind") === "" && await visibleFields() === "" &&
        !(await kinds.evaluate(() => location.hash)).includes("analysis.kind"),
        "a static case shows the analysis' choice and none of vibration's or buckling's keys",
        await visibleFields());
  await kinds.selectOption("#analysis_kind", "modes");
  check(await visibleFields() === "modes nodal_diameters density in_plane_force temperature_rise" &&
        await hashHas("analysis.kind=modes") &&
        (await kinds.textContent("label[for=density]")).includes("mass per volume") &&
        (await kinds.textContent("#density-hint")).includes("t/mm³ with N and mm"),
        "free vibration offers the modes, the largest n, the density with its unit, the " +
        "prestress and the rise", await visibleFields());
  await kinds.selectOption("#analysis_kind", "buckling");
  const solidBuckling = await visibleFields();
  await kinds.fill("#inner_radius", "20");
  check(solidBuckling === "modes nodal_diameters in_plane_outer_force temperature_rise" &&
        await visibleFields() ===
          "modes nodal_diameters in_plane_outer_force in_plane_inner_force temperature_rise",
        "buckling offers the edge forces (the inner one on an annulus only) and the rise",
        `${solidBuckling} / ${await visibleFields()}`);
  const inPlaneBefore = await kinds.isVisible("#outer_in_plane");
  await kinds.fill("#temperature_rise", "50");
  check(!inPlaneBefore && await kinds.isVisible("#outer_in_plane") &&
        await kinds.isVisible("#inner_in_plane") && await hashHas("temperature.rise=50"),
        "a temperature rise shows the edges' in-plane condition it pushes against");
  await kinds.selectOption("#analysis_kind", "");
  check(await visibleFields() === "temperature_rise",
        "a static case hides the keys it does not take, save one that holds a value",
        await visibleFields());
  await kinds.goto("about:blank");
  await kinds.goto(`${page_url}#plate.outer_radius=100&analysis.kind=vibration`);
  await kinds.waitForFunction(() => document.body.dataset.caseState === "invalid", null,
                              { timeout: 60000 });
  check((await kinds.textContent("#analysis_kind-message")).includes(
          "\"vibration\" is not one of this field's choices (, modes, buckling)") &&
        await kinds.getAttribute("#analysis_kind", "aria-invalid") === "true",
        "a link's analysis other than the choices is refused beside the field",
        await kinds.textContent("#analysis_kind-message"));
  await kinds.close();

  {
  // Free vibration of a clamped disc (a = 100, h = 1, E = 200000, nu = 0.3,
  // rho = 7.85e-9): the published lowest lambda^2 = omega a^2 sqrt(rho h / D)
  // is 10.2158, then (1,0) 21.260, (2,0) 34.877, (0,1) 39.771 with its nodal
  // circle at r/a = 0.379 (Leissa). The page lists the modes and draws each
  // over the disc with its nodal lines, counted from the rows; without a
  // density it is refused beside that field, in the program's words.
  const vibration = await context.newPage();
  const consoleErrors = [];
  vibration.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  vibration.on("request", (request) => requests.push(request.url()));
  vibration.on("pageerror", (error) => errors.push(String(error)));
  const discFields = ["plate.inner_radius=0", "plate.outer_radius=100", "plate.thickness=1",
    "plate.youngs_modulus=200000", "plate.poisson_ratio=0.3", "support.outer=clamped",
    "analysis.kind=modes", "analysis.modes=6", "output.divisions=100"];
  const vibrationState = async (wanted) => {
    await vibration.waitForFunction(() => !["editing", "computing"].includes(document.body.dataset.caseState),
                                    null, { timeout: 60000 });
    const state = await vibration.evaluate(() => document.body.dataset.caseState);
    if (state !== wanted) {
      throw new Error(`the vibration is ${state}, not ${wanted}: ` +
                      `${await vibration.textContent("#case-progress")} ${await vibration.textContent("#case")}`);
    }
  };
  await vibration.goto(`${page_url}#` + discFields.join("&"));
  await vibrationState("invalid");
  const massless = solveCase("massless", "[plate]\ninner_radius = 0\nouter_radius = 100\n" +
    "thickness = 1\nyoungs_modulus = 200000\npoisson_ratio = 0.3\n[support]\n" +
    "outer = \"clamped\"\n[analysis]\nkind = \"modes\"\nmodes = 6\n[output]\ndivisions = 100\n");
  const densityMessage = await vibration.textContent("#density-message");
  check(massless.status === 1 && massless.findings.some((f) => f.startsWith("plate.density ")) &&
        densityMessage === massless.findings.filter((f) => f.startsWith("plate.density ")).join(" ") &&
        await vibration.getAttribute("#density", "aria-invalid") === "true" &&
        await vibration.isVisible("#density"),
        "free vibration without a density is refused beside the density, in the program's words",
        `${densityMessage} / ${massless.findings}`);
  await vibration.fill("#density", "7.85e-9");
  await vibrationState("done");
  const modes = await vibration.$$eval("#case-modes-table tbody tr", (rows) => rows.map((row) =>
    Object.fromEntries([...row.cells].filter((cell) => cell.dataset.key).map((cell) =>
      [cell.dataset.key.replace(/\[\d+\]$/, ""), Number(cell.dataset.value)]))));
  const discD = 200000 / (12 * (1 - 0.09));
  const lambda = (m) => 2 * Math.PI * m.frequency * 1e4 * Math.sqrt(7.85e-9 / discD);
  const published = [[0, 0, 10.2158], [1, 0, 21.260], [2, 0, 34.877], [0, 1, 39.771]];
  check(modes.length === 6 && await vibration.isVisible("#case-modes") &&
        Math.abs(modes[0].frequency_parameter - 10.2158) <= 5e-5 &&
        await vibration.textContent('#case-modes-table [data-key="frequency_parameter[0]"]') === "10.2158" &&
        published.every(([n, s, value], k) => modes[k].nodal_diameters === n &&
          modes[k].nodal_circles === s &&
          Math.abs(modes[k].frequency_parameter - value) <= 5e-4 &&
          Math.abs(lambda(modes[k]) - modes[k].frequency_parameter) <= 1e-9 * value),
        "the clamped disc's modes are the published ones, lambda^2 = 10.2158 first, each from " +
        "its frequency", JSON.stringify(modes));
  // Each picture: its nodal diameters and circles as the rows' W and n give
  // them, captioned with the table's texts; the axisymmetric lowest mode
  // of one sign, the (1,0) of both.
  const pictures = await vibration.$$eval("#case-modes-pictures figure", (figures) =>
    figures.map((figure) => ({
      n: Number(figure.dataset.nodalDiameters), s: Number(figure.dataset.nodalCircles),
      diameters: figure.querySelectorAll(".nodal-diameter").length,
      circles: [...figure.querySelectorAll(".nodal-circle")].map((c) => Number(c.dataset.radius)),
      fills: [...figure.querySelectorAll("path.cells")].map((p) => p.getAttribute("fill")),
      caption: figure.querySelector("figcaption").textContent })));
  const frequencyTexts = await vibration.$$eval('#case-modes-table [data-key^="frequency["]',
                                                (cells) => cells.map((cell) => cell.textContent));
  const signs = (fills) => new Set(fills.map((fill) => {
    const [r, , b] = fill.match(/\d+/g).map(Number);
    return Math.sign(r - b);
  }).filter((sign) => sign !== 0));
  const at = (n, s) => pictures.find((p) => p.n === n && p.s === s);
  check(pictures.length === 6 &&
        pictures.every((p, k) => p.caption === `(${p.n}, ${p.s}) f = ${frequencyTexts[k]}`) &&
        at(1, 0)?.diameters === 1 && at(1, 0)?.circles.length === 0 &&
        at(0, 1)?.diameters === 0 && at(0, 1)?.circles.length === 1 &&
        Math.abs(at(0, 1).circles[0] / 100 - 0.379) <= 0.002 &&
        pictures.every((p) => p.diameters === p.n && p.circles.length === p.s) &&
        signs(at(0, 0).fills).size === 1 && signs(at(1, 0).fills).size === 2,
        "a picture of each mode over the disc, its nodal diameters and circles counted right " +
        "((1,0): one diameter; (0,1): one circle at r/a = 0.379)",
        JSON.stringify(pictures.map(({ fills, ...p }) => p)));
  check(consoleErrors.length === 0, "the modes leave no error in the console", consoleErrors.join("; "));
  await vibration.close();
  }

  // The page's numbers are the library's texts: a radius of 1234565 lies
  // halfway between 1234560 and 1234570, and the library (like the program)
  // rounds it to the even 1234560. The largest sigma_eq line, its radius and
  // governing stress, reads as the program's summary says it; an annulus
  // free inside is governed by the tangential stress, a clamped disc by the
  // radial.
  for (const [name, fields, governing] of [
    ["tie", ["plate.inner_radius=0", "plate.outer_radius=1234565", "plate.thickness=20000",
             "support.outer=clamped"], "radial"],
    ["free-inside", ["plate.inner_radius=20", "plate.outer_radius=100", "plate.thickness=10",
                     "support.inner=free", "support.outer=simply-supported"], "tangential"]]) {
    const tie = await context.newPage();
    tie.on("pageerror", (error) => errors.push(String(error)));
    await tie.goto(`${page_url}#` + [...fields, "plate.youngs_modulus=200000",
      "plate.poisson_ratio=0.3", "pressure[0].value=0.1"].join("&"));
    await tie.waitForFunction(() => !["editing", "computing"].includes(document.body.dataset.caseState),
                              null, { timeout: 60000 });
    const toml = `[plate]\n${fields.filter((f) => f.startsWith("plate.")).map((f) =>
      f.slice(6).replace("=", " = ")).join("\n")}\nyoungs_modulus = 200000\npoisson_ratio = 0.3\n` +
      `[support]\n${fields.filter((f) => f.startsWith("support.")).map((f) =>
        f.slice(8).replace(/=(.*)/, ' = "$1"')).join("\n")}\n[load]\npressure = 0.1\n`;
    writeFileSync(join(scratch, `${name}.toml`), toml);
    const summary = spawnSync(args.program, ["solve", join(scratch, `${name}.toml`)],
                              { encoding: "utf8" }).stdout;
    const programLine = (/largest sigma_eq = (.*) \(von Mises\)/.exec(summary) ?? [])[1];
    const shown = await tie.textContent("#case-summary [data-key=stress_eq_max]");
    check(shown === programLine && shown.includes(`governed by the ${governing} stress`) &&
          (name !== "tie" || shown.includes("at r = 1234560,")),
          `the page's largest sigma_eq of the ${name} case is the program's, in the library's ` +
          "numbers and governing stress", `${shown} / ${programLine}`);
    await tie.close();
  }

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
