// The page: one system in the WebAssembly module, swept from animation frames (no threads, so
// any static host serves it), drawn on a canvas as the batch runner draws its pictures.
"use strict";

const EXAMPLES = [
  { id: "forest-fire", title: "Forest fire" },
  { id: "cyclic-dominance-rock-paper-scissors", title: "Cyclic dominance (rock, paper, scissors)" },
  { id: "ising-ferromagnet-near-critical", title: "Ising ferromagnet near the critical point" },
  { id: "lattice-gas-phase-separation", title: "Lattice gas: phase separation" },
  { id: "facilitated-dynamics-fredrickson-andersen", title: "Facilitated dynamics" },
];
const DEFAULT_SEED = 10;
const MAX_SEED = 2147483646;
const MAX_FILE_BYTES = 64 * 1024 * 1024; // as the desktop reader
// Sweeps per animation frame for each position of the speed control; the last sweeps for as
// long as a frame leaves room.
const SPEEDS = [1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8, 16, 32, Infinity];
// At full speed, sweeping stops this long before a 60 Hz frame is due, leaving the picture and
// the browser's own work their time: the picture's last cost plus a margin.
const FRAME_MS = 1000 / 60;
const FRAME_MARGIN_MS = 3;
const DENSITY_SAMPLES = 300;

const $ = (id) => document.getElementById(id);
const lattice = $("lattice");
const latticeContext = lattice.getContext("2d");
const status = $("status");

let system = null;
let running = false;
let sweepCarry = 0;
let systemName = "";
let pictureScale = 1;
let densities = [];
let rateMark = { time: 0, sweeps: 0 };
let sweepRate = null; // sweeps a second over the last second of a run, once measured
let painting = false;
let drawMs = 0; // how long the last picture took
let opened = null; // {text, name, exampleId} of the current system, to open it with a new seed

function say(text, fault = false) {
  status.textContent = text;
  status.classList.toggle("fault", fault);
}

/// The seed that `text` (by default the seed field's) names, a whole number 1..MAX_SEED, or null.
function seedValue(text = $("seed").value) {
  const seed = Number(text);
  return Number.isInteger(seed) && seed >= 1 && seed <= MAX_SEED ? seed : null;
}

/// Puts the example (when one is open) and the seed in the address, for a shared link.
function updateAddress(exampleId) {
  const params = new URLSearchParams();
  if (exampleId) {
    params.set("example", exampleId);
  }
  params.set("seed", String(seedValue() ?? DEFAULT_SEED));
  history.replaceState(null, "", "?" + params.toString());
}

function fillTypeLists() {
  const types = system.types();
  for (const [id, chosen] of [["paint-type", 0], ["density-a", 0], ["density-b", 1]]) {
    const list = $(id);
    list.replaceChildren(
      ...types.map((type, t) => new Option(`${t} - ${type.name}`, String(t), false, t === Math.min(chosen, types.length - 1))),
    );
  }
  system.setPaintType(0);
}

/// Makes `text` the current system; on a refusal the page keeps the system it had.
function openText(text, name, exampleId) {
  const seed = seedValue();
  if (seed === null) {
    say(`Not opened: the seed must be a whole number 1 to ${MAX_SEED}`, true);
    return false;
  }
  const fault = system.open(text, seed);
  if (fault) {
    say(`Not opened: ${name}: ${fault}`, true);
    return false;
  }
  stop();
  opened = { text, name, exampleId };
  systemName = name.replace(/\.quorlith$/, "");
  pictureScale = Math.max(1, Math.min(8, Math.floor(512 / Math.max(system.iMax(), system.jMax()))));
  densities = [];
  fillTypeLists();
  updateAddress(exampleId);
  const warning = system.message();
  say(`Opened ${name}, seed ${seed}` + (warning ? ` (${warning})` : ""));
  draw();
  return true;
}

async function openExample(exampleId) {
  const example = EXAMPLES.find((e) => e.id === exampleId) ?? EXAMPLES[0];
  $("example").value = example.id;
  try {
    const response = await fetch(`examples/${example.id}.quorlith`);
    if (!response.ok) {
      throw new Error(`${response.status} ${response.statusText}`);
    }
    openText(await response.text(), `${example.id}.quorlith`, example.id);
  } catch (error) {
    say(`Not opened: ${example.id}: ${error.message}`, true);
  }
}

async function openFile(file) {
  if (file.size > MAX_FILE_BYTES) {
    say(`Not opened: ${file.name}: larger than ${MAX_FILE_BYTES >> 20} MB`, true);
    return;
  }
  try {
    openText(await file.text(), file.name, null);
  } catch (error) {
    say(`Not opened: ${file.name}: ${error.message}`, true);
  }
}

function draw() {
  const start = performance.now();
  const picture = system.picture(pictureScale);
  if (!picture) {
    return;
  }
  if (lattice.width !== picture.width || lattice.height !== picture.height) {
    lattice.width = picture.width;
    lattice.height = picture.height;
  }
  latticeContext.putImageData(new ImageData(picture.rgba, picture.width, picture.height), 0, 0);
  lattice.dataset.sweeps = String(system.sweepCount());
  drawDensities();
  drawMs = performance.now() - start;
}

function drawDensities() {
  const plot = $("densities");
  const context = plot.getContext("2d");
  context.fillStyle = "#000";
  context.fillRect(0, 0, plot.width, plot.height);
  const types = system.types();
  const chosen = [Number($("density-a").value), Number($("density-b").value)];
  const { counts: census, energy, unlike } = system.observe();
  const sites = system.iMax() * system.jMax();
  densities.push(chosen.map((t) => (census[t] ?? 0) / sites));
  if (densities.length > DENSITY_SAMPLES) {
    densities.shift();
  }
  chosen.forEach((t, series) => {
    const type = types[t];
    if (!type) {
      return;
    }
    // A type drawn black on black would not show: lift it to grey.
    const [r, g, b] = type.color.map((c) => Math.round(255 * Math.max(0.35, Math.min(1, c))));
    context.fillStyle = `rgb(${r}, ${g}, ${b})`;
    densities.forEach((sample, k) => {
      const x = (k / DENSITY_SAMPLES) * plot.width;
      const y = (1 - sample[series]) * (plot.height - 3);
      context.fillRect(x, y, 3, 3);
    });
  });
  const last = densities[densities.length - 1];
  $("density-values").textContent = chosen
    .map((t, series) => `${types[t]?.name ?? "?"}: ${(100 * last[series]).toFixed(1)}%`)
    .join(", ");
  $("observables").textContent = `Energy ${energy.toFixed(4)} kT a site, unlike pairs ${(100 * unlike).toFixed(1)}%`;
}

function frame(now) {
  if (!running) {
    return;
  }
  const perFrame = SPEEDS[Number($("speed").value)];
  if (perFrame === Infinity) {
    // Chunks small enough to stop near the budget, large enough that the clock costs nothing.
    const start = performance.now();
    const budget = Math.max(1, FRAME_MS - FRAME_MARGIN_MS - drawMs);
    do {
      system.sweep(2, true);
    } while (performance.now() - start < budget);
  } else {
    sweepCarry += perFrame;
    const count = Math.floor(sweepCarry);
    sweepCarry -= count;
    if (count > 0) {
      system.sweep(count, true);
    }
  }
  draw();
  const sweeps = system.sweepCount();
  if (now - rateMark.time >= 1000) {
    if (rateMark.time > 0) {
      sweepRate = ((sweeps - rateMark.sweeps) * 1000) / (now - rateMark.time);
    }
    rateMark = { time: now, sweeps };
  }
  $("rate").textContent = `${sweeps} sweeps` + (sweepRate === null ? "" : `, ${Math.round(sweepRate)} sweeps/s`);
  requestAnimationFrame(frame);
}

function run() {
  if (running || !system.iMax()) {
    return;
  }
  running = true;
  rateMark = { time: 0, sweeps: 0 };
  sweepRate = null;
  $("run").disabled = true;
  $("stop").disabled = false;
  requestAnimationFrame(frame);
}

function stop() {
  running = false;
  $("run").disabled = false;
  $("stop").disabled = true;
  if (system && system.iMax()) {
    $("rate").textContent = `${system.sweepCount()} sweeps`;
  }
}

function showSpeed() {
  const perFrame = SPEEDS[Number($("speed").value)];
  $("speed-value").textContent =
    perFrame === Infinity
      ? "as fast as possible"
      : perFrame >= 1
        ? `${perFrame} sweep${perFrame > 1 ? "s" : ""} a frame`
        : `1 sweep every ${1 / perFrame} frames`;
  $("speed").setAttribute("aria-valuetext", $("speed-value").textContent);
}

/// Pointer position in the lattice view's points, from its bottom-left corner.
function viewPoint(event) {
  const box = lattice.getBoundingClientRect();
  return { width: box.width, height: box.height, x: event.clientX - box.left, y: box.bottom - event.clientY };
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function wireControls() {
  $("example").replaceChildren(...EXAMPLES.map((e) => new Option(e.title, e.id)));
  $("example").addEventListener("change", () => openExample($("example").value));
  // A new seed starts the current system afresh from its file.
  $("seed").addEventListener("change", () => {
    if (opened) {
      openText(opened.text, opened.name, opened.exampleId);
    }
  });
  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    if (file) {
      openFile(file);
    }
    $("file").value = "";
  });
  $("run").addEventListener("click", run);
  $("stop").addEventListener("click", stop);
  $("speed").addEventListener("input", showSpeed);
  showSpeed();
  $("paint-type").addEventListener("change", () => system.setPaintType(Number($("paint-type").value)));
  for (const id of ["density-a", "density-b"]) {
    $(id).addEventListener("change", () => {
      densities = [];
      draw();
    });
  }
  $("save").addEventListener("click", () => {
    const text = system.systemText();
    if (!text) {
      say(`Not saved: ${system.message()}`, true);
      return;
    }
    download(new Blob([text], { type: "text/plain" }), `${systemName}.quorlith`);
    say(`Saved ${systemName}.quorlith after ${system.sweepCount()} sweeps`);
  });
  $("save-picture").addEventListener("click", () => {
    draw();
    lattice.toBlob((blob) => download(blob, `${systemName}.png`), "image/png");
    say(`Saved ${systemName}.png`);
  });

  lattice.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || !system.iMax()) {
      return;
    }
    painting = true;
    lattice.setPointerCapture(event.pointerId);
    const p = viewPoint(event);
    system.strokeBegin(p.width, p.height, p.x, p.y);
    draw();
    event.preventDefault();
  });
  lattice.addEventListener("pointermove", (event) => {
    if (!painting) {
      return;
    }
    const p = viewPoint(event);
    system.strokeMove(p.x, p.y);
    draw();
  });
  const endStroke = () => {
    if (painting) {
      painting = false;
      system.strokeEnd();
    }
  };
  lattice.addEventListener("pointerup", endStroke);
  lattice.addEventListener("pointercancel", endStroke);

  // Space runs or stops, except where it already means something (typing, pressing a button,
  // opening a list).
  document.addEventListener("keydown", (event) => {
    if (event.code !== "Space" || event.repeat) {
      return;
    }
    const target = event.target;
    if (target.closest("button, select, textarea") || (target.tagName === "INPUT" && target.type !== "range")) {
      return;
    }
    event.preventDefault();
    if (running) {
      stop();
    } else {
      run();
    }
  });
}

createQuorlith().then((module) => {
  system = new QuorlithSystem(module);
  wireControls();
  const params = new URLSearchParams(location.search);
  const seed = seedValue(params.get("seed"));
  if (seed !== null) {
    $("seed").value = String(seed);
  }
  openExample(params.get("example") ?? EXAMPLES[0].id);
});
