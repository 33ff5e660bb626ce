/*
 * Carries file names between the system's bytes and QString so that bytes which are not valid
 * UTF-8 survive the round trip. ArgumentText maps such a byte to 0xDC00 plus its value, and
 * FileBytes maps it back; Shown escapes what FileBytes returns. The two mappings have to change
 * together.
 */
#include "velmora-kit/FileNames.h"

#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

constexpr char16_t EscapedByteBase = 0xDC00;

// U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F)),
        out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

QString ArgumentText(std::string_view bytes) {
  QString text;
  text.reserve(qsizetype(bytes.size()));
  while (!bytes.empty()) {
    char32_t c = 0;
    const std::size_t length = Utf8Sequence(bytes, c);
    // Only one byte is taken, so decoding resumes at the very next one; the byte FF becomes
    // U+DCFF.
    if (length == 0) {
      text += QChar(char16_t(EscapedByteBase + static_cast<unsigned char>(bytes[0])));
      bytes.remove_prefix(1);
      continue;
    }
    const char32_t one[1] = {c};
    text += QString::fromUcs4(one, 1);
    bytes.remove_prefix(length);
  }
  return text;
}

std::string FileBytes(const QString& name) {
  std::string bytes;
  bytes.reserve(std::size_t(name.size()));
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    // Pairs come first: the low half of a real pair may itself lie between DC80 and DCFF and would
    // otherwise be taken for a kept byte.
    if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
      ++i;
    } else if (unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xFF) {
      bytes += char(unit - EscapedByteBase);
    } else if (QChar::isSurrogate(unit)) {
      // Any other lone surrogate has no UTF-8 form and stands for no byte.
      AppendUtf8(bytes, 0xFFFD);
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

std::string Shown(const QString& name) { return Printable(FileBytes(name)); }

}  // namespace kitcli
