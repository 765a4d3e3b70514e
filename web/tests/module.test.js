// The WebAssembly module against the native batch runner: the same system file and the same
// picture after the same sweeps, for every example and two seeds.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const path = require("node:path");
const { test } = require("node:test");
const { nativeBuild, webBuild, examples, exampleText, loadSystem, runBatch, readPng, rgbOf } = require("./support");

const SWEEPS = 400;
const SEEDS = [10, 987654321];
const SCALE = 3;

test("every example gives quorlith-batch's file and picture after the same sweeps", async (t) => {
  const system = await loadSystem();
  for (const example of examples) {
    for (const seed of SEEDS) {
      assert.equal(system.open(exampleText(example), seed), "", `${example} opens`);
      assert.equal(system.sweep(SWEEPS, true), SWEEPS);
      const expected = runBatch(t, example, { sweeps: SWEEPS, seed, scale: SCALE });
      const where = `${example}, seed ${seed}`;
      // A plain equality, not assert.equal's diff of two 200 KB texts.
      assert.ok(system.systemText() === expected.text, `${where}: the system file differs`);
      const picture = system.picture(SCALE);
      const png = readPng(expected.png);
      assert.deepEqual([picture.width, picture.height], [png.width, png.height], where);
      assert.ok(rgbOf(picture.rgba).equals(png.rgb), `${where}: the picture differs`);
    }
  }
});

test("sweeps without the trails draw the same lattice as sweeps with them", async (t) => {
  const system = await loadSystem();
  const example = "lattice-gas-phase-separation";
  system.open(exampleText(example), 77);
  system.sweep(150, false);
  assert.equal(system.sweepCount(), 150);
  assert.ok(system.systemText() === runBatch(t, example, { sweeps: 150, seed: 77 }).text);
});

test("a setting by name does what --set does, and a bad name changes nothing", async (t) => {
  const system = await loadSystem();
  const example = "forest-fire";
  system.open(exampleText(example), 10);
  const before = system.systemText();
  assert.match(system.set("No such rule", 1), /No such rule/);
  assert.ok(system.systemText() === before, "a refused setting changed the system");
  assert.equal(system.set("Lightning", 0.01), "");
  assert.equal(system.set("Tree", -0.5), "");
  system.sweep(200, true);
  const expected = runBatch(t, example, { sweeps: 200, seed: 10, sets: ["Lightning=0.01", "Tree=-0.5"] });
  assert.ok(system.systemText() === expected.text, "differs from --set");
});

test("a malformed text is refused with the reader's message and the system stays", async () => {
  const system = await loadSystem();
  system.open(exampleText("forest-fire"), 10);
  system.sweep(20, true);
  const before = system.systemText();
  const cases = [
    { text: "", message: /./ },
    { text: "3\n3\n1\n0\n0\n0\n0\n0\n0\n0\n0\n7\n", message: /^line 12: site \(2, 2\): 7 is outside 0..0$/ },
    { text: "2\nx\n", message: /line 2/ },
  ];
  for (const { text, message } of cases) {
    assert.match(system.open(text, 10), message, JSON.stringify(text));
    assert.ok(system.systemText() === before, "a refused text changed the system");
    assert.equal(system.sweepCount(), 20);
  }
  assert.match(system.open(exampleText("forest-fire"), 0), /seed/);
});

test("a paint stroke writes the paint type on every site it passes", async () => {
  const system = await loadSystem();
  system.open(exampleText("forest-fire"), 10);
  const fire = system.types().findIndex((type) => type.name === "Fire");
  assert.ok(system.setPaintType(fire));
  assert.ok(!system.setPaintType(system.types().length), "a type beyond the system is refused");
  const before = system.observe().counts[fire];
  // A view of 256 x 256 points: two points a site. A stroke along row j = 64 from i = 0 to 127.
  system.strokeBegin(256, 256, 0.5, 129);
  system.strokeMove(255.5, 129);
  system.strokeEnd();
  const lines = system.systemText().split("\n");
  for (let i = 0; i < 128; ++i) {
    assert.equal(Number(lines[3 + i * 128 + 64]), fire, `site (${i}, 64)`);
  }
  assert.ok(system.observe().counts[fire] >= before + 100, "the stroke painted the row");
});

test("the observables are the lattice's energy per site and unlike-pair fraction", async () => {
  const system = await loadSystem();
  // Ising: J = -0.38 between like spins and +0.38 between unlike ones, no field.
  system.open(exampleText("ising-ferromagnet-near-critical"), 10);
  for (const sweeps of [0, 50]) {
    system.sweep(sweeps, false);
    const lines = system.systemText().split("\n");
    const side = 128;
    const site = (i, j) => Number(lines[3 + ((i + side) % side) * side + ((j + side) % side)]);
    let unlike = 0;
    for (let i = 0; i < side; ++i) {
      for (let j = 0; j < side; ++j) {
        for (const [di, dj] of [[1, 0], [0, 1], [1, 1], [1, -1]]) {
          unlike += site(i, j) !== site(i + di, j + dj) ? 1 : 0;
        }
      }
    }
    const bonds = 4 * side * side;
    const expectedEnergy = (0.38 * unlike - 0.38 * (bonds - unlike)) / (side * side);
    const { energy, unlike: fraction } = system.observe();
    assert.equal(fraction, unlike / bonds, `unlike pairs after ${sweeps} sweeps`);
    assert.ok(Math.abs(energy - expectedEnergy) < 1e-9, `energy ${energy}, expected ${expectedEnergy}`);
  }
});

test("the standard library stand-ins convert as the native library does", () => {
  const native = execFileSync(path.join(nativeBuild, "tests/quorlith_stdcompat_check"), { encoding: "utf8" });
  const web = execFileSync(process.execPath, ["--no-experimental-fetch", path.join(webBuild, "web/quorlith_stdcompat_check.js")], {
    encoding: "utf8",
  });
  assert.ok(native.split("\n").length > 60, "the check printed its table");
  assert.doesNotMatch(native + web, /DIFFERENT/);
  assert.equal(web, native);
});

/// Ten types, type t > 0 with a field that makes the flip 0 -> t weigh exp(-field), one of the
/// inputs at which glibc's exp on processors with FMA and without it differ by one unit in the
/// last place (found by evaluating both on every 10-decimal field m / 10000 up to 20).
function systemOnDifferingExps() {
  const fields = ["0.0466", "0.0520", "0.4033", "0.4204", "0.6000", "0.8742", "0.9881", "1.0439", "1.1233"];
  const side = 128;
  const lines = [side, side, 10];
  let state = 12345;
  for (let k = 0; k < side * side; ++k) {
    state = (state * 1103515245 + 12345) % 2147483648;
    lines.push(state % 10);
  }
  ["0", ...fields].forEach((field, t) => {
    lines.push(`Type ${t}`, 0, -1, (t / 10).toFixed(10), "0.5000000000", (1 - t / 10).toFixed(10), "0.5000000000", "1.0000000000", `${field}000000`);
  });
  lines.push(fields.length);
  fields.forEach((_, k) => lines.push(`Flip ${k + 1}`, 0, 0, 1, 0, k + 1, "1.0000000000", 0, 0));
  return lines.join("\n") + "\n";
}

test("glibc's exp with and without FMA and the module's give the same bytes", async (t) => {
  const withoutFma = { GLIBC_TUNABLES: "glibc.cpu.hwcaps=-AVX2,-FMA" };
  const system = await loadSystem();
  const cases = [
    ...examples.map((example) => ({ name: example, input: example, text: exampleText(example), sweeps: 400 })),
    { name: "flips on differing exps", input: { text: systemOnDifferingExps() }, text: systemOnDifferingExps(), sweeps: 2000 },
  ];
  for (const { name, input, text, sweeps } of cases) {
    const withFma = runBatch(t, input, { sweeps, seed: 10 }).text;
    assert.ok(runBatch(t, input, { sweeps, seed: 10, env: withoutFma }).text === withFma, `${name}: glibc's two exps differ`);
    assert.equal(system.open(text, 10), "", name);
    system.sweep(sweeps, false);
    assert.ok(system.systemText() === withFma, `${name}: the module differs`);
  }
});
