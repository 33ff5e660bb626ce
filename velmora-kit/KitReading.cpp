#include "velmora-kit/KitReading.h"

#include "kit/KitExport.h"

namespace kitcli {

bool OpenKitToLookAt(const std::string& file, KitFile& kit, Console& console) {
  const Outcome opened = OpenKit(file, KitAccess::Look, kit);
  if (!kit.Notice.empty()) console.err << Printable(kit.Notice) << '\n';
  if (opened) return true;
  Fail(console, file, "Cannot read " + file + ": " + opened.Reason + ".");
  return false;
}

bool ReadKitToLookAt(const std::string& file, KitFile& kit, Console& console) {
  if (!OpenKitToLookAt(file, kit, console)) return false;
  if (const Outcome content = CheckKitBytes(kit.Bytes); !content) {
    Fail(console, file, KitRefusalText(file, content.Reason));
    return false;
  }
  return true;
}

}  // namespace kitcli
