// Frames and sweeps per second of the page in headless Chromium at full speed: the forest fire
// at 128 x 128 (the example) and at 254 x 254 (the example repeated to that size), with trails.
//   node bench/web/page.js [site folder]     (after scripts/build-web.sh and npm ci in web/)
// Pin it to one free core for steady figures: taskset -c N node bench/web/page.js
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const { launchBrowser, serveFolder } = require(path.join(root, "web/tests/browser.js"));
const site = path.resolve(process.argv[2] ?? path.join(root, "build-web/site"));
const SECONDS = 5;

/// The system of `text` on a side x side lattice, its sites repeated from the original.
function repeated(text, side) {
  const lines = text.split("\n");
  const [iMax, jMax] = [Number(lines[0]), Number(lines[1])];
  const sites = [];
  for (let i = 0; i < side; ++i) {
    for (let j = 0; j < side; ++j) {
      sites.push(lines[3 + (i % iMax) * jMax + (j % jMax)]);
    }
  }
  return [String(side), String(side), lines[2], ...sites, ...lines.slice(3 + iMax * jMax)].join("\n");
}

async function measure(page) {
  await page.click("#run");
  await new Promise((resolve) => setTimeout(resolve, 1000)); // past the first frames
  const result = await page.evaluate(
    (seconds) =>
      new Promise((resolve) => {
        const canvas = document.getElementById("lattice");
        const sweeps0 = Number(canvas.dataset.sweeps);
        const start = performance.now();
        let frames = 0;
        const tick = (now) => {
          if (now - start >= seconds * 1000) {
            const elapsed = (now - start) / 1000;
            resolve({ fps: frames / elapsed, sweepsPerSecond: (Number(canvas.dataset.sweeps) - sweeps0) / elapsed });
            return;
          }
          ++frames;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    SECONDS,
  );
  await page.click("#stop");
  return result;
}

(async () => {
  const server = await serveFolder(site);
  const chromium = await launchBrowser();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quorlith-bench-"));
  try {
    const page = await chromium.browser.newPage();
    await page.goto(server.url + "?example=forest-fire&seed=10");
    await page.waitForFunction(() => document.getElementById("lattice").dataset.sweeps === "0");
    await page.evaluate(() => {
      const speed = document.getElementById("speed");
      speed.value = speed.max;
      speed.dispatchEvent(new Event("input"));
    });
    console.log("| forest fire, full speed, trails | frames/s | sweeps/s |");
    console.log("|---|---:|---:|");
    const at128 = await measure(page);
    console.log(`| 128 x 128 | ${at128.fps.toFixed(1)} | ${Math.round(at128.sweepsPerSecond)} |`);
    const big = path.join(scratch, "forest-fire-254.quorlith");
    fs.writeFileSync(big, repeated(fs.readFileSync(path.join(site, "examples/forest-fire.quorlith"), "utf8"), 254));
    await (await page.$("#file")).uploadFile(big);
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Opened forest-fire-254"));
    const at254 = await measure(page);
    console.log(`| 254 x 254 | ${at254.fps.toFixed(1)} | ${Math.round(at254.sweepsPerSecond)} |`);
  } finally {
    await chromium.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})();
