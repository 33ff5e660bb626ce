// velmora-kit info: what a kit file holds, without writing to it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kit/FshDirectory.h"
#include "kit/KitCommit.h"
#include "platform/FileStream.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/KitReading.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "info", "[--json] KIT...", "look inside kit files",
    "For each kit file: whether an export can use it (or why not), its size, its FSH\n"
    "directory as the file states it, whether the nine images stand where the fixed layout\n"
    "expects them, the 64 colours of the kit range (entries 192 to 255), and how many pixels\n"
    "of each image hold a colour outside that range. The files are only read."};

constexpr int ColoursPerLine = 8;

struct KitReport {
  std::string file;
  std::int64_t size = 0;
  std::string problem;  // why an export cannot use it; empty when it can
  FshDirectory directory;
  std::optional<KitSlot> misplaced;
  std::vector<QRgb> kitRange;
  std::vector<std::pair<std::string, std::int64_t>> outside;  // by slot
};

KitReport Inspect(const std::string& file, const std::vector<std::uint8_t>& kit) {
  KitReport report;
  report.file = file;
  report.size = std::int64_t(kit.size());
  report.problem = KitFileProblem(file);
  report.directory = ReadFshDirectory(kit);
  report.misplaced = FirstMisplacedSlot(report.directory);
  const std::vector<QRgb> colours = KitColours(kit);
  report.kitRange.assign(colours.begin() + KitRangeStart, colours.end());
  for (const KitSlot& slot : KitLayout) {
    const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
    report.outside.emplace_back(KitSlotName(slot), std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) {
                                  return v < KitRangeStart;
                                }));
  }
  return report;
}

template <class T>
QJsonValue OrNull(const std::optional<T>& value) {
  return value ? QJsonValue(int(*value)) : QJsonValue();
}

QJsonObject ToJson(const KitReport& report) {
  QJsonObject object;
  object["file"] = QString::fromStdString(report.file);
  object["usable"] = report.problem.empty();
  object["problem"] = report.problem.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(report.problem));
  object["size"] = qint64(report.size);
  object["signature"] = QString::fromLatin1(report.directory.Signature);
  object["stated_size"] = qint64(report.directory.StatedSize);
  object["stated_entries"] = qint64(report.directory.StatedCount);
  object["tag"] = QString::fromLatin1(report.directory.Tag);
  QJsonArray entries;
  for (const FshEntry& entry : report.directory.Entries)
    entries.append(QJsonObject{{"name", QString::fromLatin1(entry.Name)},
                               {"offset", qint64(entry.Offset)},
                               {"code", OrNull(entry.Code)},
                               {"width", OrNull(entry.Width)},
                               {"height", OrNull(entry.Height)}});
  object["entries"] = entries;
  object["layout_ok"] = !report.misplaced;
  object["misplaced_slot"] =
      report.misplaced ? QJsonValue(QString::fromStdString(KitSlotName(*report.misplaced))) : QJsonValue();
  QJsonArray range;
  for (const QRgb colour : report.kitRange) range.append(QString::fromStdString(HexColour(colour)));
  object["kit_range"] = range;
  QJsonObject outside;
  for (const auto& [slot, count] : report.outside) outside[QString::fromStdString(slot)] = qint64(count);
  object["outside_kit_range"] = outside;
  return object;
}

QJsonObject UnreadableJson(const std::string& file, const std::string& reason) {
  const std::string problem = KitFileProblem(file);
  return QJsonObject{{"file", QString::fromStdString(file)},
                     {"usable", false},
                     {"problem", QString::fromStdString(problem.empty() ? KitReadProblem(reason) : problem)},
                     {"layout_ok", false},
                     {"entries", QJsonArray()},
                     {"kit_range", QJsonArray()}};
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

template <class T>
std::string Field(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "?";
}

void PrintText(const KitReport& report, std::ostream& out) {
  out << Printable(report.file) << "\n";
  out << "  export: " << (report.problem.empty() ? "usable" : "not usable: " + report.problem) << "\n";
  out << "  size: " << report.size << " bytes\n";
  const FshDirectory& d = report.directory;
  out << "  directory: signature \"" << Printable(d.Signature) << "\", stated size " << d.StatedSize << ", "
      << d.StatedCount << " entries, tag \"" << Printable(d.Tag) << "\"\n";
  for (const FshEntry& entry : d.Entries)
    out << "    " << Printable(entry.Name) << "  header at " << entry.Offset << "  code "
        << (entry.Code ? Hex(*entry.Code) : "?") << "  " << Field(entry.Width) << " x " << Field(entry.Height)
        << "\n";
  if (d.Entries.size() < d.StatedCount)
    out << "    (the file holds only " << d.Entries.size() << " of the stated entries)\n";
  if (!report.misplaced)
    out << "  layout: every image stands where the fixed layout expects it\n";
  else
    out << "  layout: differs at " << KitSlotName(*report.misplaced) << ": no entry's header starts at "
        << report.misplaced->Offset - std::int32_t(FshEntryHeaderBytes) << " with that width and height\n";
  out << "  kit range (entries " << KitRangeStart << " to " << PaletteEntries - 1 << "):";
  for (std::size_t i = 0; i < report.kitRange.size(); ++i)
    out << (i % ColoursPerLine == 0 ? "\n    " : " ") << HexColour(report.kitRange[i]);
  out << "\n  pixels outside the kit range:\n";
  for (const auto& [slot, count] : report.outside) out << "    " << slot << ": " << count << "\n";
}

}  // namespace

int RunInfo(const QStringList& arguments, Console& console) {
  const QCommandLineOption json("json", "print one JSON array with an object per kit");
  QCommandLineParser parser;
  if (const auto done = ParseCommand(parser, Help, {json}, arguments, console)) return *done;
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.isEmpty()) return UsageError(Help, "no kit file given", console);

  QJsonArray reports;
  for (const QString& name : kits) {
    const std::string file = name.toStdString();
    std::vector<std::uint8_t> kit;
    std::string reason;
    if (!ReadWholeFile(file, kit, KitFileMaxSize, reason)) {
      Fail(console, file, "Cannot read " + file + ": " + reason + ".");
      // Still one object per kit, so that a script can pair them with its list.
      if (parser.isSet(json)) reports.append(UnreadableJson(file, reason));
      continue;
    }
    const KitReport report = Inspect(file, kit);
    if (parser.isSet(json))
      reports.append(ToJson(report));
    else
      PrintText(report, console.out);
  }
  if (parser.isSet(json)) console.out << QJsonDocument(reports).toJson(QJsonDocument::Indented).toStdString();
  return Status(console);
}

}  // namespace kitcli
