// How the panel writes a file the user asked for: always under a temporary name beside the
// target, renamed over it only when whole, so a failed or full-disk save leaves an existing file
// as it was and no partial file behind. Also the rules that turn what a save dialog returned into
// the name written.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include "platform/Status.h"

namespace messagefile {

// Writes `bytes` to `target` beside it and renames; the target gets `permissions`, plus the
// execute bits wherever it may be read when its name ends in ".exe" (case ignored).
platform::Status WriteWhole(const QString& target, const QByteArray& bytes,
                            QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ReadGroup |
                                                                   QFileDevice::ReadOther);

// Copies go through platform::CopyFileOverwrite, which writes the same way.

// The extension of each entry of a dialog filter "description|*.ext|description|*.ext", in
// order, lower case without the dot ("exe", "avi"); entries with no single extension give "".
QStringList FilterExtensions(const QString& filter);

// What a save dialog's answer becomes: a typed extension naming one of the filter's entries
// chooses that entry (case ignored); any other name gets the chosen entry's extension added.
struct SaveName {
  QString fileName;
  int filterIndex = 1;
};
SaveName ResolveSaveName(const QString& typed, const QString& filter, int filterIndex);

}  // namespace messagefile
