// The page: the job's tables and settings, the run in a worker, the plan.
// Every rule about the job (columns, numbers, ranges, messages) comes from
// the engine module's own readers and settings table; this file only shows.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const STORAGE_KEY = "segra.job";
  const LINE = 18;  // px, the editors' line height (--line in style.css)

  const state = {
    helpers: null,      // the module on this thread: settingsTable, openJob, buildJob
    table: [],          // the settings table
    worker: null,
    workerUrl: null,
    running: false,
    stopAsked: 0,       // performance.now() of the Stop press, 0 when none
    stopAskedAt: 0,     // and Date.now(), to set against the worker's clock
    lastEvent: null,
    runStart: 0,
    result: null,       // the last answer of a run, parsed
    job: "",            // the job JSON text of the last run
    solveMs: 0,
    runs: 0,            // runs finished, with or without a plan
    files: new Map(),   // requests for files of the plan: id -> resolve
    fileId: 0,
  };

  function element(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes)) {
      if (k === "text") e.textContent = v;
      else if (v !== undefined && v !== null && v !== false) e.setAttribute(k, v === true ? "" : v);
    }
    for (const c of children) e.append(c);
    return e;
  }

  // ------------------------------------------------------------ the engine

  function engineBlob() {
    return new Blob([$("segra-engine").textContent], { type: "text/javascript" });
  }

  // The module for quick answers on this thread (reading and checking the job).
  function loadHelpers() {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(engineBlob());
      const script = element("script", { src: url });
      script.onload = () => {
        URL.revokeObjectURL(url);
        // The page makes no request of any kind. Without fetch the module
        // reads the WebAssembly embedded in it at once, instead of first
        // trying to fetch its data: URL, which the page's policy refuses.
        window.fetch = undefined;
        createSegraModule({ print: () => {}, printErr: (t) => console.warn(t) }).then(resolve, reject);
      };
      script.onerror = () => reject(new Error("the engine module did not load"));
      document.head.append(script);
    });
  }

  function startWorker() {
    const source = [$("segra-engine").textContent, "\n", $("segra-worker").textContent];
    state.workerUrl = URL.createObjectURL(new Blob(source, { type: "text/javascript" }));
    state.worker = new Worker(state.workerUrl);
    state.worker.onmessage = (m) => onWorkerMessage(m.data);
    state.worker.onerror = (e) => {
      if (!state.running) return;
      restartWorker();
      finishRun(null, "The solver failed: " + (e.message || "unknown error"));
    };
  }

  function restartWorker() {
    if (state.worker) state.worker.terminate();
    if (state.workerUrl) URL.revokeObjectURL(state.workerUrl);
    startWorker();
  }

  // ---------------------------------------------------------- list editors

  // A textarea of CSV text with line numbers on its left and the readers'
  // messages on its right, each on the row it names.
  class ListEditor {
    constructor(name) {
      this.name = name;
      this.area = $(name);
      const editor = this.area.closest(".editor");
      this.gutter = editor.querySelector(".gutter");
      this.messages = editor.querySelector(".row-messages");
      this.errorLine = $(name + "-error");
      this.badLine = 0;
      this.area.addEventListener("scroll", () => this.sync());
      this.area.addEventListener("input", () => this.renumber());
      this.renumber();
    }
    get text() { return this.area.value; }
    set text(v) { this.area.value = v; this.renumber(); }
    renumber() {
      const count = Math.max(1, this.area.value.split("\n").length);
      const numbers = [];
      for (let i = 1; i <= count; ++i) numbers.push(i === this.badLine ? `<span class="bad">${i}</span>` : String(i));
      this.gutter.innerHTML = numbers.join("\n");
      this.sync();
    }
    sync() {
      this.gutter.scrollTop = this.area.scrollTop;
      for (const m of this.messages.children) m.style.top = (5 + (m.dataset.line - 1) * LINE - this.area.scrollTop) + "px";
    }
    // error: one of buildJob's errors for this list, or null.
    show(error) {
      this.messages.textContent = "";
      this.badLine = error && error.line > 0 ? error.line : 0;
      this.area.setAttribute("aria-invalid", error ? "true" : "false");
      if (error && error.line > 0) {
        const text = (error.field ? error.field + ": " : "") + error.message;
        this.messages.append(element("div", { class: "row-message", "data-line": error.line, title: text, text }));
      }
      this.errorLine.textContent = error ? error.text : "";
      this.renumber();
    }
    focusLine(line) {
      const lines = this.area.value.split("\n");
      let at = 0;
      for (let i = 0; i < line - 1 && i < lines.length; ++i) at += lines[i].length + 1;
      this.area.focus();
      this.area.setSelectionRange(at, at + (lines[line - 1] || "").length);
      this.area.scrollTop = Math.max(0, (line - 3) * LINE);
    }
  }

  // -------------------------------------------------------------- settings

  const settingInputs = new Map();  // key -> {spec, inputs, toggle, row, error}

  function buildSettingsForm() {
    const grid = $("settings");
    for (const spec of state.table) {
      const id = "setting-" + spec.key;
      const row = element("div", { class: "setting" + (spec.fields.length > 1 ? " multi" : ""), "data-key": spec.key });
      const name = spec.description.charAt(0).toUpperCase() + spec.description.slice(1);
      const label = element("label", { class: "name", for: id, title: spec.help }, name + " ", element("small", { text: spec.key }));
      const inputs = [];
      const line = element("div", { class: "inputs-row" });
      let toggle = null;
      if (spec.zero_is_off) {
        toggle = element("input", { type: "checkbox", id: id + "-on", "aria-label": spec.key + " on" });
        line.append(toggle, element("label", { for: id + "-on", text: "on" }));
        toggle.addEventListener("change", () => { for (const i of inputs) i.disabled = !toggle.checked; changed(); });
      }
      spec.fields.forEach((field, k) => {
        let input;
        const fieldId = k === 0 ? id : id + "-" + field.key;
        if (field.kind === "switch") {
          input = element("input", { type: "checkbox", id: fieldId });
          input.checked = field.default !== 0;
        } else if (field.kind === "choice") {
          input = element("select", { id: fieldId });
          for (const word of spec.choices) input.append(element("option", { value: word, text: word }));
          input.value = spec.choices[field.default] || spec.choices[0];
        } else {
          input = element("input", {
            type: "text", id: fieldId, inputmode: field.kind === "whole" ? "numeric" : "decimal",
            autocomplete: "off", placeholder: spec.fields.length > 1 ? field.key : spec.default,
            "aria-label": spec.key + (field.key ? " " + field.key : ""),
          });
        }
        if (toggle) input.disabled = true;
        input.addEventListener(input.tagName === "SELECT" || input.type === "checkbox" ? "change" : "input", changed);
        inputs.push(input);
        if (spec.fields.length > 1) line.append(element("span", { class: "about", text: field.key }));
        line.append(input);
      });
      if (spec.unit) line.append(element("span", { class: "about", text: spec.unit }));
      const error = element("span", { class: "setting-error", id: id + "-error", role: "status" });
      inputs[0].setAttribute("aria-describedby", id + "-error " + id + "-about");
      row.append(label, line, element("span", { class: "about", id: id + "-about", text: spec.range + "; default " + spec.default }), error);
      grid.append(row);
      settingInputs.set(spec.key, { spec, inputs, toggle, row, error });
    }
  }

  // Each setting as the text its flag takes; left out when it is blank (the default).
  function settingTexts() {
    const texts = {};
    for (const [key, { spec, inputs, toggle }] of settingInputs) {
      if (toggle && !toggle.checked) continue;
      const values = inputs.map((input) => {
        if (input.type === "checkbox") return input.checked ? "on" : "off";
        return input.value.trim();
      });
      while (values.length > 1 && values[values.length - 1] === "" && spec.fields[values.length - 1].optional) values.pop();
      if (values.every((v) => v === "")) continue;
      texts[key] = values.join(",");
    }
    return texts;
  }

  function setSettingTexts(texts) {
    for (const [key, { spec, inputs, toggle }] of settingInputs) {
      const text = texts[key] === undefined ? "" : String(texts[key]);
      if (toggle) toggle.checked = text !== "";
      const parts = spec.fields.length > 1 ? text.split(",") : [text];
      inputs.forEach((input, k) => {
        const field = spec.fields[k];
        const value = parts[k] === undefined ? "" : parts[k];
        if (input.type === "checkbox") input.checked = value === "" ? field.default !== 0 : value === "on";
        else if (input.tagName === "SELECT") input.value = value || spec.choices[field.default] || spec.choices[0];
        else input.value = value;
        if (toggle) input.disabled = !toggle.checked;
      });
    }
  }

  // ------------------------------------------------------------- the job

  const lists = {};

  function request() {
    return { name: $("job-name").value, cuts: lists.cuts.text, stock: lists.stock.text, settings: settingTexts() };
  }

  // Reads the job through the engine's readers and shows every message where it belongs.
  function check() {
    const answer = JSON.parse(state.helpers.buildJob(JSON.stringify(request())));
    const first = (where) => answer.errors.find((e) => e.where === where) || null;
    lists.cuts.show(first("cuts"));
    lists.stock.show(first("stock"));
    for (const [key, s] of settingInputs) {
      const e = answer.errors.find((x) => x.where === "settings" && x.key === key);
      s.error.textContent = e ? e.message : "";
      s.row.classList.toggle("bad", !!e);
    }
    const other = first("job");
    if (other) lists.cuts.errorLine.textContent = other.text;
    return answer;
  }

  let checkTimer = 0;
  function changed() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => { check(); save(); }, 250);
  }

  function save() {
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(request()));
    } catch (e) {
      // Storage full or switched off: the page works on without it.
    }
  }

  function restore() {
    let saved = null;
    try {
      saved = JSON.parse(localStorage.getItem(STORAGE_KEY) || "null");
    } catch (e) {
      saved = null;
    }
    if (!saved || typeof saved !== "object") return false;
    $("job-name").value = saved.name || "";
    lists.cuts.text = saved.cuts || "";
    lists.stock.text = saved.stock || "";
    setSettingTexts(saved.settings || {});
    return true;
  }

  function openJobText(text, fileName) {
    const answer = JSON.parse(state.helpers.openJob(text, fileName));
    if (!answer.ok) {
      lists.cuts.errorLine.textContent = answer.errors[0].text;
      return false;
    }
    $("job-name").value = answer.name;
    lists.cuts.text = answer.cuts;
    lists.stock.text = answer.stock;
    setSettingTexts(answer.settings);
    check();
    save();
    return true;
  }

  let openTarget = "job";
  function openFile(target) {
    openTarget = target;
    $("open-file").value = "";
    $("open-file").click();
  }

  async function onFileChosen() {
    const file = $("open-file").files[0];
    if (!file) return;
    const text = await file.text();
    const isJob = /\.json$/i.test(file.name) || /^\s*\{/.test(text);
    if (isJob && openTarget === "job") {
      openJobText(text, file.name);
      return;
    }
    const list = openTarget === "stock" ? lists.stock : lists.cuts;
    list.text = text;
    if (openTarget === "job" && !$("job-name").value) $("job-name").value = file.name.replace(/\.[^.]*$/, "");
    changed();
  }

  function download(text, name, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = element("a", { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function fileStem() {
    return ($("job-name").value.trim() || "job").replace(/[^\p{L}\p{N}._-]+/gu, "-");
  }

  // --------------------------------------------------------------- the run

  function setProgress(text, running) {
    $("progress").textContent = text;
    $("progress").classList.toggle("running", !!running);
  }

  let tickTimer = 0;
  function tick() {
    if (!state.running) return;
    const seconds = ((performance.now() - state.runStart) / 1000).toFixed(1);
    let text = state.lastEvent ? state.lastEvent.text.replace(/, [0-9.]+ s$/, "") + ", " + seconds + " s" : "starting, " + seconds + " s";
    if (state.stopAsked) text = "stopping: ending the run with the best plan so far, " + seconds + " s";
    setProgress(text, true);
    const waited = state.stopAsked ? performance.now() - state.stopAsked : 0;
    if (waited > 3000 && $("stop").textContent === "Stop") {
      $("stop").textContent = "Abort";
      $("stop").title = "The engine is in a step it cannot leave at once: end it without a plan";
    }
  }

  function solve() {
    if (state.running || !state.helpers) return;
    const answer = check();
    save();
    if (!answer.ok) {
      const e = answer.errors[0];
      setProgress("The job has faults; they are marked beside their rows: " + e.text, false);
      if ((e.where === "cuts" || e.where === "stock") && e.line > 0) lists[e.where].focusLine(e.line);
      else if (e.where === "settings" && settingInputs.has(e.key)) settingInputs.get(e.key).inputs[0].focus();
      return;
    }
    state.running = true;
    state.stopAsked = 0;
    state.lastEvent = null;
    state.job = answer.job;
    state.runStart = performance.now();
    $("solve").disabled = true;
    $("stop").disabled = false;
    $("stop").textContent = "Stop";
    setProgress("starting, " + answer.pieces + " pieces", true);
    state.worker.postMessage({ type: "solve", job: answer.job });
    tickTimer = setInterval(tick, 200);
  }

  function stop() {
    if (!state.running) return;
    if ($("stop").textContent === "Abort") {
      restartWorker();
      finishRun(null, "Aborted: the run ended without a plan.");
      return;
    }
    if (!state.stopAsked) {
      state.stopAsked = performance.now();
      state.stopAskedAt = Date.now();
      state.worker.postMessage({ type: "stop" });
      tick();
    }
  }

  function onWorkerMessage(m) {
    if (m.type === "progress") {
      state.lastEvent = JSON.parse(m.event);
      tick();
    } else if (m.type === "result") {
      const answer = JSON.parse(m.answer);
      state.solveMs = m.ms;
      // How long the engine took to learn of a Stop: it ends the run at its next check.
      if (answer.ok) answer.stop_seen_ms = m.stopSeen && state.stopAskedAt ? m.stopSeen - state.stopAskedAt : null;
      finishRun(answer, null);
    } else if (m.type === "file") {
      const resolve = state.files.get(m.id);
      state.files.delete(m.id);
      if (resolve) resolve(m.text);
    } else if (m.type === "failed") {
      if (state.running) {
        restartWorker();
        finishRun(null, "The solver failed: " + m.message);
      }
    }
  }

  function finishRun(answer, failure) {
    const stopMs = state.stopAsked ? performance.now() - state.stopAsked : 0;
    state.running = false;
    state.runs += 1;
    clearInterval(tickTimer);
    $("solve").disabled = false;
    $("stop").disabled = true;
    $("stop").textContent = "Stop";
    if (failure) {
      setProgress(failure, false);
      return;
    }
    if (!answer.ok) {
      setProgress(answer.internal ? "No plan: " + answer.errors[0].text : "The job was refused: " + answer.errors[0].text, false);
      // The engine no longer holds the last plan.
      $("downloads").hidden = true;
      state.result = null;
      return;
    }
    state.result = answer;
    state.result.stop_ms = stopMs;
    state.result.page_ms = state.solveMs;
    const seconds = (state.solveMs / 1000).toFixed(2);
    setProgress(answer.stopped ? `Stopped after ${seconds} s (${Math.round(stopMs)} ms after Stop): the best plan so far.`
                               : `Solved in ${seconds} s.`, false);
    const drawStart = performance.now();
    showSummary(answer);
    diagram.show(answer.diagram);
    showLegend(answer);
    answer.render_ms = performance.now() - drawStart;
    $("downloads").hidden = false;
    for (const box of document.querySelectorAll("[data-file]")) {
      box.open = false;
      box.querySelector("pre").textContent = "";
    }
    $("lists").hidden = false;
  }

  // ------------------------------------------------------------ the plan

  function showSummary(a) {
    const s = a.summary;
    const box = $("summary");
    box.textContent = "";
    const bars = s.bars + (s.bars === 1 ? " bar" : " bars");
    const headline = element("p", { class: "headline" }, element("strong", { text: bars }),
      ` · ${s.pieces_placed} pieces cut · stock ${s.stock_used} · scrap ${s.scrap} (${s.waste_percent.toFixed(2)} %)` +
      (s.offcuts_kept ? ` · offcuts kept ${s.offcuts}` : ""));
    box.append(headline);
    if (s.pieces_unplaced > 0) {
      const why = a.stopped ? " (the run was stopped before a plan for every piece was found)" : "";
      box.append(element("p", { class: "warn", text: `${s.pieces_unplaced} pieces not cut${why}; see the end of the diagram.` }));
    }
    if (a.bound) box.append(element("p", { text: a.bound.charAt(0).toUpperCase() + a.bound.slice(1) + "." }));
    if (a.optimality) box.append(element("p", { text: a.optimality.charAt(0).toUpperCase() + a.optimality.slice(1) + "." }));
    if (a.check.length === 0) box.append(element("p", { class: "ok", text: "Plan checked against the job: every piece and cut is sound." }));
    else box.append(element("p", { class: "bad", text: "The plan check found faults: " + a.check.join("; ") }));
    const parts = [];
    if (s.cost) parts.push(`cost ${s.cost.toFixed(2)}`);
    if (s.strategy) parts.push(`found by ${s.strategy}`);
    if (parts.length) box.append(element("p", { class: "muted", text: parts.join(" · ") }));
    // Patterns, set-ups and orders open; a job of several materials adds its table.
    if (s.saw) box.append(element("p", { class: "muted", text: s.saw.trim() }));
    if (s.materials) box.append(element("pre", { text: s.materials }));
  }

  const KIND_NAMES = ["bar", "trim", "piece", "saw cut", "offcut (keep)", "scrap"];

  function showLegend(a) {
    const box = $("legend");
    box.textContent = "";
    const chip = (fill, text) => element("span", { class: "chip" }, element("span", { class: "swatch", style: "background:" + fill }), text);
    for (const e of a.legend) {
      box.append(chip(e.fill, `${e.line}: ${e.label ? e.label + " " : ""}${e.length} ×${e.quantity}`));
    }
    const seen = new Set();
    for (const s of a.diagram.shapes) {
      if (s.k === 2 || s.k === 0 || seen.has(s.k)) continue;
      seen.add(s.k);
      box.append(chip(s.f, KIND_NAMES[s.k]));
    }
  }

  // The diagram, drawn a band of bars at a time: only the bands in view are
  // in the document, so a plan of thousands of bars scrolls as fast as one of ten.
  const diagram = {
    data: null,
    bands: [],   // {y0, y1, shapes: [], texts: []} in drawing order
    zoom: 1,
    fitted: true,
    nodes: new Map(),

    show(d) {
      this.data = d;
      this.bands = splitBands(d);
      for (const node of this.nodes.values()) node.remove();
      this.nodes.clear();
      $("diagram").querySelector(".empty").hidden = true;
      $("diagram").scrollTop = 0;
      if (this.fitted) this.zoom = this.fitZoom();
      this.layout();
    },
    fitZoom() {
      const box = $("diagram");
      return this.data ? Math.max(0.1, (box.clientWidth - 2) / this.data.width) : 1;
    },
    setZoom(z, fitted = false) {
      if (!this.data) return;
      const box = $("diagram");
      const centre = (box.scrollTop + box.clientHeight / 2) / this.zoom;
      this.zoom = Math.min(8, Math.max(0.1, z));
      this.fitted = fitted;
      for (const node of this.nodes.values()) node.remove();
      this.nodes.clear();
      this.layout();
      box.scrollTop = centre * this.zoom - box.clientHeight / 2;
      this.render();
    },
    layout() {
      const space = $("diagram").querySelector(".diagram-space");
      space.style.width = Math.ceil(this.data.width * this.zoom) + "px";
      space.style.height = Math.ceil(this.data.height * this.zoom) + "px";
      this.render();
    },
    render() {
      if (!this.data) return;
      const box = $("diagram");
      const top = box.scrollTop / this.zoom - 200;
      const bottom = (box.scrollTop + box.clientHeight) / this.zoom + 200;
      const space = box.querySelector(".diagram-space");
      // The first band that ends below the top of the view.
      let lo = 0, hi = this.bands.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (this.bands[mid].y1 < top) lo = mid + 1; else hi = mid;
      }
      const wanted = new Set();
      for (let i = lo; i < this.bands.length && this.bands[i].y0 <= bottom; ++i) wanted.add(i);
      for (const [i, node] of this.nodes) if (!wanted.has(i)) { node.remove(); this.nodes.delete(i); }
      for (const i of wanted) {
        if (this.nodes.has(i)) continue;
        const node = bandSvg(this.bands[i], this.data.width, this.zoom);
        space.append(node);
        this.nodes.set(i, node);
      }
    },
  };

  function splitBands(d) {
    // A band per bar strip, reaching up to the previous one so that it holds
    // the caption above the strip; what lies above the first strip (the
    // header) and below the last (the unplaced pieces) are bands of their own.
    const strips = d.shapes.filter((s) => s.k === 0).map((s) => {
      const ys = s.p.filter((_, k) => k % 2 === 1);
      return { bar: s.b, y0: Math.min(...ys), y1: Math.max(...ys) };
    });
    const bands = [];
    let edge = 0;
    for (const strip of strips) {
      bands.push({ y0: edge, y1: strip.y1 + 2, shapes: [], texts: [], bar: strip.bar });
      edge = strip.y1 + 2;
    }
    bands.push({ y0: edge, y1: d.height, shapes: [], texts: [], bar: -1 });
    const byBar = new Map(bands.filter((b) => b.bar >= 0).map((b) => [b.bar, b]));
    for (const s of d.shapes) (byBar.get(s.b) || bands[bands.length - 1]).shapes.push(s);
    for (const t of d.texts) {
      let lo = 0, hi = bands.length - 1;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (bands[mid].y1 < t.y) lo = mid + 1; else hi = mid;
      }
      bands[lo].texts.push(t);
    }
    return bands.filter((b) => b.shapes.length || b.texts.length);
  }

  const SVG = "http://www.w3.org/2000/svg";
  const ANCHORS = ["start", "middle", "end"];

  function escapeXml(s) {
    return s.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  }

  function bandSvg(band, width, zoom) {
    const h = band.y1 - band.y0;
    const parts = [];
    for (const s of band.shapes) {
      const points = [];
      for (let k = 0; k < s.p.length; k += 2) points.push(s.p[k] + "," + s.p[k + 1]);
      parts.push(`<polygon points="${points.join(" ")}" fill="${s.f}" stroke="${s.s}" stroke-width="0.6"><title>${escapeXml(s.t)}</title></polygon>`);
    }
    for (const t of band.texts) {
      parts.push(`<text x="${t.x}" y="${t.y}" font-size="${t.s}" text-anchor="${ANCHORS[t.a]}"${t.b ? ' font-weight="bold"' : ""} fill="#202020">${escapeXml(t.t)}</text>`);
    }
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", `0 ${band.y0} ${width} ${h}`);
    svg.setAttribute("width", width * zoom);
    svg.setAttribute("height", h * zoom);
    svg.setAttribute("font-family", "DejaVu Sans, sans-serif");
    svg.style.top = band.y0 * zoom + "px";
    svg.innerHTML = parts.join("");
    return svg;
  }

  // ----------------------------------------------------------- printing

  // The whole diagram, not only the bars in view, goes on paper.
  async function printPlan() {
    if (!state.result) return;
    const svg = await planFile("svg");
    $("print-sheet").innerHTML = svg.replace(/^<\?xml[^>]*>/, "");
    window.print();
  }
  window.addEventListener("afterprint", () => { $("print-sheet").textContent = ""; });

  // A file of the last plan, written by the worker as the tool writes it:
  // any kind PlanFile (solve_run.h) writes. Only while no run is in progress.
  function planFile(kind) {
    if (!state.result || state.running) return Promise.reject(new Error("no plan"));
    const id = ++state.fileId;
    return new Promise((resolve) => {
      state.files.set(id, resolve);
      state.worker.postMessage({ type: "file", kind, id });
    });
  }

  // ------------------------------------------------------------- wiring

  function wire() {
    lists.cuts = new ListEditor("cuts");
    lists.stock = new ListEditor("stock");
    for (const list of Object.values(lists)) list.area.addEventListener("input", changed);
    $("job-name").addEventListener("input", changed);
    $("solve").addEventListener("click", solve);
    $("stop").addEventListener("click", stop);
    $("open-job").addEventListener("click", () => openFile("job"));
    for (const b of document.querySelectorAll(".open-list")) b.addEventListener("click", () => openFile(b.dataset.list));
    $("open-file").addEventListener("change", onFileChosen);
    $("example").addEventListener("click", () => openJobText(SEGRA_EXAMPLE_JOB, "window-frames.json"));
    $("save-job").addEventListener("click", () => {
      const answer = check();
      if (answer.ok) download(answer.job, fileStem() + ".json", "application/json");
      else setProgress("The job has faults; fix the marked rows before saving it as JSON.", false);
    });
    for (const b of document.querySelectorAll("[data-download]")) {
      b.addEventListener("click", async () => {
        const kind = b.dataset.download;
        const [suffix, type] = {
          json: ["-plan.json", "application/json"], csv: ["-cuts.csv", "text/csv"],
          svg: ["-plan.svg", "image/svg+xml"], report: ["-plan.txt", "text/plain"],
          saw_list_csv: ["-saw-list.csv", "text/csv"], offcuts: ["-rack.csv", "text/csv"],
        }[kind];
        download(await planFile(kind), fileStem() + suffix, type);
      });
    }
    // The purchase list, the saw list and the report, written when opened.
    for (const box of document.querySelectorAll("[data-file]")) {
      box.addEventListener("toggle", async () => {
        const pre = box.querySelector("pre");
        if (box.open && !pre.textContent) pre.textContent = await planFile(box.dataset.file);
      });
    }
    $("print").addEventListener("click", printPlan);
    $("zoom-in").addEventListener("click", () => diagram.setZoom(diagram.zoom * 1.25));
    $("zoom-out").addEventListener("click", () => diagram.setZoom(diagram.zoom / 1.25));
    $("zoom-fit").addEventListener("click", () => diagram.setZoom(diagram.fitZoom(), true));
    $("diagram").addEventListener("scroll", () => diagram.render(), { passive: true });
    $("diagram").addEventListener("wheel", (e) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      diagram.setZoom(diagram.zoom * (e.deltaY < 0 ? 1.1 : 1 / 1.1));
    }, { passive: false });
    $("diagram").addEventListener("keydown", (e) => {
      if (e.key === "+" || e.key === "=") diagram.setZoom(diagram.zoom * 1.25);
      else if (e.key === "-") diagram.setZoom(diagram.zoom / 1.25);
      else if (e.key === "0") diagram.setZoom(diagram.fitZoom(), true);
    });
    window.addEventListener("resize", () => { if (diagram.fitted && diagram.data) diagram.setZoom(diagram.fitZoom(), true); });
    document.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) { e.preventDefault(); solve(); }
      else if (e.key === "Escape" && state.running) { e.preventDefault(); stop(); }
    });
  }

  async function start() {
    wire();
    setProgress("Loading the engine…", false);
    $("solve").disabled = true;
    state.helpers = await loadHelpers();
    state.table = JSON.parse(state.helpers.settingsTable());
    buildSettingsForm();
    startWorker();
    if (!restore()) openJobText(SEGRA_EXAMPLE_JOB, "window-frames.json");
    check();
    $("solve").disabled = false;
    setProgress("Ready. Solve (Ctrl+Enter) plans the cut on this computer; nothing is sent anywhere.", false);
  }

  // For scripts and tests: the last run's answer and the page's readiness.
  window.segraPage = {
    ready: null,
    get result() { return state.result; },
    get running() { return state.running; },
    get runs() { return state.runs; },
    get lastEvent() { return state.lastEvent; },
    planFile,
    get settingsTable() { return state.table; },
  };
  window.segraPage.ready = start().catch((e) => {
    setProgress("The engine could not start: " + e.message, false);
    throw e;
  });
})();
