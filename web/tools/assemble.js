// Assembles the page's folder: the page's own files as they are, the program's icons,
// service-worker.js, and worker-bundle.js, the
// worker's script (the engine, then worker.js) inside one function. The page starts its
// worker from that function's text: a page opened from a folder may not load a worker
// script by address, but a worker made from a Blob of the text is not refused.
//
//   node assemble.js ENGINE.js WEB_SOURCE_DIR PAGE_DIR
"use strict";

const crypto = require("crypto");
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

// The buttons' glyphs, as the window shows them: each 32 x 16 16-colour BMP holds the normal
// and the greyed picture side by side, its bottom-left pixel's colour being transparent. Each
// becomes an SVG of one square a pixel, both pictures in one file so that the greyed one is
// there before a button is first disabled, and scales without blurring.
function glyphSvg(bmp) {
  const width = bmp.readInt32LE(18), height = bmp.readInt32LE(22), bits = bmp.readUInt16LE(28);
  const tableAt = 14 + bmp.readUInt32LE(14), pixelsAt = bmp.readUInt32LE(10);
  if (bits !== 4 || width !== 2 * height) throw new Error("a glyph is a 16-colour BMP of two square pictures");
  const rowBytes = Math.ceil((width * bits) / 32) * 4;
  const index = (x, y) => {
    const byte = bmp[pixelsAt + (height - 1 - y) * rowBytes + (x >> 1)];
    return x % 2 ? byte & 0x0f : byte >> 4;
  };
  const colour = (i) => {
    const at = tableAt + 4 * i;
    return "#" + [bmp[at + 2], bmp[at + 1], bmp[at]].map((v) => v.toString(16).padStart(2, "0")).join("");
  };
  const transparent = index(0, height - 1);
  let squares = "";
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (index(x, y) !== transparent)
        squares += `<rect x="${x}" y="${y}" width="1" height="1" fill="${colour(index(x, y))}"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" shape-rendering="crispEdges">${squares}</svg>\n`;
}
const art = path.join(sourceDir, "..", "app", "art");
for (const glyph of ["load", "export"])
  fs.writeFileSync(path.join(pageDir, `${glyph}-glyph.svg`), glyphSvg(fs.readFileSync(path.join(art, `${glyph}.bmp`))));

// The program's icon, as the window shows it, and at the sizes an installed app needs.
for (const icon of ["velmora.png", "velmora-192.png", "velmora-512.png"])
  fs.copyFileSync(path.join(art, icon), path.join(pageDir, icon));

const engine = fs.readFileSync(engineFile, "utf8");
const worker = fs.readFileSync(path.join(sourceDir, "worker", "worker.js"), "utf8");
const bundle =
  "// Made by web/tools/assemble.js from the engine and web/worker/worker.js.\n" +
  "function velmoraWorker() {\n" + engine + "\n" + worker + "\n}\n";
fs.writeFileSync(path.join(pageDir, "worker-bundle.js"), bundle);

// The service worker, last: it keeps every other file of the folder, under a name made from
// their contents.
const pageFiles = fs.readdirSync(pageDir).sort();
const contents = crypto.createHash("sha256");
for (const name of pageFiles) contents.update(name).update(fs.readFileSync(path.join(pageDir, name)));
const serviceWorker =
  "// Made by web/tools/assemble.js from web/worker/service-worker.js.\n" +
  `const PageFiles = ${JSON.stringify(["./", ...pageFiles])};\n` +
  `const CacheName = "velmora-${contents.digest("hex").slice(0, 16)}";\n` +
  fs.readFileSync(path.join(sourceDir, "worker", "service-worker.js"), "utf8");
fs.writeFileSync(path.join(pageDir, "service-worker.js"), serviceWorker);
