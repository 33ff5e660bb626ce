// Indexed PNG files (colour type 3, 8 bits, a PLTE of every palette entry): the kit's images
// with their index values as they are, which a canvas cannot write. The rows are compressed
// by the browser's own zlib stream.
"use strict";

var VelmoraPng = (() => {
  const Signature = [137, 80, 78, 71, 13, 10, 26, 10];
  const BitDepth = 8;
  const IndexedColour = 3;
  const NoFilter = 0;

  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  async function zlib(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // indices: width x height bytes, top row first; rgb: the palette, three bytes an entry.
  async function indexedPng(width, height, indices, rgb) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([BitDepth, IndexedColour, 0, 0, 0], 8);  // deflate, adaptive filtering, no interlace
    const rows = new Uint8Array((width + 1) * height);
    for (let y = 0; y < height; y++) {
      rows[y * (width + 1)] = NoFilter;
      rows.set(indices.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
    }
    const parts = [
      new Uint8Array(Signature),
      chunk("IHDR", header),
      chunk("PLTE", rgb),
      chunk("IDAT", await zlib(rows)),
      chunk("IEND", new Uint8Array(0)),
    ];
    return new Blob(parts, { type: "image/png" });
  }

  return { indexedPng, crc32 };
})();
