// The kit the page writes equals velmora-kit export's, byte for byte, from the same pictures
// and kit: each image type in each palette mode, written in place and downloaded, a whole
// kit from three pictures, and pictures converted first.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const s = require("../test-support/browser.js");
const { rgbPng } = require("../test-support/pictures.js");

const ImageTypes = ["front", "back", "sleeve"];
const PaletteModes = [
  { value: "0", name: "Existing FSH Palette", cli: (type) => [] },
  { value: "1", name: "BMP Palette", cli: (type) => ["--palette", type] },
];

let server, dir;
before(async () => {
  server = await s.serve();
  dir = s.temporaryDir();
});
after(async () => {
  await server?.close();
});

// velmora-kit export into a fresh copy of the sample kit; its bytes afterwards.
function cliExport(args, name) {
  const kit = s.kitCopy(dir, name);
  const run = s.runVelmoraKit(["export", ...args, kit]);
  assert.equal(run.status, 0, run.stderr);
  return fs.readFileSync(kit);
}

// velmora-kit's line about the images an export recolours, or "" when it says none.
function cliNote(args) {
  const kit = s.kitCopy(s.temporaryDir(), "kit.fsh");
  const run = require("child_process").spawnSync(s.VelmoraKit, ["export", ...args, "kit.fsh"], { cwd: path.dirname(kit), encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return run.stderr.split("\n").find((line) => line.includes("own colours also change")) || "";
}

async function pageWithKit(browser, options) {
  const opened = await s.openPage(browser, server.url, options);
  if (options?.inPlace !== false) await s.giveKit(opened.page, fs.readFileSync(s.SampleKit));
  return opened;
}

async function exportPicture(page, picture, type, mode, { convert = false, quantise = false, dither = false } = {}) {
  if (convert) await s.check(page, "#convert");
  if (quantise) await s.check(page, "#quantise");
  if (dither) await s.check(page, "#dither");
  await s.chooseFile(page, "#load", picture);
  await s.previewShows(page, path.basename(picture));
  await page.select("#image-type", String(ImageTypes.indexOf(type)));
  await s.check(page, `input[name="palette-source"][value="${mode.value}"]`);
  await page.click("#to-fsh");
  await s.exportEnded(page);
}

// Where the browser cannot write a file in place (Firefox, or Chromium without the File
// System Access API), the kit is chosen through the file input and each export downloaded.
for (const kind of s.Browsers)
  describe(`in ${kind}`, () => {
    let browser;
    before(async () => {
      browser = await s.launch(kind);
    });
    after(async () => {
      await browser?.close();
    });

    if (kind === "chromium")
      describe("one picture, written into the kit in place", () => {
        const picture = path.join(s.BmpSuite, "pal8.bmp");
        for (const mode of PaletteModes)
          for (const type of ImageTypes)
            test(`${type} with ${mode.name}`, async () => {
              const { page, context, errors } = await pageWithKit(browser);
              await exportPicture(page, picture, type, mode);
              const expected = cliExport([`--${type}`, picture, ...mode.cli(type)], `${type}-${mode.value}.fsh`);
              assert.deepEqual(await s.kitBytesInPage(page), expected);
              const palette = mode.value === "1" ? " and the palette" : "";
              assert.equal(await s.text(page, "#status"), `Wrote the ${type} (3 levels)${palette} into kit.fsh`);
              assert.equal(await page.$eval("#note", (note) => (note.hidden ? "" : note.textContent)), cliNote([`--${type}`, picture, ...mode.cli(type)]));
              assert.deepEqual(errors, []);
              await context.close();
            });
      });

    describe("one picture, downloaded where the browser cannot write a file in place", () => {
      const picture = path.join(s.BmpSuite, "pal8topdown.bmp");
      for (const mode of PaletteModes)
        for (const type of kind === "chromium" ? ["sleeve"] : ImageTypes)
          test(`${type} with ${mode.name}`, async () => {
            const kit = s.kitCopy(dir, `download-${kind}-${type}-${mode.value}.fsh`);
            const { page, context, errors } = await pageWithKit(browser, { inPlace: false });
            await s.chooseFile(page, "#load", picture);
            await s.previewShows(page, path.basename(picture));
            await page.select("#image-type", String(ImageTypes.indexOf(type)));
            await s.check(page, `input[name="palette-source"][value="${mode.value}"]`);
            // No kit chosen yet: To FSH asks for it.
            const saved = await s.nextDownload(page, () => s.chooseFile(page, "#to-fsh", kit));
            assert.equal(saved.name, path.basename(kit));
            const expected = cliExport([`--${type}`, picture, ...mode.cli(type)], `download-cli-${kind}-${type}-${mode.value}.fsh`);
            assert.deepEqual(saved.bytes, expected);
            assert.deepEqual(fs.readFileSync(kit), fs.readFileSync(s.SampleKit), "the chosen file itself is not touched");
            assert.match(await s.exportEnded(page), new RegExp(`^Downloaded ${path.basename(kit)} with the ${type} \\(3 levels\\)`));
            assert.deepEqual(errors, []);
            await context.close();
          });
    });

    // The page's Scale choice is velmora-kit's --scale: a converted picture larger than the kit
    // and an 8-bit BMP, each scaled both ways (the choice matters: the other way gives
    // another kit), downloaded, so that both browsers take the same path.
    describe("scaled as Scale chooses, as --scale does", () => {
      const art = path.join(s.temporaryDir(), "stripes.png");
      fs.writeFileSync(art, rgbPng(310, 270, (x, y) => (Math.floor(x / 3) % 2 ? [250, 210, 20] : [(y * 7) & 0xff, 40, 120])));
      const pal8 = path.join(s.BmpSuite, "pal8.bmp");
      const cases = [
        { picture: art, convert: true, scale: "smooth", type: "front", mode: PaletteModes[1] },
        { picture: art, convert: true, scale: "nearest", type: "back", mode: PaletteModes[0] },
        { picture: art, convert: true, scale: "nearest", type: "front", mode: PaletteModes[1], dither: true },
        { picture: pal8, convert: false, scale: "smooth", type: "sleeve", mode: PaletteModes[1] },
        { picture: pal8, convert: false, scale: "nearest", type: "front", mode: PaletteModes[0] },
      ];
      for (const { picture, convert, scale, type, mode, dither = false } of cases)
        test(`${path.basename(picture)} as ${type} with ${mode.name}, ${scale}${dither ? ", dithered" : ""}`, async () => {
          const name = `scale-${kind}-${type}-${mode.value}-${scale}-${dither}.fsh`;
          const kit = s.kitCopy(dir, name);
          const { page, context, errors } = await pageWithKit(browser, { inPlace: false });
          if (convert) await s.check(page, "#convert");
          if (dither) await s.check(page, "#dither");
          await page.select("#scale", scale);
          await s.chooseFile(page, "#load", picture);
          await s.previewShows(page, path.basename(picture));
          await page.select("#image-type", String(ImageTypes.indexOf(type)));
          await s.check(page, `input[name="palette-source"][value="${mode.value}"]`);
          const saved = await s.nextDownload(page, () => s.chooseFile(page, "#to-fsh", kit));
          const options = [...(convert ? ["--convert"] : []), ...(dither ? ["--dither"] : []), `--${type}`, picture, ...mode.cli(type)];
          const expected = cliExport([...options, "--scale", scale], `cli-${name}`);
          assert.deepEqual(saved.bytes, expected);
          const other = scale === "smooth" ? "nearest" : "smooth";
          assert.notDeepEqual(expected, cliExport([...options, "--scale", other], `cli-other-${name}`));
          assert.deepEqual(errors, []);
          await context.close();
        });
    });

    // Each export builds on the kit as the last one left it, and one that would change
    // nothing writes nothing, as in the window.
    describe("one export after another", () => {
      const front = path.join(s.BmpSuite, "pal8.bmp");
      const back = path.join(s.BmpSuite, "pal8topdown.bmp");
      const inPlace = kind === "chromium";

      test("a front, then a back with the front's colours, then the back again", async () => {
        const kit = s.kitCopy(dir, `chain-${kind}.fsh`);
        const { page, context, errors } = await pageWithKit(browser, { inPlace });
        if (!inPlace) await s.chooseFile(page, "#choose-kit", kit);
        // How often the page has opened the kit for writing, or downloaded it.
        await page.evaluate(() => {
          window.testWrites = 0;
          const create = FileSystemFileHandle.prototype.createWritable;
          FileSystemFileHandle.prototype.createWritable = function (...options) {
            window.testWrites++;
            return create.apply(this, options);
          };
        });
        const writes = () => page.evaluate(() => window.testWrites + window.testDownloads.length);
        const exported = async (picture, type, source) => {
          await s.chooseFile(page, "#load", picture);
          await s.previewShows(page, path.basename(picture));
          await page.select("#image-type", String(ImageTypes.indexOf(type)));
          await s.check(page, `input[name="palette-source"][value="${source}"]`);
          await page.evaluate(() => { document.getElementById("status").textContent = ""; });
          await page.click("#to-fsh");
          return s.exportEnded(page);
        };
        await exported(front, "front", "1");
        await exported(back, "back", "0");
        const expected = s.kitCopy(dir, `chain-cli-${kind}.fsh`);
        for (const args of [["--front", front, "--palette", "front"], ["--back", back]])
          assert.equal(s.runVelmoraKit(["export", ...args, expected]).status, 0);
        const got = inPlace ? await s.kitBytesInPage(page) : (await s.downloads(page, 2))[1].bytes;
        assert.deepEqual(got, fs.readFileSync(expected), "the second export holds the front as well");

        const before = await writes();
        const name = inPlace ? "kit.fsh" : path.basename(kit);
        assert.equal(await exported(back, "back", "0"), `No byte changed: ${name} already holds this back`);
        assert.equal(await writes(), before, "nothing written or downloaded again");
        assert.deepEqual(errors, []);
        await context.close();
      });

      // Chromium's keys are tried with the rest of the keyboard (page.test.js).
      if (kind === "firefox")
        test("by the access keys, Alt+Shift+L and Alt+Shift+T", async () => {
          const kit = s.kitCopy(dir, `keys-${kind}.fsh`);
          const { page, context } = await pageWithKit(browser, { inPlace });
          await s.chooseFile(page, "#choose-kit", kit);
          await s.chooseFile(page, null, front, { press: () => s.pressAccessKey(page, browser, "L") });
          await s.previewShows(page, path.basename(front));
          const saved = await s.nextDownload(page, () => s.pressAccessKey(page, browser, "T"));
          assert.deepEqual(saved.bytes, cliExport(["--front", front], `keys-cli-${kind}.fsh`));
          await context.close();
        });
    });

    if (kind === "chromium") {
      describe("a whole kit from three pictures", () => {
        const pictures = {
          front: path.join(s.BmpSuite, "pal8.bmp"),
          back: path.join(s.BmpSuite, "pal8topdown.bmp"),
          sleeve: path.join(s.BmpSuite, "pal8nonsquare.bmp"),
        };
        for (const [value, palette] of [["0", "front"], ["2", "sleeve"], ["-1", "kit"]])
          test(`with the ${palette} picture's colours`, async () => {
            const { page, context } = await pageWithKit(browser);
            for (const type of ImageTypes) await s.setFile(page, `#whole-${type}`, pictures[type]);
            await page.select("#whole-palette", value);
            await page.click("#whole-export");
            await s.exportEnded(page, "Wrote");
            const args = ImageTypes.flatMap((type) => [`--${type}`, pictures[type]]).concat(["--palette", palette]);
            assert.deepEqual(await s.kitBytesInPage(page), cliExport(args, `whole-${palette}.fsh`));
            await context.close();
          });
      });

      describe("pictures converted first, as --convert does", () => {
        const png = path.join(s.temporaryDir(), "opaque.png");
        // More than 256 colours, so the median cut runs.
        fs.writeFileSync(png, rgbPng(120, 90, (x, y) => [x * 2, y * 2, (x * y) & 0xff]));
        const few = path.join(s.temporaryDir(), "few.png");
        fs.writeFileSync(few, rgbPng(33, 17, (x, y) => [(x % 5) * 60, (y % 3) * 100, 7]));
        const cases = [
          { picture: path.join(s.BmpSuite, "rgb24.bmp"), type: "front", mode: PaletteModes[1] },
          { picture: path.join(s.BmpSuite, "pal8rle.bmp"), type: "back", mode: PaletteModes[0] },
          { picture: png, type: "front", mode: PaletteModes[0] },
          { picture: png, type: "sleeve", mode: PaletteModes[1] },
          { picture: few, type: "back", mode: PaletteModes[1] },
        ];
        for (const { picture, type, mode } of cases)
          test(`${path.basename(picture)} as ${type} with ${mode.name}`, async () => {
            const { page, context } = await pageWithKit(browser);
            await exportPicture(page, picture, type, mode, { convert: true });
            const expected = cliExport(["--convert", `--${type}`, picture, ...mode.cli(type)], `convert-${type}-${mode.value}.fsh`);
            assert.deepEqual(await s.kitBytesInPage(page), expected);
            await context.close();
          });
      });

      describe("a kit stored QFS-compressed", () => {
        // Packed by an implementation written apart from Velmora's (the QFS tests' oracle).
        const oracle = path.join(s.Root, "tests", "kit", "qfs-oracle", "oracle.mjs");
        for (const mode of PaletteModes)
          test(`is written back compressed as velmora-kit writes it, with ${mode.name}`, async () => {
            const packed = path.join(dir, `packed-${mode.value}.fsh`);
            const run = require("child_process").spawnSync("node", [oracle, "pack", s.SampleKit, packed], { encoding: "utf8" });
            assert.equal(run.status, 0, run.stderr);
            const stored = fs.readFileSync(packed);
            const { page, context } = await s.openPage(browser, server.url);
            await s.giveKit(page, stored);
            const picture = path.join(s.BmpSuite, "pal8.bmp");
            await exportPicture(page, picture, "back", mode);
            const cli = s.runVelmoraKit(["export", "--back", picture, ...mode.cli("back"), packed]);
            assert.equal(cli.status, 0, cli.stderr);
            const written = await s.kitBytesInPage(page);
            assert.deepEqual(written, fs.readFileSync(packed));
            assert.notDeepEqual(written, stored);
            await context.close();
          });
      });

      describe("the colour choices the window does not offer, as --reduce quantise and --dither", () => {
        const png = path.join(s.temporaryDir(), "photo.png");
        fs.writeFileSync(png, rgbPng(96, 80, (x, y) => [(x * 5) & 0xff, (y * 3) & 0xff, (x * y) & 0xff]));
        const pal8 = path.join(s.BmpSuite, "pal8.bmp");
        const cases = [
          { picture: pal8, type: "front", mode: PaletteModes[1], choices: { quantise: true }, cli: ["--reduce", "quantise"] },
          { picture: pal8, type: "back", mode: PaletteModes[0], choices: { dither: true }, cli: ["--dither"] },
          { picture: pal8, type: "sleeve", mode: PaletteModes[1], choices: { dither: true }, cli: ["--dither"] },
          {
            picture: png, type: "front", mode: PaletteModes[1], choices: { convert: true, dither: true, quantise: true },
            cli: ["--convert", "--dither", "--reduce", "quantise"],
          },
          { picture: png, type: "back", mode: PaletteModes[0], choices: { convert: true, dither: true }, cli: ["--convert", "--dither"] },
        ];
        for (const { picture, type, mode, choices, cli } of cases)
          test(`${path.basename(picture)} as ${type} with ${mode.name} and ${cli.join(" ")}`, async () => {
            const { page, context } = await pageWithKit(browser);
            await exportPicture(page, picture, type, mode, choices);
            const name = `choices-${type}-${mode.value}-${cli.length}.fsh`;
            assert.deepEqual(await s.kitBytesInPage(page), cliExport([`--${type}`, picture, ...mode.cli(type), ...cli], name));
            await context.close();
          });

        test("a whole kit, with the sleeve's colours quantised and every picture dithered", async () => {
          const { page, context } = await pageWithKit(browser);
          await s.check(page, "#convert");
          await s.check(page, "#quantise");
          await s.check(page, "#dither");
          await s.setFile(page, "#whole-front", pal8);
          await s.setFile(page, "#whole-sleeve", png);
          await page.select("#whole-palette", "2");
          await page.click("#whole-export");
          await s.exportEnded(page, "Wrote");
          const args = ["--front", pal8, "--sleeve", png, "--palette", "sleeve", "--convert", "--reduce", "quantise", "--dither"];
          assert.deepEqual(await s.kitBytesInPage(page), cliExport(args, "choices-whole.fsh"));
          await context.close();
        });
      });
    }
  });
