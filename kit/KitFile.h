#pragma once
// A kit file as one command works on it: opened once, locked for as long as the command
// needs it (many readers or one writer), read whole, and put back first when an export that
// was stopped left it half written.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "platform/FileStream.h"
#include "platform/Outcome.h"

struct KitFile {
  std::string Name;
  std::unique_ptr<TFileStream> File;  // open and locked until the command is done with it
  std::vector<std::uint8_t> Stored;   // the file's bytes as read
  std::vector<std::uint8_t> Bytes;    // the kit itself: the same, or unpacked from them
  std::optional<QfsForm> Packed;      // the form of a QFS-compressed file, to pack it so again
  std::string Notice;                 // what was put back from a stopped write, for the user
  KitWriter Writer = KitWriter::Export;  // the command that writes into it, as a stop names it
};

enum class KitAccess {
  Look,    // read only, beside other readers
  Export,  // read and write, alone; the export's checks apply
};

// How long a command waits for another that holds the kit, checking every KitLockPoll.
inline constexpr int KitLockWaitMilliseconds = 10000;
inline constexpr int KitLockPollMilliseconds = 20;

struct KitLockWait {
  int Milliseconds = KitLockWaitMilliseconds;
  // Told once, with who holds the kit when the system says (or an empty string), before the
  // command waits.
  std::function<void(const std::string& holder)> Waiting;
};

// Opens and locks the kit, puts back what a stopped export left half written (saying so in
// Notice), and reads it whole, unpacking a QFS-compressed one. To export, the file must
// exist, be a regular file, open for reading and writing, and the kit hold every slot and
// begin with the FSH signature; to look, it must open for reading. Not done: refused, with
// the problem in the words of the export's checks, or failed, with the system's reason.
Outcome OpenKit(const std::string& name, KitAccess access, KitFile& kit, const KitLockWait& wait = {});

// The export's checks of a kit file by its name, opening it without changing it: what
// OpenKit would refuse for an export.
Outcome CheckKitFile(const std::string& name);

// "Cannot use <kit> as a kit file: <problem>.", of the same kind as problem.
Outcome KitRefusal(const std::string& kitFileName, Outcome problem);

// The kit in a file's bytes: the bytes themselves, or unpacked when they are QFS-compressed
// (with the form in packed); refused when the compressed data is damaged.
Outcome KitOfStoredBytes(const std::vector<std::uint8_t>& stored, std::vector<std::uint8_t>& kit,
                         std::optional<QfsForm>& packed);
