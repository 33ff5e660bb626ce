// Every refusal reaches the user in the window's words (the texts velmora-kit prints for the
// same files), and a refused or failed export leaves the kit as it was.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const s = require("../test-support/browser.js");
const { bilevelPng, rgbPng } = require("../test-support/pictures.js");

let browser, server, dir;
before(async () => {
  browser = await s.launch();
  server = await s.serve();
  dir = s.temporaryDir();
  fs.copyFileSync(s.SampleKit, path.join(dir, "kit.fsh"));
  fs.writeFileSync(path.join(dir, "text.bmp"), "not a picture\n");
  fs.writeFileSync(path.join(dir, "cut.bmp"), fs.readFileSync(path.join(s.BmpSuite, "pal8.bmp")).subarray(0, 2000));
  fs.writeFileSync(path.join(dir, "photo.png"), rgbPng(8, 8, (x, y) => [x * 30, y * 30, 0]));
  fs.copyFileSync(path.join(s.BmpSuite, "rgb24.bmp"), path.join(dir, "rgb24.bmp"));
  fs.copyFileSync(path.join(s.BmpSuite, "pal8rle.bmp"), path.join(dir, "pal8rle.bmp"));
  fs.writeFileSync(path.join(dir, "huge.png"), bilevelPng(8200, 8200));
  fs.copyFileSync(path.join(s.BmpSuite, "pal8.bmp"), path.join(dir, "pal8.bmp"));
  const kit = fs.readFileSync(s.SampleKit);
  fs.writeFileSync(path.join(dir, "short.fsh"), kit.subarray(0, 100));
  fs.writeFileSync(path.join(dir, "nosig.fsh"), Buffer.concat([Buffer.from("XXXX"), kit.subarray(4)]));
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// What velmora-kit says on standard error about the file, run beside it so both name it alike.
function cliSays(args, about) {
  const run = require("child_process").spawnSync(s.VelmoraKit, ["export", ...args], { cwd: dir, encoding: "utf8" });
  const line = run.stderr.split("\n").find((l) => l.startsWith(`${about}: `));
  assert.ok(line, run.stderr);
  return line.slice(about.length + 2);
}

const previewLabel = (page) => s.attribute(page, "#preview", "aria-label");

// What the page adds where velmora-kit hints at --convert.
const Convert = 'tick "Convert a picture that is not an 8-bit BMP" and load it again';
const notBmp = (file) => `${file} is not a BMP picture: ${Convert} to take it.`;
const notEightBit = (file) => `Save ${file} as an 8-bit uncompressed BMP, or ${Convert}.`;

describe("pictures the load refuses", () => {
  const cases = [
    { file: "text.bmp", caption: "Velmora", preview: false, hint: notBmp("text.bmp"), status: "Nothing loaded from text.bmp" },
    // Damaged: Convert would not help.
    { file: "cut.bmp", caption: "Error", preview: false, status: "Nothing loaded from cut.bmp" },
    { file: "photo.png", caption: "Velmora", preview: false, hint: notBmp("photo.png"), status: "Nothing loaded from photo.png" },
    // Decoded for the preview, but not exported.
    {
      file: "rgb24.bmp", caption: "Error", preview: true, hint: notEightBit("rgb24.bmp"),
      status: "rgb24.bmp is a 24-bit picture: save it as an 8-bit BMP",
    },
    {
      file: "pal8rle.bmp", caption: "Error", preview: true, hint: notEightBit("pal8rle.bmp"),
      status: "pal8rle.bmp is run-length compressed: save it uncompressed",
    },
  ];
  for (const { file, caption, preview, hint, status } of cases)
    test(file, async () => {
      const { page, context } = await s.openPage(browser, server.url);
      await s.chooseFile(page, "#load", path.join(dir, file));
      const said = { caption, text: cliSays(["--front", file, "kit.fsh"], file), ...(hint && { hint }) };
      assert.deepEqual(await s.nextMessage(page), said);
      assert.equal(await previewLabel(page), preview ? `Preview of ${file}` : "Preview: no picture loaded");
      assert.equal(await s.text(page, "#status"), status);
      // Nothing was loaded to export.
      await page.click("#to-fsh");
      const refusal = await s.nextMessage(page);
      assert.equal(refusal.caption, "Error");
      assert.match(refusal.text, /^There is no picture to export\./);
      await context.close();
    });

  // Each refused load after a good one: the file is no picture, the browser cannot read
  // it to convert it, it is too large to convert.
  const after = [
    { file: "text.bmp" },
    { file: "text.bmp", convert: true, text: "Cannot load text.bmp: the browser cannot read this picture." },
    { file: "huge.png", convert: true },
  ];
  for (const { file, convert, text } of after)
    test(`${file}${convert ? " to convert" : ""} after a good picture leaves nothing to export, and nothing in the preview`, async () => {
      const { page, context } = await s.openPage(browser, server.url);
      await s.giveKit(page, fs.readFileSync(s.SampleKit));
      await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
      await s.previewShows(page, "pal8.bmp");
      assert.equal(await s.text(page, "#status"), "Loaded pal8.bmp, 127 x 64 pixels");
      await page.click("#to-fsh");
      await s.exportEnded(page, "Wrote");
      if (convert) await s.check(page, "#convert");
      await s.chooseFile(page, "#load", path.join(dir, file));
      const said = await s.nextMessage(page);
      if (text) assert.equal(said.text, text);
      assert.equal(await previewLabel(page), "Preview: no picture loaded");
      assert.equal(await s.text(page, "#status"), `Nothing loaded from ${file}`, "the export's line is gone");
      await page.click("#to-fsh");
      assert.match((await s.nextMessage(page)).text, /^There is no picture to export\./);
      await context.close();
    });

  test("while a picture loads, Processing ... shows and both commands are held off", async () => {
    const { page, context } = await s.openPage(browser, server.url);
    // The engine's answer to the load waits until the test lets it through.
    await page.evaluate(() => {
      const call = VelmoraEngineClient.call;
      let release;
      window.testLoadHeld = new Promise((resolve) => (release = resolve));
      window.testReleaseLoad = release;
      VelmoraEngineClient.call = (name, ...rest) =>
        name === "openPicture" ? window.testLoadHeld.then(() => call(name, ...rest)) : call(name, ...rest);
    });
    await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"), { wait: false });
    await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "true");
    const state = () =>
      page.evaluate(() => ({
        load: document.getElementById("load").disabled,
        toFsh: document.getElementById("to-fsh").disabled,
        processing: !document.getElementById("processing").hidden,
      }));
    assert.deepEqual(await state(), { load: true, toFsh: true, processing: true });
    await page.evaluate(() => window.testReleaseLoad());
    await s.previewShows(page, "pal8.bmp");
    await s.idle(page);
    assert.deepEqual(await state(), { load: false, toFsh: false, processing: false });
    await context.close();
  });
});

test("a whole kit with a picture that cannot be used is not exported, in velmora-kit's words", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  const bytes = fs.readFileSync(s.SampleKit);
  await s.giveKit(page, bytes);
  await s.setFile(page, "#whole-front", path.join(dir, "pal8.bmp"));
  await s.setFile(page, "#whole-back", path.join(dir, "text.bmp"));
  await page.click("#whole-export");
  const args = ["--front", "pal8.bmp", "--back", "text.bmp", "--palette", "front", "kit.fsh"];
  assert.deepEqual(await s.nextMessage(page), { caption: "Velmora", text: cliSays(args, "text.bmp") });
  assert.deepEqual(await s.nextMessage(page), { caption: "Error", text: cliSays(args, "kit.fsh") });
  assert.deepEqual(await s.kitBytesInPage(page), bytes);
  await context.close();
});

// A kit whose directory puts the back elsewhere: refused, as velmora-kit refuses it without
// --force, and exported when the page is told to, as with --force.
test("a whole kit into a kit whose directory disagrees is refused unless told", async () => {
  const moved = Buffer.from(fs.readFileSync(s.SampleKit));
  moved.writeUInt32LE(11000, 16 + 8 * 1 + 4);
  fs.writeFileSync(path.join(dir, "moved.fsh"), moved);
  const { page, context } = await s.openPage(browser, server.url);
  await s.giveKit(page, moved, "moved.fsh");
  await s.setFile(page, "#whole-front", path.join(dir, "pal8.bmp"));
  await page.click("#whole-export");
  const refusal = await s.nextMessage(page);
  assert.equal(refusal.caption, "Error");
  assert.match(refusal.text, /^Not exported: the file's directory does not put back-64x64 where the fixed layout expects it/);
  assert.deepEqual(await s.kitBytesInPage(page), moved);

  await s.check(page, "#whole-force");
  await page.click("#whole-export");
  await s.exportEnded(page, /^Wrote /);
  const cli = path.join(dir, "moved-cli.fsh");
  fs.writeFileSync(cli, moved);
  const run = require("child_process").spawnSync(
    s.VelmoraKit, ["export", "--front", "pal8.bmp", "--palette", "front", "--force", cli], { cwd: dir, encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(await s.kitBytesInPage(page), fs.readFileSync(cli));
  await context.close();
});

test("a picture too large to convert is refused by its size, as velmora-kit refuses it", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  await s.check(page, "#convert");
  await s.chooseFile(page, "#load", path.join(dir, "huge.png"));
  const expected = cliSays(["--convert", "--front", "huge.png", "kit.fsh"], "huge.png");
  assert.deepEqual(await s.nextMessage(page), { caption: "Error", text: expected });
  await context.close();
});

describe("kit files the export refuses", () => {
  for (const kit of ["short.fsh", "nosig.fsh"])
    test(kit, async () => {
      const { page, context } = await s.openPage(browser, server.url);
      const bytes = fs.readFileSync(path.join(dir, kit));
      await s.giveKit(page, bytes, kit);
      await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
      await page.click("#to-fsh");
      const expected = cliSays(["--front", "pal8.bmp", kit], kit);
      // Said when it is chosen (inside the kit) and again by the export, in the same words.
      await s.waitForText(page, "#look-empty", expected);
      assert.deepEqual(await s.nextMessage(page), { caption: "Error", text: expected });
      assert.deepEqual(await s.kitBytesInPage(page), bytes);
      await context.close();
    });
});

test("a file too long to be a kit is refused before it is read whole", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  const size = 16 * 1024 * 1024 + 1;
  await page.evaluate(async (size) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle("big.fsh", { create: true });
    const writable = await handle.createWritable();
    const bytes = new Uint8Array(size);
    bytes.set([83, 72, 80, 73]);  // "SHPI"
    await writable.write(bytes);
    await writable.close();
    window.testKitHandle = handle;
  }, size);
  fs.writeFileSync(path.join(dir, "big.fsh"), Buffer.alloc(size));
  const expected = cliSays(["--front", "pal8.bmp", "big.fsh"], "big.fsh");
  await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
  await page.click("#to-fsh");
  assert.deepEqual(await s.nextMessage(page), { caption: "Error", text: expected });  // when chosen
  assert.deepEqual(await s.nextMessage(page), { caption: "Error", text: expected });  // and by the export
  await context.close();
});

describe("writes that fail leave the kit as it was", () => {
  const failures = [
    {
      name: "the browser refuses to write",
      inject: () => {
        FileSystemFileHandle.prototype.createWritable = async () => {
          throw new DOMException("The disk is full.", "QuotaExceededError");
        };
      },
      reason: "The disk is full",
    },
    {
      name: "the file reads back other than written",
      inject: () => {
        // Only the export's write is spoilt (one byte at 5000), not the putting back.
        const write = FileSystemWritableFileStream.prototype.write;
        let spoilt = false;
        FileSystemWritableFileStream.prototype.write = function (data) {
          if (spoilt || !(data instanceof Uint8Array)) return write.call(this, data);
          spoilt = true;
          const copy = data.slice();
          copy[5000] ^= 0xff;
          return write.call(this, copy);
        };
      },
      reason: "read back, the file differs from what was written at byte 5000",
    },
  ];
  for (const { name, inject, reason } of failures)
    test(name, async () => {
      const { page, context } = await s.openPage(browser, server.url);
      const bytes = fs.readFileSync(s.SampleKit);
      await s.giveKit(page, bytes);
      await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
      await s.check(page, 'input[name="palette-source"][value="1"]');
      await page.evaluate(inject);
      await page.click("#to-fsh");
      assert.deepEqual(await s.nextMessage(page), {
        caption: "Error",
        text: `Could not write to kit.fsh: ${reason}. The kit file was left as it was.`,
      });
      assert.deepEqual(await s.kitBytesInPage(page), bytes);
      await context.close();
    });
});

test("when putting the original back fails too, the original bytes are downloaded and the message says so", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  const bytes = fs.readFileSync(s.SampleKit);
  await s.giveKit(page, bytes);
  await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
  await page.evaluate(() => {
    // The export's write is spoilt at byte 5000; the write that would put the original back fails.
    const create = FileSystemFileHandle.prototype.createWritable;
    let writes = 0;
    FileSystemFileHandle.prototype.createWritable = async function (options) {
      if (++writes > 1) throw new DOMException("The device was removed.", "NotReadableError");
      const writable = await create.call(this, options);
      const write = writable.write.bind(writable);
      writable.write = (data) => {
        const copy = data.slice();
        copy[5000] ^= 0xff;
        return write(copy);
      };
      return writable;
    };
  });
  const saved = await s.nextDownload(page, () => page.click("#to-fsh"));
  assert.equal(saved.name, "kit.fsh.original");
  assert.deepEqual(saved.bytes, bytes);
  assert.deepEqual(await s.nextMessage(page), {
    caption: "Error",
    text:
      "Could not write to kit.fsh: read back, the file differs from what was written at byte 5000. Putting its " +
      "original bytes back failed too (The device was removed), so the kit file may be damaged; its original " +
      "bytes are kept in kit.fsh.original (in your downloads).",
  });
  await context.close();
});

test("a kit the browser no longer lets the page read is asked for again", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  await s.chooseFile(page, "#load", path.join(dir, "pal8.bmp"));
  await page.click("#to-fsh");
  await s.exportEnded(page, "Wrote");
  // As Chromium answers once the file was replaced behind the page's back.
  await page.evaluate(() => {
    window.testPicked = 0;
    const pick = window.showOpenFilePicker;
    window.showOpenFilePicker = (...options) => (window.testPicked++, pick(...options));
    window.testKitHandle.getFile = async () => {
      throw new DOMException("The requested file could not be read, typically due to permission problems", "NotReadableError");
    };
  });
  await page.click("#to-fsh");
  assert.deepEqual(await s.nextMessage(page), {
    caption: "Error",
    text:
      "Cannot read kit.fsh: The requested file could not be read, typically due to permission problems. " +
      "Choose the kit file again: To FSH asks for it.",
  });
  assert.equal(await s.text(page, "#status"), "Nothing written: choose kit.fsh again");
  assert.equal(await s.text(page, "#kit-name"), "No kit file chosen.");
  await page.click("#to-fsh");
  await page.waitForFunction(() => window.testPicked === 1);
  await context.close();
});
