// Inside a kit: the page shows what velmora-kit info --json reports, and the images and
// palettes it takes out are velmora-kit extract's and palette's.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");
const s = require("../test-support/browser.js");
const { decodeIndexedPng } = require("../test-support/pictures.js");

let browser, server, dir;
const kits = {};
before(async () => {
  browser = await s.launch();
  server = await s.serve();
  dir = s.temporaryDir();
  const sample = fs.readFileSync(s.SampleKit);
  kits["kit.fsh"] = sample;
  // Pixels outside the kit range in two images.
  const outside = Buffer.from(sample);
  outside.fill(7, 104, 104 + 250);
  outside.fill(191, 24024, 24024 + 3);
  kits["outside.fsh"] = outside;
  // The directory puts the back somewhere else, and one entry's header lies past the end.
  const moved = Buffer.from(sample);
  moved.writeUInt32LE(11000, 16 + 8 * 1 + 4);
  moved.writeUInt32LE(0x7fffff00, 16 + 8 * 8 + 4);
  kits["moved.fsh"] = moved;
  for (const [name, bytes] of Object.entries(kits)) fs.writeFileSync(path.join(dir, name), bytes);
  // Stored QFS-compressed, packed by the QFS tests' oracle.
  const oracle = path.join(s.Root, "tests", "kit", "qfs-oracle", "oracle.mjs");
  const packed = path.join(dir, "packed.fsh");
  assert.equal(spawnSync("node", [oracle, "pack", path.join(dir, "outside.fsh"), packed]).status, 0);
  kits["packed.fsh"] = fs.readFileSync(packed);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function cli(args) {
  const run = spawnSync(s.VelmoraKit, args, { cwd: dir, encoding: "utf8" });
  assert.ok(run.status === 0 || run.status === 1, run.stderr);
  return run.stdout;
}

async function pageWithKit(name) {
  const opened = await s.openPage(browser, server.url);
  await s.giveKit(opened.page, kits[name], name);
  await opened.page.click("#choose-kit");
  await opened.page.waitForSelector("#look-body:not([hidden])");
  return opened;
}

const cells = (page, selector) =>
  page.$$eval(`${selector} tbody tr`, (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

describe("the report agrees with velmora-kit info --json", () => {
  for (const name of ["kit.fsh", "outside.fsh", "moved.fsh", "packed.fsh"])
    test(name, async () => {
      const [report] = JSON.parse(cli(["info", "--json", name]));
      const { page, context } = await pageWithKit(name);
      const facts = await page.$$eval("#report dt", (terms) =>
        Object.fromEntries(terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
      );
      assert.deepEqual(facts, {
        Export: report.usable ? "usable" : `not usable: ${report.problem}`,
        Size: report.compressed
          ? `${report.size} bytes, QFS-compressed, ${report.compressed.unpacked} bytes unpacked`
          : `${report.size} bytes`,
        Signature: report.signature,
        "Stated size": String(report.stated_size),
        "Stated entries": String(report.stated_entries),
        Tag: report.tag,
        Layout: report.layout_ok
          ? "every image stands where the fixed layout expects it"
          : `differs at ${report.misplaced_slot}`,
      });
      const show = (v) => (v === null ? "?" : String(v));
      assert.deepEqual(
        await cells(page, "#entries"),
        report.entries.map((e) => [e.name, show(e.offset), show(e.code), show(e.width), show(e.height)]),
      );
      assert.deepEqual(
        await page.$$eval("#kit-range li", (items) => items.map((li) => li.title.split(": ")[1])),
        report.kit_range,
      );
      const outside = (await cells(page, "#slots")).map((row) => Number(row[1]));
      assert.deepEqual(outside, slotOrder(report));
      await context.close();
    });
});

// velmora-kit's counts in the layout's order, as the page lists the images.
function slotOrder(report) {
  const order = ["front-100x100", "front-50x50", "front-25x25", "back-64x64", "back-32x32", "back-16x16",
    "sleeve-64x48", "sleeve-32x24", "sleeve-16x12"];
  return order.map((slot) => report.outside_kit_range[slot]);
}

test("the sheet shows each image enlarged with the kit's colours, and the palette", async () => {
  const { page, context } = await pageWithKit("outside.fsh");
  const wrong = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await window.testKitHandle.getFile()).arrayBuffer());
    const layout = await VelmoraEngineClient.call("sheetLayout", ["outside.fsh"]);
    const slots = await VelmoraEngineClient.call("kitSlots", [bytes]);
    const palette = await VelmoraEngineClient.call("kitPalette", [bytes]);
    const canvas = document.getElementById("sheet");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const colourAt = (x, y) => [...pixels.subarray((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 3)];
    const wrong = [];
    if (canvas.width !== layout.width || canvas.height !== layout.height) wrong.push("size");
    if (layout.images.length !== 9) wrong.push(`${layout.images.length} images`);
    for (const image of layout.images) {
      const slot = slots[image.slot];
      const zoom = image.width / slot.width;
      for (let y = 0; y < slot.height; y++)
        for (let x = 0; x < slot.width; x++) {
          const entry = slot.indices[y * slot.width + x] * 3;
          const want = [...palette.subarray(entry, entry + 3)];
          const got = colourAt(image.left + Math.floor((x + 0.5) * zoom), image.top + Math.floor((y + 0.5) * zoom));
          if (String(got) !== String(want)) wrong.push(`${slot.name} at ${x}, ${y}: ${got} for ${want}`);
        }
    }
    const { swatches, swatchSize, swatchesPerRow } = layout;
    for (let i = 0; i < 256; i++) {
      const want = [...palette.subarray(i * 3, i * 3 + 3)];
      const x = swatches.left + (i % swatchesPerRow) * swatchSize + swatchSize / 2;
      const y = swatches.top + Math.floor(i / swatchesPerRow) * swatchSize + swatchSize / 2;
      const got = colourAt(x, y);
      if (String(got) !== String(want)) wrong.push(`entry ${i}: ${got} for ${want}`);
    }
    return wrong.slice(0, 10);
  });
  assert.deepEqual(wrong, []);
  await context.close();
});

async function downloads(page, button, count) {
  await page.click(button);
  return Object.fromEntries((await s.downloads(page, count)).map(({ name, bytes }) => [name, bytes]));
}

describe("taking images and palettes out", () => {
  test("all images as PNG: velmora-kit extract's pixel values and palette", async () => {
    const out = path.join(dir, "png");
    cli(["extract", "--format", "png", "-o", out, "outside.fsh"]);
    const { page, context } = await pageWithKit("outside.fsh");
    const got = await downloads(page, "#all-png", 9);
    assert.deepEqual(Object.keys(got).sort(), fs.readdirSync(out).sort());
    for (const [name, bytes] of Object.entries(got)) {
      const mine = decodeIndexedPng(bytes);
      const theirs = decodeIndexedPng(fs.readFileSync(path.join(out, name)));
      assert.equal(mine.colourType, 3, name);
      assert.equal(mine.bitDepth, 8, name);
      assert.equal(mine.palette.length, 256 * 3, name);
      for (const field of ["width", "height", "colourType", "bitDepth", "palette", "indices"])
        assert.deepEqual(mine[field], theirs[field], `${name}: ${field}`);
    }
    await context.close();
  });

  test("all images as BMP: velmora-kit extract's files", async () => {
    const out = path.join(dir, "bmp");
    cli(["extract", "-o", out, "kit.fsh"]);
    const { page, context } = await pageWithKit("kit.fsh");
    const got = await downloads(page, "#all-bmp", 9);
    for (const name of fs.readdirSync(out)) assert.deepEqual(got[name], fs.readFileSync(path.join(out, name)), name);
    await context.close();
  });

  test("one image as PNG", async () => {
    const { page, context } = await pageWithKit("kit.fsh");
    const got = await downloads(page, 'button[aria-label="sleeve-32x24 as PNG"]', 1);
    assert.deepEqual(Object.keys(got), ["sleeve-32x24.png"]);
    await context.close();
  });

  for (const format of ["gpl", "pal"])
    test(`the palette as .${format}: velmora-kit palette's file`, async () => {
      cli(["palette", "--force", "-o", `outside.${format}`, "outside.fsh"]);
      const { page, context } = await pageWithKit("outside.fsh");
      const got = await downloads(page, `#palette-${format}`, 1);
      assert.deepEqual(got[`outside.${format}`], fs.readFileSync(path.join(dir, `outside.${format}`)));
      await context.close();
    });
});
