// What the page's tests share: the built page, a static server for it on this machine, the
// Debian Chromium driven by playwright-core (never a browser of its own), velmora-kit, and
// the project's fixtures copied before anything writes to them.
"use strict";

const { chromium } = require("playwright-core");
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

function chromiumPath() {
  if (process.env.VELMORA_CHROMIUM) return process.env.VELMORA_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

function launchOptions() {
  const args = [...ChromiumArgs];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return { executablePath: chromiumPath(), headless: true, args };
}

const launch = () => chromium.launch(launchOptions());

// A browser with a profile of its own in userDataDir, as a user's is: a page can be
// installed there, which a fresh context (incognito) never allows.
const launchProfile = (userDataDir) => chromium.launchPersistentContext(userDataDir, { ...launchOptions(), acceptDownloads: true });

// Serves the page's folder on 127.0.0.1 at a free port; every request is recorded.
const serve = (dir = PageDir) => require("../tools/serve.js").serve(dir);

// Opens the page; requests records every request the page makes from then on. With
// inPlace false the browser is one without the File System Access API, as most but
// Chromium's are.
async function openPage(browser, url, { inPlace = true } = {}) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  if (!inPlace) await page.addInitScript(() => { window.showOpenFilePicker = undefined; });
  // A kit "chosen" in the picker is a file of the origin's private file system, which the
  // test fills: the same handles, writes and reads as a file on the disk.
  await page.addInitScript(() => {
    if (window.showOpenFilePicker) window.showOpenFilePicker = async () => [window.testKitHandle];
  });
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("load") !== null);
  return { page, context, requests, errors };
}

// Puts bytes into the private file system as the kit the picker hands out.
async function giveKit(page, bytes, name = "kit.fsh") {
  await page.evaluate(
    async ({ data, name }) => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      await writable.write(new Uint8Array(data));
      await writable.close();
      window.testKitHandle = handle;
    },
    { data: [...bytes], name },
  );
}

async function kitBytesInPage(page) {
  const data = await page.evaluate(async () => [...new Uint8Array(await (await window.testKitHandle.getFile()).arrayBuffer())]);
  return Buffer.from(data);
}

// Chooses a file through the file input that the button opens.
async function chooseFile(page, buttonSelector, file, { keys } = {}) {
  const chooser = page.waitForEvent("filechooser");
  if (keys) await page.keyboard.press(keys);
  else await page.click(buttonSelector);
  await (await chooser).setFiles(file);
}

// The next message box: its caption and text; closes it with OK.
const messagesSeen = new WeakMap();
async function nextMessage(page) {
  const next = (messagesSeen.get(page) || 0) + 1;
  messagesSeen.set(page, next);
  await page.waitForFunction((n) => {
    const dialog = document.getElementById("message");
    return dialog.open && Number(dialog.dataset.count) === n;
  }, next);
  const caption = await page.locator("#message-caption").textContent();
  const text = await page.locator("#message-text").textContent();
  await page.click("#message-ok");
  return { caption, text };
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
  Root, PageDir, VelmoraKit, SampleKit, BmpSuite, launch, launchProfile, serve, openPage, giveKit, kitBytesInPage,
  chooseFile, nextMessage, idle, temporaryDir, kitCopy, runVelmoraKit,
};
