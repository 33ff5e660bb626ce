#pragma once
// The page writes the kit through the browser's file API; the checks of the written file and
// the words for each outcome are the engine's, as the window's export uses them.

#include <emscripten/val.h>

#include <string>

// Why the file read back (found) is not wanted, or an empty string when it is.
std::string ReadBackProblemOf(const emscripten::val& found, const emscripten::val& wanted);

// The message of an export whose write did not end with the file written:
//   "changed": nothing was written, since the file is no longer the one the export read;
//   "not-written": nothing was written, for reason;
//   "put-back": the writes failed for reason and the original bytes are back, checked;
//   "damaged": putting them back failed too, for putBackReason; savedCopy names the file
//   holding the original bytes, or is empty when they could not be saved (for saveReason).
// Gives { outcome, text }: outcome is "left-as-it-was", "saved-original" or "lost".
emscripten::val CommitMessage(const std::string& kind, const std::string& kitName, const std::string& reason,
                              const std::string& putBackReason, const std::string& savedCopy,
                              const std::string& saveReason);
