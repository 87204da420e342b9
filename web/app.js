// SPDX-License-Identifier: MIT
// The page: the form, the link in the address bar, files opened or dropped,
// and the results the engine's worker sends back.
"use strict";

(function () {
  // The plate's nine fields, in the order of an IN_FM.txt's lines: the
  // form's own, in the order it shows them.
  const FIELDS = [...document.querySelectorAll("#plate .field :is(input, select)")]
    .map((element) => element.id);
  const body = document.body;
  // The engine's worker source, kept as one Blob: each form has a worker of
  // its own, and a worker terminated is started again from it.
  const workerUrl = URL.createObjectURL(
    new Blob([PLATEBEND_WORKER_SOURCE], { type: "text/javascript" }));
  let downloads = [];
  let pendingFile = false;  // the reply fills the form from an opened file

  const field = (name) => document.getElementById(name);

  // ---- A form's engine: its worker, its progress and its Stop button -------

  // A form's panel: where its progress shows (with the seconds and, for the
  // plate, the integrations done), its state in body.dataset, its Stop
  // button and what clears its results.
  function makePanel(progressId, stateKey, stopId, clear) {
    return { progress: field(progressId), stateKey, stop: field(stopId), clear,
             timer: 0, started: 0, detail: "" };
  }

  function showComputing(panel) {
    const seconds = Math.floor((performance.now() - panel.started) / 1000);
    panel.progress.textContent = "Computing…" + (panel.detail ? ` ${panel.detail}` : "") +
                                 (seconds > 0 ? ` (${seconds} s)` : "");
  }

  function startComputing(panel) {
    clearInterval(panel.timer);
    body.dataset[panel.stateKey] = "computing";
    panel.started = performance.now();
    panel.detail = "";
    panel.stop.hidden = false;
    showComputing(panel);
    panel.timer = setInterval(() => showComputing(panel), 1000);
  }

  function endComputing(panel) {
    clearInterval(panel.timer);
    panel.stop.hidden = true;
  }

  function showFailure(panel, text) {
    panel.clear();
    panel.progress.textContent = `The engine failed: ${text}`;
    body.dataset[panel.stateKey] = "failed";
  }

  // One request at a time in a form's worker: a newer request supersedes
  // a running one (the worker is terminated, with any request it still
  // holds, and a new one started); Stop terminates it too. Every reply,
  // failure and worker error of a request is the form's own.
  function makeRunner(panel, onReply) {
    let worker = null;
    let busy = false;  // a request sent and not answered
    let latest = 0;
    function start() {
      const own = new Worker(workerUrl);
      worker = own;
      busy = false;
      own.onmessage = (event) => {
        if (worker !== own) return;
        const reply = event.data;
        if (reply.progress) {
          if (busy) {
            panel.detail = `${reply.progress[0]} of ${reply.progress[1]} integrations`;
            showComputing(panel);
          }
          return;
        }
        busy = false;
        if (reply.id !== latest) return;  // an older request, overtaken
        endComputing(panel);
        if (reply.failure) showFailure(panel, reply.failure);
        else onReply(reply);
      };
      const broken = (text) => (event) => {
        event.preventDefault?.();
        if (worker !== own) return;
        const wasBusy = busy;
        restart();
        if (wasBusy) {
          endComputing(panel);
          showFailure(panel, event.message || text);
        }
      };
      own.onerror = broken("the engine's worker stopped");
      own.onmessageerror = broken("a reply could not be read");
    }
    function restart() {
      worker.terminate();
      start();
    }
    start();
    return {
      send(message) {
        latest += 1;
        if (busy) restart();
        busy = true;
        startComputing(panel);
        worker.postMessage(Object.assign({ id: latest }, message));
      },
      // Drops the running request, if any (a form refused before it is sent).
      cancel() {
        latest += 1;
        if (busy) restart();
        endComputing(panel);
      },
      stop() {
        if (!busy) return;
        latest += 1;
        restart();
        endComputing(panel);
        panel.clear();
        panel.progress.textContent = "Stopped: nothing computed. Change a value to compute again.";
        body.dataset[panel.stateKey] = "stopped";
      },
    };
  }

  // ---- What a form takes ----------------------------------------------------

  // Characters no value holds: a line break or tab would add lines to the
  // IN_FM.txt the page composes (or to a case's texts).
  const CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;
  const ESCAPES = { "\n": "\\n", "\r": "\\r", "\t": "\\t" };

  // A value as a message quotes it: control characters escaped, a long one
  // cut.
  function quoted(value) {
    const shown = [...value].slice(0, 40).map((c) => CONTROL.test(c)
      ? ESCAPES[c] || `\\u${c.codePointAt(0).toString(16).padStart(4, "0")}` : c).join("");
    return `"${shown}${[...value].length > 40 ? "…" : ""}"`;
  }

  // Why a field cannot take a value (null when it can): a select takes only
  // one of its options, no field a control character.
  function refusal(element, value, fromLink) {
    const source = fromLink ? "the link's value" : "the value";
    if (element.tagName === "SELECT" && ![...element.options].some((o) => o.value === value)) {
      const choices = [...element.options].map((o) => o.value).join(", ");
      return `${source} ${quoted(value)} is not one of this field's choices (${choices}); ` +
             "nothing is computed until one is chosen.";
    }
    if (CONTROL.test(value)) {
      return `${source} ${quoted(value)} holds a line break, tab or other control character, ` +
             "which no field takes; nothing is computed until it is corrected.";
    }
    return null;
  }

  // A link's values refused, by field, until the field is changed: the
  // field is left empty (a select with no choice), the message quotes the
  // link's value.
  const linkRefusals = new WeakMap();

  // Sets a field from a link's value, or leaves it empty and keeps why the
  // value is refused.
  function setFromLink(element, value) {
    const why = refusal(element, value, true);
    if (why) {
      linkRefusals.set(element, why);
      if (element.tagName === "SELECT") element.selectedIndex = -1;
      else element.value = "";
    } else {
      linkRefusals.delete(element);
      element.value = value;
    }
  }

  // The refusals of the fields given: [element, text] for each field whose
  // value (or the link's) is refused.
  function refusals(elements) {
    return elements.map((element) =>
      [element, linkRefusals.get(element) ?? refusal(element, element.value, false)])
      .filter(([, text]) => text);
  }

  // A number as text: the shortest that reads back as it.
  function numberText(v) {
    if (Object.is(v, -0)) return "-0";
    if (Number.isNaN(v)) return "nan";
    if (v === Infinity) return "inf";
    if (v === -Infinity) return "-inf";
    return String(v);
  }

  // A value read from an opened IN_FM.txt (the engine's shortest text for
  // it): a select the form does not offer gets an option, and the library
  // says what is wrong with it.
  function setValue(name, value) {
    const element = field(name);
    if (element.tagName === "SELECT" && ![...element.options].some((o) => o.value === value)) {
      const words = name === "load_kind" ? "total load P carried across the plate" : "unknown";
      element.add(new Option(`${value}: ${words}`, value));
    }
    element.value = value;
  }

  // The form as an IN_FM.txt, each value exactly as typed.
  function inputText() {
    const lines = ["platebend"];
    for (const name of FIELDS) lines.push(`${name}\t\t${field(name).value}`);
    return lines.join("\n") + "\n";
  }

  // The address holds both forms: the plate's nine values under the Python
  // package's names, then the case's keys (writeHash, below).
  function formToHash() {
    writeHash();
  }

  function hashToForm() {
    const params = new URLSearchParams(location.hash.slice(1));
    let any = false;
    for (const name of FIELDS) {
      if (params.has(name)) {
        setFromLink(field(name), params.get(name));
        any = true;
      }
    }
    return any;
  }

  function compute(input, fromFile) {
    plateRunner.send({ input, fromFile, title: "platebend" });
  }

  // The form's values are checked before they become the input file's
  // lines: a refused value is named beside its field and nothing is sent.
  function computeForm() {
    formToHash();
    const refused = refusals(FIELDS.map(field));
    if (refused.length > 0) {
      plateRunner.cancel();
      pendingFile = false;
      clearResults();
      showMessages(refused.map(([element, text]) =>
        ({ field: FIELDS.indexOf(element.id), isError: true, text })));
      plateProgress.progress.textContent = "Not computed: correct the values marked above.";
      body.dataset.state = "invalid";
      return;
    }
    compute(new TextEncoder().encode(inputText()), false);
  }

  function showMessages(diagnostics) {
    for (const element of document.querySelectorAll("#plate .message")) {
      element.textContent = "";
      element.classList.remove("error", "warning");
    }
    for (const name of FIELDS) field(name).removeAttribute("aria-invalid");
    for (const d of diagnostics) {
      const name = d.field >= 0 && d.field < FIELDS.length ? FIELDS[d.field] : "file";
      const element = field(`${name}-message`);
      element.textContent += (element.textContent ? " " : "") + d.text;
      element.classList.add(d.isError ? "error" : "warning");
      if (d.isError && name !== "file") field(name).setAttribute("aria-invalid", "true");
    }
  }

  // The library's texts of the numbers the shown reply holds (six
  // significant digits, as the program prints them): the worker sends them
  // with each result.
  let numberTexts = new Map();
  let estimateTexts = new Map();

  // A summary's number as the program prints it, in the library's text.
  function format(v) {
    const text = numberTexts.get(v);
    if (text === undefined) throw new Error(`the engine sent no text for ${numberText(v)}`);
    return text;
  }

  // A residual or an error estimate as the program prints it (two
  // significant digits), in the library's text.
  function twoDigits(v) {
    const text = estimateTexts.get(v);
    if (text === undefined) throw new Error(`the engine sent no text for ${numberText(v)}`);
    return text;
  }

  // Warnings on a result, in the library's words, beside the result; each
  // item's data-key names what it concerns ("" for the plate as a whole).
  function showWarnings(list, warnings) {
    list.replaceChildren();
    for (const w of warnings) {
      const item = document.createElement("li");
      const label = document.createElement("strong");
      label.textContent = "Warning: ";
      item.append(label, w.text.replace(/^warning: /, ""));
      item.dataset.key = w.key;
      list.append(item);
    }
  }

  function showSummary(s, method) {
    const governing = s.governing === 1 ? "tangential" : "radial";
    // [term, text, key, value]
    const items = [
      ["Largest |w|", `${format(s.w_max)} at r = ${format(s.w_max_r)}`, "w_max", s.w_max],
      ["Largest |σr| (radial)", `${format(s.stress_r_max)} at r = ${format(s.stress_r_max_r)}`,
       "stress_r_max", s.stress_r_max],
      ["Largest |σt| (tangential)", `${format(s.stress_t_max)} at r = ${format(s.stress_t_max_r)}`,
       "stress_t_max", s.stress_t_max],
      ["Largest σeq (von Mises)", `${format(s.stress_eq_max)} at r = ${format(s.stress_eq_max_r)}`,
       "stress_eq_max", s.stress_eq_max],
      ["Governing stress", `the ${governing} stress`, "governing", governing],
      ["Outer-edge residual", twoDigits(s.edge_residual), "edge_residual", s.edge_residual],
      ["Method", method, "iterations", s.iterations],
    ];
    const list = document.getElementById("summary");
    list.replaceChildren();
    for (const [term, text, key, value] of items) summaryItem(list, term, text, key, value);
  }

  // One line of a summary: the value (full precision) for programs that read
  // the page, in data-key and data-value.
  function summaryItem(list, term, text, key, value) {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = text;
    dd.dataset.key = key;
    dd.dataset.value = String(value);
    list.append(dt, dd);
  }

  function offer(id, bytes, type) {
    const link = field(id);
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    downloads.push(url);
    link.href = url;
    link.removeAttribute("aria-disabled");
  }

  function clearResults() {
    for (const url of downloads) URL.revokeObjectURL(url);
    downloads = [];
    document.getElementById("summary").replaceChildren();
    field("warnings").replaceChildren();
    field("plot").replaceChildren();
    field("table").textContent = "";
    for (const id of ["download-table", "download-csv"]) {
      field(id).removeAttribute("href");
      field(id).setAttribute("aria-disabled", "true");
    }
  }

  const plateProgress = makePanel("progress", "state", "stop", clearResults);
  const plateRunner = makeRunner(plateProgress, showPlate);
  const progress = plateProgress.progress;
  field("stop").addEventListener("click", () => plateRunner.stop());

  function showPlate(reply) {
    if (pendingFile && reply.plate) {
      for (const name of FIELDS) linkRefusals.delete(field(name));
      FIELDS.forEach((name, i) => setValue(name, reply.plate[i]));
      formToHash();
    }
    pendingFile = false;
    showMessages(reply.diagnostics);
    clearResults();
    if (reply.status === undefined) {
      progress.textContent = "Not computed: correct the values marked above.";
      body.dataset.state = "invalid";
      return;
    }
    if (reply.status !== 0) {
      progress.textContent = `Not computed: ${reply.statusText}.`;
      body.dataset.state = "invalid";
      return;
    }
    numberTexts = reply.texts;
    estimateTexts = reply.estimateTexts;
    showSummary(reply.summary, reply.method);
    // The thickness is field 4 of an input file; -1 the plate as a whole.
    showWarnings(field("warnings"), reply.warnings.map((w) =>
      ({ key: w.field >= 0 && w.field < FIELDS.length ? FIELDS[w.field] : "", text: w.text })));
    field("plot").innerHTML = reply.svg;  // the library's own SVG, its texts escaped
    // The rows without the header line (CP932), LF-separated.
    const text = new TextDecoder("latin1").decode(reply.table);
    field("table").textContent = text.slice(text.indexOf("\n") + 1).replace(/\r\n/g, "\n");
    offer("download-table", reply.table, "application/octet-stream");
    offer("download-csv", reply.csv, "text/csv");
    progress.textContent = `Done: ${reply.summary.row_count} rows.`;
    body.dataset.state = "done";
  }

  async function openFile(file) {
    pendingFile = true;
    compute(new Uint8Array(await file.arrayBuffer()), true);
  }

  let timer = 0;
  field("plate").addEventListener("input", (event) => {
    if (event.target.id === "file") return;
    linkRefusals.delete(event.target);
    body.dataset.state = "editing";
    clearTimeout(timer);
    timer = setTimeout(computeForm, 150);
  });
  field("plate").addEventListener("submit", (event) => event.preventDefault());
  field("file").addEventListener("change", (event) => {
    if (event.target.files.length > 0) openFile(event.target.files[0]);
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (!file) return;
    // A case file fills the case; anything else is main1's input.
    if (/\.toml$/i.test(file.name)) {
      file.text().then((text) => readCase(file.name, text));
    } else {
      showView("seed");
      openFile(file);
    }
  });
  // ---- Two views, each with its link: the case (the page opens on it) and
  // main1's input. The address names the view first ("#seed&load_kind=1&..."),
  // then both forms' values; a link without a view that holds the plate's
  // nine values and no case key is main1's (the links of earlier pages).
  function viewOf(hash) {
    const params = new URLSearchParams(hash.slice(1));
    if (params.has("seed")) return "seed";
    if (params.has("case")) return "case";
    const keys = [...params.keys()];
    const plate = keys.some((key) => FIELDS.includes(key));
    const ofCase = keys.some((key) => key !== "case" && !FIELDS.includes(key));
    return plate && !ofCase ? "seed" : "case";
  }

  function showView(view) {
    body.dataset.view = view;
    field("case-section").hidden = view !== "case";
    field("seed-view").hidden = view !== "seed";
    for (const [id, of] of [["nav-case", "case"], ["nav-seed", "seed"]]) {
      if (of === view) field(id).setAttribute("aria-current", "page");
      else field(id).removeAttribute("aria-current");
    }
  }

  window.addEventListener("hashchange", () => {
    showView(viewOf(location.hash));
    const plate = hashToForm();
    const ofCase = hashToCase();
    if (plate) computeForm();
    if (ofCase) computeCase();
    // A view's bare link ("#seed") keeps the forms as they are, in the address too.
    if (!plate && !ofCase) writeHash();
  });

  // ---- Any annular or solid plate: the case form -------------------------

  const caseForm = field("case");
  // The form's fields, each with the model key it sets (data-key), in the
  // form's order: a list's entries in their order, as the model adds them.
  const caseFields = () => [...caseForm.querySelectorAll("[data-key]")];
  const caseField = (key) => caseFields().find((element) => element.dataset.key === key);
  // The lists (bands of pressure, rings): fieldsets whose entries are made
  // from the template of their data-name.
  const LISTS = [...caseForm.querySelectorAll("fieldset[data-list]")];
  const listOf = (name) => LISTS.find((list) => list.dataset.list === name);
  const LIST_KEY = /^(\w+)\[(\d+)\]\.(\w+)$/;
  let caseDownloads = [];

  // An entry's fields take the keys of its place in the list
  // ("pressure[1].value"), and ids the tests and labels can name
  // ("band-1-value", "band-1-remove").
  function numberEntries(list) {
    [...list.querySelectorAll(".entry")].forEach((entry, i) => numberEntry(list, entry, i));
  }

  function numberEntry(list, entry, i) {
    const name = list.dataset.name;
    const words = name.replace(/_/g, " ");
    const title = `${words[0].toUpperCase()}${words.slice(1)} ${i + 1}`;
    entry.querySelector(".entry-title").textContent = title;
    entry.setAttribute("aria-label", title);
    for (const input of entry.querySelectorAll("[data-field]")) {
      input.id = `${name}-${i}-${input.dataset.field}`;
      input.dataset.key = `${list.dataset.list}[${i}].${input.dataset.field}`;
      input.setAttribute("aria-describedby", `${input.id}-message`);
      const box = input.closest(".field");
      box.querySelector("label").htmlFor = input.id;
      box.querySelector(".message").id = `${input.id}-message`;
    }
    const remove = entry.querySelector(".remove");
    remove.id = `${name}-${i}-remove`;
    remove.textContent = `Remove ${words} ${i + 1}`;
  }

  function addEntry(list, values = {}) {
    const entry = field(`${list.dataset.name}-template`).content.firstElementChild.cloneNode(true);
    for (const input of entry.querySelectorAll("[data-field]")) {
      input.value = values[input.dataset.field] ?? "";
    }
    // Added last: only the new entry takes its number (a link's many
    // entries are added one by one, the others keep theirs).
    const entries = list.querySelector(".entries");
    entries.append(entry);
    numberEntry(list, entry, entries.children.length - 1);
    return entry;
  }

  // What each support takes and gives, as the library has it (the worker
  // sends it with each case reply; none until the first): the form shows
  // only the edge actions a support takes (and, on a solid plate, none on
  // the inner edge). A field holding a value shows whatever the support, and
  // the library's message beside it says when it does not apply.
  let supportRules = {};

  // Large deflection asks each edge for its condition in the plane (a solid
  // plate's centre none) and takes a number of load steps: the form shows
  // and requires those fields then, and shows them otherwise only while
  // they hold a value (the library's message beside one that does not
  // apply).
  function showApplicableFields() {
    const solid = Number(caseField("plate.inner_radius").value.trim() || NaN) === 0;
    const large = field("deflection").value === "large";
    const kind = field("analysis_kind").value;
    for (const edge of ["inner", "outer"]) {
      const takes = edge === "inner" && solid ? []
        : supportRules[field(edge).value]?.actions ?? [];
      for (const box of caseForm.querySelectorAll(`.field[data-edge=${edge}]`)) {
        box.hidden = !takes.includes(box.dataset.action) &&
                     box.querySelector("input").value.trim() === "";
      }
      field(`${edge}-actions-hint`).textContent = edge === "inner" && solid
        ? "A solid plate has no inner edge: its support is not used." : "";
      const inPlane = field(`${edge}_in_plane`);
      const needed = large && !(edge === "inner" && solid);
      // A temperature rise pushes against an edge held in the plane.
      const rise = kind !== "" && field("temperature_rise").value.trim() !== "" &&
                   !(edge === "inner" && solid);
      inPlane.closest(".field").hidden = !needed && !rise && inPlane.value === "";
      inPlane.required = needed;
      inPlane.setAttribute("aria-required", String(needed));
    }
    field("steps").closest(".field").hidden = !large && field("steps").value.trim() === "";
    // Vibration's and buckling's keys where the analysis takes them (an
    // inner edge's force on an annulus only).
    for (const box of caseForm.querySelectorAll(".field[data-kinds]")) {
      const applies = box.dataset.kinds.split(" ").includes(kind) &&
                      !(box.dataset.annulus && solid);
      box.hidden = !applies && box.querySelector("input").value.trim() === "";
    }
  }

  // The case in the address after the plate's values: every field that
  // holds a value, the supports, and each entry's first field (empty or
  // not, so that an entry is kept).
  function caseParams() {
    const params = [];
    for (const element of caseFields()) {
      const entry = element.closest(".entry");
      // A choice whose default is "" (the theory, the method) stays out.
      if (element.value !== "" ||
          (element.tagName === "SELECT" && element.options[0].value !== "") ||
          (entry && entry.querySelector("[data-field]") === element)) {
        params.push(`${element.dataset.key}=${encodeURIComponent(element.value)}`);
      }
    }
    return params;
  }

  function writeHash() {
    const params = FIELDS.map((name) => `${name}=${encodeURIComponent(field(name).value)}`);
    const view = body.dataset.view === "seed" ? ["seed"] : [];
    history.replaceState(null, "", "#" + [...view, ...params, ...caseParams()].join("&"));
  }

  // A link's case replaces the form's whole case: fields it does not name
  // are empty (a support its default), and the lists hold its entries, in
  // the order of their numbers. False when the link holds no case.
  function hashToCase() {
    return applyCase([...new URLSearchParams(location.hash.slice(1))]);
  }

  // A case's values, [key, text] pairs, replace the form's whole case: as a
  // link's (hashToCase) or a case file's the library read (readCase). False
  // when they hold no key of the case form.
  function applyCase(params) {
    const singles = caseFields().filter((element) => !element.closest(".entry"));
    const entries = new Map(LISTS.map((list) => [list, new Map()]));
    let any = false;
    for (const [key, value] of params) {
      const parts = LIST_KEY.exec(key);
      const list = parts && listOf(parts[1]);
      if (list) {
        const at = entries.get(list);
        const index = Number(parts[2]);
        if (!at.has(index)) at.set(index, {});
        at.get(index)[parts[3]] = value;
        any = true;
      } else if (singles.some((element) => element.dataset.key === key)) {
        any = true;
      }
    }
    if (!any) return false;
    const given = new Map(params);
    for (const element of singles) {
      if (given.has(element.dataset.key)) {
        setFromLink(element, given.get(element.dataset.key));
      } else if (element.tagName === "SELECT") {
        linkRefusals.delete(element);
        element.value = [...element.options].find((o) => o.defaultSelected)?.value ??
                        element.options[0].value;
      } else {
        linkRefusals.delete(element);
        element.value = "";
      }
    }
    for (const [list, at] of entries) {
      list.querySelector(".entries").replaceChildren();
      for (const index of [...at.keys()].sort((a, b) => a - b)) {
        const values = at.get(index);
        const entry = addEntry(list);
        for (const input of entry.querySelectorAll("[data-field]")) {
          if (input.dataset.field in values) setFromLink(input, values[input.dataset.field]);
        }
      }
    }
    showApplicableFields();
    return true;
  }

  // The form's values are checked before they go to the model: a refused
  // value is named beside its field and nothing is sent.
  function computeCase() {
    drawPlate();
    writeHash();
    const refused = refusals(caseFields());
    if (refused.length > 0) {
      caseRunner.cancel();
      clearCase();
      for (const [element, text] of refused) caseMessage(element.dataset.key, text, true);
      field("case-progress").textContent = "Not computed: correct the values marked.";
      body.dataset.caseState = "invalid";
      return;
    }
    const fields = caseFields().map((element) => [element.dataset.key, element.value]);
    lastSent = new Map(fields);
    caseRunner.send({ kind: "case", fields, reference: referenceValues() });
  }

  // An edge's reaction in words; null for an edge that holds nothing: a
  // support force where the support holds the deflection, an edge moment
  // where it holds or resists the slope (the library's rules).
  function reactionText(s, support, edge) {
    const parts = [];
    const perLength = s[`${edge}_force_per_length`];
    const rule = supportRules[support] ?? { force: false, moment: false };
    if (rule.force) {
      const spread = perLength === undefined ? "" : `${format(perLength)} per unit length, `;
      parts.push(`force ${spread}${format(s[`${edge}_force`])} in all`);
    }
    if (rule.moment && s[`${edge}_moment`] !== undefined) {
      parts.push(`edge moment ${format(s[`${edge}_moment`])} per unit length`);
    }
    return parts.length > 0 ? `${support}: ${parts.join("; ")}` : null;
  }

  // A message beside the field of its key; a refusal of the plate as a
  // whole (not held) beside the outer support, as a case file's reader puts
  // it; anything else below the form.
  function caseMessage(key, text, isError) {
    const element = caseField(key) || (key === "" && isError ? caseField("support.outer") : null);
    const message = field(element ? `${element.id}-message` : "case-message");
    message.textContent += (message.textContent ? " " : "") + text;
    message.classList.add(isError ? "error" : "warning");
    if (element && isError) element.setAttribute("aria-invalid", "true");
  }

  function offerCase(id, text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    caseDownloads.push(url);
    field(id).href = url;
    field(id).removeAttribute("aria-disabled");
  }

  // The case's messages and results cleared.
  function clearCase() {
    for (const element of [...caseFields(), null]) {
      const message = field(element ? `${element.id}-message` : "case-message");
      message.textContent = "";
      message.classList.remove("error", "warning");
      if (element) element.removeAttribute("aria-invalid");
    }
    field("case-summary").replaceChildren();
    field("case-warnings").replaceChildren();
    field("case-plot").replaceChildren();
    for (const id of ["case-curve", "case-columns"]) field(id).hidden = true;
    field("case-curve-plot").replaceChildren();
    field("case-curve-table").tBodies[0].replaceChildren();
    field("case-columns-plot").replaceChildren();
    field("case-columns-title").textContent = "";
    field("case-modes").hidden = true;
    field("case-explorer").hidden = true;
    field("column-plot").replaceChildren();
    field("plot-readout").textContent = "";
    if (explored) explored.draw = null;
    field("case-modes-table").tHead.rows[0].replaceChildren();
    field("case-modes-table").tBodies[0].replaceChildren();
    field("case-modes-pictures").replaceChildren();
    field("case-table").textContent = "";
    for (const url of caseDownloads) URL.revokeObjectURL(url);
    caseDownloads = [];
    for (const id of ["download-case-csv", "download-case-svg", "download-case-report"]) {
      field(id).removeAttribute("href");
      field(id).setAttribute("aria-disabled", "true");
    }
  }

  function showCase(reply) {
    addMissingFields(reply.keys);
    clearCase();
    offerMaterials(reply.materials);
    supportRules = reply.supports;
    showApplicableFields();
    // Values with units, as the library read them, drawn.
    if (reply.model) {
      lastModel = reply.model;
      drawPlate();
    }
    const list = field("case-summary");
    if (reply.errors) {
      for (const e of reply.errors) caseMessage(e.key, e.text, true);
      field("case-progress").textContent = "Not computed: correct the values marked.";
      body.dataset.caseState = "invalid";
      return;
    }
    // Refusals beside their fields; warnings beside the result.
    const messages = reply.messages || [];
    for (const m of messages) if (m.severity !== 1) caseMessage(m.key, m.text, true);
    showWarnings(field("case-warnings"), messages.filter((m) => m.severity === 1));
    if (reply.status !== 0) {
      field("case-progress").textContent = `Not computed: ${reply.statusText}.`;
      body.dataset.caseState = "invalid";
      return;
    }
    const s = reply.summary;
    numberTexts = reply.texts;
    estimateTexts = reply.estimateTexts;
    if (reply.tables?.modes) {
      showModes(list, reply);
      showCaseRows(reply);
      return;
    }
    const large = reply.method === "large deflection";
    summaryItem(list, "Largest |w|", `${format(s.w_max)} at r = ${format(s.w_max_r)}`, "w_max", s.w_max);
    if (large) {
      summaryItem(list, "Largest |w| / thickness", format(s.w_max_over_h), "w_max_over_h",
                  s.w_max_over_h);
      summaryItem(list, "Linear theory's largest |w|", format(s.w_max_linear), "w_max_linear",
                  s.w_max_linear);
      // Both faces: the top one's stresses are the membrane's less the
      // bending's; the result says on which face σeq is largest.
      const top = s.stress_eq_max_face === 1;
      const governing = reply.governing;
      const component = governing === "radial" ? "r" : "t";
      summaryItem(list, "Largest σeq (von Mises)",
                  `${format(s.stress_eq_max)} at r = ${format(s.stress_eq_max_r)} on the ` +
                  `${top ? "top" : "bottom"} face, governed by the ${governing} stress ` +
                  `(σ${component} there: membrane ` +
                  `${format(s[`stress_${component}_membrane`])} + bending ` +
                  `${format(s[`stress_${component}_bending`])})`, "stress_eq_max", s.stress_eq_max);
      list.lastElementChild.dataset.face = top ? "top" : "bottom";
    } else {
      summaryItem(list, "Largest σeq (von Mises)",
                  `${format(s.stress_eq_max)} at r = ${format(s.stress_eq_max_r)}, governed by ` +
                  `the ${reply.governing} stress`, "stress_eq_max", s.stress_eq_max);
    }
    const solid = reply.model["plate.inner_radius"] === 0;
    for (const edge of solid ? ["outer"] : ["inner", "outer"]) {
      const text = reactionText(s, reply.model[`support.${edge}`], edge);
      if (!text) continue;
      summaryItem(list, `${edge === "inner" ? "Inner" : "Outer"} edge`, text,
                  `${edge}_force`, s[`${edge}_force`]);
      // The edge moment too, at full precision, where the result has one.
      if (s[`${edge}_moment`] !== undefined) {
        list.lastElementChild.dataset.moment = String(s[`${edge}_moment`]);
      }
    }
    if (s.stress_shear_max !== undefined) {
      summaryItem(list, "Largest shear stress (1.5 Q/h)",
                  `${format(s.stress_shear_max)} at r = ${format(s.stress_shear_max_r)}`,
                  "stress_shear_max", s.stress_shear_max);
    }
    const foundation = s.foundation_force !== undefined
      ? ` and the foundation's ${format(s.foundation_force)}` : "";
    summaryItem(list, "Balance", `support forces ${format(s.inner_force + s.outer_force)}` +
             `${foundation} against the total load ${format(s.total_load)} ` +
             `(residual ${twoDigits(s.balance_residual)})`,
             "balance_residual", s.balance_residual);
    // Where no wider arithmetic exists (WebAssembly's logarithm is double's),
    // the closed form claims no rounding estimate: NaN.
    summaryItem(list, "Error", large
      ? "large deflection (von Kármán, multiple shooting with Newton's method); estimated " +
        `error ${twoDigits(s.error_estimate)} of the largest values`
      : reply.method === "numerical"
      ? `numerical (Runge–Kutta–Fehlberg 7(8)); estimated error ` +
        `${twoDigits(s.error_estimate)} of the largest values`
      : Number.isNaN(s.error_estimate)
      ? "closed form, no discretisation error; no rounding estimate in this browser"
      : `closed form; estimated rounding error ${twoDigits(s.error_estimate)} of the ` +
        "largest values", "error_estimate", s.error_estimate);
    if (large) {
      summaryItem(list, "Newton residual", twoDigits(s.newton_residual), "newton_residual",
                  s.newton_residual);
    }
    showCaseCalculation(list, s, reply.model);
    field("case-plot").innerHTML = reply.svg;  // the library's own SVG, its texts escaped
    showCurve(s);
    showColumns(reply.columns);
    showExplorer(reply);
    showCaseRows(reply);
  }

  // The rows from the result's columns, in the order the result lists them,
  // the downloads, and the case done.
  function showCaseRows(reply) {
    const names = Object.keys(reply.columns);
    const rows = [names.join("\t")];
    for (let k = 0; k < reply.rows; ++k) {
      rows.push(names.map((name) => numberText(reply.columns[name][k])).join("\t"));
    }
    field("case-table").textContent = rows.join("\n") + "\n";
    offerCase("download-case-csv", reply.csv, "text/csv");
    offerCase("download-case-svg", reply.svg, "image/svg+xml");
    offerCase("download-case-report", reportWithDrawing(reply.report), "text/html");
    field("case-progress").textContent = `Done: ${reply.rows} rows.`;
    body.dataset.caseState = "done";
  }

  // ---- Vibration and buckling: the modes table and a picture of each mode --

  // The modes table's columns in words (any other column under its name).
  const MODE_COLUMNS = {
    nodal_diameters: "n (nodal diameters)",
    nodal_circles: "s (nodal circles)",
    frequency: "frequency f",
    angular_frequency: "angular frequency ω",
    frequency_parameter: "λ² = ωa²√(ρh/D)",
    load_factor: "load factor",
    parameter: "N a²/D",
  };

  // A vibration's lowest frequency or a buckling's critical factor, with
  // their figures, the modes listed and each drawn over the plate (a
  // buckling's critical mode), the library's plot of the shapes W(r) beside.
  function showModes(list, reply) {
    const s = reply.summary;
    const table = reply.tables.modes;
    const buckling = reply.model["analysis.kind"] === "buckling";
    const hz = reply.model["units.length"] ? " Hz" : "";
    if (buckling) {
      summaryItem(list, "Critical load factor", `${format(s.critical_load_factor)} (mode n = ` +
                  `${format(s.critical_nodal_diameters)}, s = ${format(s.critical_nodal_circles)})`,
                  "critical_load_factor", s.critical_load_factor);
      if (s.critical_parameter !== undefined) {
        summaryItem(list, "Critical N a²/D", format(s.critical_parameter), "critical_parameter",
                    s.critical_parameter);
      }
      if (s.critical_temperature_rise !== undefined) {
        summaryItem(list, "Critical temperature rise", format(s.critical_temperature_rise),
                    "critical_temperature_rise", s.critical_temperature_rise);
      }
    } else {
      summaryItem(list, "Lowest frequency", `${format(s.frequency_1)}${hz} (ω = ` +
                  `${format(s.angular_frequency_1)}, λ² = ωa²√(ρh/D) = ` +
                  `${format(s.frequency_parameter_1)})`, "frequency_1", s.frequency_1);
      if (s.rigid_modes > 0) {
        summaryItem(list, "Rigid-body modes", `${format(s.rigid_modes)} left out (zero ` +
                    `frequency: the translation${s.rigid_modes > 1 ? " and the tilt" : ""})`,
                    "rigid_modes", s.rigid_modes);
      }
    }
    if (s.error_estimate !== undefined) {
      summaryItem(list, "Error", `estimated error ${twoDigits(s.error_estimate)} of the ` +
                  "eigenvalues", "error_estimate", s.error_estimate);
    }
    field("case-plot").innerHTML = reply.svg;  // the library's own SVG, its texts escaped

    const names = Object.keys(table.columns);
    const head = field("case-modes-table").tHead.rows[0];
    for (const name of ["mode", ...names]) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = name === "mode" ? "mode" : MODE_COLUMNS[name] ?? name;
      th.dataset.key = name;
      head.append(th);
    }
    const rows = field("case-modes-table").tBodies[0];
    for (let k = 0; k < table.rows; ++k) {
      const row = rows.insertRow();
      row.insertCell().textContent = String(k + 1);
      for (const name of names) {
        const value = table.columns[name][k];
        const cell = row.insertCell();
        cell.textContent = format(value);
        cell.dataset.key = `${name}[${k}]`;
        cell.dataset.value = String(value);
      }
    }
    field("case-modes-title").textContent = buckling
      ? "Buckling modes (the lowest critical factors) and the critical mode over the plate"
      : "Natural frequencies and each mode over the plate, w = W(r)·cos nθ seen from above";

    // A buckling's critical mode; every mode of a vibration.
    const shown = buckling ? Math.min(1, table.rows) : table.rows;
    const r = reply.columns.r;
    const n = (k) => table.columns.nodal_diameters[k];
    const grid = polarGrid(r, Math.max(0, ...Array.from({ length: shown }, (_, k) => n(k))));
    const pictures = field("case-modes-pictures");
    for (let k = 0; k < shown; ++k) {
      const shape = reply.columns[`mode_${k + 1}`];
      if (!shape) continue;
      const [nk, sk] = [n(k), table.columns.nodal_circles[k]];
      const figure = document.createElement("figure");
      figure.className = "mode-picture";
      figure.dataset.mode = String(k + 1);
      figure.dataset.nodalDiameters = String(nk);
      figure.dataset.nodalCircles = String(sk);
      const caption = document.createElement("figcaption");
      caption.textContent = buckling
        ? `(${nk}, ${sk}) critical load factor = ${format(table.columns.load_factor?.[k] ??
                                                           s.critical_load_factor)}`
        : `(${nk}, ${sk}) f = ${format(table.columns.frequency[k])}${hz}`;
      figure.append(modePicture(grid, r, shape, nk, `Mode ${k + 1}, ${caption.textContent}: ` +
                                "w = W(r)·cos nθ over the plate seen from above, nodal lines " +
                                "drawn"), caption);
      pictures.append(figure);
    }
    field("case-modes").hidden = false;
  }

  // W(r) at radius x, linear between the rows (rows in rising r; at a step
  // its outer side).
  function shapeAt(r, shape, x) {
    let k = 1;
    while (k < r.length - 1 && r[k] < x) ++k;
    const [r0, r1] = [r[k - 1], r[k]];
    return r1 > r0 ? shape[k - 1] + (shape[k] - shape[k - 1]) * (x - r0) / (r1 - r0) : shape[k];
  }

  // The pictures' polar grid over the plate, built once per result: rings
  // between the inner and the outer radius and sectors enough for the
  // largest n (at least twelve a wave), at most 20 x 144 cells; each cell's
  // outline as path data, in a picture of SIZE pixels.
  const PICTURE = { size: 220, rings: 20 };
  function polarGrid(r, largestN) {
    const inner = r[0], outer = r[r.length - 1];
    const sectors = Math.min(144, Math.max(48, 12 * Math.ceil(largestN / 4) * 4));
    const c = PICTURE.size / 2, scale = (c - 6) / outer;
    const at = (rho, theta) => `${(c + rho * scale * Math.cos(theta)).toFixed(2)},` +
                               `${(c - rho * scale * Math.sin(theta)).toFixed(2)}`;
    const cells = [];
    for (let i = 0; i < PICTURE.rings; ++i) {
      const [a, b] = [inner + (outer - inner) * i / PICTURE.rings,
                      inner + (outer - inner) * (i + 1) / PICTURE.rings];
      for (let j = 0; j < sectors; ++j) {
        const [t0, t1] = [2 * Math.PI * j / sectors, 2 * Math.PI * (j + 1) / sectors];
        const [ra, rb] = [(a * scale).toFixed(2), (b * scale).toFixed(2)];
        cells.push({ ring: i, theta: (t0 + t1) / 2, rho: (a + b) / 2,
                     d: `M${at(a, t0)}L${at(b, t0)}A${rb},${rb} 0 0 0 ${at(b, t1)}` +
                        `L${at(a, t1)}${a > 0 ? `A${ra},${ra} 0 0 1 ${at(a, t0)}` : ""}Z` });
      }
    }
    return { inner, outer, c, scale, at, cells };
  }

  // A value in [-1, 1] on the diverging scale: blue below zero, white at
  // zero, red above, in LEVELS steps either side.
  const LEVELS = 12;
  function levelColour(level) {
    const t = Math.abs(level) / LEVELS;
    const [r, g, b] = level >= 0 ? [178, 24, 43] : [33, 102, 172];
    const mix = (v) => Math.round(255 + (v - 255) * t);
    return `rgb(${mix(r)},${mix(g)},${mix(b)})`;
  }

  // The radii where W changes sign strictly between the edges (a value
  // within 1e-9 of zero takes no side), each between its two rows.
  function nodalRadii(r, shape) {
    const radii = [];
    let last = -1;
    for (let k = 0; k < r.length; ++k) {
      if (!(Math.abs(shape[k]) > 1e-9)) continue;
      if (last >= 0 && Math.sign(shape[k]) !== Math.sign(shape[last])) {
        radii.push(r[last] + (r[k] - r[last]) * shape[last] / (shape[last] - shape[k]));
      }
      last = k;
    }
    return radii;
  }

  // One mode over the plate seen from above: w = W(r)·cos nθ coloured (the
  // cells of one colour as one path), the hole of an annulus left white, the
  // n nodal diameters and the nodal circles where W changes sign.
  function modePicture(grid, r, shape, n, label) {
    const size = PICTURE.size;
    const svg = svgElement("svg", { viewBox: `0 0 ${size} ${size}`, class: "mode-shape",
                                    role: "img", "aria-label": label });
    const ringW = Array.from({ length: PICTURE.rings }, (_, i) =>
      shapeAt(r, shape, grid.cells[i * (grid.cells.length / PICTURE.rings)].rho));
    const byLevel = new Map();
    for (const cell of grid.cells) {
      const level = Math.round(ringW[cell.ring] * Math.cos(n * cell.theta) * LEVELS);
      const clamped = Math.max(-LEVELS, Math.min(LEVELS, level));
      byLevel.set(clamped, (byLevel.get(clamped) ?? "") + cell.d);
    }
    for (const [level, d] of byLevel) {
      const colour = levelColour(level);
      svg.append(svgElement("path", { d, fill: colour, stroke: colour, "stroke-width": 0.4,
                                      class: "cells" }));
    }
    const { c, scale, at, inner, outer } = grid;
    for (let k = 0; k < n; ++k) {
      const theta = (2 * k + 1) * Math.PI / (2 * n);
      // One diameter: through the centre of a disc, both sides of the hole
      // of an annulus.
      svg.append(svgElement("path", { class: "nodal-diameter",
        d: `M${at(inner, theta)}L${at(outer, theta)}M${at(inner, theta + Math.PI)}` +
           `L${at(outer, theta + Math.PI)}` }));
    }
    for (const radius of nodalRadii(r, shape)) {
      svg.append(svgElement("circle", { class: "nodal-circle", cx: c, cy: c,
                                        r: (radius * scale).toFixed(2),
                                        "data-radius": String(radius) }));
    }
    svg.append(svgElement("circle", { class: "plate-edge", cx: c, cy: c,
                                      r: (outer * scale).toFixed(2) }));
    if (inner > 0) {
      svg.append(svgElement("circle", { class: "plate-edge hole", cx: c, cy: c,
                                        r: (inner * scale).toFixed(2) }));
    }
    return svg;
  }

  // The units a case declares, and its design check where it has one.
  function showCaseCalculation(list, s, model) {
    const length = model["units.length"], force = model["units.force"];
    const inLength = length ? ` ${length}` : "";
    if (length) {
      summaryItem(list, "Units", `${length} and ${force} (stresses ${force}/${length}², moments ` +
                  `${force}·${length}/${length})`, "units", `${length} ${force}`);
    }
    if (s.utilisation === undefined) return;
    summaryItem(list, "Utilisation", format(s.utilisation), "utilisation", s.utilisation);
    if (!Number.isNaN(s.safety_factor)) {
      summaryItem(list, "Safety factor on yield", format(s.safety_factor), "safety_factor",
                  s.safety_factor);
    }
    summaryItem(list, "Minimum thickness", Number.isNaN(s.minimum_thickness)
      ? "none meets the limits" : `${format(s.minimum_thickness)}${inLength} (meets every limit)`,
      "minimum_thickness", s.minimum_thickness);
    summaryItem(list, "Largest load factor", Number.isNaN(s.maximum_load_factor)
      ? "none" : format(s.maximum_load_factor), "maximum_load_factor", s.maximum_load_factor);
  }

  // The library's materials, offered as the material field's choices.
  function offerMaterials(names) {
    const list = field("materials");
    if (!names || list.children.length > 0) return;
    for (const name of names) {
      const option = document.createElement("option");
      option.value = name;
      list.append(option);
    }
  }

  // ---- Plots of a result's columns and values, drawn as the result gives them

  const SVG = "http://www.w3.org/2000/svg";
  function svgElement(name, attributes = {}, text = null) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (text !== null) element.textContent = text;
    return element;
  }

  // The smallest and largest of the finite values (zero among them when
  // `withZero`): an axis's ends.
  function extent(lists, withZero) {
    let low = withZero ? 0 : Infinity, high = withZero ? 0 : -Infinity;
    for (const values of lists) {
      for (const v of values) {
        if (!Number.isFinite(v)) continue;
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
    return low <= high ? [low, high] : [0, 0];
  }

  // A curve's points, at most about 2,000 of them: the rows fall into 1,000
  // runs by their index, and each run keeps its lowest and highest point in
  // their order, so that peaks survive however many rows there are.
  function thinned(points) {
    const RUNS = 1000;
    if (points.length <= 2 * RUNS) return points;
    const kept = [];
    for (let run = 0; run < RUNS; ++run) {
      const from = Math.floor(run * points.length / RUNS);
      const to = Math.floor((run + 1) * points.length / RUNS);
      let low = from, high = from;
      for (let k = from + 1; k < to; ++k) {
        if (points[k][1] < points[low][1]) low = k;
        if (points[k][1] > points[high][1]) high = k;
      }
      kept.push(points[Math.min(low, high)]);
      if (high !== low) kept.push(points[Math.max(low, high)]);
    }
    return kept;
  }

  // Panels over one horizontal axis, stacked, each with its own vertical
  // axis: panels [{ label, fromZero, series: [{ key, name, y, marks, dashed }] }],
  // each y a value for each x. A curve joins its points as given, in order
  // (a point that is not finite left out); its data-key is the result's name
  // for it. The axes run from the smallest to the largest value (from zero
  // for a panel `fromZero`, and the horizontal one with `xFromZero`), a zero
  // line where zero is inside; their ends are labelled as the summary
  // prints numbers.
  function plotPanels(x, xLabel, panels, label, xFromZero = false) {
    const W = 660, PANEL = 150, LEFT = 100, RIGHT = 14, TOP = 24, GAP = 36, BOTTOM = 38;
    const H = TOP + panels.length * PANEL + (panels.length - 1) * GAP + BOTTOM;
    const svg = svgElement("svg", { viewBox: `0 0 ${W} ${H}`, class: "page-plot", role: "img",
                                    "aria-label": label });
    const [x0, x1] = extent([x], xFromZero);
    const px = (v) => LEFT + (x1 > x0 ? (v - x0) / (x1 - x0) : 0.5) * (W - LEFT - RIGHT);
    panels.forEach((panel, p) => {
      const top = TOP + p * (PANEL + GAP);
      const [y0, y1] = extent(panel.series.map((s) => s.y), panel.fromZero);
      const py = (v) => top + PANEL - (y1 > y0 ? (v - y0) / (y1 - y0) : 0.5) * PANEL;
      svg.append(svgElement("rect", { x: LEFT, y: top, width: W - LEFT - RIGHT, height: PANEL,
                                      class: "frame" }));
      if (y0 < 0 && y1 > 0) {
        svg.append(svgElement("line", { x1: LEFT, x2: W - RIGHT, y1: py(0), y2: py(0),
                                        class: "zero" }));
      }
      for (const [v, at] of [[y1, top + 10], [y0, top + PANEL]]) {
        svg.append(svgElement("text", { x: LEFT - 6, y: at, class: "tick", "text-anchor": "end" },
                              format(v)));
      }
      const title = svgElement("text", { x: LEFT, y: top - 8, class: "panel-label" });
      title.append(svgElement("tspan", {}, panel.label));
      panel.series.forEach((series, i) => {
        const points = thinned(Array.from(x, (xv, k) => [xv, series.y[k]])
          .filter(([a, b]) => Number.isFinite(a) && Number.isFinite(b)));
        svg.append(svgElement("polyline", {
          points: points.map(([a, b]) => `${px(a).toFixed(2)},${py(b).toFixed(2)}`).join(" "),
          class: `curve curve-${i}${series.dashed ? " dashed" : ""}`, "data-key": series.key }));
        if (series.marks) {
          for (const [a, b] of points) {
            svg.append(svgElement("circle", { cx: px(a).toFixed(2), cy: py(b).toFixed(2), r: 3,
                                              class: `mark curve-${i}`, "data-key": series.key }));
          }
        }
        title.append(svgElement("tspan", { class: `legend curve-${i}`, dx: 12 },
                                `${series.dashed ? "- - " : "— "}${series.name}`));
      });
      svg.append(title);
    });
    const bottom = H - BOTTOM;
    for (const [v, at, anchor] of [[x0, LEFT, "start"], [x1, W - RIGHT, "end"]]) {
      svg.append(svgElement("text", { x: at, y: bottom + 16, class: "tick", "text-anchor": anchor },
                            format(v)));
    }
    svg.append(svgElement("text", { x: (LEFT + W - RIGHT) / 2, y: bottom + 30, class: "axis-label",
                                    "text-anchor": "middle" }, xLabel));
    return svg;
  }

  // The load-deflection curve a large deflection's steps give: the
  // result's curve_load_factor[k], curve_w_max[k] and curve_w_max_linear[k],
  // drawn and listed (full precision in data-value).
  function showCurve(s) {
    const at = (name, k) => s[`${name}[${k}]`];
    const factors = [], large = [], linear = [];
    for (let k = 0; at("curve_load_factor", k) !== undefined; ++k) {
      factors.push(at("curve_load_factor", k));
      large.push(at("curve_w_max", k));
      linear.push(at("curve_w_max_linear", k));
    }
    if (factors.length === 0) return;
    const panel = {
      label: "Largest |w|",
      fromZero: true,
      series: [{ key: "curve_w_max", name: "large deflection", y: large, marks: true },
               { key: "curve_w_max_linear", name: "linear theory", y: linear, dashed: true }],
    };
    field("case-curve-plot").replaceChildren(plotPanels(factors, "load factor (1: the loads as given)",
      [panel], "The largest |w| against the load factor, large deflection and linear theory", true));
    const body = field("case-curve-table").tBodies[0];
    factors.forEach((factor, k) => {
      const row = body.insertRow();
      for (const [name, value] of [["curve_load_factor", factor], ["curve_w_max", large[k]],
                                   ["curve_w_max_linear", linear[k]]]) {
        const cell = row.insertCell();
        cell.textContent = format(value);
        cell.dataset.key = `${name}[${k}]`;
        cell.dataset.value = String(value);
      }
    });
    field("case-curve").hidden = false;
  }

  // The columns the library's plot leaves out, each panel drawn where the
  // result has its columns: a large deflection's radial displacement,
  // membrane forces and top face, a profile's thickness.
  const COLUMN_PANELS = [
    { label: "Radial displacement u", columns: [["u", "u"]] },
    { label: "Membrane forces per unit length", columns: [["force_r", "Nr"], ["force_t", "Nt"]] },
    { label: "Stresses of the top face",
      columns: [["stress_r_top", "σr"], ["stress_t_top", "σt"]] },
    { label: "Thickness", columns: [["thickness", "h"]], fromZero: true },
  ];

  function showColumns(columns) {
    const panels = COLUMN_PANELS.filter((panel) => panel.columns.every(([name]) => name in columns))
      .map((panel) => ({ label: panel.label, fromZero: panel.fromZero,
                         series: panel.columns.map(([key, name]) => ({ key, name, y: columns[key] })) }));
    if (panels.length === 0) return;
    const what = panels.map((panel) => panel.label.toLowerCase()).join("; ");
    field("case-columns-title").textContent = `Over the radius: ${what}`;
    field("case-columns-plot").replaceChildren(
      plotPanels(columns.r, "radius r", panels, `Over the radius: ${what}`));
    field("case-columns").hidden = false;
  }

  let caseTimer = 0;
  // The section the profile's points draw, from the inner to the outer
  // radius: its faces about the midplane, each point at its radius and half
  // its thickness either side (a step is a vertical edge), the largest
  // thickness filling the height; the caption says how much the thickness
  // is magnified against the radius. Nothing until two points are numbers.
  function drawSection() {
    const picture = field("section-picture");
    const points = [...listOf("thickness").querySelectorAll(".entry")].map((entry) => [
      Number(entry.querySelector("[data-field=radius]").value.trim() || NaN),
      Number(entry.querySelector("[data-field=value]").value.trim() || NaN)]);
    const good = points.filter(([r, h]) => Number.isFinite(r) && Number.isFinite(h) && h > 0);
    if (good.length < 2 || good.length !== points.length) {
      picture.replaceChildren();
      return;
    }
    const W = 320, H = 80, pad = 4;
    const r0 = Math.min(...good.map((p) => p[0])), r1 = Math.max(...good.map((p) => p[0]));
    const hMax = Math.max(...good.map((p) => p[1]));
    const x = (r) => pad + (r1 > r0 ? (r - r0) / (r1 - r0) : 0) * (W - 2 * pad);
    const y = (h, side) => H / 2 + side * (h / hMax) * (H / 2 - pad);
    const top = good.map(([r, h]) => `${x(r).toFixed(1)},${y(h, -1).toFixed(1)}`);
    const bottom = good.slice().reverse().map(([r, h]) => `${x(r).toFixed(1)},${y(h, 1).toFixed(1)}`);
    const words = good.map(([r, h]) => `${numberText(h)} at r = ${numberText(r)}`).join(", ");
    const svg = svgElement("svg", { viewBox: `0 0 ${W} ${H}`, role: "img",
      "aria-label": `The plate's section from r = ${numberText(r0)} to ${numberText(r1)}: ` +
                    `thickness ${words}` });
    svg.append(svgElement("line", { x1: 0, x2: W, y1: H / 2, y2: H / 2, class: "midplane" }),
               svgElement("polygon", { points: [...top, ...bottom].join(" "), class: "section" }));
    // Pixels per unit of thickness against pixels per unit of radius.
    const magnified = r1 > r0 ? ((H - 2 * pad) / hMax) / ((W - 2 * pad) / (r1 - r0)) : NaN;
    const scale = !Number.isFinite(magnified) ? ""
      : Math.abs(magnified - 1) < 0.05 ? "; drawn to scale"
      : `; the thickness drawn ${Number(magnified.toPrecision(2))} times the radius' scale`;
    const caption = document.createElement("figcaption");
    caption.textContent = `r from ${numberText(r0)} to ${numberText(r1)}, largest thickness ` +
                          `${numberText(hMax)}${scale}`;
    picture.replaceChildren(svg, caption);
  }

  // ---- Plots an engineer reads: any column against r, with a reference ---

  const COLUMN_WORDS = {
    w: "deflection w", slope: "slope dw/dr", moment_r: "radial moment Mr",
    moment_t: "tangential moment Mt", shear: "shear force Qr", stress_r: "radial stress σr",
    stress_t: "tangential stress σt", stress_eq: "equivalent stress σeq (von Mises)",
    thickness: "thickness h", rotation: "rotation of the normal", stress_shear: "shear stress",
    u: "radial displacement u", force_r: "membrane force Nr", force_t: "membrane force Nt",
    stress_r_top: "top face's σr", stress_t_top: "top face's σt",
    stress_eq_top: "top face's σeq",
  };

  // The columns' symbols, for an axis.
  const COLUMN_SYMBOLS = {
    w: "w", slope: "dw/dr", moment_r: "Mr", moment_t: "Mt", shear: "Qr", stress_r: "σr",
    stress_t: "σt", stress_eq: "σeq", thickness: "h", rotation: "ψ", stress_shear: "τ",
    u: "u", force_r: "Nr", force_t: "Nt", stress_r_top: "σr top", stress_t_top: "σt top",
    stress_eq_top: "σeq top",
  };

  // A column's unit in the case's units (none in consistent units; a slope
  // in radians either way).
  function columnUnit(name, model) {
    const length = model["units.length"], force = model["units.force"];
    if (name === "slope" || name === "rotation") return "rad";
    if (!length || !force) return "";
    if (["r", "w", "u", "thickness"].includes(name)) return length;
    if (name.startsWith("stress")) return `${force}/${length}²`;
    if (name.startsWith("moment")) return `${force}·${length}/${length}`;
    if (["shear", "force_r", "force_t"].includes(name)) return `${force}/${length}`;
    return "";
  }
  const withUnit = (words, unit) => (unit ? `${words} (${unit})` : words);

  // The main values a reference is compared on, where both results hold them.
  const MAIN_VALUES = [
    ["w_max", "largest |w|"], ["w_max_over_h", "largest |w| / h"],
    ["stress_eq_max", "largest σeq"], ["stress_r_max", "largest |σr|"],
    ["stress_t_max", "largest |σt|"], ["inner_force", "inner edge's force"],
    ["outer_force", "outer edge's force"], ["inner_moment", "inner edge's moment"],
    ["outer_moment", "outer edge's moment"], ["utilisation", "utilisation"],
    ["frequency_1", "lowest frequency"], ["critical_load_factor", "critical load factor"],
  ];

  let explored = null;   // the shown result: { columns, rows, model, summary, texts, hoverRows, ticks, differences }
  let reference = null;  // a kept one, with its own texts
  let hoverAt = -1;      // the index into explored.hoverRows shown

  // The texts of another result (a reference): its own map.
  const textIn = (texts, v) => texts.get(v) ?? "—";
  // A number of the shown result, in its reply's texts (the other form's
  // replies have texts of their own).
  const shown = (v) => {
    const text = explored.texts.get(v);
    if (text === undefined) throw new Error(`the engine sent no text for ${numberText(v)}`);
    return text;
  };

  function showExplorer(reply) {
    const names = Object.keys(reply.columns).filter((name) => name !== "r" &&
                                                              !/^mode_\d+$/.test(name));
    if (names.length === 0 || !reply.columns.r) return;
    explored = { columns: reply.columns, rows: reply.rows, model: reply.model,
                 summary: reply.summary, texts: reply.texts, hoverRows: reply.hoverRows,
                 ticks: reply.ticks, differences: reply.differences || {} };
    const select = field("plot-column");
    const chosen = select.value;
    select.replaceChildren(...names.map((name) => new Option(
      withUnit(COLUMN_WORDS[name] ?? name, columnUnit(name, reply.model)), name)));
    select.value = names.includes(chosen) ? chosen : names.includes("w") ? "w" : names[0];
    hoverAt = -1;
    drawExplorer();
    showReferenceTable();
    field("case-explorer").hidden = false;
  }

  // The chosen column against r: axes with the case's units and ticks, the
  // zero line, the extremes marked, a kept reference dashed beneath.
  function drawExplorer() {
    const plot = field("column-plot");
    if (!explored) return;
    const name = field("plot-column").value;
    const { columns, model } = explored;
    const r = columns.r, y = columns[name];
    const ref = reference && reference.columns[name] ? reference : null;
    const W = 660, H = 300, LEFT = 84, RIGHT = 18, TOP = 18, BOTTOM = 46;
    const [x0, x1] = extent(ref ? [r, ref.columns.r] : [r], false);
    const [y0, y1] = extent(ref ? [y, ref.columns[name]] : [y], true);
    const px = (v) => LEFT + (x1 > x0 ? (v - x0) / (x1 - x0) : 0.5) * (W - LEFT - RIGHT);
    const py = (v) => TOP + (y1 > y0 ? (y1 - v) / (y1 - y0) : 0.5) * (H - TOP - BOTTOM);
    const words = COLUMN_WORDS[name] ?? name;
    const unit = columnUnit(name, model), rUnit = columnUnit("r", model);
    // The extremes: the largest and the smallest value, each with its radius.
    let low = -1, high = -1;
    y.forEach((v, k) => {
      if (!Number.isFinite(v)) return;
      if (low < 0 || v < y[low]) low = k;
      if (high < 0 || v > y[high]) high = k;
    });
    const svg = svgElement("svg", { viewBox: `0 0 ${W} ${H}`, class: "page-plot column-plot",
      role: "img", "data-column": name, "aria-label": `${words} against the radius` +
        (high >= 0 ? `; largest ${shown(y[high])} at r = ${shown(r[high])}, smallest ` +
                     `${shown(y[low])} at r = ${shown(r[low])}` : "") });
    svg.append(svgElement("rect", { x: LEFT, y: TOP, width: W - LEFT - RIGHT, height: H - TOP - BOTTOM,
                                    class: "frame" }));
    // Ticks where the library gave them (inside the axes), and the ends.
    for (const v of explored.ticks[name] ?? []) {
      if (v < y0 || v > y1) continue;
      svg.append(svgElement("line", { x1: LEFT, x2: W - RIGHT, y1: py(v), y2: py(v),
                                      class: v === 0 ? "zero" : "grid" }));
      svg.append(svgElement("text", { x: LEFT - 6, y: py(v) + 4, class: "tick", "text-anchor": "end" },
                            shown(v)));
    }
    for (const v of explored.ticks.r ?? []) {
      if (v < x0 || v > x1) continue;
      svg.append(svgElement("line", { x1: px(v), x2: px(v), y1: TOP, y2: H - BOTTOM, class: "grid" }));
      svg.append(svgElement("text", { x: px(v), y: H - BOTTOM + 16, class: "tick", "text-anchor": "middle" },
                            shown(v)));
    }
    svg.append(svgElement("text", { x: (LEFT + W - RIGHT) / 2, y: H - 8, class: "axis-label",
                                    "text-anchor": "middle" }, withUnit("radius r", rUnit)));
    svg.append(svgElement("text", { x: 14, y: (TOP + H - BOTTOM) / 2, class: "axis-label",
      "text-anchor": "middle", transform: `rotate(-90 14 ${(TOP + H - BOTTOM) / 2})` },
      withUnit(COLUMN_SYMBOLS[name] ?? name, unit)));
    const line = (rs, ys) => thinned(Array.from(rs, (rv, k) => [rv, ys[k]])
      .filter(([a, b]) => Number.isFinite(a) && Number.isFinite(b)))
      .map(([a, b]) => `${px(a).toFixed(2)},${py(b).toFixed(2)}`).join(" ");
    if (ref) {
      svg.append(svgElement("polyline", { points: line(ref.columns.r, ref.columns[name]),
        class: "curve reference dashed", "data-key": `reference:${name}` }));
    }
    svg.append(svgElement("polyline", { points: line(r, y), class: "curve curve-0", "data-key": name }));
    for (const [k, which] of [[high, "largest"], [low, "smallest"]]) {
      if (k < 0 || (which === "smallest" && y[low] === y[high])) continue;
      const [cx, cy] = [px(r[k]), py(y[k])];
      svg.append(svgElement("circle", { cx, cy, r: 4, class: "extreme", "data-extreme": which,
                                        "data-row": String(k), "data-value": String(y[k]) }));
      const right = cx < (LEFT + W) / 2;
      svg.append(svgElement("text", { x: cx + (right ? 7 : -7), y: cy + (which === "largest" ? -7 : 14),
        class: "extreme-label", "text-anchor": right ? "start" : "end" },
        `${which} ${shown(y[k])} at r = ${shown(r[k])}`));
    }
    if (ref) {
      const legend = svgElement("text", { x: W - RIGHT - 4, y: TOP + 14, class: "legend", "text-anchor": "end" });
      legend.append(svgElement("tspan", { class: "curve-0" }, "— this result  "),
                    svgElement("tspan", { class: "reference" }, "- - reference"));
      svg.append(legend);
    }
    const cursor = svgElement("g", { class: "cursor", visibility: "hidden" });
    cursor.append(svgElement("line", { x1: 0, x2: 0, y1: TOP, y2: H - BOTTOM }),
                  svgElement("circle", { cx: 0, cy: 0, r: 4 }));
    svg.append(cursor);
    const toRadius = (clientX) => {
      const box = svg.getBoundingClientRect();
      const sx = (clientX - box.left) * W / box.width;
      return x0 + (sx - LEFT) / (W - LEFT - RIGHT) * (x1 - x0);
    };
    svg.addEventListener("pointermove", (event) => showHover(nearestHover(toRadius(event.clientX))));
    plot.replaceChildren(svg);
    plot.dataset.column = name;
    explored.draw = { px, py, cursor, name };
    if (hoverAt >= 0) showHover(hoverAt);
    else field("plot-readout").textContent = "";
  }

  // The hover row nearest radius x.
  function nearestHover(x) {
    const rows = explored.hoverRows, r = explored.columns.r;
    let best = 0;
    rows.forEach((k, i) => {
      if (Math.abs(r[k] - x) < Math.abs(r[rows[best]] - x)) best = i;
    });
    return best;
  }

  // The values at hover row i: the chosen column, the others the rows hold,
  // and the reference's at the nearest radius.
  function showHover(i) {
    if (!explored || !explored.draw || explored.hoverRows.length === 0) return;
    hoverAt = Math.max(0, Math.min(explored.hoverRows.length - 1, i));
    const k = explored.hoverRows[hoverAt];
    const { px, py, cursor, name } = explored.draw;
    const r = explored.columns.r[k], v = explored.columns[name][k];
    cursor.setAttribute("visibility", "visible");
    const [lineEl, dot] = cursor.children;
    lineEl.setAttribute("x1", px(r).toFixed(2));
    lineEl.setAttribute("x2", px(r).toFixed(2));
    dot.setAttribute("cx", px(r).toFixed(2));
    dot.setAttribute("cy", Number.isFinite(v) ? py(v).toFixed(2) : -10);
    const unit = (n) => columnUnit(n, explored.model);
    const value = (n) => `${shown(explored.columns[n][k])}${unit(n) ? ` ${unit(n)}` : ""}`;
    const others = ["w", "stress_eq", "moment_r"].filter((n) => n !== name && explored.columns[n]);
    let text = `r = ${value("r")}: ${COLUMN_WORDS[name] ?? name} = ${value(name)}` +
      (others.length ? `; ${others.map((n) => `${n} = ${shown(explored.columns[n][k])}`).join(", ")}` : "");
    if (reference && reference.columns[name]) {
      const rr = reference.columns.r;
      let j = 0;
      for (const m of reference.hoverRows) if (Math.abs(rr[m] - r) < Math.abs(rr[j] - r)) j = m;
      text += `; reference ${textIn(reference.texts, reference.columns[name][j])} at r = ` +
              `${textIn(reference.texts, rr[j])}`;
    }
    const readout = field("plot-readout");
    readout.textContent = text;
    readout.dataset.row = String(k);
    readout.dataset.r = String(r);
    readout.dataset.value = String(v);
  }

  field("plot-column").addEventListener("change", () => drawExplorer());
  field("column-plot").addEventListener("keydown", (event) => {
    if (!explored) return;
    const last = explored.hoverRows.length - 1;
    const step = event.shiftKey ? 10 : 1;
    const moves = { ArrowRight: hoverAt + step, ArrowLeft: hoverAt < 0 ? 0 : hoverAt - step,
                    Home: 0, End: last };
    if (!(event.key in moves)) return;
    event.preventDefault();
    showHover(moves[event.key]);
  });
  field("column-plot").addEventListener("pointerleave", () => {
    if (explored?.draw) explored.draw.cursor.setAttribute("visibility", "hidden");
  });

  // The main values against the kept reference's: each, the difference and
  // the change in percent of the reference (the worker's texts).
  function showReferenceTable() {
    const table = field("reference-table");
    const tbody = table.tBodies[0];
    tbody.replaceChildren();
    if (!reference || !explored) {
      table.hidden = true;
      return;
    }
    field("reference-caption").textContent = `This result against the reference (${reference.label})`;
    for (const [name, words] of MAIN_VALUES) {
      const before = reference.summary[name], now = explored.summary[name];
      if (typeof before !== "number" || typeof now !== "number") continue;
      const same = Object.is(before, now);
      const found = explored.differences[name];
      const [difference, percent] = same ? ["0", "0 %"] : found
        ? [shown(found[0]), Number.isFinite(found[1]) ? `${shown(found[1])} %` : "—"] : ["—", "—"];
      const row = tbody.insertRow();
      row.dataset.key = name;
      row.insertCell().textContent = words;
      row.insertCell().textContent = textIn(reference.texts, before);
      row.insertCell().textContent = shown(now);
      const cell = row.insertCell();
      cell.textContent = difference;
      cell.dataset.value = same ? "0" : found ? String(found[0]) : "";
      row.insertCell().textContent = percent;
    }
    table.hidden = tbody.rows.length === 0;
  }

  field("keep-reference").addEventListener("click", () => {
    if (!explored) return;
    const title = explored.model.title || "the case";
    reference = { columns: explored.columns, summary: explored.summary, texts: explored.texts,
                  hoverRows: explored.hoverRows, label: `${title}, kept at ` +
                  `${new Date().toTimeString().slice(0, 5)}` };
    field("clear-reference").hidden = false;
    body.dataset.reference = "kept";
    drawExplorer();
    showReferenceTable();
  });
  field("clear-reference").addEventListener("click", () => {
    reference = null;
    field("clear-reference").hidden = true;
    delete body.dataset.reference;
    drawExplorer();
    showReferenceTable();
    field("keep-reference").focus();
  });

  // The reference's main values, sent with each case: the worker gives the
  // differences' texts.
  function referenceValues() {
    if (!reference) return null;
    return Object.fromEntries(MAIN_VALUES.map(([name]) => [name, reference.summary[name]])
      .filter(([, v]) => typeof v === "number"));
  }

  // ---- The drawing of the plate ---------------------------------------

  // What the model held when the case was last sent: a value with its unit
  // ("6 mm") is drawn as the library converted it, while its text is the
  // one sent.
  let lastSent = new Map();
  let lastModel = {};

  // A field's text and number: a plain number as typed, a value with its
  // unit as the library read it (NaN until then).
  function drawnValue(element) {
    if (!element) return { text: "", value: NaN };
    const text = element.value.trim();
    const plain = text === "" ? NaN : Number(text);
    const key = element.dataset.key;
    const value = Number.isFinite(plain) ? plain
      : lastSent.get(key) === element.value && typeof lastModel[key] === "number" ? lastModel[key]
      : NaN;
    return { text, value };
  }

  // The entries of a list as the drawing reads them (each field's text and
  // number); none where the form has no such list.
  function drawnEntries(list) {
    const fieldset = listOf(list);
    const entries = fieldset ? [...fieldset.querySelectorAll(".entry")] : [];
    return entries.map((entry) => Object.fromEntries([...entry.querySelectorAll("[data-field]")]
      .map((input) => [input.dataset.field, drawnValue(input)])));
  }

  function drawingCase() {
    const v = (key) => drawnValue(caseField(key));
    const edge = (name) => ({
      support: field(name).value,
      inPlane: field(`${name}_in_plane`).value,
      stiffness: v(`edge.${name}.stiffness`), moment: v(`edge.${name}.moment`),
      rotation: v(`edge.${name}.rotation`), displacement: v(`edge.${name}.displacement`),
    });
    const length = field("units_length").value;
    return {
      units: length ? `${length}, forces in ${field("units_force").value || "?"}` : "",
      inner_radius: v("plate.inner_radius"), outer_radius: v("plate.outer_radius"),
      thickness: v("plate.thickness"),
      profile: drawnEntries("thickness").map((p) => ({ radius: p.radius, value: p.value })),
      inner: edge("inner"), outer: edge("outer"),
      bands: drawnEntries("pressure"), rings: drawnEntries("ring"),
      foundation_modulus: v("foundation.modulus"),
      temperature_difference: v("temperature.difference"),
      deflection: field("deflection").value, steps: v("analysis.steps"),
      kind: field("analysis_kind").value,
      in_plane_force: v("in_plane.force"), in_plane_outer_force: v("in_plane.outer_force"),
      in_plane_inner_force: v("in_plane.inner_force"), temperature_rise: v("temperature.rise"),
      // Loads around the circumference, where the form has their lists.
      pointLoads: drawnEntries("point_load"), pointSupports: drawnEntries("point_support"),
      linearPressures: drawnEntries("linear_pressure"),
      hub: caseField("hub.moment") && caseField("hub.moment").value.trim() !== ""
        ? { moment: v("hub.moment") } : null,
    };
  }

  let drawingUrl = null;
  let drawingText = "";
  function drawPlate() {
    const { svg, items, caption } = PlatebendDrawing.draw(drawingCase());
    const picture = field("drawing-picture");
    const list = field("drawing-description");
    list.replaceChildren(...items.map((item) => {
      const li = document.createElement("li");
      li.textContent = item;
      return li;
    }));
    field("drawing-caption").textContent = caption;
    if (drawingUrl) URL.revokeObjectURL(drawingUrl);
    drawingUrl = null;
    const link = field("download-drawing");
    if (!svg) {
      picture.replaceChildren();
      drawingText = "";
      link.removeAttribute("href");
      link.setAttribute("aria-disabled", "true");
      return;
    }
    svg.setAttribute("aria-describedby", "drawing-description drawing-caption");
    picture.replaceChildren(svg);
    drawingText = new XMLSerializer().serializeToString(svg);
    drawingUrl = URL.createObjectURL(new Blob([drawingText], { type: "image/svg+xml" }));
    link.href = drawingUrl;
    link.removeAttribute("aria-disabled");
  }

  // The library's report with the page's drawing of the plate in its
  // section 2 (the model), with the words beside it; the report as the
  // library wrote it where that section is not found.
  function reportWithDrawing(report) {
    const at = report.indexOf("<section id=\"model\">");
    const heading = at < 0 ? -1 : report.indexOf("</h2>", at);
    if (heading < 0 || drawingText === "") return report;
    const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    const words = [...field("drawing-description").children].map((li) => li.textContent);
    const figure = `\n<figure id="drawing">${drawingText}<figcaption>` +
      `${escape(field("drawing-caption").textContent)} ${escape(words.join("; "))}.` +
      "</figcaption></figure>\n";
    return report.slice(0, heading + 5) + figure + report.slice(heading + 5);
  }

  function caseChanged() {
    drawSection();
    drawPlate();
    showApplicableFields();
    body.dataset.caseState = "editing";
    clearTimeout(caseTimer);
    caseTimer = setTimeout(computeCase, 150);
  }
  const caseProgress = makePanel("case-progress", "caseState", "case-stop", clearCase);
  const caseRunner = makeRunner(caseProgress,
    (reply) => (reply.kind === "read" ? showRead(reply) : showCase(reply)));
  field("case-stop").addEventListener("click", () => caseRunner.stop());
  caseForm.addEventListener("input", (event) => {
    linkRefusals.delete(event.target);
    caseChanged();
  });
  caseForm.addEventListener("submit", (event) => event.preventDefault());
  // Adding an entry waits for its values; removing one computes again.
  caseForm.addEventListener("click", (event) => {
    const add = event.target.closest(".add");
    const remove = event.target.closest(".remove");
    if (add) {
      const entry = addEntry(add.closest("fieldset[data-list]"));
      entry.querySelector("input").focus();
    } else if (remove) {
      const list = remove.closest("fieldset[data-list]");
      const entry = remove.closest(".entry");
      const next = entry.nextElementSibling || entry.previousElementSibling;
      entry.remove();
      numberEntries(list);
      drawSection();
      (next ? next.querySelector("input") : list.querySelector(".add")).focus();
      caseChanged();
    }
  });

  // ---- The examples and case files: read by the library, into the form ----

  // The library's defaults of a choice, which the form's selects offer as
  // their empty first option.
  const DEFAULT_CHOICES = new Set(["thin", "automatic", "small", "static"]);

  // A case the library read, as the form's fields: every key the model
  // holds; the case file's [load] pressure as the first band (from
  // load.pressure_from) and its ring load as the first ring, as the model
  // adds them to its lists. Returns the form's [key, text] pairs and the keys
  // the form has no field for.
  function fieldsOfCase(fields) {
    const values = new Map(fields);
    const pairs = [];
    const missing = [];
    const text = (v) => typeof v === "number" ? numberText(v) : v;
    const bands = [], rings = [];
    if (values.has("load.pressure") && values.get("load.pressure") !== 0) {
      const band = { value: values.get("load.pressure") };
      if (values.has("load.pressure_from")) band.from = values.get("load.pressure_from");
      bands.push(band);
    }
    if (values.has("load.ring_load") && values.get("load.ring_load") !== 0) {
      rings.push({ load: values.get("load.ring_load"), radius: values.get("load.ring_radius") });
    }
    const shift = { pressure: bands.length, ring: rings.length };
    for (const [i, band] of bands.entries()) {
      for (const [name, v] of Object.entries(band)) pairs.push([`pressure[${i}].${name}`, text(v)]);
    }
    for (const [i, ring] of rings.entries()) {
      for (const [name, v] of Object.entries(ring)) pairs.push([`ring[${i}].${name}`, text(v)]);
    }
    for (const [key, value] of values) {
      if (key.startsWith("load.")) continue;
      const entry = LIST_KEY.exec(key);
      if (entry) {
        const n = Number(entry[2]) + (shift[entry[1]] ?? 0);
        const named = `${entry[1]}[${n}].${entry[3]}`;
        if (!listOf(entry[1])) missing.push(key);
        else pairs.push([named, text(value)]);
        continue;
      }
      const element = caseField(key);
      if (!element) {
        missing.push(key);
        continue;
      }
      const shown = element.tagName === "SELECT" && DEFAULT_CHOICES.has(value) &&
        ![...element.options].some((o) => o.value === value) ? "" : text(value);
      pairs.push([key, shown]);
    }
    return { pairs, missing };
  }

  // ---- Keys the form has no field for: fields made from the library's keys

  // The case file's [load] keys the form gives as its first band and ring.
  const FORM_ELSEWHERE = new Set(["load.pressure", "load.pressure_from", "load.ring_load",
                                  "load.ring_radius"]);

  // A key the library has and the form does not gets a field of its own (a
  // list, a fieldset whose entries have its fields), in "Further keys" at
  // the end of the form: a key added to the model (loads around the
  // circumference, a hub) is in the form, and the drawing, at once.
  function addMissingFields(keys) {
    if (!keys) return;
    const further = field("further-keys");
    const lists = new Map();
    // Each key once, however often a reply names it.
    for (const key of new Set(keys)) {
      const at = key.indexOf("[].");
      if (at > 0) {
        const name = key.slice(0, at);
        if (!listOf(name)) (lists.get(name) ?? lists.set(name, []).get(name)).push(key.slice(at + 3));
        continue;
      }
      if (FORM_ELSEWHERE.has(key) || caseField(key)) continue;
      const id = `key-${key.replace(/[^\w]/g, "_")}`;
      const box = document.createElement("div");
      box.className = "field";
      box.innerHTML = `<label></label><input inputmode="decimal" value="">` +
                      `<p class="message" role="alert"></p>`;
      const [labelEl, input, message] = box.children;
      labelEl.htmlFor = id;
      labelEl.textContent = key;
      input.id = id;
      input.dataset.key = key;
      input.setAttribute("aria-describedby", `${id}-message`);
      message.id = `${id}-message`;
      further.querySelector(".further-fields").append(box);
    }
    for (const [name, names] of lists) {
      const template = document.createElement("template");
      template.id = `${name}-template`;
      template.innerHTML = `<div class="entry" role="group"><p class="entry-title"></p>` +
        names.map(() => `<div class="field"><label></label><input inputmode="decimal" value="">` +
                         `<p class="message" role="alert"></p></div>`).join("") +
        `<button type="button" class="remove">Remove</button></div>`;
      const entryFields = template.content.querySelectorAll(".field");
      names.forEach((fieldName, i) => {
        entryFields[i].querySelector("label").dataset.for = fieldName;
        entryFields[i].querySelector("label").textContent = fieldName;
        entryFields[i].querySelector("input").dataset.field = fieldName;
      });
      document.body.append(template);
      const list = document.createElement("fieldset");
      list.className = "list";
      list.id = `list-${name}`;
      list.dataset.list = name;
      list.dataset.name = name;
      const legend = document.createElement("legend");
      legend.textContent = `[[${name}]]`;
      const entries = document.createElement("div");
      entries.className = "entries";
      const add = document.createElement("button");
      add.type = "button";
      add.className = "add";
      add.id = `add-${name}`;
      add.textContent = `Add a ${name.replace(/_/g, " ")}`;
      list.append(legend, entries, add);
      further.querySelector(".further-lists").append(list);
      LISTS.push(list);
    }
    further.hidden = further.querySelectorAll(".field, fieldset").length === 0;
  }

  let readingName = "";
  // The case panel as it was before a read: a file refused leaves it so.
  let beforeRead = null;
  function readCase(name, text) {
    readingName = name;
    beforeRead = { state: body.dataset.caseState, progress: field("case-progress").textContent };
    field("case-file-message").textContent = "";
    caseRunner.send({ kind: "read", text });
  }

  // The library's reading of a case file: the form filled and computed, or
  // its findings (with their lines) beside the file's field.
  function showRead(reply) {
    const message = field("case-file-message");
    message.classList.remove("error", "warning");
    if (reply.status !== 0) {
      message.textContent = `${readingName}: ${reply.findings.map((f) =>
        (f.line > 0 ? `line ${f.line}: ` : "") + f.text).join("; ") || reply.statusText}`;
      message.classList.add("error");
      // A computation the read overtook is sent again.
      if (["editing", "computing"].includes(beforeRead.state)) {
        computeCase();
      } else {
        field("case-progress").textContent = beforeRead.progress;
        body.dataset.caseState = beforeRead.state;
      }
      return;
    }
    addMissingFields(reply.keys);
    const { pairs, missing } = fieldsOfCase(reply.fields);
    applyCase(pairs);
    message.textContent = `${readingName} read` + (missing.length > 0
      ? `; the form has no field for ${missing.join(", ")}, left out.` : ".");
    if (missing.length > 0) message.classList.add("warning");
    caseChanged();
  }

  // The examples, one button each: its file's name and its title.
  for (const example of typeof PLATEBEND_EXAMPLES === "undefined" ? [] : PLATEBEND_EXAMPLES) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "example";
    const stem = example.file.replace(/\.toml$/, "");
    button.id = `example-${stem}`;
    button.dataset.file = example.file;
    const name = document.createElement("strong");
    name.textContent = stem.replace(/-/g, " ");
    const title = document.createElement("span");
    title.textContent = example.title;
    button.append(name, title);
    button.addEventListener("click", () => readCase(example.file, example.text));
    field("example-buttons").append(button);
  }
  field("case-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) readCase(file.name, await file.text());
  });

  showView(viewOf(location.hash));
  hashToForm();
  // Without a case in the link: the shipped example's flange.
  if (!hashToCase()) addEntry(listOf("pressure"), { value: "1.6" });
  showApplicableFields();
  drawSection();
  drawPlate();
  computeForm();
  computeCase();
})();
