// What the web tests share: the built module and site, the batch runner to compare with, PNG
// files read back, and scratch folders.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const root = path.resolve(__dirname, "../..");
/// The native build (its batch runner), the web build and the site scripts/build-web.sh makes.
const nativeBuild = path.resolve(process.env.QUORLITH_NATIVE_BUILD ?? path.join(root, "build"));
const webBuild = path.resolve(process.env.QUORLITH_WEB_BUILD ?? path.join(root, "build-web"));
const site = path.join(webBuild, "site");
const batch = path.join(nativeBuild, "batch/quorlith-batch");
const examplesDir = path.join(root, "examples");
const examples = fs
  .readdirSync(examplesDir)
  .filter((name) => name.endsWith(".quorlith"))
  .sort()
  .map((name) => name.slice(0, -".quorlith".length));

for (const [what, file] of [["the site (scripts/build-web.sh)", path.join(site, "quorlith.wasm")], ["quorlith-batch", batch]]) {
  if (!fs.existsSync(file)) {
    throw new Error(`${what} is not built: ${file} is missing`);
  }
}

const { QuorlithSystem } = require(path.join(site, "quorlith-system.js"));
const createQuorlith = require(path.join(site, "quorlith.js"));

/// A fresh module instance with its one system.
async function loadSystem() {
  return new QuorlithSystem(await createQuorlith());
}

function exampleText(name) {
  return fs.readFileSync(path.join(examplesDir, `${name}.quorlith`), "utf8");
}

/// A scratch folder removed when the test ends.
function scratch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorlith-web-"));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/// quorlith-batch's outputs for `example` after `sweeps` sweeps with `seed`: {text, png} (png a
/// Buffer when `scale` is given).
/// `example` is an example's name or {text} of a system; `env` is added to the environment.
function runBatch(t, example, { sweeps, seed, scale, sets = [], env = {} }) {
  const dir = scratch(t);
  const out = path.join(dir, "out.quorlith");
  const png = path.join(dir, "out.png");
  let input = path.join(examplesDir, `${example}.quorlith`);
  if (typeof example === "object") {
    input = path.join(dir, "in.quorlith");
    fs.writeFileSync(input, example.text);
  }
  const args = [input, "--sweeps", String(sweeps), "--seed", String(seed), "--out", out, "--quiet"];
  for (const set of sets) {
    args.push("--set", set);
  }
  if (scale) {
    args.push("--png", png, "--scale", String(scale));
  }
  execFileSync(batch, args, { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, ...env } });
  return { text: fs.readFileSync(out, "utf8"), png: scale ? fs.readFileSync(png) : null };
}

/// The pixels of an 8-bit RGB or RGBA PNG without interlacing: {width, height, rgb}.
function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], "not a PNG file");
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8 bits a channel");
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
      assert.equal(body[12], 0, "no interlacing");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) {
    pixels.copy(rgb, p * 3, p * channels, p * channels + 3);
  }
  return { width, height, rgb };
}

/// The red, green and blue of RGBA bytes.
function rgbOf(rgba) {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let p = 0; p < rgba.length / 4; ++p) {
    rgb[p * 3] = rgba[p * 4];
    rgb[p * 3 + 1] = rgba[p * 4 + 1];
    rgb[p * 3 + 2] = rgba[p * 4 + 2];
  }
  return rgb;
}

module.exports = { root, nativeBuild, webBuild, site, batch, examples, exampleText, loadSystem, scratch, runBatch, readPng, rgbOf };
