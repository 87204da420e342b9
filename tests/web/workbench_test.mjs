// SPDX-License-Identifier: MIT
// The page as an engineer meets it, in Debian's chromium at 1400 x 1000,
// opened from a file with no network: it opens on the case; every shipped
// example is one click away and gives the program's rows for its case file;
// the drawing of the plate follows the form (each support's symbol and its
// words, the loads' labels, the thickness magnified by the factor it
// states) and goes into the report; the results stay beside the form while
// it scrolls and follow it on a narrow screen; a column chosen is plotted
// against r with the case's units, its extremes marked and its values read
// at a radius by pointer or keys; a kept reference is overlaid with the
// differences of the main values; everything works from the keyboard; the
// second view (main1's input) has its own link. No console error, and no
// request leaves the machine (every request is routed through a check that
// refuses all but the page's own files). Screenshots of each view are kept.
//
//   node workbench_test.mjs --web BUILD_WEB --program PLATEBEND --screenshots DIR
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, value, i, all) =>
  (i % 2 === 0 ? [...pairs, [value.replace(/^--/, ""), all[i + 1]]] : pairs), []));
const pageUrl = pathToFileURL(resolve(args.web, "index.html")).href;
const scratch = mkdtempSync(join(tmpdir(), "platebend-workbench-"));
const shots = args.screenshots;
mkdirSync(shots, { recursive: true });
let failures = 0;

function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok || !detail ? "" : `: ${detail}`}`);
  if (!ok) failures += 1;
}

const rowsOf = (text) => text.trim().split("\n").map((line) => line.split(/[,\t]/));

// The program's CSV of a case file's text.
function programCsv(name, text) {
  const file = join(scratch, name);
  writeFileSync(file, text);
  const run = spawnSync(args.program, ["solve", file, "--csv", "-"], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`the program refused ${name}: ${run.stderr}`);
  return run.stdout;
}

// The page's rows against the program's CSV: the same header and numbers,
// to 1e-9 of each column's largest size (WebAssembly computes in double,
// the program in long double; the large-deflection solver's own tolerance
// is looser than the closed form's).
// A row on a point support holds infinite moments and stresses (a force at a
// point): there both must be the same infinity, and the column's size is
// that of its finite numbers.
const numberOf = (text) => /^[-+]?inf(inity)?$/i.test(text.trim())
  ? (text.trim().startsWith("-") ? -Infinity : Infinity) : Number(text);
function sameRows(page, program, tolerance) {
  const [a, b] = [rowsOf(page), rowsOf(program)];
  if (a.length !== b.length || a[0].join() !== b[0].join()) return false;
  for (let i = 0; i < a[0].length; ++i) {
    const size = Math.max(...b.slice(1).map((row) => Math.abs(numberOf(row[i])))
                               .filter(Number.isFinite));
    if (!a.slice(1).every((row, k) => {
      const [x, y] = [numberOf(row[i]), numberOf(b[k + 1][i])];
      return Number.isFinite(y) ? Math.abs(x - y) <= tolerance * size : x === y;
    })) return false;
  }
  return true;
}

const browser = await chromium.launch({
  executablePath: args.chromium || "/usr/bin/chromium",
  args: ["--no-sandbox"],
});
const context = await browser.newContext({ acceptDownloads: true, offline: true,
                                           viewport: { width: 1400, height: 1000 } });
// Every request goes through here: the page's own files (file:), its
// workers' and downloads' blobs and data: are let through, anything else
// is refused and counted.
const leaving = [];
await context.route("**/*", (route) => {
  const url = route.request().url();
  if (/^(file|blob|data):/.test(url)) return route.continue();
  leaving.push(url);
  return route.abort();
});
const consoleErrors = [];
function watch(page) {
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  page.on("request", (request) => {
    if (!/^(file|blob|data):/.test(request.url())) leaving.push(request.url());
  });
}

const done = (page) => page.waitForFunction(() =>
  !["editing", "computing", "loading", undefined].includes(document.body.dataset.caseState),
  null, { timeout: 60000 });
const caseState = (page) => page.evaluate(() => document.body.dataset.caseState);
const description = (page) => page.$$eval("#drawing-description li", (items) =>
  items.map((item) => item.textContent));
const support = (page, edge) => page.getAttribute(`#drawing-picture [data-part=${edge}-edge]`,
                                                  "data-support");
const symbols = (page, edge) => page.$$eval(`#drawing-picture [data-part=${edge}-edge] [data-symbol]`,
  (nodes) => nodes.map((node) => node.getAttribute("data-symbol")));
// Whether the half-section is to scale with its thickness magnified by the
// factor the caption states (1 where it says "to scale"): its height over
// its length from the axis is the thickness over the outer radius, times
// the factor, and the inner edge is at a/b of that length. The factor, or
// NaN where the drawing is not so.
async function toScale(page, a, b, h) {
  const geometry = await page.evaluate(() => {
    const plate = document.querySelector("#drawing-picture [data-part=plate]").getBBox();
    const axis = document.querySelector("#drawing-picture [data-part=section] line");
    return { height: plate.height, right: plate.x + plate.width, left: plate.x,
             axis: Number(axis.getAttribute("x1")) };
  });
  const caption = await page.textContent("#drawing-caption");
  const factor = caption.includes(", to scale") ? 1
    : Number((/thickness drawn ([\d.]+) times magnified/.exec(caption) || [])[1]);
  const length = geometry.right - geometry.axis;
  const scaled = Math.abs(geometry.height / length / (factor * h / b) - 1) < 0.02 &&
                 Math.abs((geometry.left - geometry.axis) / length - a / b) < 0.01;
  if (!scaled) console.log(`  ${caption}; ${JSON.stringify(geometry)} against a ${a}, b ${b}, h ${h}`);
  return scaled ? factor : NaN;
}

const summaryValue = async (page, key) =>
  Number(await page.getAttribute(`#case-summary [data-key=${key}]`, "data-value"));

try {
  const page = await context.newPage();
  watch(page);
  // ---- Opens on the case, the flange, drawn and solved ------------------
  await page.goto(pageUrl);
  await done(page);
  check(pageUrl.startsWith("file:") && await caseState(page) === "done",
        "the page opened from a file computes the case", await page.textContent("#case-progress"));
  check(await page.isVisible("#case") && !await page.isVisible("#plate") &&
        await page.getAttribute("#nav-case", "aria-current") === "page",
        "the page opens on the case, main1's input in a view of its own");
  let words = await description(page);
  check(words.includes("outer edge clamped") && words.includes("inner edge free") &&
        words.includes("pressure 1.6 from r = 57 to 150") &&
        words.includes("annular plate from r = 57 to 150") && words.includes("thickness 12"),
        "the drawing's words name each support and load as the form does", words.join(" | "));
  check(await support(page, "outer") === "clamped" &&
        (await symbols(page, "outer")).includes("clamp") &&
        (await symbols(page, "inner")).includes("free"),
        "the outer edge is drawn clamped (hatched wall), the inner free");
  check(await page.locator("#drawing-picture [data-part=pressure] line").count() >= 5 &&
        (await page.textContent("#drawing-picture [data-part=pressure]")).includes("q = 1.6"),
        "the pressure is drawn as distributed arrows with its value");

  // To scale, the thickness magnified by the factor the caption states:
  // the section's height over its length from the axis is the thickness
  // over the outer radius, times the factor.
  const geometry = await page.evaluate(() => {
    const plate = document.querySelector("#drawing-picture [data-part=plate]").getBBox();
    const axis = document.querySelector("#drawing-picture [data-part=section] line");
    return { height: plate.height, right: plate.x + plate.width, left: plate.x,
             axis: Number(axis.getAttribute("x1")) };
  });
  check(await toScale(page, 57, 150, 12) === 1,
        "the flange's section is drawn to scale, and says so");
  const dims = await page.textContent("#drawing-picture [data-part=dimensions]");
  check(dims.includes("a = 57") && dims.includes("b = 150") && dims.includes("h = 12"),
        "the radii and the thickness are dimensioned", dims);
  await page.screenshot({ path: join(shots, "case.png") });

  // ---- A support changed: the drawing and its words follow at once ------
  const SYMBOL = { "simply-supported": "pin", clamped: "clamp", guided: "guide",
                   elastic: "spring", free: "free" };
  for (const choice of ["simply-supported", "guided", "elastic", "free", "clamped"]) {
    await page.selectOption("#outer", choice);
    words = await description(page);
    const named = { "simply-supported": "outer edge simply supported", clamped: "outer edge clamped",
                    guided: "outer edge guided", elastic: "outer edge elastic", free: "outer edge free" };
    // Its symbol and no other (an elastic edge: a pin with its spring).
    const drawn = await symbols(page, "outer");
    const wanted = choice === "elastic" ? ["pin", "spring"] : [SYMBOL[choice]];
    check(await support(page, "outer") === choice &&
          wanted.every((symbol) => drawn.includes(symbol)) &&
          drawn.every((symbol) => wanted.includes(symbol)) &&
          words.some((w) => w.startsWith(named[choice])) &&
          words.filter((w) => w.startsWith("outer edge ") && !w.includes(":")).length === 1,
          `the outer edge set ${choice} is drawn with its symbol and named so`,
          `${drawn.join(",")}: ${words.join(" | ")}`);
  }
  await page.selectOption("#outer", "simply-supported");
  await page.selectOption("#inner", "clamped");
  await page.fill("#outer_moment", "250");
  await page.fill("#band-0-value", "2.5");
  await page.click("#add-ring");
  await page.fill("#ring-0-load", "800");
  await page.fill("#ring-0-radius", "100");
  await page.fill("#temperature_difference", "20");
  await page.fill("#thermal_expansion", "1.2e-5");
  await page.fill("#foundation_modulus", "0.01");
  words = await description(page);
  check((await symbols(page, "inner")).includes("clamp") && words.includes("inner edge clamped") &&
        words.includes("outer edge: applied moment 250") && words.includes("pressure 2.5 from r = 57 to 150") &&
        words.includes("ring load 800 at r = 100") &&
        words.some((w) => w.startsWith("temperature difference 20")) &&
        words.includes("Winkler foundation, modulus 0.01"),
        "edge actions, rings, the temperature and the foundation are drawn and named", words.join(" | "));
  check(await page.locator("#drawing-picture [data-part=ring]").count() === 1 &&
        (await page.textContent("#drawing-picture [data-part=ring]")).includes("P = 800") &&
        (await page.textContent("#drawing-picture [data-part=outer-moment]")).includes("M = 250") &&
        await page.locator("#drawing-picture [data-part=foundation] path").count() > 3,
        "the ring as a point arrow, the moment as a curved arrow, the foundation as springs");
  await done(page);
  check(await caseState(page) === "done", "the changed case computes", await page.textContent("#case-progress"));

  // The report holds the drawing; the drawing is offered as an SVG file.
  const downloaded = async (selector) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
    return readFileSync(await download.path(), "utf8");
  };
  const report = await downloaded("#download-case-report");
  check(/<section id="model"><h2>[^<]*<\/h2>\s*<figure id="drawing"><svg/.test(report) &&
        report.includes("inner edge clamped") && !report.includes("<script"),
        "the report's model section holds the drawing with its words");
  // The report as a reviewer opens it: the drawing shows, in its section 2.
  const reportFile = join(scratch, "report.html");
  writeFileSync(reportFile, report);
  const reader = await context.newPage();
  watch(reader);
  await reader.goto(pathToFileURL(reportFile).href);
  const figure = await reader.locator("#drawing svg").boundingBox();
  check(figure !== null && figure.width > 300 && figure.height > 100,
        "the report shows the drawing", JSON.stringify(figure));
  await reader.locator("#drawing").scrollIntoViewIfNeeded();
  await reader.screenshot({ path: join(shots, "report-drawing.png") });
  await reader.close();
  const drawingFile = await downloaded("#download-drawing");
  check(drawingFile.startsWith("<svg") && drawingFile.includes("xmlns=\"http://www.w3.org/2000/svg\"") &&
        drawingFile.includes("P = 800"), "the drawing downloads as an SVG file");

  // ---- The results stay in view while the form scrolls ------------------
  const column = () => page.evaluate(() => {
    const box = document.querySelector("#case-results-column").getBoundingClientRect();
    const drawing = document.querySelector("#plate-drawing").getBoundingClientRect();
    return { top: box.top, left: box.left, drawingTop: drawing.top, drawingBottom: drawing.bottom,
             formRight: document.querySelector("#case").getBoundingClientRect().right,
             formBottom: document.querySelector("#case").getBoundingClientRect().bottom,
             scrolled: window.scrollY };
  });
  await page.evaluate(() => window.scrollTo(0, 0));
  const before = await column();
  await page.evaluate(() => window.scrollBy(0, 1400));
  const after = await column();
  check(before.left >= before.formRight && after.scrolled > 1000 &&
        Math.abs(after.top) <= 1 && after.drawingTop >= -1 && after.drawingBottom <= 1000,
        "at 1400 x 1000 the results stay beside the form while it scrolls",
        JSON.stringify({ before, after }));
  await page.screenshot({ path: join(shots, "case-scrolled.png") });
  await page.setViewportSize({ width: 760, height: 1000 });
  await page.evaluate(() => window.scrollTo(0, 0));
  const narrow = await column();
  check(narrow.top >= narrow.formBottom - 1, "on a narrow screen the results follow the form",
        JSON.stringify(narrow));
  await page.screenshot({ path: join(shots, "case-narrow.png"), fullPage: true });
  await page.setViewportSize({ width: 1400, height: 1000 });
  await page.evaluate(() => window.scrollTo(0, 0));

  // Warnings and refusals stay beside their field.
  await page.fill("#outer_radius", "40");
  await done(page);
  const refused = await page.textContent("#outer_radius-message") + await page.textContent("#inner_radius-message");
  check(await caseState(page) === "invalid" && refused.length > 0 &&
        await page.textContent("#drawing-caption") !== "",
        "a refusal stands beside its field, the drawing says what it waits for", refused);
  await page.fill("#outer_radius", "150");
  await done(page);

  // ---- Every example, one click away, gives the program's rows -----------
  const examples = await page.evaluate(() => PLATEBEND_EXAMPLES.map((e) => ({ file: e.file, text: e.text })));
  check(["flange.toml", "cover.toml", "stepped-hub.toml", "diaphragm-large.toml", "diaphragm-modes.toml"]
    .every((file) => examples.some((e) => e.file === file)),
    "the examples: flange, cover, stepped hub, a large-deflection diaphragm, the modes",
    examples.map((e) => e.file).join(" "));
  for (const example of examples) {
    const stem = example.file.replace(/\.toml$/, "");
    await page.click(`#example-${stem}`);
    await page.waitForFunction((file) =>
      document.querySelector("#case-file-message").textContent.startsWith(file), example.file,
      { timeout: 30000 });
    await done(page);
    const state = await caseState(page);
    check(state === "done", `the example ${example.file} computes`,
          `${state}: ${await page.textContent("#case-progress")} ${await page.textContent("#case-file-message")}`);
    const modes = example.text.includes('kind = "modes"');
    if (!modes) {
      const shown = await page.textContent("#case-table");
      const csv = programCsv(example.file, example.text);
      const large = example.text.includes('deflection = "large"');
      check(sameRows(shown, csv, large ? 1e-7 : 1e-9),
            `the example ${example.file} gives the program's rows for its case file`);
    } else {
      check(await page.isVisible("#case-modes") &&
            await page.locator("#case-modes-table tbody tr").count() === 6 &&
            await page.locator("#case-modes-pictures svg").count() === 6,
            "the modes example shows its table and a picture of each mode");
    }
    check(await page.locator("#drawing-picture svg").count() === 1 &&
          await page.locator("#case-plot svg").count() === 1,
          `the example ${example.file} is drawn, with the library's plot`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(shots, `example-${stem}.png`) });
    words = await description(page);
    if (stem === "cover") {
      check(words.includes("outer edge simply supported") && words.includes("solid plate of radius 5"),
            "the cover: a solid plate simply supported", words.join(" | "));
    } else if (stem === "stepped-hub") {
      check(words.some((w) => w.startsWith("thickness profile: 16 at r = 10")) &&
            words.includes("Winkler foundation, modulus 0.05") && words.includes("inner edge clamped"),
            "the stepped hub: its profile, foundation and clamped bore", words.join(" | "));
      check(await page.locator("#drawing-picture [data-part=plate]").getAttribute("points")
        .then((points) => points.trim().split(/\s+/).length === 8),
        "the stepped hub's section follows its four profile points, top and bottom");
    } else if (stem === "diaphragm-large" || stem === "diaphragm-modes") {
      // A thin diaphragm: to scale, its thickness magnified by the factor
      // stated (the larger one, 0.5 thick over a radius of 50, twice).
      const [h, b] = [Number(await page.inputValue("#thickness")),
                      Number(await page.inputValue("#outer_radius"))];
      const factor = await toScale(page, 0, b, h);
      check(Number.isFinite(factor) && (stem === "diaphragm-modes" || factor === 2) &&
            await page.getAttribute("#drawing-picture svg", "data-magnification") === String(factor),
            `${stem}: to scale, the thickness magnified ${factor} times, as stated`);
    }
    if (stem === "diaphragm-large") {
      check(words.includes("outer edge held in the plane (u = 0)") &&
            words.some((w) => w.startsWith("large deflection")) &&
            await page.isVisible("#case-curve") &&
            await page.locator("#case-curve-table tbody tr").count() === 6,
            "the diaphragm in large deflection: held in the plane, its load-deflection curve",
            words.join(" | "));
      check(await page.locator("#drawing-picture [data-part=outer-in-plane]").count() === 1,
            "the in-plane condition is drawn at the edge");
    }
  }

  // A case file opened: read by the library; one it refuses leaves the form
  // as it was, its findings (with their lines) beside the file's field.
  const broken = join(scratch, "broken.toml");
  writeFileSync(broken, "[plate]\nouter_radius = = 3\n");
  const hashBefore = await page.evaluate(() => location.hash);
  await page.setInputFiles("#case-file", broken);
  await page.waitForFunction(() => document.querySelector("#case-file-message").textContent
    .startsWith("broken.toml"), null, { timeout: 30000 }).catch(() => {});
  const refusedFile = await page.textContent("#case-file-message");
  check(refusedFile.startsWith("broken.toml: line 2") &&
        await page.evaluate(() => location.hash) === hashBefore && await caseState(page) === "done",
        "a case file the library refuses names its line and leaves the form", refusedFile);
  const opened = join(scratch, "opened.toml");
  writeFileSync(opened, examples.find((e) => e.file === "cover.toml").text.replace("5.0", "6.0"));
  await page.setInputFiles("#case-file", opened);
  await page.waitForFunction(() => document.querySelector("#case-file-message").textContent
    .startsWith("opened.toml read"), null, { timeout: 30000 });
  await done(page);
  check(await page.inputValue("#outer_radius") === "6" &&
        (await description(page)).includes("solid plate of radius 6"),
        "an opened case file fills the form and the drawing");

  // ---- Any column against r, hover, extremes, a reference --------------
  await page.click("#example-flange");
  await page.waitForFunction(() => document.querySelector("#case-file-message").textContent
    .startsWith("flange.toml"), null, { timeout: 30000 });
  await done(page);
  const table = rowsOf(await page.textContent("#case-table"));
  const columnOf = (name) => table.slice(1).map((row) => Number(row[table[0].indexOf(name)]));
  await page.selectOption("#plot-column", "stress_eq");
  const largestEq = Math.max(...columnOf("stress_eq"));
  check(Number(await page.getAttribute("#column-plot [data-extreme=largest]", "data-value")) === largestEq &&
        (await page.textContent("#column-plot")).includes("largest"),
        "the chosen column's largest value is marked", String(largestEq));
  await page.selectOption("#units_length", "mm");
  await page.selectOption("#units_force", "N");
  await done(page);
  const axes = await page.$$eval("#column-plot .axis-label", (labels) => labels.map((l) => l.textContent));
  check(axes.includes("radius r (mm)") && axes.some((a) => a.includes("(N/mm²)")),
        "the axes carry the case's units", axes.join(" | "));
  // Hover: the values at the radius pointed at, as the rows hold them.
  await page.locator("#column-plot svg").scrollIntoViewIfNeeded();
  const box = await page.locator("#column-plot svg").boundingBox();
  await page.mouse.move(box.x + box.width * 0.6, box.y + box.height * 0.5);
  const readout = await page.evaluate(() => ({ ...document.querySelector("#plot-readout").dataset,
    text: document.querySelector("#plot-readout").textContent }));
  const row = Number(readout.row);
  check(readout.text.startsWith("r = ") && Number(readout.r) === columnOf("r")[row] &&
        Number(readout.value) === columnOf("stress_eq")[row] && readout.text.includes("N/mm²"),
        "hovering shows the values at that radius, as the rows hold them", JSON.stringify(readout));
  // Kept as reference, then the plate made thicker: the reference dashed
  // beneath, the differences of the main values listed.
  const wBefore = await summaryValue(page, "w_max");
  await page.click("#keep-reference");
  await page.fill("#thickness", "14");
  await done(page);
  const wAfter = await summaryValue(page, "w_max");
  const difference = Number(await page.getAttribute("#reference-table tr[data-key=w_max] td:nth-child(4)",
                                                    "data-value"));
  check(await page.isVisible("#reference-table") &&
        await page.locator("#column-plot polyline[data-key='reference:stress_eq']").count() === 1 &&
        difference === wAfter - wBefore && wAfter < wBefore,
        "a kept reference is overlaid and the differences of the main values listed",
        `${difference} against ${wAfter - wBefore}`);
  await page.screenshot({ path: join(shots, "case-reference.png") });

  // ---- Seen from above: point loads, bolts and a hub --------------------
  // The form has no fields for them yet (loads around the circumference are
  // being added to the model); the drawing takes them as the form will give
  // them (point_load[N], point_support[N], hub.moment) and draws them from
  // above, at their radii and angles.
  const above = await page.evaluate(() => {
    const t = (text) => ({ text, value: Number(text) });
    const none = { text: "", value: NaN };
    const edge = (support) => ({ support, inPlane: "", stiffness: none, moment: none,
                                 rotation: none, displacement: none });
    const { svg, items } = PlatebendDrawing.draw({
      units: "", inner_radius: t("20"), outer_radius: t("100"), thickness: t("5"), profile: [],
      inner: edge("clamped"), outer: edge("free"), bands: [], rings: [],
      foundation_modulus: none, temperature_difference: none, deflection: "", steps: none,
      kind: "", in_plane_force: none, in_plane_outer_force: none, in_plane_inner_force: none,
      temperature_rise: none,
      pointLoads: [{ load: t("300"), radius: t("80"), angle: t("90"), contact_radius: none }],
      pointSupports: [{ radius: t("60"), count: t("6"), angle: t("0") }],
      hub: { moment: t("5000") },
    });
    document.body.append(svg);
    const plate = svg.querySelector("[data-part=top-view] circle").getBBox();
    const centre = [plate.x + plate.width / 2, plate.y + plate.height / 2];
    const scale = plate.width / 2 / 100;
    const load = svg.querySelector("[data-part=point-load] circle");
    const bolts = [...svg.querySelectorAll("[data-part=point-support] circle")].map((c) =>
      [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))]);
    svg.remove();
    return { items, centre, scale, hub: !!svg.querySelector("[data-part=hub]"),
             load: [Number(load.getAttribute("cx")), Number(load.getAttribute("cy"))], bolts };
  });
  const radiusOf = ([x, y]) => Math.hypot(x - above.centre[0], y - above.centre[1]) / above.scale;
  check(above.items.includes("point load 300 at r = 80, θ = 90°") &&
        above.items.includes("6 point supports (bolts) on r = 60 from θ = 0°") &&
        above.items.includes("rigid hub at the inner edge, tilting moment 5000") && above.hub,
        "point loads, bolts and a hub are named and drawn from above", above.items.join(" | "));
  check(Math.abs(radiusOf(above.load) - 80) < 0.5 && above.load[1] < above.centre[1] &&
        above.bolts.length === 6 && above.bolts.every((b) => Math.abs(radiusOf(b) - 60) < 0.5) &&
        Math.abs(above.bolts[0][1] - above.centre[1]) < 0.5 && above.bolts[0][0] > above.centre[0],
        "each at its radius and angle (θ counter-clockwise from the right)", JSON.stringify(above));

  // A key the library names and the form has no field for gets one: here
  // the library's replies are given the keys of bolts, point loads and a
  // hub (being added to the model), and the form then offers them and the
  // drawing shows what is typed into them from above.
  const further = await context.newPage();
  watch(further);
  await further.addInitScript(() => {
    const extra = ["point_support[].radius", "point_support[].count", "point_support[].angle",
                   "point_load[].load", "point_load[].radius", "point_load[].angle",
                   "point_load[].contact_radius", "linear_pressure[].value_at_centre",
                   "linear_pressure[].gradient", "linear_pressure[].angle", "hub.moment"];
    const setter = Object.getOwnPropertyDescriptor(Worker.prototype, "onmessage").set;
    Object.defineProperty(Worker.prototype, "onmessage", {
      set(handler) {
        setter.call(this, (event) => {
          const data = event.data;
          if (!data || !data.keys) return handler(event);
          // Only the keys the library does not name already.
          const keys = [...data.keys, ...extra.filter((key) => !data.keys.includes(key))];
          return handler({ data: Object.assign({}, data, { keys }) });
        });
      },
    });
  });
  await further.goto(pageUrl);
  await further.waitForFunction(() => !document.querySelector("#further-keys").hidden, null,
                                { timeout: 60000 });
  await further.click("#add-point_support");
  await further.fill("#point_support-0-radius", "120");
  await further.fill("#point_support-0-count", "8");
  await further.click("#add-point_load");
  await further.fill("#point_load-0-load", "300");
  await further.fill("#point_load-0-radius", "100");
  await further.fill("#point_load-0-angle", "45");
  await further.fill("#key-hub_moment", "5000");
  await further.click("#add-linear_pressure");
  await further.fill("#linear_pressure-0-gradient", "0.001");
  await further.fill("#linear_pressure-0-angle", "270");
  words = await description(further);
  check(await further.locator("#drawing-picture [data-part=point-support] circle").count() === 8 &&
        await further.locator("#drawing-picture [data-part=point-load]").count() === 1 &&
        await further.locator("#drawing-picture [data-part=hub]").count() === 1 &&
        words.includes("8 point supports (bolts) on r = 120 from θ = 0°") &&
        words.includes("point load 300 at r = 100, θ = 45°") &&
        words.includes("rigid hub at the inner edge, tilting moment 5000") &&
        words.includes("linear pressure 0 at the centre, rising 0.001 per unit length towards θ = 270°") &&
        await further.locator("#drawing-picture [data-part=linear-pressure]").count() === 1,
        "keys the form lacked get fields, and what they hold is drawn from above", words.join(" | "));
  await further.evaluate(() => document.querySelector("#list-point_support").scrollIntoView());
  await further.screenshot({ path: join(shots, "case-further-keys.png") });
  await further.close();

  // ---- Keyboard alone: an example, a support, the plot, the other view ----
  const keys = await context.newPage();
  watch(keys);
  await keys.goto(pageUrl);
  await done(keys);
  // Tabs (or with `back`, Shift+Tabs) until the element is focused, at
  // most `limit` presses.
  const tabTo = async (id, limit = 200, back = false) => {
    for (let k = 0; k < limit; ++k) {
      if (await keys.evaluate(() => document.activeElement?.id) === id) return true;
      await keys.keyboard.press(back ? "Shift+Tab" : "Tab");
    }
    return false;
  };
  check(await tabTo("example-cover"), "the examples are reached with the Tab key");
  await keys.keyboard.press("Enter");
  await keys.waitForFunction(() => document.querySelector("#case-file-message").textContent
    .startsWith("cover.toml"), null, { timeout: 30000 });
  await done(keys);
  check((await description(keys)).includes("outer edge simply supported"),
        "Enter on an example loads it");
  check(await tabTo("outer"), "the outer support is reached with the Tab key");
  await keys.keyboard.press("ArrowUp");
  await keys.waitForFunction(() => document.querySelector("#outer").value === "free", null,
                             { timeout: 5000 }).catch(() => {});
  check(await keys.inputValue("#outer") === "free" && await support(keys, "outer") === "free" &&
        (await description(keys)).includes("outer edge free"),
        "a support chosen with the arrow keys is drawn and named");
  await keys.keyboard.press("ArrowDown");
  await done(keys);
  check(await tabTo("plot-column"), "the column choice is reached with the Tab key");
  await keys.keyboard.press("Tab");
  await keys.keyboard.press("Enter");
  check(await keys.evaluate(() => document.body.dataset.reference) === "kept",
        "Keep as reference works from the keyboard");
  check(await tabTo("column-plot"), "the plot takes the focus");
  await keys.keyboard.press("Home");
  await keys.keyboard.press("ArrowRight");
  const keyed = await keys.evaluate(() => document.querySelector("#plot-readout").dataset.row);
  check(keyed !== undefined && Number(keyed) >= 1, "the arrow keys move the plot's cursor", keyed);
  await keys.evaluate(() => window.scrollTo(0, 0));
  check(await tabTo("nav-seed", 400, true), "the link to main1's input is reached with the Tab key");
  await keys.keyboard.press("Enter");
  await keys.waitForFunction(() => document.body.dataset.view === "seed", null, { timeout: 5000 });
  await keys.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 60000 });
  check(await keys.isVisible("#plate") && !await keys.isVisible("#case") &&
        (await keys.evaluate(() => location.hash)).startsWith("#seed&"),
        "main1's input opens as its own view, its link in the address");
  await keys.screenshot({ path: join(shots, "seed.png") });
  // The view's link, opened afresh, opens that view.
  const linked = await context.newPage();
  watch(linked);
  await linked.goto(pageUrl + await keys.evaluate(() => location.hash));
  await linked.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 60000 });
  check(await linked.isVisible("#plate") && !await linked.isVisible("#case"),
        "the link of main1's view opens main1's view");
  await linked.close();
  await keys.close();
  await page.close();
} catch (error) {
  check(false, "the workbench test ran to its end", String(error.stack || error));
} finally {
  await browser.close();
}
check(consoleErrors.length === 0, "no console errors", consoleErrors.join("\n"));
check(leaving.length === 0, "no request leaves the machine", leaving.join(" "));
console.log(`screenshots in ${shots}`);
process.exit(failures === 0 ? 0 : 1);
