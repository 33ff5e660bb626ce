// The page's worker: runs the engine's calls one at a time, off the page's thread, so a
// large picture does not freeze the page. Each message is { id, call, args }; each answer
// { id, result } or { id, error }, its byte arrays handed over rather than copied.
"use strict";

const engine = VelmoraEngine();

function buffersOf(value, found = []) {
  if (value instanceof Uint8Array) found.push(value.buffer);
  else if (Array.isArray(value)) value.forEach((item) => buffersOf(item, found));
  else if (value && typeof value === "object") Object.values(value).forEach((item) => buffersOf(item, found));
  return found;
}

// The browser's decoding of a picture of a kind the engine does not read itself (BMP, PNG
// and JPEG it decodes as velmora-kit does): colours as stored (no colour-space conversion),
// alpha not multiplied in. Null when the browser cannot read it; no pixels for a picture of
// more than maxPixels, which the engine refuses by its size.
async function decodePicture(bytes, maxPixels) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: "none", premultiplyAlpha: "none" });
  } catch {
    return null;
  }
  if (bitmap.width * bitmap.height > maxPixels) {
    const picture = { width: bitmap.width, height: bitmap.height, rgba: new Uint8Array(0) };
    bitmap.close();
    return picture;
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d", { colorSpace: "srgb", willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const data = context.getImageData(0, 0, bitmap.width, bitmap.height, { colorSpace: "srgb" }).data;
  const picture = { width: bitmap.width, height: bitmap.height, rgba: new Uint8Array(data.buffer) };
  bitmap.close();
  return picture;
}

// Text widths in the page's font, for the sheet's layout.
const measuring = new OffscreenCanvas(1, 1).getContext("2d");
function measure(text, bold, fontPixels, fontFamily) {
  measuring.font = `${bold ? "bold " : ""}${fontPixels}px ${fontFamily}`;
  const m = measuring.measureText(text);
  return { width: Math.ceil(m.width), ascent: Math.ceil(m.fontBoundingBoxAscent), descent: Math.ceil(m.fontBoundingBoxDescent) };
}

// Enough of a picture file's first bytes to tell what its headers say, as the engine reads them.
let headBytes = 0;
const head = (bytes) => bytes.subarray(0, headBytes);

const Calls = {
  sheetLayout(module, name) {
    const font = module.sheetFont();
    const layout = module.sheetLayout(name, (text, bold) => measure(text, bold, font.pixels, font.family));
    return Object.assign(layout, { fontPixels: font.pixels, fontFamily: font.family });
  },

  // A picture for the window's load. With convert, a picture that is not an 8-bit BMP is
  // first turned into one, for the palette source chosen: decoded by the engine where it
  // reads the picture's kind, by the browser otherwise.
  async openPicture(module, name, bytes, convert, paletteSource, choices) {
    if (convert && !module.isExportableBmp(head(bytes), bytes.length)) {
      if (module.engineDecodes(head(bytes))) return module.loadConvertedFile(name, bytes, paletteSource, choices);
      const decoded = await decodePicture(bytes, module.maxConvertedPixels);
      if (!decoded) return Object.assign(module.forgetPicture(name), { undecodable: true });
      return module.loadConvertedPicture(name, decoded.rgba, decoded.width, decoded.height, paletteSource, choices);
    }
    // The engine reads the picture by name, as the window does; the file holds these very
    // bytes rather than a copy of them, and is gone again after the load.
    module.FS.writeFile(module.picturePath(name), bytes, { canOwn: true });
    return module.loadPictureFile(name);
  },

  // The pictures of a whole kit, each { name, bytes } or null; with convert, those that are
  // not 8-bit BMPs are marked for the engine to convert, or come with the browser's decoding.
  async exportWholeKit(module, kitName, kitBytes, pictures, ownPalette, convert, choices, force) {
    for (const picture of pictures) {
      if (!picture || !convert || module.isExportableBmp(head(picture.bytes), picture.bytes.length)) continue;
      if (module.engineDecodes(head(picture.bytes))) {
        picture.convert = true;
        continue;
      }
      const decoded = await decodePicture(picture.bytes, module.maxConvertedPixels);
      if (!decoded) return { undecodable: picture.name };
      Object.assign(picture, decoded);
    }
    return module.exportSteps(kitName, kitBytes, pictures, ownPalette, choices, force);
  },
};

// One call at a time, in the order asked, even across a decoding's wait.
let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(() => answer(event.data));
};

async function answer({ id, call, args }) {
  try {
    const module = await engine;
    headBytes = module.bmpHeadBytes;
    const result = Calls[call] ? await Calls[call](module, ...args) : module[call](...args);
    self.postMessage({ id, result }, [...new Set(buffersOf(result))]);
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
}
