// The built site served on 127.0.0.1 and Debian's Chromium, headless, driven by puppeteer-core:
// for the page's tests, its screenshot and its benchmark.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".quorlith": "text/plain; charset=us-ascii",
};

/// Serves the files of `folder` (and nothing outside it) on 127.0.0.1 at a free port.
async function serveFolder(folder) {
  const rootDir = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const relative = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const file = path.resolve(rootDir, relative);
    if (!file.startsWith(rootDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

/// Chromium from the setting QUORLITH_CHROMIUM, else the first chromium on PATH.
function chromiumPath() {
  if (process.env.QUORLITH_CHROMIUM) {
    return process.env.QUORLITH_CHROMIUM;
  }
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("chromium is not on PATH (scripts/setup.sh web installs it); or set QUORLITH_CHROMIUM");
  }
}

/// Headless Chromium with a profile of its own, removed by close(). No network beyond this
/// machine: background services off, so that nothing waits for hosts it cannot reach.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorlith-chromium-"));
  const args = [
    "--headless=new",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    // Frames at the display's pace even when nothing is on a screen.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
  ];
  // Chromium's sandbox refuses to start as root; every other user keeps it.
  if (process.getuid?.() === 0) {
    args.push("--no-sandbox");
  }
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width: 1200, height: 800 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { serveFolder, launchBrowser };
