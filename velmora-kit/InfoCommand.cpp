// velmora-kit info: what a kit file holds, without writing to it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/FshDirectory.h"
#include "kit/KitFile.h"
#include "kit/KitReport.h"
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

template <class T>
QJsonValue OrNull(const std::optional<T>& value) {
  return value ? QJsonValue(int(*value)) : QJsonValue();
}

QJsonObject ToJson(const std::string& file, const KitReport& report) {
  QJsonObject object;
  object["file"] = QString::fromStdString(file);
  object["usable"] = report.Problem.empty();
  object["problem"] = report.Problem.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(report.Problem));
  object["size"] = qint64(report.Size);
  object["signature"] = QString::fromLatin1(report.Directory.Signature);
  object["stated_size"] = qint64(report.Directory.StatedSize);
  object["stated_entries"] = qint64(report.Directory.StatedCount);
  object["tag"] = QString::fromLatin1(report.Directory.Tag);
  QJsonArray entries;
  for (const FshEntry& entry : report.Directory.Entries)
    entries.append(QJsonObject{{"name", QString::fromLatin1(entry.Name)},
                               {"offset", qint64(entry.Offset)},
                               {"code", OrNull(entry.Code)},
                               {"width", OrNull(entry.Width)},
                               {"height", OrNull(entry.Height)}});
  object["entries"] = entries;
  object["layout_ok"] = !report.Misplaced;
  object["misplaced_slot"] =
      report.Misplaced ? QJsonValue(QString::fromStdString(KitSlotName(*report.Misplaced))) : QJsonValue();
  QJsonArray range;
  for (const RGBQUAD& colour : report.KitRange) range.append(QString::fromStdString(HexColour(colour)));
  object["kit_range"] = range;
  QJsonObject outside;
  for (const auto& [slot, count] : report.Outside) outside[QString::fromStdString(slot)] = qint64(count);
  object["outside_kit_range"] = outside;
  return object;
}

QJsonObject UnreadableJson(const std::string& file, const std::string& reason) {
  // The export's own words where the name is the problem; otherwise that it cannot be read.
  std::error_code error;
  const Outcome usable = CheckKitFile(file);
  const bool aboutTheName = !usable && !std::filesystem::is_regular_file(file, error);
  return QJsonObject{{"file", QString::fromStdString(file)},
                     {"usable", false},
                     {"problem", QString::fromStdString(aboutTheName ? usable.Reason : KitReadProblem(reason))},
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

void PrintText(const std::string& file, const KitReport& report, std::ostream& out) {
  out << Printable(file) << "\n";
  out << "  export: " << (report.Problem.empty() ? "usable" : "not usable: " + report.Problem) << "\n";
  out << "  size: " << report.Size << " bytes\n";
  const FshDirectory& d = report.Directory;
  out << "  directory: signature \"" << Printable(d.Signature) << "\", stated size " << d.StatedSize << ", "
      << d.StatedCount << " entries, tag \"" << Printable(d.Tag) << "\"\n";
  for (const FshEntry& entry : d.Entries)
    out << "    " << Printable(entry.Name) << "  header at " << entry.Offset << "  code "
        << (entry.Code ? Hex(*entry.Code) : "?") << "  " << Field(entry.Width) << " x " << Field(entry.Height)
        << "\n";
  if (d.Entries.size() < d.StatedCount)
    out << "    (the file holds only " << d.Entries.size() << " of the stated entries)\n";
  if (!report.Misplaced)
    out << "  layout: every image stands where the fixed layout expects it\n";
  else
    out << "  layout: differs at " << KitSlotName(*report.Misplaced) << ": no entry's header starts at "
        << report.Misplaced->Offset - std::int32_t(FshEntryHeaderBytes) << " with that width and height\n";
  out << "  kit range (entries " << KitRangeStart << " to " << PaletteEntries - 1 << "):";
  for (std::size_t i = 0; i < report.KitRange.size(); ++i)
    out << (i % ColoursPerLine == 0 ? "\n    " : " ") << HexColour(report.KitRange[i]);
  out << "\n  pixels outside the kit range:\n";
  for (const auto& [slot, count] : report.Outside) out << "    " << slot << ": " << count << "\n";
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
    KitFile kit;
    const Outcome opened = OpenKit(file, KitAccess::Look, kit);
    if (!kit.Notice.empty()) console.err << Printable(kit.Notice) << '\n';
    if (!opened) {
      Fail(console, file, "Cannot read " + file + ": " + opened.Reason + ".");
      // Still one object per kit, so that a script can pair them with its list.
      if (parser.isSet(json)) reports.append(UnreadableJson(file, opened.Reason));
      continue;
    }
    const Outcome usable = CheckKitFile(file);
    const KitReport report = InspectKit(kit.Bytes, usable ? std::string() : usable.Reason);
    if (parser.isSet(json))
      reports.append(ToJson(file, report));
    else
      PrintText(file, report, console.out);
  }
  if (parser.isSet(json)) console.out << QJsonDocument(reports).toJson(QJsonDocument::Indented).toStdString();
  return Status(console);
}

}  // namespace kitcli
