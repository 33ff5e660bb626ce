// Makes the one-file page from the assembled page's folder: index.html with its style sheet,
// scripts (the engine's WebAssembly among them, inside worker-bundle.js) and pictures put
// inside it, so that the file alone opens from the disk, offline. It carries no manifest
// and so registers no service worker: those are for the page served from a web host. The
// content security policy names each inline script and style by its hash, so that nothing
// else may run.
//
//   node single-file.js PAGE_DIR OUT.html
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");

const [pageDir, outFile] = process.argv.slice(2);
if (!pageDir || !outFile) {
  console.error("usage: node single-file.js PAGE_DIR OUT.html");
  process.exit(2);
}

const Types = { ".png": "image/png", ".svg": "image/svg+xml" };
const read = (name) => fs.readFileSync(path.join(pageDir, name));
const dataUrl = (name) => `data:${Types[path.extname(name)]};base64,${read(name).toString("base64")}`;
const hash = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;

// Inside a script element the text must not close it or open a comment; in the scripts'
// strings "<\/" is the same text as "</".
const scriptText = (text) => text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");

const scriptHashes = [];
const styleHashes = [];
let html = read("index.html").toString("utf8");
const replaced = (pattern, make) => {
  const before = html;
  html = html.replace(pattern, make);
  if (html === before) throw new Error(`index.html has nothing that matches ${pattern}`);
};

replaced(/<link rel="manifest"[^>]*>\n?/, "");
replaced(/<link rel="icon" href="([^"]+)">/, (_, name) => `<link rel="icon" href="${dataUrl(name)}">`);
replaced(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  const css = read(name)
    .toString("utf8")
    .replace(/url\(([^)"']+)\)/g, (__, picture) => `url("${dataUrl(picture)}")`);
  styleHashes.push(hash(css));
  return `<style>${css}</style>`;
});
replaced(/<script src="([^"]+)"><\/script>/g, (_, name) => {
  const js = scriptText(read(name).toString("utf8"));
  scriptHashes.push(hash(js));
  return `<script>${js}</script>`;
});

// The policy: the inline scripts and styles by their hashes where the folder's page names
// its own files; nothing of the folder is left to load.
replaced(/(<meta http-equiv="Content-Security-Policy"\s+content=")([^"]*)"/, (_, start, policy) => {
  const directives = policy
    .split(";")
    .map((directive) => directive.trim().split(/\s+/))
    .filter(([name]) => name && name !== "manifest-src")
    .map(([name, ...sources]) => {
      const own = name === "script-src" ? scriptHashes : name === "style-src" ? styleHashes : [];
      const kept = sources.flatMap((source) => (source === "'self'" ? own : [source]));
      return [name, ...(kept.length ? kept : ["'none'"])].join(" ");
    });
  return `${start}${directives.join("; ")}"`;
});

fs.mkdirSync(path.dirname(path.resolve(outFile)), { recursive: true });
fs.writeFileSync(outFile, html);
