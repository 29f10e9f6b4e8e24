/*
 * Shows pictures on a child Surface widget laid over a target. Begin and Draw both create the
 * surface when there is none or the target has changed. Draw converts the bits with DibToImage,
 * keeps the result as the last picture and has the surface paint the chosen source rectangle
 * scaled over its whole area. Close deletes the surface.
 */
#include "capture/capvideo/DrawDib.h"

#include <QPainter>

namespace capture {

class DrawDib::Surface : public QWidget {
 public:
  explicit Surface(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the target underneath. The surface paints every pixel itself,
    // which is why it is marked opaque.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void showPicture(const QImage& picture, QRect source) {
    picture_ = picture;
    source_ = source;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Before the first picture arrives, the surface shows plain black.
    if (picture_.isNull()) {
      painter.fillRect(rect(), Qt::black);
      return;
    }
    painter.drawImage(rect(), picture_, source_);
  }

 private:
  QImage picture_;
  QRect source_;
};

DrawDib::~DrawDib() { Close(); }

bool DrawDib::Begin(QWidget* target, int dstWidth, int dstHeight, const ovvideo::BitmapInfoHeader* format, int,
                    int, uint32_t) {
  if (target == nullptr || format == nullptr || format->biBitCount != 24 || dstWidth <= 0 || dstHeight <= 0) {
    return false;
  }
  // A surface on another target is deleted, so at most one surface exists at a time.
  if (!surface_ || surface_->parentWidget() != target) {
    Close();
    surface_ = new Surface(target);
  }
  surface_->setGeometry(0, 0, dstWidth, dstHeight);
  surface_->show();
  surface_->raise();
  return true;
}

bool DrawDib::Draw(QWidget* target, int xDst, int yDst, int dstWidth, int dstHeight,
                   const ovvideo::BitmapInfoHeader* format, const void* bits, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, uint32_t) {
  if (target == nullptr || format == nullptr || bits == nullptr) return false;
  const QImage picture = ovvideo::DibToImage(*format, static_cast<const uint8_t*>(bits));
  if (picture.isNull()) return false;
  if (!surface_ || surface_->parentWidget() != target) {
    Close();
    surface_ = new Surface(target);
    surface_->show();
  }
  surface_->setGeometry(xDst, yDst, dstWidth, dstHeight);
  last_ = picture;
  surface_->showPicture(picture, QRect(xSrc, ySrc, srcWidth, srcHeight));
  return true;
}

void DrawDib::Close() {
  // QPointer reads null once the surface has gone with its parent, so a surface already destroyed
  // is not deleted twice.
  if (surface_) delete surface_.data();
  surface_ = nullptr;
}

}  // namespace capture
