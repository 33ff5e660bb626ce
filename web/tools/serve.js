// A static server for the page's folder on this machine only (127.0.0.1), recording every
// request it answers.
//
//   node serve.js PAGE_DIR [PORT]
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const Types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const wanted = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    let file = path.join(root, path.normalize(wanted));
    if (!file.startsWith(root)) file = root;  // nothing outside the folder
    if (wanted.endsWith("/")) file = path.join(file, "index.html");
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "Content-Type": Types[path.extname(file)] || "application/octet-stream" });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

module.exports = { serve };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node serve.js PAGE_DIR [PORT]");
    process.exit(2);
  }
  serve(dir, Number(port || 0)).then(
    ({ url }) => console.log(`Velmora's page: ${url} (Ctrl+C ends it)`),
    (error) => {
      console.error(`Cannot serve the page: ${error.message}`);
      process.exit(1);
    },
  );
}
