// The engine in its worker. The worker is started from the text of velmoraWorker (in
// worker-bundle.js) through a Blob, which a page opened from a folder may do although it may
// not load a worker script by address.
"use strict";

var VelmoraEngineClient = (() => {
  const source = `(${velmoraWorker.toString()})();`;
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);

  let nextId = 1;
  const waiting = new Map();
  let broken = null;

  worker.onmessage = (event) => {
    const { id, result, error } = event.data;
    const call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    if (error !== undefined) call.reject(new Error(error));
    else call.resolve(result);
  };
  worker.onerror = (event) => {
    broken = event.message || "unknown error";
    for (const call of waiting.values()) call.reject(new Error(broken));
    waiting.clear();
  };

  // call(name, ...args): the engine's function (or the worker's decodePicture / openPicture)
  // of that name, answered through a promise. Byte arrays listed in transfer are handed
  // over to the worker and are empty here afterwards.
  function call(name, args = [], transfer = []) {
    if (broken) return Promise.reject(new Error(broken));
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, call: name, args }, transfer.map((bytes) => bytes.buffer));
    });
  }

  return { call };
})();
