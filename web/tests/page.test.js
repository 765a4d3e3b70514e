// The page in headless Chromium, served from the built folder on 127.0.0.1: running and
// stopping, painting, saving, a malformed file, the address, the keyboard and the labels.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { exampleText, loadSystem, readPng, runBatch, scratch, site } = require("./support");
const { launchBrowser, serveFolder } = require("./browser");

let server;
let chromium;

before(async () => {
  server = await serveFolder(site);
  chromium = await launchBrowser();
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

/// A new page showing `query`, once its system is drawn; page errors fail the test.
async function openPage(t, query) {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, [], "errors on the page");
  });
  await page.goto(server.url + query);
  await page.waitForFunction(() => document.getElementById("lattice").dataset.sweeps === "0");
  return page;
}

const sweepsShown = (page) => page.$eval("#lattice", (canvas) => Number(canvas.dataset.sweeps));
const latticeShot = (page) => page.$("#lattice").then((canvas) => canvas.screenshot());
const frames = (page, count) =>
  page.evaluate(
    (n) => new Promise((resolve) => {
      const next = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => next(k - 1)));
      next(n);
    }),
    count,
  );

/// The canvas pixels (RGB) at the centres of the given sites (i, j) of a lattice iMax sites wide,
/// j counted from the bottom.
function pixelsAtSites(page, sites, iMax = 128) {
  return page.$eval(
    "#lattice",
    (canvas, sites, iMax) => {
      const context = canvas.getContext("2d");
      const scale = canvas.width / iMax;
      return sites.map(([i, j]) => {
        const x = Math.floor((i + 0.5) * scale);
        const y = canvas.height - 1 - Math.floor((j + 0.5) * scale);
        return [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
      });
    },
    sites,
    iMax,
  );
}

test("an example runs: the canvas changes while it runs and stops changing after Stop", async (t) => {
  const page = await openPage(t, "?example=forest-fire&seed=10");
  await page.click("#run");
  await page.waitForFunction(() => Number(document.getElementById("lattice").dataset.sweeps) > 0);
  const first = await latticeShot(page);
  const sweepsAtFirst = await sweepsShown(page);
  await page.waitForFunction((n) => Number(document.getElementById("lattice").dataset.sweeps) > n + 20, {}, sweepsAtFirst);
  const second = await latticeShot(page);
  assert.ok(!first.equals(second), "the canvas did not change while running");

  await page.click("#stop");
  await frames(page, 2);
  const stopped = await sweepsShown(page);
  const third = await latticeShot(page);
  await frames(page, 30);
  const fourth = await latticeShot(page);
  assert.equal(await sweepsShown(page), stopped, "sweeps went on after Stop");
  assert.ok(third.equals(fourth), "the canvas changed after Stop");
  assert.equal(await page.$eval("#run", (b) => b.disabled), false);
});

test("a stroke by mouse or by touch shows the paint type under it", async (t) => {
  const system = await loadSystem();
  system.open(exampleText("forest-fire"), 10);
  const types = system.types();
  const cases = [
    { input: "mouse", type: "Fire", row: 40 },
    { input: "touch", type: "Tree", row: 90 },
  ];
  const page = await openPage(t, "?example=forest-fire&seed=10");
  for (const { input, type, row } of cases) {
    const index = types.findIndex((candidate) => candidate.name === type);
    const { color, alpha } = types[index];
    const expected = color.map((c) => Math.round(255 * Math.min(1, c * alpha)));
    await page.select("#paint-type", String(index));
    const sites = Array.from({ length: 100 }, (_, k) => [14 + k, row]);
    const before = await pixelsAtSites(page, sites);
    assert.ok(before.some((rgb) => rgb.join() !== expected.join()), `${input}: the row shows ${type} already`);

    const box = await (await page.$("#lattice")).boundingBox();
    const site = box.width / 128;
    const y = box.y + box.height - (row + 0.5) * site;
    const [x0, x1] = [box.x + 14.5 * site, box.x + 113.5 * site];
    if (input === "mouse") {
      await page.mouse.move(x0, y);
      await page.mouse.down();
      await page.mouse.move(x1, y, { steps: 8 });
      await page.mouse.up();
    } else {
      await page.touchscreen.touchStart(x0, y);
      await page.touchscreen.touchMove(x1, y);
      await page.touchscreen.touchEnd();
    }
    await frames(page, 1);
    const painted = await pixelsAtSites(page, sites);
    painted.forEach((rgb, k) => assert.deepEqual(rgb, expected, `${input}: site (${sites[k]}) after the stroke`));
  }
});

/// Waits until the browser has finished downloading `file` (it writes under another name and
/// renames the file when complete).
async function downloaded(file) {
  for (let k = 0; k < 100 && !fs.existsSync(file); ++k) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(fs.existsSync(file), `${path.basename(file)} was not downloaded`);
  return fs.readFileSync(file);
}

test("Save and Save picture download quorlith-batch's file and picture after the same sweeps", async (t) => {
  const page = await openPage(t, "?example=cyclic-dominance-rock-paper-scissors&seed=4242");
  const downloads = scratch(t);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.click("#run");
  await page.waitForFunction(() => Number(document.getElementById("lattice").dataset.sweeps) >= 30);
  await page.click("#stop");
  const sweeps = await sweepsShown(page);
  // The page draws a 128-site lattice at 4 pixels a site.
  const expected = runBatch(t, "cyclic-dominance-rock-paper-scissors", { sweeps, seed: 4242, scale: 4 });
  await page.click("#save");
  const text = await downloaded(path.join(downloads, "cyclic-dominance-rock-paper-scissors.quorlith"));
  assert.ok(text.toString("utf8") === expected.text, `the file differs from quorlith-batch's after ${sweeps} sweeps`);
  await page.click("#save-picture");
  const picture = readPng(await downloaded(path.join(downloads, "cyclic-dominance-rock-paper-scissors.png")));
  const png = readPng(expected.png);
  assert.deepEqual([picture.width, picture.height], [png.width, png.height]);
  assert.ok(picture.rgb.equals(png.rgb), "the picture differs from quorlith-batch's --png");
});

test("a malformed file shows the reader's message and the page goes on", async (t) => {
  const dir = scratch(t);
  const bad = path.join(dir, "broken.quorlith");
  const text = exampleText("forest-fire").replace(/^128\n128\n3\n0\n/, "128\n128\n3\n9\n");
  fs.writeFileSync(bad, text);
  const system = await loadSystem();
  const message = system.open(text, 10);
  assert.match(message, /^line 4: /, "the fixture is malformed");

  const page = await openPage(t, "?example=forest-fire&seed=10");
  const shown = await latticeShot(page);
  await (await page.$("#file")).uploadFile(bad);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Not opened"));
  assert.equal(await page.$eval("#status", (s) => s.textContent), `Not opened: broken.quorlith: ${message}`);
  assert.ok(shown.equals(await latticeShot(page)), "the refused file changed the lattice");
  await page.click("#run");
  await page.waitForFunction(() => Number(document.getElementById("lattice").dataset.sweeps) > 10);
  await page.click("#stop");
});

test("the address names the example and seed, and Space runs and stops", async (t) => {
  const page = await openPage(t, "?example=ising-ferromagnet-near-critical&seed=77");
  assert.equal(await page.$eval("#example", (s) => s.value), "ising-ferromagnet-near-critical");
  assert.equal(await page.$eval("#seed", (s) => s.value), "77");
  await page.select("#example", "lattice-gas-phase-separation");
  await page.waitForFunction(() => location.search === "?example=lattice-gas-phase-separation&seed=77");
  await page.focus("#lattice");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => Number(document.getElementById("lattice").dataset.sweeps) > 0);
  assert.equal(await page.$eval("#stop", (b) => b.disabled), false, "Space did not run");
  await page.keyboard.press("Space");
  assert.equal(await page.$eval("#run", (b) => b.disabled), false, "Space did not stop");

  // A new seed opens the system afresh from its file, with that seed.
  assert.ok((await sweepsShown(page)) > 0);
  await page.$eval("#seed", (input) => {
    input.value = "5";
    input.dispatchEvent(new Event("change"));
  });
  await page.waitForFunction(() => location.search === "?example=lattice-gas-phase-separation&seed=5");
  assert.equal(await sweepsShown(page), 0, "the system was not opened afresh");
});

test("every control has a name for screen readers", async (t) => {
  const page = await openPage(t, "?example=forest-fire&seed=10");
  const session = await page.createCDPSession();
  const { nodes } = await session.send("Accessibility.getFullAXTree");
  const controls = ["button", "combobox", "slider", "spinbutton", "image", "textbox"];
  const shown = nodes.filter((node) => !node.ignored && controls.includes(node.role?.value));
  assert.ok(shown.length >= 12, `only ${shown.length} controls found`);
  // The lattice and the density plot are pictures, described in words.
  assert.equal(shown.filter((node) => node.role.value === "image").length, 2, "the two canvases");
  for (const node of shown) {
    assert.ok(node.name?.value?.trim(), `a ${node.role.value} without a name`);
  }
});
