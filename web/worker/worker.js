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

self.onmessage = async (event) => {
  const { id, call, args } = event.data;
  let module;
  try {
    module = await engine;
  } catch (error) {
    self.postMessage({ id, error: String(error) });
    return;
  }
  try {
    const result = module[call](...args);
    self.postMessage({ id, result }, [...new Set(buffersOf(result))]);
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
