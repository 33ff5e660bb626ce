// The page's own words: what the page says about what only the page does (reading and
// writing through the browser). Every refusal and message of the export itself comes from
// the engine, in the window's words.
"use strict";

var VelmoraTexts = Object.freeze({
  noKitChosen: "No kit file chosen.",
  kitChosen: (name, writable) =>
    writable ? `Kit file: ${name} (written in place)` : `Kit file: ${name} (the patched kit is downloaded)`,
  written: (name, what) => `Wrote ${what} into ${name}; read back, the file holds every byte written.`,
  downloaded: (name, what) =>
    `This browser cannot write into a file it opened, so the patched kit was downloaded as ${name}, with ${what}. Put it in place of your kit file.`,
  savedCopyName: (name) => `${name}.original`,
  savedCopyWhere: (file) => `${file} (in your downloads)`,
  cannotRead: (name, reason) => `Cannot read ${name}: ${reason}.`,
  cannotDecode: (name) => `Cannot load ${name}: the browser cannot read this picture.`,
  convertedReady: (name) => `${name} was converted into an 8-bit picture of its own colours.`,
  previewOf: (name) => `Preview of ${name}`,
  previewEmpty: "Preview: no picture loaded",
  previewResult: (name) => `Preview of ${name} as exported`,
  extracted: (count) => `${count} file${count === 1 ? "" : "s"} downloaded.`,
  wholeNeedsPicture: "Choose at least one picture for the whole kit.",
  askAgain: (name) => `The browser asks once whether this page may write into ${name}: click To FSH again to answer.`,
  notAllowed: (name) => `The browser did not let this page write into ${name}. Velmora wrote nothing to it.`,
  failed: (reason) => `Something went wrong: ${reason}. Reload the page if it happens again.`,
});
