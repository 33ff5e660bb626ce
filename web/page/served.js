// What the page does only when it is served from a web host, not opened from the disk: it
// registers its service worker, which keeps the page for offline use and lets the browser
// install it as an app; installed, it takes the files the system opens with it (the kit as
// the kit, a picture as the picture). The one-file page carries no manifest, and registers
// nothing.
"use strict";

(() => {
  const served = location.protocol !== "file:" && document.querySelector('link[rel="manifest"]') !== null;
  if (served && "serviceWorker" in navigator) {
    navigator.serviceWorker.register("service-worker.js").catch(() => {
      // Without it the page works as before, only not offline.
    });
  }
  // Once the page has started (app.js starts it on the same event, before this), the files
  // in the order the system gave them.
  if ("launchQueue" in window) {
    document.addEventListener("DOMContentLoaded", () =>
      window.launchQueue.setConsumer(async (launch) => {
        for (const handle of launch.files || []) await VelmoraApp.openHandle(handle);
      }),
    );
  }
})();
