// The window on the page: load a picture, choose the image and the colours, choose the kit,
// export; and the rest of the page. The work is the engine's, in its worker; this file moves
// bytes, draws and talks to the user.
"use strict";

var VelmoraApp = (() => {
  const engine = VelmoraEngineClient;
  const texts = VelmoraTexts;
  const $ = (id) => document.getElementById(id);

  // The window's captions, from the engine.
  const captions = engine.call("captions");
  const error = async (text) => showMessage({ text, caption: (await captions).error });
  const notice = async (text) => showMessage({ text, caption: (await captions).application });

  let busy = false;
  let kit = null;          // the chosen kit file
  let pictureName = "";

  // Message boxes, one after the other, as the window shows them; the dialog counts them.
  let shown = Promise.resolve();
  let count = 0;
  function showMessage({ text, caption, hint = "" }) {
    shown = shown.then(
      () =>
        new Promise((resolve) => {
          const dialog = $("message");
          $("message-caption").textContent = caption;
          $("message-text").textContent = text;
          $("message-hint").textContent = hint;
          $("message-hint").hidden = !hint;
          dialog.addEventListener("close", resolve, { once: true });
          dialog.dataset.count = String(++count);
          dialog.showModal();
          $("message-ok").focus();
        }),
    );
    return shown;
  }
  // The load's hint (what to do about a refused picture) goes with its last message.
  const showMessages = (messages = [], hint = "") =>
    Promise.all(messages.map((message, i) => showMessage(i === messages.length - 1 ? { ...message, hint } : message)));

  // The window's status bar: what the last command came to; note is velmora-kit's line about
  // the images an export recoloured.
  function status(text, note = "") {
    $("status").textContent = text;
    $("note").textContent = note;
    $("note").hidden = !note;
  }

  // The preview as the load or the export left it: empty after a load that failed.
  function drawPreview(preview, label) {
    const canvas = $("preview");
    const context = canvas.getContext("2d");
    if (!preview) {
      context.clearRect(0, 0, canvas.width, canvas.height);
      canvas.setAttribute("aria-label", texts.previewEmpty);
      return;
    }
    canvas.width = preview.width;
    canvas.height = preview.height;
    context.putImageData(new ImageData(new Uint8ClampedArray(preview.rgba.buffer), preview.width, preview.height), 0, 0);
    canvas.setAttribute("aria-label", label);
  }

  // While a load or an export runs both commands are held off, as in the window.
  function setBusy(on) {
    busy = on;
    $("processing").hidden = !on;
    for (const id of ["load", "to-fsh", "whole-export", "choose-kit"]) $(id).disabled = on;
    document.body.setAttribute("aria-busy", String(on));
  }

  // The converted 8-bit BMP of the picture loaded last, to save; none for another picture.
  function offerConverted(bmp) {
    const link = $("converted-download");
    link.hidden = !bmp;
    if (!bmp) return;
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bmp], { type: "image/bmp" }));
    link.download = pictureName.replace(/\.[^.]*$/, "") + "-8bit.bmp";
  }

  async function openPicture(file) {
    if (busy || !file) return;
    setBusy(true);
    status("");
    let result;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      result = await engine.call(
        "openPicture",
        [file.name, bytes, $("convert").checked, choice("palette-source"), colourChoices()],
        [bytes],
      );
    } catch (failure) {
      // Nothing of the picture before stays to export either.
      result = await engine.call("forgetPicture", [file.name]);
      result.messages = [{ text: texts.cannotRead(file.name, VelmoraKitFile.reasonOf(failure)), caption: (await captions).error }];
    } finally {
      setBusy(false);
    }
    pictureName = file.name;
    drawPreview(result.preview, texts.previewOf(file.name));
    offerConverted(result.converted);
    status(result.status);
    if (result.undecodable) await notice(texts.cannotDecode(file.name));
    await showMessages(result.messages, result.hint);
    if (result.refused) await showMessage(result.refused);
  }

  const cannotRead = (failure) =>
    error(failure.refusal || texts.cannotRead(kit.name, VelmoraKitFile.reasonOf(failure)));

  // A kit the browser no longer lets the page read (the file was replaced, by a download put
  // in its place, say) is forgotten: the next To FSH asks for it again.
  async function cannotReadAgain(failure) {
    if (failure.refusal) return error(failure.refusal);
    const name = kit.name;
    kit = null;
    $("kit-name").textContent = texts.noKitChosen;
    status(texts.chooseAgainStatus(name));
    return error(texts.cannotReadAgain(name, VelmoraKitFile.reasonOf(failure)));
  }

  async function chooseKit() {
    const chosen = await VelmoraKitFile.choose($("kit-file"));
    if (!chosen) return false;
    await takeKit(chosen);
    return true;
  }

  async function takeKit(chosen) {
    kit = chosen;
    $("kit-name").textContent = texts.kitChosen(kit.name, Boolean(kit.handle));
    try {
      await VelmoraLook.show(kit.name, await VelmoraKitFile.read(kit));
    } catch (failure) {
      await cannotRead(failure);
    }
  }

  // A file the system opened with the installed page: a kit becomes the kit, written in
  // place; anything else is loaded as the picture.
  async function openHandle(handle) {
    if (busy) return;
    if (/\.fsh$/i.test(handle.name)) return takeKit({ name: handle.name, handle });
    return openPicture(await handle.getFile());
  }

  // Reads the kit, runs the engine's step on its bytes, writes what it gives back and says
  // how that ended.
  async function exportInto(step) {
    const leave = await VelmoraKitFile.mayWrite(kit);
    if (leave === "ask-again") return notice(texts.askAgain(kit.name));
    if (leave !== "granted") return error(texts.notAllowed(kit.name));
    let original;
    try {
      original = await VelmoraKitFile.read(kit);
    } catch (failure) {
      return cannotReadAgain(failure);
    }
    setBusy(true);
    status("");
    try {
      const result = await step(original);
      if (result.preview) drawPreview(result.preview, texts.previewResult(pictureName));
      if (result.converted) offerConverted(result.converted);
      await showMessages(result.messages);
      if (result.about) await showMessage(result.about);
      if (result.refused) return showMessage(result.refused);
      if (!result.kit) return;
      // As in the window, a kit that already holds every byte is left alone.
      if (!result.changed) return status(result.status);
      const written = await VelmoraKitFile.write(kit, original, result.kit);
      if (written.outcome === "written") status(result.status, result.recoloured);
      else if (written.outcome === "downloaded") status(texts.downloaded(kit.name, result.written), result.recoloured);
      else {
        status(await engine.call("writeFailedStatus", [written.outcome, kit.name]));
        await error(written.text);
      }
      // Inside the kit as it now is: the downloaded bytes, or the file as it now stands.
      const now = written.outcome === "downloaded" ? result.kit : await VelmoraKitFile.read(kit).catch(() => null);
      if (now) await VelmoraLook.show(kit.name, now);
    } finally {
      setBusy(false);
    }
  }

  const choice = (name) => Number(document.querySelector(`input[name="${name}"]:checked`).value);
  // The choices the window does not offer, as velmora-kit's --reduce, --dither and --scale
  // (none chosen: velmora-kit's default for the picture).
  const colourChoices = () => ({ quantise: $("quantise").checked, dither: $("dither").checked, scale: $("scale").value });

  async function toFsh() {
    if (busy) return;
    // As the window, refused before the kit is asked for when there is no picture.
    const refusal = await engine.call("pictureRefusal");
    if (refusal) return showMessage(refusal);
    if (!kit && !(await chooseKit())) return;
    await exportInto((original) =>
      engine.call("exportPicture", [
        kit.name,
        original,
        Number($("image-type").value),
        choice("palette-source"),
        colourChoices(),
        $("whole-force").checked,
      ]),
    );
  }

  async function wholeKit() {
    if (busy) return;
    const files = ["whole-front", "whole-back", "whole-sleeve"].map((id) => $(id).files[0] || null);
    if (!files.some(Boolean)) return error(texts.wholeNeedsPicture);
    if (!kit && !(await chooseKit())) return;
    const pictures = await Promise.all(
      files.map(async (file) => file && { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) }),
    );
    await exportInto(async (original) => {
      const result = await engine.call("exportWholeKit", [
        kit.name,
        original,
        pictures,
        Number($("whole-palette").value),
        $("convert").checked,
        colourChoices(),
        $("whole-force").checked,
      ]);
      if (result.undecodable) return { refused: { text: texts.cannotDecode(result.undecodable), caption: (await captions).application } };
      return result;
    });
  }

  function pickPicture() {
    if (busy) return;
    return VelmoraKitFile.pickWithInput($("picture-file")).then(openPicture);
  }

  function wireDrop() {
    const oneFile = (event) => {
      const items = event.dataTransfer && event.dataTransfer.items;
      return !busy && items && items.length === 1 && items[0].kind === "file";
    };
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      event.dataTransfer.dropEffect = oneFile(event) ? "copy" : "none";
    });
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      if (!oneFile(event)) return;
      guarded(openPicture)(event.dataTransfer.files[0]);
    });
  }

  // Whatever fails unforeseen (the worker stopped, the browser refused) is said, not lost.
  const guarded = (handler) => (...args) =>
    Promise.resolve()
      .then(() => handler(...args))
      .catch((failure) => notice(texts.failed(VelmoraKitFile.reasonOf(failure))));

  function start() {
    $("load").onclick = guarded(pickPicture);
    $("to-fsh").onclick = guarded(toFsh);
    $("choose-kit").onclick = guarded(() => !busy && chooseKit());
    $("whole-export").onclick = guarded(wholeKit);
    $("kit-name").textContent = texts.noKitChosen;
    engine.call("version").then((version) => ($("version").textContent = version));
    wireDrop();
    VelmoraLook.wire();
    $("load").focus();
  }

  document.addEventListener("DOMContentLoaded", start);
  return { status, showMessage, openHandle: guarded(openHandle) };
})();
