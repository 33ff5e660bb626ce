/*
 * Reads and writes single string values, each call through its own short-lived QSettings.
 */
#include "platform/widgets/Settings.h"

#include <QSettings>

#include "platform/gui/QtConvert.h"

std::string ReadUserSetting(const std::string& key, const std::string& fallback) {
  const QVariant value = QSettings().value(ToQString(key));
  return value.isValid() ? FromQString(value.toString()) : fallback;
}

bool WriteUserSetting(const std::string& key, const std::string& value) {
  QSettings settings;
  settings.setValue(ToQString(key), ToQString(value));
  // setValue() only queues the change; sync() attempts the write, so status() must come after it.
  settings.sync();
  return settings.status() == QSettings::NoError;
}
