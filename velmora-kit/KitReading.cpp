/*
 * Loads a kit into memory for commands that only look at it, from a named file or from standard
 * input. Both routes fill the same KitFile with stored and unpacked bytes and report their own
 * failures, so a caller only passes the result on. Standard input is gathered by polling it beside
 * the stop descriptor, then checked for size and unpacked here, while a named file goes through
 * OpenKit with the wait from TellingWait. ReadKitToLookAt adds a check of the unpacked content on
 * top of OpenKitToLookAt.
 */
#include "velmora-kit/KitReading.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "kit/Fsh.h"
#include "kit/KitExport.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitWriting.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

constexpr const char* StandardInput = "standard input";
constexpr std::size_t ReadPiece = 64 * 1024;

// Standard input to its end, no more than a kit can hold (one byte more shows that it is
// too long). A stop signal ends the wait for it.
Outcome ReadStandardInput(Console& console, std::vector<std::uint8_t>& bytes) {
  const std::size_t limit = std::size_t(KitFileMaxSize) + 1;
  // Without a descriptor there is nothing to poll, so the stream is read in one blocking call. The
  // buffer is first grown to the limit and then cut to what gcount says arrived.
  if (console.inDescriptor < 0) {
    bytes.resize(limit);
    console.in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
    bytes.resize(std::size_t(console.in.gcount()));
    if (console.in.bad()) return Failed(Problem::InputUnreadable);
    return Done();
  }
  bytes.clear();
  std::uint8_t piece[ReadPiece];
  while (bytes.size() < limit) {
    pollfd waits[2] = {{console.inDescriptor, POLLIN, 0}, {StopSignals::Descriptor(), POLLIN, 0}};
    // Only an interruption without a stop request goes round again here; a missing stop descriptor
    // shortens the list to the input alone.
    if (::poll(waits, StopSignals::Descriptor() >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR && !StopSignals::Asked()) continue;
    }
    // Asked before each read, so a stop wins even when input is ready.
    if (StopSignals::Asked()) return Failed(Problem::StoppedBeforeKit);
    const ssize_t got = ::read(console.inDescriptor, piece, std::min(sizeof piece, limit - bytes.size()));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return SystemFailed(std::generic_category().message(errno));
    if (got == 0) break;
    bytes.insert(bytes.end(), piece, piece + got);
  }
  return Done();
}

}  // namespace

std::string KitShown(const QString& kit) { return kit == "-" ? StandardInput : FileBytes(kit); }

Outcome OpenKitToLookAt(const QString& name, KitFile& kit, Console& console) {
  const std::string file = KitShown(name);
  if (name == "-") {
    kit = KitFile{};
    kit.Name = file;
    Outcome read = ReadStandardInput(console, kit.Stored);
    // Only input of KitFileMaxSize + 1 bytes gets here; it is refused by its size, with no content
    // passed, before any unpacking.
    if (read && std::int64_t(kit.Stored.size()) > KitFileMaxSize) read = CheckKitContent(std::int64_t(kit.Stored.size()), {});
    // A compressed kit is unpacked as a file's would be.
    if (read) read = KitOfStoredBytes(kit.Stored, kit.Bytes, kit.Packed);
    if (read) {
      Note(console, file, "read " + std::to_string(kit.Bytes.size()) + " bytes");
      return read;
    }
    Fail(console, file, OutcomeText(About(Because(read.Kind, Problem::FileNotRead, read), file)));
    return read;
  }
  const Outcome opened = OpenKit(file, KitAccess::Look, kit, TellingWait(file, console));
  // Told before the outcome is looked at, so a notice is not lost when opening fails.
  if (!kit.Notice.empty()) Tell(console, kit.Notice);
  if (opened) {
    Note(console, file, "read " + std::to_string(kit.Bytes.size()) + " bytes");
    return opened;
  }
  Fail(console, file, OutcomeText(About(Because(opened.Kind, Problem::FileNotRead, opened), file)));
  return opened;
}

bool ReadKitToLookAt(const QString& name, KitFile& kit, Console& console) {
  if (!OpenKitToLookAt(name, kit, console)) return false;
  if (const Outcome content = CheckKitBytes(kit.Bytes); !content) {
    Fail(console, KitShown(name), OutcomeText(KitRefusal(KitShown(name), content)));
    return false;
  }
  return true;
}

}  // namespace kitcli
