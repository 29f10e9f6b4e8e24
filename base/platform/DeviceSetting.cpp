/*
 * Turns the text of CORVANA_DEVICES into a DeviceSetting; unrecognised text, including an empty or
 * unset variable, keeps the defaults with builtinOnly false.
 */
#include "platform/DeviceSetting.h"

#include <QStringList>
#include <QtGlobal>

namespace platform {

DeviceSetting ParseDeviceSetting(const QString& value) {
  const QString text = value.trimmed().toLower();
  const QString word = QStringLiteral("builtin");
  DeviceSetting setting;
  if (text == word) {
    setting.builtinOnly = true;
  } else if (text == QStringLiteral("webcams")) {
    setting.builtinOnly = true;
    setting.webcams = true;
  } else if (text.startsWith(word + u':')) {
    setting.builtinOnly = true;
    // Everything after "builtin:", split at ':'; "builtin:3:640x480" gives "3" and "640x480".
    const QStringList parts = text.mid(word.size() + 1).split(u':');
    bool ok = false;
    const int count = parts[0].trimmed().toInt(&ok);
    if (ok && count >= 1 && count <= kMaxBuiltinCameras) setting.builtinCameras = count;
    // A size is read only when exactly one part follows the count, so "builtin:2:640x480:x" keeps
    // the default size; lowering the case earlier lets "640X480" work.
    if (parts.size() == 2) {
      const QStringList size = parts[1].trimmed().split(u'x');
      bool okWidth = false;
      bool okHeight = false;
      const int width = size.size() == 2 ? size[0].toInt(&okWidth) : 0;
      const int height = size.size() == 2 ? size[1].toInt(&okHeight) : 0;
      // Each side must be 1..4096; a rejected size leaves the camera count as parsed.
      if (okWidth && okHeight && width > 0 && height > 0 && width <= 4096 && height <= 4096)
        setting.builtinCameraSize = QSize(width, height);
    }
  }
  return setting;
}

DeviceSetting CurrentDeviceSetting() {
  return ParseDeviceSetting(qEnvironmentVariable("CORVANA_DEVICES"));
}

}  // namespace platform
