/*
 * Reads the device choice from the CORVANA_DEVICES environment variable, ignoring letter case and
 * surrounding spaces: "builtin" or "builtin:N" asks for built-in devices only, and any other value
 * leaves the defaults.
 */
#include "platform/DeviceSetting.h"

#include <QtGlobal>

namespace platform {

DeviceSetting ParseDeviceSetting(const QString& value) {
  const QString text = value.trimmed().toLower();
  const QString word = QStringLiteral("builtin");
  DeviceSetting setting;
  if (text == word) {
    setting.builtinOnly = true;
  } else if (text.startsWith(word + u':')) {
    setting.builtinOnly = true;
    bool ok = false;
    const int count = text.mid(word.size() + 1).trimmed().toInt(&ok);
    // A count that is not a number, or lies outside 1..kMaxBuiltinCameras (e.g. "builtin:0"),
    // keeps the default count but still sets builtin-only.
    if (ok && count >= 1 && count <= kMaxBuiltinCameras) setting.builtinCameras = count;
  }
  return setting;
}

DeviceSetting CurrentDeviceSetting() { return ParseDeviceSetting(qEnvironmentVariable("CORVANA_DEVICES")); }

}  // namespace platform
