// The skinned push button: paints no background of its own unless told to (the parent's picture
// shows through), draws a glyph cut from a strip of one to four cells (normal, disabled, pressed),
// an optional bevel frame and caption, can latch pressed (`Down`) and be dragged (`Movable`).
#pragma once

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/ControlEvents.h"
#include "controls/TColor.h"
#include "controls/TMaskedImageList.h"

namespace controls {

enum TFrameStyle { fsRegular, fsIndent, fsExplorer, fsNone, fsLight, fsDark, fsMono };

enum TTextAlign {
  ttaTopLeft,
  ttaTop,
  ttaTopRight,
  ttaRight,
  ttaBottomRight,
  ttaBottom,
  ttaBottomLeft,
  ttaLeft,
  ttaCenter
};

class TTransparentButton : public QWidget {
  Q_OBJECT
 public:
  explicit TTransparentButton(QWidget* parent = nullptr);
  ~TTransparentButton() override;

  // The glyph strip. Assigning copies the picture and re-cuts the cells: a strip whose width is
  // a multiple of its height sets NumGlyphs to the quotient (1 when above 4).
  const QImage& Glyph() const { return glyph_; }
  void setGlyph(const QImage& glyph);

  int NumGlyphs() const { return numGlyphs_; }  // 1..4
  void setNumGlyphs(int value);                 // stores and repaints; does not re-cut

  TFrameStyle FrameStyle() const { return frameStyle_; }
  void setFrameStyle(TFrameStyle value);
  bool Transparent() const { return transparent_; }
  void setTransparent(bool value);
  const QString& Caption() const { return caption_; }
  void setCaption(const QString& value);            // '&' marks the accelerator letter
  int BorderWidth() const { return borderWidth_; }  // pixels
  void setBorderWidth(int value);
  bool Down() const { return down_; }
  void setDown(bool value);
  bool WordWrap() const { return wordWrap_; }
  void setWordWrap(bool value);
  int Spacing() const { return spacing_; }  // pixels
  void setSpacing(int value);
  TTextAlign TextAlign() const { return textAlign_; }
  void setTextAlign(TTextAlign value);

  bool AutoGray() const { return autoGray_; }
  void setAutoGray(bool value) { autoGray_ = value; }
  bool ShowPressed() const { return showPressed_; }
  void setShowPressed(bool value) { showPressed_ = value; }
  bool Movable() const { return movable_; }
  void setMovable(bool value) { movable_ = value; }
  QMenu* PopUpMenu() const { return popUpMenu_; }  // not owned; cleared when the menu goes
  void setPopUpMenu(QMenu* menu) { popUpMenu_ = menu; }

  // Raises OnClick.
  virtual void Click();

  // A dialog character: when `key` is the caption's accelerator letter (case-insensitive) and
  // the button is enabled, clicks and returns true; otherwise returns false.
  bool DialogChar(QChar key);

  // The cut glyph: cells 0..n-1, then the gray image (count - 2), then the disabled image.
  const TMaskedImageList& GlyphList() const { return glyphList_; }
  // Index of the glyph list entry that painting would draw now.
  int GlyphIndex() const;

  // Interaction state, readable for the owner and for tests.
  bool IsCaptured() const { return captured_; }
  bool IsTracking() const { return tracking_; }
  bool IsDrawnPressed() const { return drawnPressed_; }
  bool IsMouseInside() const { return mouseInside_; }

  // The gray and disabled images made from a glyph cell.
  static QImage MakeGrayImage(const QImage& cell);
  static QImage MakeDisabledImage(const QImage& cell);

  platform::TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  platform::TNotifyEvent OnMouseEnter;
  platform::TNotifyEvent OnMouseExit;

 protected:
  virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void Paint(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void cutGlyph();
  void updateShortcut();
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }

  QImage glyph_;
  int numGlyphs_ = 1;
  TFrameStyle frameStyle_ = fsExplorer;
  bool transparent_ = true;
  QString caption_;
  int borderWidth_ = 1;
  bool down_ = false;
  bool wordWrap_ = false;
  int spacing_ = 2;
  TTextAlign textAlign_ = ttaCenter;
  bool autoGray_ = true;
  bool showPressed_ = true;
  bool movable_ = false;
  QPointer<QMenu> popUpMenu_;

  bool captured_ = false;      // a press is being handled
  bool tracking_ = false;      // moves update the drawn-pressed state
  bool drawnPressed_ = false;  // drawn in the pressed look
  bool mouseInside_ = false;
  bool clickPending_ = false;  // a left press on the button awaits its release
  int dragX_ = 0;              // press point when Movable, button coordinates
  int dragY_ = 0;
  int shortcutId_ = 0;
  TMaskedImageList glyphList_;
};

}  // namespace controls
