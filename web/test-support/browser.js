// What the page's tests share: the built page, a static server for it on this machine,
// Debian's Chromium and Firefox ESR driven by puppeteer-core (Chromium over its DevTools
// protocol, Firefox over WebDriver BiDi; never a browser of its own), velmora-kit, and the
// project's fixtures copied before anything writes to them.
"use strict";

const puppeteer = require("puppeteer-core");
const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const Root = path.resolve(__dirname, "..", "..");
const PageDir = process.env.VELMORA_PAGE_DIR || path.join(Root, "build", "web", "page");
const VelmoraKit = process.env.VELMORA_KIT || path.join(Root, "build", "default", "velmora-kit", "velmora-kit");
const Fixtures = process.env.VELMORA_FIXTURES || path.join(Root, "tests", "fixtures");
const SampleKit = path.join(Fixtures, "kit", "sample-kit.fsh");
const BmpSuite = path.join(Fixtures, "bmpsuite", "g");

// The browsers the cross-browser tests run in; VELMORA_BROWSERS=chromium for one of them.
const Browsers = (process.env.VELMORA_BROWSERS || "chromium,firefox").split(",").filter(Boolean);

// Background connections of Chromium's own would be refused by a closed network and only
// slow it down.
const ChromiumArgs = [
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Firefox's own connections, off for the same reason.
const FirefoxPrefs = {
  "app.update.enabled": false,
  "browser.safebrowsing.malware.enabled": false,
  "browser.safebrowsing.phishing.enabled": false,
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
  "extensions.update.enabled": false,
};

const Viewport = { width: 1280, height: 720 };

function which(command) {
  return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim();
}

// launch() or launch("firefox"); the browser's kind is kept on it as browser.kind. With
// userDataDir the browser keeps a profile there, as a user's does: openPage(..., { inProfile })
// then opens pages in it, where a page can be installed as an app.
async function launch(kind = "chromium", { userDataDir } = {}) {
  let browser;
  if (kind === "firefox") {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.VELMORA_FIREFOX || which("firefox-esr"),
      headless: true,
      extraPrefsFirefox: FirefoxPrefs,
      userDataDir,
    });
  } else {
    const args = [...ChromiumArgs];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    browser = await puppeteer.launch({
      browser: "chrome",
      executablePath: process.env.VELMORA_CHROMIUM || which("chromium"),
      headless: true,
      args,
      userDataDir,
    });
  }
  browser.kind = kind;
  return browser;
}

// Serves the page's folder on 127.0.0.1 at a free port; every request is recorded.
const serve = (dir = PageDir) => require("../tools/serve.js").serve(dir);

// Run in the page before its own scripts: a download the page starts (a link to a Blob with
// a download name) is kept for the test instead of saved, in every browser alike; bytes come
// back to the test as base64, which every protocol carries quickly.
function testHelpers() {
  window.testBase64Of = async (blob) => {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const blobs = new Map();
  const create = URL.createObjectURL;
  URL.createObjectURL = (object) => {
    const url = create.call(URL, object);
    if (object instanceof Blob) blobs.set(url, object);
    return url;
  };
  window.testDownloads = [];
  window.addEventListener(
    "click",
    (event) => {
      const link = event.target.closest && event.target.closest("a[download]");
      if (!link || !blobs.has(link.href)) return;
      event.preventDefault();
      window.testDownloads.push({ name: link.download, blob: blobs.get(link.href) });
    },
    true,
  );
}

// Opens the page; requests records every request the page makes from then on, errors every
// page error and every error logged by the page or any of its workers. With inPlace false
// the browser is one without the File System Access API, as most but Chromium's are.
async function openPage(browser, url, { inPlace = true, inProfile = false, viewport = Viewport } = {}) {
  const context = inProfile ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const logged = (message) => {
    if (message.type() === "error") errors.push(message.text());
  };
  page.on("console", logged);
  page.on("workercreated", (worker) => {
    worker.on("console", logged);
    // Chromium tells what it refused a worker (a fetch the page's policy forbids, say) only
    // in the worker's log, which it replays from the start once asked.
    if (browser.kind !== "firefox") {
      worker.client.on("Log.entryAdded", ({ entry }) => entry.level === "error" && errors.push(entry.text));
      worker.client.send("Log.enable").catch(() => {});
    }
  });
  await page.evaluateOnNewDocument(testHelpers);
  if (!inPlace) await page.evaluateOnNewDocument(() => { window.showOpenFilePicker = undefined; });
  // A kit "chosen" in the picker is a file of the origin's private file system, which the
  // test fills: the same handles, writes and reads as a file on the disk.
  await page.evaluateOnNewDocument(() => {
    if (window.showOpenFilePicker) window.showOpenFilePicker = async () => [window.testKitHandle];
  });
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("load") !== null);
  return { page, context, requests, errors };
}

// Puts bytes into the private file system as the kit the picker hands out.
async function giveKit(page, bytes, name = "kit.fsh") {
  await page.evaluate(
    async (data, name) => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await writable.close();
      window.testKitHandle = handle;
    },
    Buffer.from(bytes).toString("base64"),
    name,
  );
}

async function kitBytesInPage(page) {
  const data = await page.evaluate(async () => window.testBase64Of(await window.testKitHandle.getFile()));
  return Buffer.from(data, "base64");
}

// The downloads the page has started from the first on, once there are count of them: each
// { name, bytes }.
async function downloads(page, count) {
  await page.waitForFunction((count) => window.testDownloads.length >= count, {}, count);
  const got = await page.evaluate(() =>
    Promise.all(window.testDownloads.map(async ({ name, blob }) => ({ name, data: await window.testBase64Of(blob) }))),
  );
  return got.map(({ name, data }) => ({ name, bytes: Buffer.from(data, "base64") }));
}

// The download the page starts next, after those it has started already.
async function nextDownload(page, start) {
  const before = await page.evaluate(() => window.testDownloads.length);
  await start();
  return (await downloads(page, before + 1))[before];
}

// Presses a key, with modifiers as in "Alt+L"; text is what the key would type unmodified,
// which Chromium needs to find an access key.
async function press(page, keys, { text } = {}) {
  const parts = keys.split("+");
  const key = parts.pop();
  for (const modifier of parts) await page.keyboard.down(modifier);
  await page.keyboard.press(key, text ? { text } : {});
  for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
}

// Presses the keys of an element's access key as a user of this browser on Windows would:
// Alt and the letter in Chromium, Alt+Shift and the letter in Firefox.
const pressAccessKey = (page, browser, letter) =>
  browser.kind === "firefox"
    ? press(page, `Alt+Shift+${letter.toUpperCase()}`)
    : press(page, `Alt+${letter.toLowerCase()}`, { text: letter.toLowerCase() });

// Every control of the page's accessibility tree, with the role and name a screen reader
// gives it (Chromium's names; "img" for an image, as ARIA names it).
async function accessibleControls(page) {
  const found = [];
  const walk = (node) => {
    if (!node) return;
    found.push({ role: node.role === "image" ? "img" : node.role, name: node.name || "" });
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  return found;
}

// Chooses a file through the file input that the button (or press, pressing keys) opens,
// and waits until the page has done with it (a picture is loaded), unless told not to.
async function chooseFile(page, buttonSelector, file, { press, wait = true } = {}) {
  const chosen = page.waitForFileChooser();
  // One round trip, so that the browser is catching the picker before a key can open it.
  await page.evaluate(() => undefined);
  await (press ? press() : page.click(buttonSelector));
  await (await chosen).accept([file]);
  if (wait) await idle(page);
}

// Puts a file into a file input, as if chosen.
async function setFile(page, selector, file) {
  await (await page.$(selector)).uploadFile(file);
}

// Ticks a check box or a radio button by clicking it, unless it is ticked already.
async function check(page, selector) {
  if (!(await page.$eval(selector, (input) => input.checked))) await page.click(selector);
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const attribute = (page, selector, name) => page.$eval(selector, (element, name) => element.getAttribute(name), name);

// Waits until the element's text matches pattern (a string it contains, or a RegExp); gives the text.
async function waitForText(page, selector, pattern, { timeout = 30_000 } = {}) {
  const re = pattern instanceof RegExp ? pattern : new RegExp(pattern.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  await page.waitForFunction(
    (selector, source, flags) => {
      const element = document.querySelector(selector);
      return element !== null && new RegExp(source, flags).test(element.textContent);
    },
    { timeout },
    selector,
    re.source,
    re.flags,
  );
  return text(page, selector);
}

// The status bar's line once it says how the export ended.
const exportEnded = (page, pattern = /^(Wrote|Downloaded|No byte changed)/, options) =>
  waitForText(page, "#status", pattern, options);

// Waits until the preview shows the picture of that name.
const previewShows = (page, name) =>
  page.waitForFunction(
    (label) => document.getElementById("preview").getAttribute("aria-label") === label,
    {},
    `Preview of ${name}`,
  );

// The next message box: its caption and text; closes it with OK.
const messagesSeen = new WeakMap();
async function nextMessage(page) {
  const next = (messagesSeen.get(page) || 0) + 1;
  messagesSeen.set(page, next);
  await page.waitForFunction(
    (n) => {
      const dialog = document.getElementById("message");
      return dialog.open && Number(dialog.dataset.count) === n;
    },
    {},
    next,
  );
  const caption = await text(page, "#message-caption");
  const said = await text(page, "#message-text");
  const hint = await page.$eval("#message-hint", (element) => (element.hidden ? "" : element.textContent));
  await page.click("#message-ok");
  return hint ? { caption, text: said, hint } : { caption, text: said };
}

async function idle(page) {
  await page.waitForFunction(() => document.body.getAttribute("aria-busy") !== "true");
}

function temporaryDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "velmora-page-"));
}

// A copy of the sample kit in a new folder.
function kitCopy(dir, name = "kit.fsh") {
  const file = path.join(dir, name);
  fs.copyFileSync(SampleKit, file);
  return file;
}

function runVelmoraKit(args) {
  const run = spawnSync(VelmoraKit, args, { encoding: "buffer" });
  return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(), bytes: run.stdout };
}

module.exports = {
  Root, PageDir, VelmoraKit, SampleKit, BmpSuite, Browsers, launch, serve, openPage, giveKit, kitBytesInPage,
  downloads, nextDownload, press, pressAccessKey, accessibleControls, chooseFile, setFile, check, text, attribute, waitForText, exportEnded,
  previewShows, nextMessage, idle, temporaryDir, kitCopy, runVelmoraKit,
};
