// The release's two pages as a kit maker takes them: the one-file page downloaded into a
// folder of its own and opened from the disk (in Chromium and Firefox), and the page's folder unpacked from its zip,
// served on this machine, installed and used again with the server gone. Each export must be
// byte for byte velmora-kit's.
//
//   VELMORA_DIST=dist node --test tests/release/
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const s = require("../../web/test-support/browser.js");

const Dist = path.resolve(process.env.VELMORA_DIST || path.join(s.Root, "dist"));
const Version = execFileSync(s.VelmoraKit, ["--version"], { encoding: "utf8" }).trim().split(" ").pop();
const pal8 = path.join(s.BmpSuite, "pal8.bmp");
const isLocal = (url) => url.startsWith("blob:") || url.startsWith("data:");

let dir;
before(() => {
  dir = s.temporaryDir();
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

function cliExport(name) {
  const kit = s.kitCopy(dir, name);
  const run = s.runVelmoraKit(["export", "--front", pal8, "--palette", "front", kit]);
  assert.equal(run.status, 0, run.stderr);
  return fs.readFileSync(kit);
}

async function firstScreen(page) {
  assert.equal(await s.waitForText(page, "#version", Version), Version);
  assert.match(await s.text(page, ".lead"), /no file leaves your computer/);
}

for (const kind of s.Browsers)
  test(`the one-file page opens alone from the disk in ${kind} and exports as velmora-kit does`, async () => {
    const folder = fs.mkdtempSync(path.join(dir, `download-${kind}-`));
    const file = path.join(folder, `velmora-${Version}.html`);
    fs.copyFileSync(path.join(Dist, `velmora-${Version}.html`), file);
    const url = pathToFileURL(file).href;
    const browser = await s.launch(kind);
    try {
      if (kind === "chromium") {
        // Chromium offers the page the kit file itself to write into, from the disk too.
        const inPlace = await s.openPage(browser, url);
        assert.equal(await inPlace.page.evaluate(() => typeof window.showOpenFilePicker), "function");
        await inPlace.context.close();
      }
      // A kit written in place cannot be given to it here (the picker needs a hand), so the
      // export is taken as browsers without in-place writing take it: downloaded.
      const { page, context, requests, errors } = await s.openPage(browser, url, { inPlace: false });
      await firstScreen(page);
      await s.chooseFile(page, "#load", pal8);
      await s.previewShows(page, "pal8.bmp");
      await s.check(page, 'input[name="palette-source"][value="1"]');
      const kit = s.kitCopy(dir, `downloaded-${kind}.fsh`);
      const got = await s.nextDownload(page, () => s.chooseFile(page, "#to-fsh", kit));
      assert.equal(got.name, path.basename(kit));
      assert.deepEqual(got.bytes, cliExport(`one-file-cli-${kind}.fsh`));
      // Nothing but the file itself was read, no worker registered, no manifest named.
      assert.deepEqual(requests.filter((request) => !isLocal(request) && request !== url), []);
      assert.equal(await page.evaluate(() => document.querySelector('link[rel="manifest"]')), null);
      const registered = await page.evaluate(() =>
        navigator.serviceWorker ? navigator.serviceWorker.getRegistrations().then((r) => r.length, () => 0) : 0,
      );
      assert.equal(registered, 0);
      assert.deepEqual(errors, []);
      assert.deepEqual(fs.readdirSync(folder), [path.basename(file)]);
      await context.close();
    } finally {
      await browser.close();
    }
  });

test("the page's folder, served, is installable and after one visit exports with the server gone", async () => {
  const unpacked = fs.mkdtempSync(path.join(dir, "zip-"));
  execFileSync("cmake", ["-E", "tar", "xf", path.join(Dist, `velmora-page-${Version}.zip`)], { cwd: unpacked });
  const root = path.join(unpacked, `velmora-page-${Version}`);
  const manifest = JSON.parse(fs.readFileSync(path.join(root, "manifest.webmanifest"), "utf8"));
  const accepted = manifest.file_handlers.flatMap((handler) => Object.values(handler.accept).flat()).sort();
  assert.deepEqual(accepted, [".bmp", ".fsh"]);

  const server = await s.serve(root);
  const browser = await s.launch("chromium", { userDataDir: fs.mkdtempSync(path.join(dir, "profile-")) });
  try {
    const { page, errors } = await s.openPage(browser, server.url, { inProfile: true });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
    // The service worker keeps every file of the folder.
    const kept = await page.evaluate(async () => {
      const names = [];
      for (const key of await caches.keys())
        for (const request of await (await caches.open(key)).keys()) names.push(new URL(request.url).pathname.slice(1));
      return names.sort();
    });
    assert.deepEqual(kept, ["", ...fs.readdirSync(root).filter((name) => name !== "service-worker.js")].sort());

    await server.close();
    await page.reload();
    await page.waitForFunction(() => document.getElementById("load") !== null);
    await firstScreen(page);
    // The kit and the picture as the system hands them to the installed app ("Open with").
    await s.giveKit(page, fs.readFileSync(s.SampleKit));
    await page.evaluate(async (data) => {
      const root = await navigator.storage.getDirectory();
      const picture = await root.getFileHandle("pal8.bmp", { create: true });
      const writable = await picture.createWritable();
      await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await writable.close();
      await VelmoraApp.openHandle(window.testKitHandle);
      await VelmoraApp.openHandle(picture);
    }, fs.readFileSync(pal8).toString("base64"));
    await s.waitForText(page, "#kit-name", "written in place");
    await s.previewShows(page, "pal8.bmp");
    await s.check(page, 'input[name="palette-source"][value="1"]');
    await page.click("#to-fsh");
    await s.exportEnded(page, "Wrote");
    assert.deepEqual(await s.kitBytesInPage(page), cliExport("served-cli.fsh"));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close().catch(() => {});
  }
});
