// Every picture the window takes, the page takes, with the same result: the 8-bit BMPs of
// every layout unconverted, and every BMP of the fixtures (the suite's good and bad ones,
// and those made for the layouts it lacks) and the PNG set converted, give in each browser
// the kit velmora-kit export (--convert) writes, byte for byte; a picture velmora-kit
// refuses, the page refuses too and writes nothing.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const s = require("../test-support/browser.js");

const Fixtures = path.resolve(s.BmpSuite, "..", "..");
const inFolder = (folder) =>
  fs.readdirSync(path.join(Fixtures, folder)).sort().map((name) => path.join(Fixtures, folder, name));
const Pngs = inFolder("made/png");
const Layouts = ["pal8offs.bmp", "pal8os2v2.bmp", "pal8os2v2-sz.bmp", "pal8os2-offs.bmp", "pal8-sz0.bmp", "pal8topdown-offs.bmp"];
const Cases = [
  ...Layouts.map((name) => ({ picture: path.join(Fixtures, "made/bmp", name), own: true, convert: false })),
  ...["bmpsuite/g", "bmpsuite/b", "made/bmp"].flatMap(inFolder).map((picture) => ({ picture, own: false, convert: true })),
  ...Pngs.map((picture) => ({ picture, own: false, convert: true })),
  // With its own colours a picture is converted to 63 of them: the quantiser's other road.
  ...Pngs.map((picture) => ({ picture, own: true, convert: true })),
];

let server, dir;
before(async () => {
  server = await s.serve();
  dir = s.temporaryDir();
});
after(async () => {
  await server?.close();
});

// Each test has a browser context of its own, so in Chromium a few run at once (Firefox's
// WebDriver BiDi loses contexts opened side by side).
for (const kind of s.Browsers)
  describe(`in ${kind}`, { concurrency: kind === "firefox" ? 1 : 4 }, () => {
    let browser;
    before(async () => {
      browser = await s.launch(kind);
    });
    after(async () => {
      await browser?.close();
    });

    for (const { picture, own, convert } of Cases) {
      const name = path.basename(picture);
      const folder = path.basename(path.dirname(picture));
      test(`${folder}/${name}${convert ? " converted" : ""}${own ? " with its own colours" : ""}`, async () => {
        const tag = `${kind}-${folder}-${name}-${own ? 1 : 0}-${convert ? 1 : 0}`;
        const cliKit = s.kitCopy(dir, `cli-${tag}.fsh`);
        const options = [...(convert ? ["--convert"] : []), ...(own ? ["--palette", "front"] : [])];
        const cli = s.runVelmoraKit(["export", "--front", picture, ...options, cliKit]);
        // Downloaded, as every browser without the File System Access API does it.
        const { page, context, errors } = await s.openPage(browser, server.url, { inPlace: false });
        if (convert) await s.check(page, "#convert");
        await s.check(page, `input[name="palette-source"][value="${own ? 1 : 0}"]`);
        await s.chooseFile(page, "#load", picture);
        if (cli.status !== 0) {
          await s.nextMessage(page);
          await page.click("#to-fsh");
          assert.match((await s.nextMessage(page)).text, /^There is no picture to export\./, cli.stderr);
        } else {
          await s.previewShows(page, name);
          const kit = s.kitCopy(dir, `page-${tag}.fsh`);
          const saved = await s.nextDownload(page, () => s.chooseFile(page, "#to-fsh", kit));
          assert.ok(saved.bytes.equals(fs.readFileSync(cliKit)), `the page's kit differs from velmora-kit's`);
          assert.deepEqual(errors, []);
        }
        await context.close();
      });
    }
  });
