/*
 * Unpacks the page's kit bytes; callers check Read before using Bytes.
 */
#include "StoredKit.h"

#include "JsBytes.h"
#include "kit/KitFile.h"

StoredKit KitOfStored(const emscripten::val& stored) {
  StoredKit kit;
  kit.Read = KitOfStoredBytes(FromJs(stored), kit.Bytes, kit.Packed);
  return kit;
}
