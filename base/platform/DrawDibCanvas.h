// The surface that shows the pictures drawn on a widget: a transparent child over the whole
// widget that keeps what was drawn and paints it whenever the widget repaints.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace platform {

// Created on the UI thread by the first draw onto the widget (DrawDib::draw).
class DrawDibCanvas : public QWidget {
  Q_OBJECT  // so that only a real canvas is ever found among the widget's children
      public : explicit DrawDibCanvas(QWidget* target);

  // The canvas of `target`, or null when nothing was drawn on it yet.
  static DrawDibCanvas* of(QWidget* target);

  // Draws `source` (a part of `picture`) into `destination` (target coordinates, stretched when
  // the sizes differ). On the UI thread only.
  void put(const QImage& picture, const QRect& destination, const QRect& source);

  // What has been drawn so far, transparent where nothing was.
  const QImage& contents() const { return canvas_; }
  void clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitTarget();
  QImage canvas_;
};

}  // namespace platform
