// The page as a user meets it: nothing fetched once it has loaded, opened from a folder as
// well as from a server, usable by keyboard, and not frozen by a 4096 x 4096 picture, whose
// export holds both commands off until it is done.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const s = require("../test-support/browser.js");
const { bandsBmp, rgbPng } = require("../test-support/pictures.js");

let browser, server, dir;
before(async () => {
  browser = await s.launch();
  server = await s.serve();
  dir = s.temporaryDir();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function cliExport(args, name) {
  const kit = s.kitCopy(dir, name);
  const run = s.runVelmoraKit(["export", ...args, kit]);
  assert.equal(run.status, 0, run.stderr);
  return fs.readFileSync(kit);
}

const pal8 = path.join(s.BmpSuite, "pal8.bmp");
const isLocal = (url) => url.startsWith("blob:") || url.startsWith("data:");

test("after it has loaded the page makes no network request, whatever it does", async () => {
  const { page, context, requests, errors } = await s.openPage(browser, server.url);
  // Loading ends when the service worker has kept the page's files for offline use.
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  const atLoad = requests.length;
  const servedAtLoad = server.requests.length;
  assert.ok(requests.every((url) => url.startsWith(server.url) || isLocal(url)), requests.join("\n"));

  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  await s.chooseFile(page, "#load", pal8);
  await s.check(page, 'input[name="palette-source"][value="1"]');
  await page.click("#to-fsh");
  await s.exportEnded(page, "Wrote");
  const png = path.join(dir, "picture.png");
  fs.writeFileSync(png, rgbPng(50, 40, (x, y) => [x * 5, y * 6, 90]));
  await s.check(page, "#convert");
  await s.chooseFile(page, "#load", png);
  await page.waitForSelector("#converted-download:not([hidden])");
  await s.nextDownload(page, () => page.click("#all-png"));
  await page.click("#palette-gpl");

  assert.deepEqual(requests.slice(atLoad).filter((url) => !isLocal(url)), []);
  assert.equal(server.requests.length, servedAtLoad);
  assert.deepEqual(errors, []);
  await context.close();
});

test("opened from a folder (file://) it exports as velmora-kit does", async () => {
  const { page, context, requests, errors } = await s.openPage(browser, pathToFileURL(path.join(s.PageDir, "index.html")).href, {
    inPlace: false,
  });
  await s.chooseFile(page, "#load", pal8);
  await s.check(page, 'input[name="palette-source"][value="1"]');
  const kit = s.kitCopy(dir, "folder.fsh");
  const { bytes: got } = await s.nextDownload(page, () => s.chooseFile(page, "#to-fsh", kit));
  assert.deepEqual(got, cliExport(["--front", pal8, "--palette", "front"], "folder-cli.fsh"));
  assert.ok(requests.every((url) => url.startsWith("file:") || isLocal(url)), requests.join("\n"));
  assert.deepEqual(errors, []);
  await context.close();
});

test("by keyboard: the access keys L and T, the controls in the window's order", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.name);
  assert.equal(await focused(), "load");
  const order = [];
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press("Tab");
    order.push(await focused());
  }
  assert.deepEqual(order, ["image-type", "to-fsh", "palette-source"]);
  await page.keyboard.press("ArrowRight");  // BMP Palette
  await page.focus("#image-type");
  await page.keyboard.press("ArrowDown");  // Back Image for Jersey
  await s.chooseFile(page, null, pal8, { press: () => s.pressAccessKey(page, browser, "L") });
  await s.previewShows(page, "pal8.bmp");
  await s.pressAccessKey(page, browser, "T");
  await s.exportEnded(page, "Wrote");
  assert.deepEqual(await s.kitBytesInPage(page), cliExport(["--back", pal8, "--palette", "back"], "keys.fsh"));
  await context.close();
});

test("every control has a name a screen reader reads out", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  const controls = [
    ["button", "Load Picture"],
    ["combobox", "Select type of Output"],
    ["button", "To FSH"],
    ["radio", "Existing FSH Palette"],
    ["radio", "BMP Palette"],
    ["group", "Export with"],
    ["checkbox", /^Convert a picture/],
    ["checkbox", /^Bring a picture's own colours down/],
    ["checkbox", /^Dither/],
    ["button", "Choose Kit File…"],
    ["button", "Front picture"],
    ["button", "Back picture"],
    ["button", "Sleeve picture"],
    ["combobox", "Colours"],
    ["button", "Export the Whole Kit"],
    ["img", "Preview: no picture loaded"],
  ];
  const named = await s.accessibleControls(page);
  for (const [role, name] of controls) {
    const matches = named.filter((node) => node.role === role && (typeof name === "string" ? node.name === name : name.test(node.name)));
    assert.equal(matches.length, 1, `${role} ${name}`);
  }
  await context.close();
});

test("a 4096 x 4096 picture: the page keeps drawing, and a second export is refused meanwhile", async () => {
  const picture = path.join(dir, "large.bmp");
  fs.writeFileSync(picture, bandsBmp(4096));
  const { page, context } = await s.openPage(browser, server.url);
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  await s.chooseFile(page, "#load", picture);
  await s.previewShows(page, "large.bmp");
  await s.check(page, 'input[name="palette-source"][value="1"]');
  await page.click("#to-fsh");
  await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "true", { polling: "raf" });
  const during = await page.evaluate(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          resolve({
            busy: document.body.getAttribute("aria-busy"),
            load: document.getElementById("load").disabled,
            toFsh: document.getElementById("to-fsh").disabled,
            processing: !document.getElementById("processing").hidden,
          }),
        ),
      ),
  );
  assert.deepEqual(during, { busy: "true", load: true, toFsh: true, processing: true });
  // Refused, one export at a time: had it run, the back would be written too.
  await page.select("#image-type", "1");
  await s.pressAccessKey(page, browser, "T");
  await s.exportEnded(page, "Wrote", { timeout: 120_000 });
  await s.idle(page);
  assert.equal(await page.$eval("#to-fsh", (button) => button.disabled), false);
  assert.equal(await page.$eval("#processing", (notice) => notice.hidden), true);
  assert.deepEqual(await s.kitBytesInPage(page), cliExport(["--front", picture, "--palette", "front"], "large.fsh"));
  await context.close();
});

test("the README's screenshot", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  await page.setViewport({ width: 1000, height: 760 });
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  await s.chooseFile(page, "#load", pal8);
  await s.check(page, 'input[name="palette-source"][value="1"]');
  await page.click("#to-fsh");
  await s.exportEnded(page, "Wrote");
  const target = process.env.VELMORA_PAGE_SCREENSHOT || path.join(s.PageDir, "..", "page.png");
  await page.screenshot({ path: target });
  assert.ok(fs.statSync(target).size > 0);
  await context.close();
});

test("a picture dropped on the page loads as Load Picture loads it; two files are refused", async () => {
  const { page, context } = await s.openPage(browser, server.url);
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  const drop = (files) =>
    page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const { name, data } of files) transfer.items.add(new File([new Uint8Array(data)], name));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, files);
  const file = (name) => ({ name, data: [...fs.readFileSync(path.join(s.BmpSuite, name))] });
  await drop([file("pal8.bmp"), file("pal8topdown.bmp")]);
  await page.click("#to-fsh");
  assert.match((await s.nextMessage(page)).text, /^There is no picture to export\./);
  await drop([file("pal8.bmp")]);
  await s.previewShows(page, "pal8.bmp");
  await page.click("#to-fsh");
  await s.exportEnded(page, "Wrote");
  assert.deepEqual(await s.kitBytesInPage(page), cliExport(["--front", pal8], "dropped.fsh"));
  await context.close();
});

test("at 360 pixels wide no control is cut off or out of reach", async () => {
  const { page, context } = await s.openPage(browser, server.url, { viewport: { width: 360, height: 800 } });
  await s.giveKit(page, fs.readFileSync(s.SampleKit));
  await s.chooseFile(page, "#load", pal8);
  await page.click("#to-fsh");
  await s.exportEnded(page, "Wrote");
  const outside = await page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const controls = [...document.querySelectorAll("button, select, input, label, a[href], canvas, .status-bar")];
    return controls
      .filter((element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden")
      .map((element) => ({ id: element.id || element.textContent.trim().slice(0, 30), box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.left < 0 || box.right > width)
      .map(({ id, box }) => `${id}: ${Math.round(box.left)} to ${Math.round(box.right)} of ${width}`);
  });
  assert.deepEqual(outside, []);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, "nothing to scroll sideways");
  await context.close();
});
