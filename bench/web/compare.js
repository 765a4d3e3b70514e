// ns per update attempt of the four benchmark systems, native against WebAssembly under Node:
// the same program (sweep_timing.cpp) from both builds, one after the other.
//   node bench/web/compare.js [native build folder] [web build folder]
// Pin it to one free core for steady figures: taskset -c N node bench/web/compare.js
"use strict";

const { execFileSync } = require("node:child_process");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const nativeBuild = path.resolve(process.argv[2] ?? path.join(root, "build"));
const webBuild = path.resolve(process.argv[3] ?? path.join(root, "build-web"));

function table(output) {
  const rows = new Map();
  for (const line of output.trim().split("\n").slice(1)) {
    const [system, history, ns] = line.split(",");
    rows.set(`${system} ${history} history`, Number(ns));
  }
  return rows;
}

const native = table(execFileSync(path.join(nativeBuild, "bench/quorlith_sweep_timing"), { encoding: "utf8" }));
const web = table(
  execFileSync(process.execPath, ["--no-experimental-fetch", path.join(webBuild, "web/quorlith_sweep_timing.js")], {
    encoding: "utf8",
  }),
);
console.log("| system (254 x 254) | native ns/attempt | wasm ns/attempt | wasm / native |");
console.log("|---|---:|---:|---:|");
for (const [name, ns] of native) {
  const wasm = web.get(name);
  console.log(`| ${name} | ${ns.toFixed(2)} | ${wasm.toFixed(2)} | ${(wasm / ns).toFixed(2)} |`);
}
