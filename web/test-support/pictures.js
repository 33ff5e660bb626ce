// Pictures the page's tests make and read: 8-bit and true-colour PNGs, 8-bit BMPs of any
// size, and the decoding of an indexed PNG into its palette and index values.
"use strict";

const zlib = require("zlib");

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An opaque true-colour PNG (colour type 2) of the colour each pixel's function gives.
function rgbPng(width, height, colourAt) {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const [r, g, b] = colourAt(x, y);
      rows.set([r, g, b], y * (width * 3 + 1) + 1 + x * 3);
    }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// A black-and-white PNG (grey, 1 bit a pixel): a picture of many pixels in a small file.
function bilevelPng(width, height) {
  const rowBytes = Math.ceil(width / 8) + 1;
  const rows = Buffer.alloc(rowBytes * height);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([1, 0, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// An uncompressed 8-bit BMP of the common layout: 256 colours (palette[i] = [r, g, b]) and
// the index each pixel's function gives, top row first.
function eightBitBmp(width, height, palette, indexAt) {
  const rowBytes = (width + 3) & ~3;
  const pixels = 1078;
  const out = Buffer.alloc(pixels + rowBytes * height);
  out.write("BM", 0, "latin1");
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(pixels, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(8, 28);
  out.writeUInt32LE(rowBytes * height, 34);
  out.writeUInt32LE(256, 46);
  for (let i = 0; i < 256; i++) {
    const [r, g, b] = palette[i] || [0, 0, 0];
    out.set([b, g, r, 0], 54 + i * 4);
  }
  for (let y = 0; y < height; y++) {
    const row = pixels + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; x++) out[row + x] = indexAt(x, y);
  }
  return out;
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit indexed PNG: { width, height, colourType, bitDepth, palette (RGB bytes), indices }.
function decodeIndexedPng(bytes) {
  let at = 8;
  const idat = [];
  const png = {};
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      png.width = data.readUInt32BE(0);
      png.height = data.readUInt32BE(4);
      png.bitDepth = data[8];
      png.colourType = data[9];
    } else if (type === "PLTE") png.palette = Buffer.from(data);
    else if (type === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const { width, height } = png;
  png.indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const v = raw[y * (width + 1) + 1 + x];
      const a = x > 0 ? png.indices[y * width + x - 1] : 0;
      const b = y > 0 ? png.indices[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? png.indices[(y - 1) * width + x - 1] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      png.indices[y * width + x] = (v + predictor) & 0xff;
    }
  }
  return png;
}

// A seeded picture of smooth colour bands with noise: many colours, as a drawn kit has.
function bandsBmp(side, seed = 1) {
  let state = seed;
  const random = () => ((state = (state * 1103515245 + 12345) >>> 0) >>> 16) & 0xff;
  const palette = Array.from({ length: 256 }, (_, i) => [i, (i * 7) & 0xff, (255 - i * 3) & 0xff]);
  return eightBitBmp(side, side, palette, (x, y) => (((x + y) * 256) / (2 * side) + (random() & 15)) & 0xff);
}

module.exports = { rgbPng, bilevelPng, eightBitBmp, decodeIndexedPng, bandsBmp };
