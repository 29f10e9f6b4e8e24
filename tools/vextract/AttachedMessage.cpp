/*
 * Reads a whole file into memory and runs the message check over its bytes. The result is Broken
 * when the file cannot be opened or fails the check, with a one-line reason. Otherwise it is None
 * when the check reports an empty message, or Present with the summary and the file's bytes kept.
 */
#include "AttachedMessage.h"

#include <QFile>

#include <span>

namespace vextract {

// /proc/self/exe is a symbolic link to the running executable, so its target is this program's own
// path.
QString OwnProgramPath() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

AttachedMessage FindAttachedMessage(const QString& path) {
  AttachedMessage found;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    found.state = AttachedMessage::State::Broken;
    found.problem = "cannot open " + path.toStdString() + ": " + file.errorString().toStdString();
    return found;
  }
  found.file = file.readAll();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(found.file.constData()),
                                       static_cast<size_t>(found.file.size()));
  const auto checked = messagefile::CheckMessage(bytes);
  if (!checked) {
    found.state = AttachedMessage::State::Broken;
    found.problem = checked.error().error().toStdString();
    // Only a Present result keeps the bytes; Broken and None give them up.
    found.file.clear();
    return found;
  }
  found.summary = checked.value();
  found.state =
      found.summary.empty ? AttachedMessage::State::None : AttachedMessage::State::Present;
  if (found.state == AttachedMessage::State::None) found.file.clear();
  return found;
}

}  // namespace vextract
