// The page's export of a 4096 x 4096 picture in headless Chromium against velmora-kit's on
// one core, in each palette mode; not part of the tests. The page's time runs from handing
// the picture's and the kit's bytes to its worker to the patched kit's bytes back (the load
// and the export, as velmora-kit does both); velmora-kit's is the whole run of
// taskset -c 0 velmora-kit export into a copy of the sample kit.
//
//   node bench/page-vs-cli.js            (bash bench/page-vs-cli.sh builds what it needs)
"use strict";

const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");
const s = require("../web/test-support/browser.js");
const { serve } = require("../web/tools/serve.js");
const { bandsBmp } = require("../web/test-support/pictures.js");

const Side = 4096;
const Runs = Number(process.env.RUNS || 5);
const Modes = [
  { name: "Existing FSH Palette", source: 0, cli: [] },
  { name: "BMP Palette", source: 1, cli: ["--palette", "front"] },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function cliSeconds(picture, mode, dir) {
  const kit = s.kitCopy(dir, "cli.fsh");
  const start = process.hrtime.bigint();
  const run = spawnSync("taskset", ["-c", "0", s.VelmoraKit, "export", "--front", picture, ...mode.cli, kit]);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (run.status !== 0) throw new Error(`velmora-kit failed: ${run.stderr}`);
  return { seconds, bytes: fs.readFileSync(kit) };
}

async function main() {
  const dir = s.temporaryDir();
  const picture = path.join(dir, "picture.bmp");
  fs.writeFileSync(picture, bandsBmp(Side));
  fs.copyFileSync(s.SampleKit, path.join(dir, "kit.fsh"));

  const browser = await s.launch();
  const pageServer = await serve(s.PageDir);
  const { page } = await s.openPage(browser, pageServer.url, { inPlace: false });
  // The page fetches nothing, so the files come in as a user's would.
  await page.evaluate(() => {
    const input = Object.assign(document.createElement("input"), { type: "file", multiple: true, id: "bench-files" });
    document.body.append(input);
  });
  await (await page.$("#bench-files")).uploadFile(picture, path.join(dir, "kit.fsh"));
  const pageRun = (source) =>
    page.evaluate(
      async ({ source }) => {
        const files = document.getElementById("bench-files").files;
        const [picture, kit] = await Promise.all([...files].map(async (file) => new Uint8Array(await file.arrayBuffer())));
        const start = performance.now();
        const loaded = await VelmoraEngineClient.call("openPicture", ["picture.bmp", picture, false], [picture]);
        const exported = await VelmoraEngineClient.call("exportPicture", ["kit.fsh", kit, 0, source, null]);
        const seconds = (performance.now() - start) / 1000;
        if (!loaded.exportable || !exported.kit) throw new Error("the page did not export");
        return { seconds, bytes: [...exported.kit] };
      },
      { source },
    );

  try {
    for (const mode of Modes) {
      const pageTimes = [];
      const cliTimes = [];
      for (let run = 0; run < Runs; run++) {
        const fromPage = await pageRun(mode.source);
        const fromCli = cliSeconds(picture, mode, dir);
        if (!Buffer.from(fromPage.bytes).equals(fromCli.bytes)) throw new Error(`${mode.name}: the kits differ`);
        pageTimes.push(fromPage.seconds);
        cliTimes.push(fromCli.seconds);
      }
      const ratio = median(pageTimes) / median(cliTimes);
      console.log(`page export at ${Side}x${Side} against velmora-kit on one core: ${ratio.toFixed(2)} times (${mode.name})`);
      console.log(
        `  medians of ${Runs}: page ${median(pageTimes).toFixed(3)} s, velmora-kit ${median(cliTimes).toFixed(3)} s`,
      );
    }
  } finally {
    await browser.close();
    await pageServer.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
