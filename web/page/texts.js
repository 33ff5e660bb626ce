// The page's own words: what the page says about what only the page does (reading and
// writing through the browser). Every refusal and message of the export itself comes from
// the engine, in the window's words.
"use strict";

var VelmoraTexts = (() => {
  // The name a browser gives a download when one of that name is there already.
  const numbered = (name) => name.replace(/(\.[^.]*)?$/, (extension) => `(1)${extension}`);

  return Object.freeze({
  noKitChosen: "No kit file chosen.",
  kitChosen: (name, writable) =>
    writable ? `Kit file: ${name} (written in place)` : `Kit file: ${name} (the patched kit is downloaded)`,
  downloaded: (name, what) =>
    `Downloaded ${name} with ${what}: this browser cannot write into a file it opened, so it saves the kit in your ` +
    `downloads folder, maybe under another name (such as ${numbered(name)}) when one of that name is there. Put it ` +
    `in place of your kit file; the next export here builds on it.`,
  cannotReadAgain: (name, reason) =>
    `Cannot read ${name}: ${reason}. Choose the kit file again: To FSH asks for it.`,
  chooseAgainStatus: (name) => `Nothing written: choose ${name} again`,
  savedCopyName: (name) => `${name}.original`,
  savedCopyWhere: (file) => `${file} (in your downloads)`,
  cannotRead: (name, reason) => `Cannot read ${name}: ${reason}.`,
  cannotDecode: (name) => `Cannot load ${name}: the browser cannot read this picture.`,
  previewOf: (name) => `Preview of ${name}`,
  previewEmpty: "Preview: no picture loaded",
  previewResult: (name) => `Preview of ${name} as exported`,
  extracted: (count) => `${count} file${count === 1 ? "" : "s"} downloaded.`,
  wholeNeedsPicture: "Choose at least one picture for the whole kit.",
  askAgain: (name) => `The browser asks once whether this page may write into ${name}: click To FSH again to answer.`,
  notAllowed: (name) => `The browser did not let this page write into ${name}. Velmora wrote nothing to it.`,
  failed: (reason) => `Something went wrong: ${reason}. Reload the page if it happens again.`,
});
})();
