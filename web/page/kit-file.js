// The kit file: chosen, read and written through the browser. Where the browser offers the
// File System Access API, the export is written into the chosen file itself and the file
// ends either as it was or completely written, checked by reading it back; elsewhere the
// patched kit is downloaded under the kit's name, and the next export builds on the bytes
// last downloaded, not on the file as first chosen. The checks and the words are the engine's.
"use strict";

var VelmoraKitFile = (() => {
  const engine = VelmoraEngineClient;
  const texts = VelmoraTexts;
  // The window's save dialog: "Fsh files|*.fsh|All Files|*.*".
  const Picker = {
    types: [{ description: "Fsh files", accept: { "application/octet-stream": [".fsh"] } }],
    excludeAcceptAllOption: false,
    multiple: false,
  };
  const ReadWrite = { mode: "readwrite" };

  const writesInPlace = () => typeof window.showOpenFilePicker === "function";

  // The browser's reason, worded to stand inside the engine's sentence.
  const reasonOf = (error) => String((error && (error.message || error.name)) || error).replace(/\.$/, "");

  // The file picker's answer as a file. A cancelled picker leaves it unanswered, as nothing
  // follows from it; a "cancel" is not taken as the last word either, since Firefox may
  // send one before the change of a file handed over by automation.
  function pickWithInput(input) {
    return new Promise((resolve) => {
      input.value = "";
      input.onchange = () => input.files[0] && resolve(input.files[0]);
      input.click();
    });
  }

  // { name, handle } or { name, file }; a kit without a handle keeps the bytes last downloaded
  // as latest.
  async function choose(input) {
    if (!writesInPlace()) {
      const file = await pickWithInput(input);
      return file && { name: file.name, file };
    }
    try {
      const [handle] = await window.showOpenFilePicker(Picker);
      return { name: handle.name, handle };
    } catch (error) {
      if (error && error.name === "AbortError") return null;
      throw error;
    }
  }

  // Asks for leave to write, which the browser grants only while a click still counts:
  // "granted", "denied", or "ask-again" when the click has gone by (a file chosen slowly).
  async function mayWrite(kit) {
    if (!kit.handle) return "granted";
    try {
      if ((await kit.handle.queryPermission(ReadWrite)) === "granted") return "granted";
      return (await kit.handle.requestPermission(ReadWrite)) === "granted" ? "granted" : "denied";
    } catch (error) {
      if (error && error.name === "SecurityError") return "ask-again";
      throw error;
    }
  }

  // The kit's bytes: as last downloaded, or the file's. A file too long to be a kit is refused
  // before it is read whole; the error then carries the engine's refusal.
  async function read(kit) {
    if (kit.latest) return kit.latest.slice();
    const file = kit.handle ? await kit.handle.getFile() : kit.file;
    const refusal = await engine.call("kitTooLongRefusal", [kit.name, file.size]);
    if (refusal) throw Object.assign(new Error(refusal), { refusal });
    return new Uint8Array(await file.arrayBuffer());
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }

  // Chromium writes into a copy of the file and puts it in the file's place on close, so a
  // write that fails leaves the file as it was.
  async function putBytes(handle, bytes) {
    const writable = await handle.createWritable({ keepExistingData: false });
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
  }

  const problem = (found, wanted) => engine.call("readBackProblem", [found, wanted]);
  const message = (kind, name, reason = "", putBack = "", keptIn = "") =>
    engine.call("commitMessage", [kind, name, reason, putBack, keptIn]);

  // Writes patched into the kit whose bytes were original when the export began. Gives
  // { outcome: "written" | "downloaded" } or the engine's { outcome, text }.
  async function write(kit, original, patched) {
    if (!kit.handle) {
      download(patched, kit.name);
      kit.latest = patched.slice();
      return { outcome: "downloaded" };
    }
    const name = kit.name;
    let current;
    try {
      current = await read(kit);
    } catch (error) {
      return message("not-written", name, reasonOf(error));
    }
    if (await problem(current, original)) return message("changed", name);

    let why;
    try {
      await putBytes(kit.handle, patched);
      why = await problem(await read(kit), patched);
      if (!why) return { outcome: "written" };
    } catch (error) {
      why = reasonOf(error);
    }

    let putBackWhy;
    try {
      if (!(await problem(await read(kit), original))) return message("put-back", name, why);
      await putBytes(kit.handle, original);
      putBackWhy = await problem(await read(kit), original);
      if (!putBackWhy) return message("put-back", name, why);
    } catch (error) {
      putBackWhy = reasonOf(error);
    }
    const copy = texts.savedCopyName(name);
    download(original, copy);
    return message("damaged", name, why, putBackWhy, texts.savedCopyWhere(copy));
  }

  return { choose, mayWrite, read, write, download, writesInPlace, reasonOf, pickWithInput };
})();
