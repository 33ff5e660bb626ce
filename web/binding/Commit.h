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
//   "put-back": the write failed for reason and the file holds its original bytes, checked;
//   "damaged": putting them back failed too, for putBackReason; keptIn says where the
//   original bytes are.
// Gives { outcome, text }: outcome is "left-as-it-was" or "damaged".
emscripten::val CommitMessage(const std::string& kind, const std::string& kitName, const std::string& reason,
                              const std::string& putBackReason, const std::string& keptIn);

// The window's status bar after a write that did not end with the file written: outcome as
// CommitMessage gives it.
std::string WriteFailedStatus(const std::string& outcome, const std::string& kitName);
