// The page's screenshot for the README: the built site in headless Chromium, the forest fire
// after a few seconds at full speed.
//   node web/screenshot.js OUT.png [site folder]     (after scripts/build-web.sh, npm ci in web/)
"use strict";

const path = require("node:path");
const { launchBrowser, serveFolder } = require("./tests/browser.js");

const [out, siteArg] = process.argv.slice(2);
if (!out) {
  console.error("usage: node web/screenshot.js OUT.png [site folder]");
  process.exit(2);
}
const site = path.resolve(siteArg ?? path.join(__dirname, "../build-web/site"));

(async () => {
  const server = await serveFolder(site);
  const chromium = await launchBrowser();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1060, height: 830 });
    await page.goto(server.url + "?example=forest-fire&seed=10");
    await page.waitForFunction(() => document.getElementById("lattice").dataset.sweeps === "0");
    await page.select("#density-a", "1");
    await page.select("#density-b", "2");
    await page.click("#run");
    await page.waitForFunction(() => Number(document.getElementById("lattice").dataset.sweeps) >= 3000, { timeout: 60000 });
    await page.click("#stop");
    await page.screenshot({ path: out });
  } finally {
    await chromium.close();
    await server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
