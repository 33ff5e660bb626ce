// velmora-kit info: what a kit file holds, without writing to it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/KitRange.h"
#include "kit/ExportSteps.h"
#include "kit/FshDirectory.h"
#include "kit/KitFile.h"
#include "kit/KitReport.h"
#include "kit/KitWrite.h"
#include "platform/ByteOrder.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

// The kit range's 64 colours (entries 192 to 255) print as eight lines of eight.
constexpr int ColoursPerLine = 8;
// Field n starts at n * FieldBytes: the signature at 0, the stated size at 4, the stated count at
// 8 and the tag at 12.
constexpr std::size_t FieldBytes = 4;  // each field of the FSH header

// What an export would make of the file: usable (it passes the window's checks) or not,
// with why; and whether velmora-kit export takes it only with --force, since its directory
// disagrees with the fixed layout.
struct Usability {
  // False goes with a non-empty problem, and true with an empty one.
  bool usable = false;
  // Set only together with usable and misplaced; PrintText relies on this when it dereferences
  // misplaced without testing it.
  bool needsForce = false;
  std::string problem;
  std::optional<KitSlot> misplaced;
};

// The report cut down to what the file holds: a field the file ends before is none.
struct Held {
  // An empty optional means the bytes are absent, which is kept apart from a field that is present
  // and holds zeros.
  std::optional<std::string> signature, tag;
  std::optional<std::uint32_t> statedSize, statedCount;
  bool directory = false;  // the whole FSH header, so that the layout can be judged
  bool kitRange = false;
  // Holds one element per slot, empty ones included, so that index i here, in KitLayout and in the
  // report's Outside all mean the same image.
  std::vector<std::optional<std::int64_t>> outside;  // by slot of KitLayout
};

// Offsets count in the unpacked kit, since report.Size is the unpacked size of a compressed file.
// The sum is made in 64 bits, and a span may end exactly at the end: 4 bytes at offset 12 fit a
// 16-byte kit.
bool Holds(const KitReport& report, std::size_t offset, std::size_t bytes) {
  return std::uint64_t(offset) + bytes <= std::uint64_t(report.Size);
}

// Both callers ask Holds about the same four bytes first.
std::uint32_t Field32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return ReadLittle(bytes.data(), bytes.size(), at, int(FieldBytes));
}

// The header's fields are read here rather than from the directory, which gives none of
// them for a file shorter than the whole header.
Held WhatTheFileHolds(const KitReport& report, const std::vector<std::uint8_t>& bytes) {
  Held held;
  // Copies four raw bytes, zero bytes included, because the string is built from a range and not
  // from a C string. The range is not checked here, so each use must follow a Holds test.
  const auto text = [&](std::size_t at) { return std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + FieldBytes)); };
  // Each field is tested by itself, so a header cut short still gives what came before the cut: 10
  // bytes hold the signature (ends at 4) and the stated size (ends at 8), but not the count (ends
  // at 12) or the tag.
  if (Holds(report, 0, FieldBytes)) held.signature = text(0);
  if (Holds(report, FieldBytes, FieldBytes)) held.statedSize = Field32(bytes, FieldBytes);
  if (Holds(report, 2 * FieldBytes, FieldBytes)) held.statedCount = Field32(bytes, 2 * FieldBytes);
  if (Holds(report, 3 * FieldBytes, FieldBytes)) held.tag = text(3 * FieldBytes);
  held.directory = Holds(report, 0, FshHeaderBytes);
  // The whole palette has to be present, 256 entries of 4 bytes or 1024 bytes, although only its
  // last 64 entries are shown.
  held.kitRange = Holds(report, std::size_t(KitPaletteOffset), std::size_t(PaletteEntries) * sizeof(RGBQUAD));
  for (std::size_t i = 0; i < KitLayout.size(); ++i) {
    const KitSlot& slot = KitLayout[i];
    // A pixel takes one byte, so width times height is the image's length. A count is passed on
    // only when the last pixel is inside the file; otherwise an empty element keeps the later
    // slots at their own index.
    if (Holds(report, std::size_t(slot.Offset), std::size_t(slot.Width) * slot.Height))
      held.outside.push_back(report.Outside[i].second);
    else
      held.outside.push_back(std::nullopt);
  }
  return held;
}

// A problem outranks a misplaced slot: --force is not offered for a kit that an export refuses
// anyway, even if the report names a misplaced slot too.
Usability UsabilityOf(const KitReport& report) {
  if (!report.Problem.empty()) return {false, false, report.Problem, {}};
  return {true, bool(report.Misplaced), {}, report.Misplaced};
}

// A default QJsonValue is JSON null, which is how a missing field differs from an empty string.
QJsonValue Text(const std::optional<std::string>& bytes) {
  return bytes ? QJsonValue(ArgumentText(*bytes)) : QJsonValue();
}

// Going through qint64 keeps a large unsigned field positive: 4294967295 stays that number, where
// a 32-bit int would make it -1.
template <class T>
QJsonValue Number(const std::optional<T>& value) {
  return value ? QJsonValue(qint64(*value)) : QJsonValue();
}

// Every object has the same keys; a key whose value the file does not hold is null.
QJsonObject ToJson(const QString& name, const KitReport* report, const std::vector<std::uint8_t>& bytes,
                   const Usability& usability) {
  QJsonObject object{{"file", name},
                     {"usable", usability.usable},
                     {"needs_force", usability.needsForce},
                     {"problem", usability.problem.empty() ? QJsonValue() : QJsonValue(ArgumentText(usability.problem))},
                     {"size", QJsonValue()},
                     {"compressed", QJsonValue()},
                     {"signature", QJsonValue()},
                     {"stated_size", QJsonValue()},
                     {"stated_entries", QJsonValue()},
                     {"tag", QJsonValue()},
                     {"entries", QJsonValue()},
                     {"layout_ok", QJsonValue()},
                     {"misplaced_slot", QJsonValue()},
                     {"kit_range", QJsonValue()},
                     {"outside_kit_range", QJsonValue()}};
  // With no report, the kit could not be opened or is not an FSH file; only the name, the verdict
  // and the problem have values then, and bytes is not looked at.
  if (!report) return object;
  const Held held = WhatTheFileHolds(*report, bytes);
  // This is the size as stored; for a compressed kit the size that the offsets refer to is given
  // as unpacked below.
  object["size"] = qint64(StoredSize(*report));
  if (report->Compressed)
    object["compressed"] = QJsonObject{{"form", CompressionName},
                                       {"flags", int(report->Compressed->Form.Flags)},
                                       {"unpacked", qint64(report->Size)}};
  object["signature"] = Text(held.signature);
  object["stated_size"] = Number(held.statedSize);
  object["stated_entries"] = Number(held.statedCount);
  object["tag"] = Text(held.tag);
  QJsonArray entries;
  // With a report, entries is always an array, empty when the directory lists none; null is left
  // for kits without a report.
  for (const FshEntry& entry : report->Directory.Entries)
    entries.append(QJsonObject{{"name", ArgumentText(entry.Name)},
                               {"offset", qint64(entry.Offset)},
                               {"code", Number(entry.Code)},
                               {"width", Number(entry.Width)},
                               {"height", Number(entry.Height)}});
  object["entries"] = entries;
  // layout_ok stays null when the header is cut short. misplaced_slot is null both then and when
  // the layout matches, so a reader needs layout_ok to tell the two apart.
  if (held.directory) {
    object["layout_ok"] = !report->Misplaced;
    if (report->Misplaced) object["misplaced_slot"] = QString::fromStdString(KitSlotName(*report->Misplaced));
  }
  if (held.kitRange) {
    QJsonArray range;
    for (const RGBQUAD& colour : report->KitRange) range.append(QString::fromStdString(HexColour(colour)));
    object["kit_range"] = range;
  }
  // Every slot gets its key, with null for an image the file ends before. QJsonObject sorts its
  // keys, so they do not come out in layout order.
  QJsonObject outside;
  for (std::size_t i = 0; i < KitLayout.size(); ++i)
    outside[QString::fromStdString(report->Outside[i].first)] = Number(held.outside[i]);
  object["outside_kit_range"] = outside;
  return object;
}

// Pads to at least two digits: 5 gives 0x05 and 255 gives 0xFF.
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// The text output's counterpart of Number, with a question mark in place of null. std::to_string
// writes digits even for a one-byte type, which a stream would print as a character.
template <class T>
std::string Field(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "?";
}

void PrintText(const std::string& file, const KitReport& report, const std::vector<std::uint8_t>& bytes,
               const Usability& usability, Console& console) {
  std::ostream& out = console.out;
  const Held held = WhatTheFileHolds(report, bytes);
  out << Printable(file) << "\n";
  // The order of the tests matters: misplaced is dereferenced only once needsForce is known to be
  // true.
  out << "  export: "
      << (!usability.usable     ? "not usable: " + Printable(usability.problem)
          : usability.needsForce ? "usable only with --force: " + OutcomeText(MisplacedProblem(*usability.misplaced))
                                 : std::string("usable"))
      << "\n";
  out << "  size: " << StoredSize(report) << " bytes";
  if (report.Compressed) out << ", " << CompressionName << "-compressed, " << report.Size << " bytes unpacked";
  out << "\n";
  const FshDirectory& d = report.Directory;
  std::string directory;
  // Puts the comma before each part but the first, so absent fields leave no stray separators.
  const auto part = [&](const std::string& text) { directory += (directory.empty() ? "" : ", ") + text; };
  if (held.signature) part("signature \"" + Printable(*held.signature) + "\"");
  if (held.statedSize) part("stated size " + std::to_string(*held.statedSize));
  if (held.statedCount) part(std::to_string(*held.statedCount) + " entries");
  if (held.tag) part("tag \"" + Printable(*held.tag) + "\"");
  if (!held.directory) part("the file ends inside the FSH header (" + std::to_string(FshHeaderBytes) + " bytes)");
  out << "  directory: " << directory << "\n";
  for (const FshEntry& entry : d.Entries)
    out << "    " << Printable(entry.Name) << "  header at " << entry.Offset << "  code "
        << (entry.Code ? Hex(*entry.Code) : "?") << "  " << Field(entry.Width) << " x " << Field(entry.Height)
        << "\n";
  // The stated count is compared only when the whole header was read. If it states 9 entries and 7
  // were found, the line says that the file holds only 7.
  if (held.directory && d.Entries.size() < d.StatedCount)
    out << "    (the file holds only " << d.Entries.size() << " of the stated entries)\n";
  // A slot's Offset is where its pixels begin, so the entry header's length is taken off to name
  // the place where a header was expected.
  if (!held.directory)
    out << "  layout: not judged: the file holds no FSH directory\n";
  else if (!report.Misplaced)
    out << "  layout: every image stands where the fixed layout expects it\n";
  else
    out << "  layout: differs at " << KitSlotName(*report.Misplaced) << ": no entry's header starts at "
        << report.Misplaced->Offset - std::int32_t(FshEntryHeaderBytes) << " with that width and height\n";
  out << "  kit range (entries " << KitRangeStart << " to " << PaletteEntries - 1 << "):";
  if (held.kitRange) {
    // A new line starts at i = 0, 8, 16 and so on; the last one is ended after the loop.
    for (std::size_t i = 0; i < report.KitRange.size(); ++i)
      out << (i % ColoursPerLine == 0 ? "\n    " : " ") << HexColour(report.KitRange[i]);
    out << "\n";
  } else {
    out << " not in the file\n";
  }
  out << "  pixels outside the kit range:\n";
  // A count of 0 means the image was examined and uses only kit range colours, unlike an image
  // that is not in the file.
  for (std::size_t i = 0; i < KitLayout.size(); ++i)
    out << "    " << report.Outside[i].first << ": "
        << (held.outside[i] ? std::to_string(*held.outside[i]) : std::string("not in the file")) << "\n";
}

// The export's own words where the name is the problem; otherwise that it cannot be read.
Outcome UnreadableProblem(const std::string& file, const Outcome& reason) {
  // Passing an error code keeps is_regular_file from throwing. Its value is not read, since a
  // failed query returns false and so counts as not a regular file.
  std::error_code error;
  const Outcome usable = CheckKitFile(file);
  // A regular file that fails the check still gets the read error, because there the name is not
  // what stopped it.
  const bool aboutTheName = !usable && !std::filesystem::is_regular_file(file, error);
  return aboutTheName ? usable : KitReadProblem(reason);
}

int RunInfo(const Command& command, const QCommandLineParser& parser, Console& console) {
  const auto kits = KitOperands(parser, command, true, console);
  if (!kits) return ExitUsage;
  const bool json = parser.isSet("json");

  // JSON objects are gathered here and printed together after the last kit, so that the output is
  // one valid array; text goes out kit by kit.
  QJsonArray reports;
  EachKit(*kits, {"read", "read"}, console, [&](const QString& name) {
    const std::string file = KitShown(name);
    KitFile kit;
    if (const Outcome opened = OpenKitToLookAt(name, kit, console); !opened) {
      // Still one object per kit, so that a script can pair them with its list.
      if (json)
        reports.append(ToJson(name, nullptr, {},
                              {false, false, OutcomeText(name == "-" ? KitReadProblem(opened) : UnreadableProblem(file, opened)),
                               {}}));
      return false;
    }
    // Standard input has no file to check, so its bytes are checked instead. A refusal does not
    // end the look: it goes into the report as the problem, and the contents are still listed.
    const Outcome usable = name == "-" ? CheckKitBytes(kit.Bytes) : CheckKitFile(file);
    // A file that is no FSH file holds no directory to list: what it would show is made up.
    if (const Outcome fsh = CheckFshSignature(kit.Bytes); !fsh) {
      Fail(console, file, OutcomeText(KitRefusal(file, fsh)));
      // The export check's refusal is preferred as the problem; the signature's is used only if
      // that check passed.
      if (json) reports.append(ToJson(name, nullptr, {}, {false, false, usable ? OutcomeText(fsh) : OutcomeText(usable), {}}));
      return false;
    }
    // An empty problem text stands for a passed check, which is what UsabilityOf tests. The stored
    // size is handed over only for a packed kit.
    const KitReport report =
        InspectKit(kit.Bytes, usable ? std::string() : OutcomeText(usable),
                   kit.Packed ? std::optional<KitCompression>({*kit.Packed, std::int64_t(kit.Stored.size())})
                              : std::nullopt);
    if (json)
      reports.append(ToJson(name, &report, kit.Bytes, UsabilityOf(report)));
    else
      PrintText(file, report, kit.Bytes, UsabilityOf(report), console);
    // A kit that an export would refuse still counts as read.
    return true;
  });
  // The array is printed even when some kits failed, with their problems in it.
  if (json) console.out << PrintableJson(QJsonDocument(reports).toJson(QJsonDocument::Indented).toStdString());
  return Status(console);
}

}  // namespace

const Command& InfoCommand() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Command command = {
      "info", "[--json] KIT...", "look inside kit files",
      "For each kit file: whether an export can use it (or why not), its size (and the kit's, unpacked, when the "
      "file is QFS-compressed), its FSH directory as the file "
      "states it, whether the nine images stand where the fixed layout expects them, the 64 colours of the kit "
      "range (entries 192 to 255), and how many pixels of each image hold a colour outside that range. Only what "
      "the file holds is reported. The files are only read.\n\n"
      "KIT may be - to read one kit from standard input.",
      {{nullptr, "json", nullptr, "print one JSON array with an object per kit, each with the same keys (null "
                                  "where the file holds nothing; needs_force where export takes the kit only "
                                  "with --force)"}},
      RunInfo};
  return command;
}

}  // namespace kitcli
