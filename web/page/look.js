// Inside the chosen kit: what velmora-kit info reports, the sheet velmora-kit show draws,
// and the images and palette velmora-kit extract and palette write, all on the kit's bytes.
"use strict";

var VelmoraLook = (() => {
  const engine = VelmoraEngineClient;
  const $ = (id) => document.getElementById(id);

  let current = null;  // { name, bytes, slots, palette }

  function row(cells, header = false) {
    const tr = document.createElement("tr");
    cells.forEach((cell, i) => {
      const td = document.createElement(header && i === 0 ? "th" : "td");
      if (header && i === 0) td.scope = "row";
      if (cell instanceof Node) td.append(cell);
      else td.textContent = cell === null || cell === undefined ? "?" : String(cell);
      tr.append(td);
    });
    return tr;
  }

  function showReport(report) {
    const facts = [
      ["Export", report.usable ? "usable" : `not usable: ${report.problem}`],
      ["Size", report.compressed
        ? `${report.size} bytes, ${report.compressed.form}-compressed, ${report.compressed.unpacked} bytes unpacked`
        : `${report.size} bytes`],
      ["Signature", report.signature],
      ["Stated size", report.stated_size],
      ["Stated entries", report.stated_entries],
      ["Tag", report.tag],
      ["Layout", report.layout_ok ? "every image stands where the fixed layout expects it" : `differs at ${report.misplaced_slot}`],
    ];
    const list = $("report");
    list.replaceChildren();
    for (const [term, value] of facts) {
      const dt = document.createElement("dt");
      dt.textContent = term;
      const dd = document.createElement("dd");
      dd.textContent = String(value);
      list.append(dt, dd);
    }
    $("entries").tBodies[0].replaceChildren(
      ...report.entries.map((e) => row([e.name, e.offset, e.code, e.width, e.height], true)),
    );
    $("kit-range").replaceChildren(
      ...report.kit_range.map((colour, i) => {
        const li = document.createElement("li");
        li.style.background = colour;
        li.title = `${192 + i}: ${colour}`;
        li.setAttribute("aria-label", `entry ${192 + i}: ${colour}`);
        return li;
      }),
    );
  }

  function takeOut(slot, format) {
    return format === "png"
      ? VelmoraPng.indexedPng(slot.width, slot.height, slot.indices, current.palette)
      : Promise.resolve(new Blob([slot.bmp], { type: "image/bmp" }));
  }

  async function save(slots, format) {
    for (const slot of slots) {
      const blob = await takeOut(slot, format);
      VelmoraKitFile.download(new Uint8Array(await blob.arrayBuffer()), `${slot.name}.${format}`);
    }
    VelmoraApp.status(VelmoraTexts.extracted(slots.length));
  }

  function showSlots(slots, report) {
    $("slots").tBodies[0].replaceChildren(
      ...slots.map((slot) => {
        const buttons = document.createElement("span");
        for (const format of ["png", "bmp"]) {
          const button = document.createElement("button");
          button.type = "button";
          button.textContent = format.toUpperCase();
          button.setAttribute("aria-label", `${slot.name} as ${format.toUpperCase()}`);
          button.onclick = () => save([slot], format);
          buttons.append(button, " ");
        }
        return row([`${slot.type}, level ${slot.level}: ${slot.width} x ${slot.height}`, report.outside_kit_range[slot.name], buttons], true);
      }),
    );
  }

  function slotBitmap(slot) {
    const pixels = new ImageData(slot.width, slot.height);
    for (let i = 0; i < slot.indices.length; i++) {
      const entry = slot.indices[i] * 3;
      pixels.data.set([current.palette[entry], current.palette[entry + 1], current.palette[entry + 2], 255], i * 4);
    }
    return createImageBitmap(pixels);
  }

  // The sheet's layout is the engine's; its texts are measured in the canvas's font.
  async function showSheet() {
    const canvas = $("sheet");
    const sheet = await engine.call("sheetLayout", [current.name]);
    canvas.width = sheet.width;
    canvas.height = sheet.height;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.fillStyle = sheet.background;
    context.fillRect(0, 0, sheet.width, sheet.height);
    for (const text of sheet.texts) {
      context.fillStyle = text.colour;
      context.font = `${text.bold ? "bold " : ""}${sheet.fontPixels}px ${sheet.fontFamily}`;
      context.fillText(text.text, text.left, text.baseline);
    }
    // Each image framed one pixel outside it on the left and top and on its last row and column.
    context.strokeStyle = sheet.frame;
    context.lineWidth = sheet.frameWidth;
    for (const image of sheet.images) {
      const bitmap = await slotBitmap(current.slots[image.slot]);
      context.drawImage(bitmap, image.left, image.top, image.width, image.height);
      bitmap.close();
      context.strokeRect(image.left - 0.5, image.top - 0.5, image.width, image.height);
    }
    for (let i = 0; i < 256; i++) {
      const entry = i * 3;
      context.fillStyle = `rgb(${current.palette[entry]} ${current.palette[entry + 1]} ${current.palette[entry + 2]})`;
      context.fillRect(
        sheet.swatches.left + (i % sheet.swatchesPerRow) * sheet.swatchSize,
        sheet.swatches.top + Math.floor(i / sheet.swatchesPerRow) * sheet.swatchSize,
        sheet.swatchSize,
        sheet.swatchSize,
      );
    }
    context.strokeStyle = sheet.rangeMark;
    context.lineWidth = sheet.rangeFrameWidth;
    const range = sheet.rangeFrame;
    context.strokeRect(range.left, range.top, range.width, range.height);
  }

  async function paletteFile(format) {
    const text = await engine.call("paletteText", [current.name, current.bytes, format]);
    const name = current.name.replace(/\.[^.]*$/, "") + "." + format;
    VelmoraKitFile.download(new TextEncoder().encode(text), name);
    VelmoraApp.status(VelmoraTexts.extracted(1));
  }

  // Shows what the kit holds; a file that cannot hold the images is refused in the engine's
  // words and the panel is emptied.
  async function show(name, bytes) {
    const refusal = await engine.call("lookProblem", [name, bytes]);
    if (refusal) {
      current = null;
      $("look-body").hidden = true;
      $("look-empty").hidden = false;
      $("look-empty").textContent = refusal;
      return;
    }
    const [report, slots, palette] = await Promise.all([
      engine.call("kitReport", [name, bytes]),
      engine.call("kitSlots", [bytes]),
      engine.call("kitPalette", [bytes]),
    ]);
    current = { name, bytes, slots, palette };
    showReport(report);
    showSlots(slots, report);
    $("look-empty").hidden = true;
    $("look-body").hidden = false;
    await showSheet();
  }

  function wire() {
    $("all-png").onclick = () => current && save(current.slots, "png");
    $("all-bmp").onclick = () => current && save(current.slots, "bmp");
    $("palette-gpl").onclick = () => current && paletteFile("gpl");
    $("palette-pal").onclick = () => current && paletteFile("pal");
  }

  return { show, wire };
})();
