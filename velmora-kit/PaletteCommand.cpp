// velmora-kit palette: a kit's 256 colours as a palette file that image editors load.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/BitmapRows.h"
#include "kit/Fsh.h"
#include "kit/KitWrite.h"
#include "kit/PaletteFiles.h"
#include "platform/FileStream.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/KitWriting.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/PictureFiles.h"
#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

// Each serves both as a --format value and as a file extension, so RunPalette can compare the two
// directly and append one to a folder's file names.
const QString Gimp = "gpl", Jasc = "pal";
// RangeOf recognises a palette file by these opening words, whatever its extension, and names them
// when a file is neither palette nor picture.
constexpr const char* GimpHeader = "GIMP Palette";
constexpr const char* JascHeader = "JASC-PAL";

struct EntryColour {
  // An index into the whole palette, not into the kit range: the first entry of the range is
  // KitRangeStart, not 0.
  int Entry;
  RGBQUAD Colour;
};

// The --entry values, N=#rrggbb each, N in the kit range and each N once; none after a usage
// error.
std::optional<std::vector<EntryColour>> Entries(const QCommandLineParser& parser, const Command& command,
                                                Console& console) {
  static const QRegularExpression form("^([0-9]{1,3})=#([0-9A-Fa-f]{6})$");
  std::vector<EntryColour> entries;
  for (const QString& value : parser.values("entry")) {
    const QRegularExpressionMatch match = form.match(value);
    // A value of the wrong form becomes -1 and fails the range test below, so one message covers
    // both mistakes. At most three digits match, so toInt cannot overflow.
    const int entry = match.hasMatch() ? match.captured(1).toInt() : -1;
    if (entry < KitRangeStart || entry >= PaletteEntries) {
      UsageError(command, "--entry takes N=#rrggbb with N from " + std::to_string(KitRangeStart) + " to " +
                              std::to_string(PaletteEntries - 1) + ", not '" + FileBytes(value) + "'",
                 console);
      return std::nullopt;
    }
    // A repeated entry is refused even when both colours are equal, so the order of the options
    // never decides a colour.
    for (const EntryColour& other : entries)
      if (other.Entry == entry) {
        UsageError(command, "--entry " + std::to_string(entry) + " is given more than once", console);
        return std::nullopt;
      }
    const std::uint32_t rgb = match.captured(2).toUInt(nullptr, 16);
    // RGBQUAD holds blue, green, red and a reserved byte. #ff8000 is read as 0xff8000, so the
    // casts give blue 0x00, then green 0x80 after a shift of 8, then red 0xff after a shift of 16.
    entries.push_back({entry, {std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16), 0}});
  }
  return entries;
}

// The kit range's colours from a GIMP or JASC palette or the colour table of a picture;
// false after saying why not.
bool RangeOf(const std::string& file, std::vector<RGBQUAD>& range, Console& console) {
  // What the file is, from its first bytes: a palette file is read whole only when it is no
  // longer than one can be.
  std::string head(std::max(std::strlen(GimpHeader), std::strlen(JascHeader)), '\0');
  std::int64_t size = 0;
  {
    // The block closes this stream before the file is opened again by one of the readers below.
    TFileStream stream(file, TFileMode::fmOpenRead);
    // Cut to the bytes that were read, so a very short file is compared without the padding and
    // simply matches no header it does not hold.
    head.resize(std::size_t(stream.Read(head.data(), std::int64_t(head.size()))));
    size = stream.Size();
    if (!stream.Ok()) {
      Fail(console, file, OutcomeText(About(Because(OutcomeKind::Failed, Problem::FileNotRead,
                                                    SystemFailed(stream.ErrorText())),
                                            file)));
      return false;
    }
  }
  const bool paletteFile = head.starts_with(GimpHeader) || head.starts_with(JascHeader);
  if (paletteFile && size > MaxPaletteFileBytes) {
    Fail(console, file, OutcomeText(About(Refused(Problem::PaletteFileTooLong,
                                                  {std::to_string(size), std::to_string(PaletteEntries),
                                                   std::to_string(MaxPaletteFileBytes)}),
                                          file)));
    return false;
  }
  std::vector<RGBQUAD> colours;
  if (paletteFile) {
    std::vector<std::uint8_t> bytes;
    // The limit is passed again because the file is opened anew and may have grown since its size
    // was taken.
    if (const Outcome read = ReadWholeFile(file, bytes, MaxPaletteFileBytes); !read) {
      Fail(console, file, OutcomeText(About(Because(read.Kind, Problem::FileNotRead, read), file)));
      return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    if (const Outcome palette = ReadPaletteText(text, colours); !palette) {
      Fail(console, file, OutcomeText(palette));
      return false;
    }
  } else {
    // ReadPicture receives a bare pointer into this text, so the string must live at least until
    // that call returns.
    static const std::string noPicture = OutcomeText(Refused(Problem::PaletteNorPicture, {GimpHeader, JascHeader}));
    GBitmap picture;
    if (!ReadPicture(file, {false, false, noPicture.c_str()}, picture, console)) return false;
    // Copied out because the picture, with its palette, is gone at the end of this branch. The
    // count is the picture's own and may not suit a kit.
    colours.assign(picture.Palette, picture.Palette + PictureColours(picture));
  }
  // Both sources meet here, so palettes and pictures follow the same rule on counts: from 256
  // colours entry 192 becomes the first of the range, while 64 are taken as they stand.
  if (const Outcome taken = KitRangeColours(colours, range); !taken) {
    Fail(console, file, OutcomeText(taken));
    return false;
  }
  return true;
}

// "entry 200", "entries 200 and 201"
std::string EntriesNamed(const std::vector<EntryColour>& entries) {
  // Expects at least one entry, which RunSet makes sure of. Three entries read "entries 200, 201
  // and 202": nothing before the first, a comma before the middle one and "and" before the last.
  std::string text = entries.size() == 1 ? "entry " : "entries ";
  for (std::size_t i = 0; i < entries.size(); ++i)
    text += (i == 0 ? "" : i + 1 == entries.size() ? " and " : ", ") + std::to_string(entries[i].Entry);
  return text;
}

// palette --set and --entry: the kit range written into each kit.
int RunSet(const Command& command, const QCommandLineParser& parser, Console& console) {
  // The usage tests all come before the colours are read and before any kit is opened, so a
  // mistake in the command line leaves every kit untouched.
  if (parser.isSet("output") || parser.isSet("format"))
    return UsageError(command, "--set and --entry write into the kits: -o and --format go with a palette file",
                      console);
  const auto entries = Entries(parser, command, console);
  if (!entries) return ExitUsage;
  const auto order = KitWriteOrderOf(parser, command, console);
  if (!order) return ExitUsage;
  const auto kits = KitOperands(parser, command, false, console);
  if (!kits) return ExitUsage;
  const bool fromFile = parser.isSet("set");
  const std::string file = FileBytes(parser.value("set"));
  std::vector<RGBQUAD> range;
  // The colours are read once for all kits. When they cannot be used, no kit is opened, but each
  // is still named as not written, so the output accounts for every operand.
  if (fromFile && !RangeOf(file, range, console)) {
    for (const QString& kit : *kits) Fail(console, FileBytes(kit), OutcomeText(Refused(Problem::NotDoneUnusable, {"Not written", file})));
    return Status(console);
  }
  // With --set a.gpl and entry 200 this becomes "the kit range from a.gpl and entry 200"; with the
  // entry alone, "kit range entry 200". SayKitWrite puts it after "wrote" or "would write".
  std::string described = fromFile ? "the kit range from " + file : std::string();
  if (!entries->empty()) described += (described.empty() ? "kit range " : " and ") + EntriesNamed(*entries);

  EachKit(*kits, {order->DryRun ? "checked (nothing written)" : "written", "written"},
          console, [&](const QString& name) {
            const std::string kit = FileBytes(name);
            // The callback edits the kit's bytes in memory and lists the ranges it touches;
            // WriteIntoKit does the rest, and its report goes to SayKitWrite. Each kit gets its
            // own order, since the waiting message names the kit.
            const KitWriteReport report = WriteIntoKit(
                kit, OrderFor(kit, Writing(*order, KitWriter::PaletteChange), console),
                [&](const KitFile&, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes) {
                  // Every write is worked out from the kit as it was found, so this copy must be
                  // taken before the first ApplyKitRange changes result.
                  const std::vector<std::uint8_t> found = result;
                  // The whole range goes in ahead of the single entries, and the writes are
                  // applied in that order. With both options, entry 200 is first set from the file
                  // and then overwritten by its --entry colour; the other order would lose it.
                  if (fromFile) writes.push_back(KitRangeWrite(found, range));
                  for (const EntryColour& entry : *entries)
                    writes.push_back(KitRangeWrite(found, {entry.Colour}, entry.Entry));
                  for (const KitRange& write : writes) ApplyKitRange(result, write);
                  return Done();
                });
            return SayKitWrite(kit, report, described, order->DryRun, {"Not written", "write"}, console);
          });
  return Status(console);
}

int RunPalette(const Command& command, const QCommandLineParser& parser, Console& console) {
  // Either option turns the command from reading kits into writing them. Past this point --dry-run
  // and --backup have no meaning and are refused, while --force still applies to the palette file.
  if (parser.isSet("set") || parser.isSet("entry")) return RunSet(command, parser, console);
  if (parser.isSet("dry-run") || parser.isSet("backup"))
    return UsageError(command, "--dry-run and --backup go with --set or --entry, which write into the kits", console);
  const auto chosen = Choice(parser, command, "format", console);
  if (!chosen) return ExitUsage;
  const auto kits = KitOperands(parser, command, true, console);
  if (!kits) return ExitUsage;
  const QString target = parser.value("output");
  const bool toFile = parser.isSet("output") && !IsStandardOutput(target);
  // The number of kits decides what -o means: with one kit it is a file whose extension must be
  // known, with several it is a folder and its extension is not looked at.
  const bool intoFolder = toFile && kits->size() > 1;
  QString format = chosen->isEmpty() ? Gimp : *chosen;
  if (toFile && !intoFolder) {
    // Lower case lets HOME.PAL count as pal. A name without an extension gives an empty suffix and
    // is refused below, even when --format was given.
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix != Gimp && suffix != Jasc)
      return UsageError(command, "cannot tell the palette format of '" + FileBytes(target) +
                                  "': name it .gpl (GIMP) or .pal (JASC)",
                        console);
    // A contradiction is refused, so neither the option nor the name silently wins.
    if (!chosen->isEmpty() && suffix != *chosen)
      return UsageError(command, "--format " + chosen->toStdString() + " and the name '" + FileBytes(target) +
                                  "' disagree",
                        console);
    format = suffix;
  }
  // Settled before the folder is made and before any kit is read, so a usage error here leaves
  // nothing behind.
  const auto names = NamesAfterKits(*kits, command, console);
  if (!names) return ExitUsage;
  // Set before the first kit, because from then on standard output carries palette text.
  if (!toFile) console.dataOnOut = true;
  if (intoFolder && !MakeOutputFolder(target, console)) return Status(console);

  EachKit(*kits, {"written", "written"}, console, [&](const QString& name) {
    KitFile kit;
    if (!ReadKitToLookAt(name, kit, console)) return false;
    // The name goes into the palette text, so it is made printable first: art/home.fsh gives home,
    // and "-" gives standard input.
    const std::string kitName =
        Printable(name == "-" ? KitShown(name) : std::filesystem::path(FileBytes(name)).stem().string());
    RGBQUAD palette[PaletteEntries];
    // Relies on ReadKitToLookAt having accepted the content; the array has room for every entry,
    // not just the kit range.
    CopyKitPalette(kit.Bytes, palette);
    const std::string text = format == Jasc ? JascPaletteText(kitName, palette) : GimpPaletteText(kitName, palette);
    // For home.fsh and the folder out this gives out/home.gpl. The "-" sends WriteOutputFile to
    // standard output, where palettes of several kits follow one another.
    const QString file = !toFile    ? QString("-")
                         : intoFolder ? QDir(target).filePath(names->at(kits->indexOf(name)) + "." + format)
                                      : target;
    if (!WriteOutputFile(file, {text.begin(), text.end()}, parser.isSet("force"), console)) return false;
    // Only files in a folder are named on success, since there the command chose the names; a
    // single file was named by the user.
    if (intoFolder) Say(console, FileBytes(file));
    return true;
  });
  return Status(console);
}

}  // namespace

const Command& PaletteCommand() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. The option names must match those that RunPalette, RunSet and KitWriteOrderOf look up,
  // the --format values must equal Gimp and Jasc, and --entry must stay repeatable because Entries
  // reads all its values.
  static const Command command = {
      "palette",
      "[--format gpl|pal] [-o FILE|DIR] [--set FILE] [--entry N=#rrggbb]... [--dry-run] [--force] "
      "[--backup[=simple|numbered]] KIT...",
      "write a kit's 256 colours as a GIMP or JASC palette, or set the kit range",
      "Writes the kit's 256 colours as a palette file: GIMP (.gpl) or JASC (.pal), chosen by FILE's extension "
      "or by --format; without -o, or with -o -, on standard output (GIMP unless --format pal). Entries 192 to "
      "255, the kit range, are named as such in a GIMP palette; a JASC palette holds the 256 colours and "
      "nothing else.\n\n"
      "With several kits, -o names a folder, and each kit's palette is written into it named after the kit "
      "(home.gpl for home.fsh); without -o the palettes follow one another on standard output. KIT may be - to "
      "read one kit from standard input. An existing file is replaced only with --force.\n\n"
      "--set FILE writes the kit range (entries 192 to 255) of each KIT from a GIMP or JASC palette or the "
      "colour table of an 8-bit picture, and nothing else: of 256 colours, entries 192 to 255 are taken; 64 "
      "colours are taken in order; any other number is refused. --entry N=#rrggbb sets entry N of the kit range, "
      "after --set. A palette written by this command and set again leaves the kit as it was, byte for byte. The "
      "pixels stay as they are: their images change colour. Each kit ends either completely written or as it "
      "was.",
      {{nullptr, "format", "FORMAT", "gpl (GIMP, the default) or pal (JASC)", ValueKind::Word, {"gpl", "pal"}},
       {"o", "output", "FILE", "the palette file (NAME.gpl or NAME.pal), the folder for several kits, or - for "
                               "standard output", ValueKind::File},
       {nullptr, "set", "FILE", "write the kit range from FILE: a .gpl, a .pal or an 8-bit picture", ValueKind::File},
       {nullptr, "entry", "N=#rrggbb", "set entry N (192 to 255) of the kit range; give it for each entry",
        ValueKind::None, {}, ValueRule::Repeatable},
       {nullptr, "dry-run", nullptr, "with --set or --entry: say what would be written, and write nothing"},
       {nullptr, "force", nullptr, "replace a file of the same name; with --set or --entry, write into a kit whose "
                                   "directory disagrees with the fixed layout"},
       BackupOption()},
      RunPalette};
  return command;
}

}  // namespace kitcli
