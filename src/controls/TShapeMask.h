// The mask picture of a window shaper: loaded from a bitmap file (PicFile) or given in memory.
// The shaper that owns it is told of every change so it can reshape its window.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "platform/Status.h"

namespace controls {

class TShapeMask {
 public:
  const QString& PicFile() const { return picFile_; }
  // Loads the mask from a picture file. On failure the mask is empty and the failure says why.
  platform::Status setPicFile(const QString& path);

  // The picture format of PicFile ("BMP"); empty lets the file's content decide.
  const QString& ResType() const { return resType_; }
  void setResType(const QString& type) { resType_ = type; }

  const QImage& Image() const { return image_; }
  void setImage(const QImage& image);  // a mask made in memory (PicFile is cleared)

  std::function<void()> onChange;  // set by the owning shaper

 private:
  QString picFile_;
  QString resType_;
  QImage image_;
};

}  // namespace controls
