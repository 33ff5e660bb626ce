// Assembles the page's folder: the page's own files as they are, the program's icon, and
// worker-bundle.js, the
// worker's script (the engine, then worker.js) inside one function. The page starts its
// worker from that function's text: a page opened from a folder may not load a worker
// script by address, but a worker made from a Blob of the text is not refused.
//
//   node assemble.js ENGINE.js WEB_SOURCE_DIR PAGE_DIR
"use strict";

const fs = require("fs");
const path = require("path");

const [engineFile, sourceDir, pageDir] = process.argv.slice(2);
if (!engineFile || !sourceDir || !pageDir) {
  console.error("usage: node assemble.js ENGINE.js WEB_SOURCE_DIR PAGE_DIR");
  process.exit(2);
}

fs.rmSync(pageDir, { recursive: true, force: true });
fs.mkdirSync(pageDir, { recursive: true });
const pageSources = path.join(sourceDir, "page");
for (const name of fs.readdirSync(pageSources)) fs.copyFileSync(path.join(pageSources, name), path.join(pageDir, name));

// The program's icon, as the window shows it.
fs.copyFileSync(path.join(sourceDir, "..", "app", "art", "velmora.png"), path.join(pageDir, "velmora.png"));

const engine = fs.readFileSync(engineFile, "utf8");
const worker = fs.readFileSync(path.join(sourceDir, "worker", "worker.js"), "utf8");
const bundle =
  "// Made by web/tools/assemble.js from the engine and web/worker/worker.js.\n" +
  "function velmoraWorker() {\n" + engine + "\n" + worker + "\n}\n";
fs.writeFileSync(path.join(pageDir, "worker-bundle.js"), bundle);
