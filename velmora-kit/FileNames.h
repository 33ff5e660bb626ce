#pragma once
// File names from the command line as the bytes the system gave. Qt's own decoding turns a
// name that is not valid UTF-8 into another name (each stray byte U+FFFD), so that the file
// could not be opened; here each stray byte is kept as a lone surrogate (U+DC80 to U+DCFF),
// as Python's file names do, and comes back as the same byte. QJsonDocument writes such a
// character as "\udcNN".

#include <QString>

#include <string>
#include <string_view>

namespace kitcli {

// An argument as the system gave it, as text for the parser.
QString ArgumentText(std::string_view bytes);

// The bytes of a name that ArgumentText made: what the system's calls take.
std::string FileBytes(const QString& name);

// The name for messages: its bytes, escaped for the terminal.
std::string Shown(const QString& name);

}  // namespace kitcli
