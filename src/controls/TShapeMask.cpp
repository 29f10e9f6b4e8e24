/*
 * Sets the mask picture from a file or from memory, and calls onChange after each assignment so
 * the owning shaper can reshape.
 */
#include "controls/TShapeMask.h"

#include <QFileInfo>
#include <QImageReader>

namespace controls {

platform::Status TShapeMask::setPicFile(const QString& path) {
  picFile_ = path;
  QImageReader reader(path);
  if (!resType_.isEmpty()) reader.setFormat(resType_.toLower().toLatin1());
  QImage loaded = reader.read();
  if (loaded.isNull() && !resType_.isEmpty()) {
    // The type is a hint; a file of another picture format still loads.
    QImageReader any(path);
    loaded = any.read();
  }
  image_ = loaded;
  // Runs before the failure check, so the owner is told of a failed load too and then finds Image
  // empty.
  if (onChange) onChange();
  if (image_.isNull()) {
    return platform::Status::failure(
        QStringLiteral("Cannot read the mask picture %1: %2").arg(path, reader.errorString()));
  }
  return platform::Status::success();
}

void TShapeMask::setImage(const QImage& image) {
  picFile_.clear();
  image_ = image.copy();
  if (onChange) onChange();
}

}  // namespace controls
