#pragma once
// The user's own settings, kept between runs: QSettings in the user's config folder under
// the application's organisation and name (~/.config/velmora/velmora.conf on Linux), set by
// TApplication::Initialize. Keys are "Group/Name".

#include <string>

// The stored value, or fallback when there is none.
std::string ReadUserSetting(const std::string& key, const std::string& fallback = {});
// Stores value at once; false when the settings cannot be written (the reason is the
// system's, and nothing else depends on it).
bool WriteUserSetting(const std::string& key, const std::string& value);
