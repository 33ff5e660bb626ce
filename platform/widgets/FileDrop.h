#pragma once
// What a drag from a file manager brings that a window can open: one local file.

#include <optional>
#include <string>

class QMimeData;

// The file's name when data names exactly one local file; none for several files, text, a
// remote address or a folder.
std::optional<std::string> DroppedFile(const QMimeData& data);
