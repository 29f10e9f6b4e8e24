/*
 * Implements a button that paints its frame, glyph and caption over whatever lies beneath it. The
 * glyph strip is cut into glyphList_ cells, followed by a generated gray image and a generated
 * disabled image, and GlyphIndex picks one of them for the current state. Qt mouse events are
 * passed to the virtual MouseDown, MouseMove and MouseUp, which share captured_, tracking_,
 * drawnPressed_ and clickPending_. changeEvent clears that state when the button is disabled. The
 * caption's mnemonic is grabbed as a shortcut, and both the shortcut and DialogChar click through
 * the same accelerator check.
 */
#include "controls/TTransparentButton.h"

#include <algorithm>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include "controls/PixelCanvas.h"

namespace controls {
namespace {

// The letter after the first single '&' of a caption ("&&" is a literal ampersand).
QChar accelerator(const QString& caption) {
  // Stopping one character short makes a trailing '&' yield nothing. For example, "Save && &Quit"
  // skips the doubled pair and returns 'Q'.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return QChar();
}

}  // namespace

TTransparentButton::TTransparentButton(QWidget* parent) : QWidget(parent) {
  resize(40, 40);
  setMouseTracking(true);  // moves without a pressed button reach OnMouseMove too
  // Neither the opaque flag nor auto-fill is set, so nothing is filled before Paint runs; with
  // Transparent set, the parent's content stays visible around the glyph.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
}

TTransparentButton::~TTransparentButton() = default;

void TTransparentButton::setGlyph(const QImage& glyph) {
  glyph_ = glyph.copy();
  cutGlyph();
}

void TTransparentButton::cutGlyph() {
  // Scheduled first, so a picture with no height still repaints even though nothing is cut.
  update();
  if (glyph_.height() < 1) return;
  // An 80x20 strip gives four cells, a 120x20 strip gives a quotient of 6 and so one cell, and a
  // 50x20 strip keeps the current NumGlyphs.
  if (glyph_.width() % glyph_.height() == 0) {
    const int quotient = glyph_.width() / glyph_.height();
    setNumGlyphs(quotient > 4 ? 1 : quotient);
  }
  glyphList_.clear();
  // Integer division: with a 50-pixel strip and 2 glyphs each cell is 25 pixels wide; any leftover
  // columns are ignored.
  const int cellWidth = glyph_.width() / numGlyphs_;
  QImage gray;
  QImage disabled;
  for (int i = 0; i < numGlyphs_; ++i) {
    const QImage cell = glyph_.copy(i * cellWidth, 0, cellWidth, glyph_.height())
                            .convertToFormat(QImage::Format_RGB32);
    // The gray and disabled images are both made from the first cell only.
    if (i == 0) {
      gray = MakeGrayImage(cell);
      disabled = MakeDisabledImage(cell);
    }
    glyphList_.addMaskedByBottomLeft(cell);
  }
  // Appending these after the cells puts gray at count-2 and disabled at count-1, the positions
  // GlyphIndex uses.
  glyphList_.addMaskedByBottomLeft(gray);
  glyphList_.addMaskedByBottomLeft(disabled);
}

QImage TTransparentButton::MakeGrayImage(const QImage& cell) {
  QImage gray = cell.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < gray.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
    for (int x = 0; x < gray.width(); ++x) {
      // Red weighs 11 and blue 30, as the skins were drawn for.
      const int g = (11 * qRed(line[x]) + 59 * qGreen(line[x]) + 30 * qBlue(line[x])) / 100;
      line[x] = qRgb(g, g, g);
    }
  }
  return gray;
}

QImage TTransparentButton::MakeDisabledImage(const QImage& cell) {
  const QImage source = cell.convertToFormat(QImage::Format_RGB32);
  QImage result(source.size(), QImage::Format_RGB32);
  // Every pixel that is not ink keeps the button face colour.
  result.fill(toQColor(clBtnFace));
  if (source.isNull()) return result;
  // Ink: every pixel that is neither white nor the top-left pixel's colour.
  const QRgb background = source.pixel(0, 0) & 0xFFFFFF;
  auto ink = [&](int x, int y) {
    const QRgb p = source.pixel(x, y) & 0xFFFFFF;
    return p != 0xFFFFFF && p != background;
  };
  const QRgb highlight = toQColor(clBtnHighlight).rgb();
  const QRgb shadow = toQColor(clBtnShadow).rgb();
  // The ink one pixel right and down in the highlight colour, then in place in the shadow colour.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      if (ink(x, y) && x + 1 < result.width() && y + 1 < result.height())
        result.setPixel(x + 1, y + 1, highlight);
  // The second pass overwrites any highlight that lands on ink itself, so the shadow stays on top
  // and the glyph looks embossed.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      if (ink(x, y)) result.setPixel(x, y, shadow);
  return result;
}

void TTransparentButton::setNumGlyphs(int value) {
  // For example, 0 becomes 1 and 7 becomes 4. glyphList_ is not re-cut, so it keeps the old cells
  // until the next setGlyph.
  value = std::clamp(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  update();
}

void TTransparentButton::setFrameStyle(TFrameStyle value) {
  if (value == frameStyle_) return;
  frameStyle_ = value;
  update();
}

void TTransparentButton::setTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  update();
}

void TTransparentButton::setCaption(const QString& value) {
  if (value == caption_) return;
  caption_ = value;
  updateShortcut();
  update();
}

void TTransparentButton::setBorderWidth(int value) {
  if (value == borderWidth_) return;
  borderWidth_ = value;
  update();
}

void TTransparentButton::setDown(bool value) {
  if (value == down_) return;
  down_ = value;
  // A latched button is tracked and drawn pressed at once; MouseUp leaves these flags alone while
  // Down is set.
  tracking_ = value;
  drawnPressed_ = value;
  repaint();
}

void TTransparentButton::setWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  update();
}

void TTransparentButton::setSpacing(int value) {
  if (value == spacing_) return;
  spacing_ = value;
  update();
}

void TTransparentButton::setTextAlign(TTextAlign value) {
  if (value == textAlign_) return;
  textAlign_ = value;
  update();
}

void TTransparentButton::updateShortcut() {
  // The previous grab is released first, so a caption change never leaves a stale shortcut; a
  // caption without a mnemonic leaves the id at 0.
  if (shortcutId_ != 0) releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
  if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
}

void TTransparentButton::Click() {
  if (OnClick) OnClick(this);
}

bool TTransparentButton::DialogChar(QChar key) {
  const QChar letter = accelerator(caption_);
  // A null letter means the caption has no accelerator.
  if (letter.isNull() || !isEnabled()) return false;
  if (letter.toUpper() != key.toUpper()) return false;
  Click();
  return true;
}

// ---- mouse ----

void TTransparentButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                   int y) {
  // captured_ makes a second press ignored until MouseUp releases the first, including presses
  // during the pop-up menu's own event loop.
  if (!isEnabled() || captured_) return;
  captured_ = true;
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (movable_) {
    dragX_ = x;
    dragY_ = y;
  }
  // A press outside the widget, for example from a derived caller, captures but does not start
  // tracking.
  if (inside(x, y)) {
    tracking_ = true;
    drawnPressed_ = true;
    repaint();
  }
  if (popUpMenu_) {
    // exec blocks until the menu closes; MouseUp is then called here because the closing release
    // went to the menu.
    popUpMenu_->exec(mapToGlobal(QPoint(0, height())));
    // The menu took the mouse; the release that closed it belongs to the menu, not to us.
    clickPending_ = false;
    MouseUp(button, shift, x, y);
  }
}

void TTransparentButton::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  if (!tracking_) return;
  // Coordinates are relative to the button, which moves with the cursor, so the press point stays
  // under the pointer.
  if (movable_) move(pos() + QPoint(x - dragX_, y - dragY_));
  // While tracking, the pressed look follows whether the pointer is over the button, and a repaint
  // happens only when the look changes.
  if (inside(x, y)) {
    if (!drawnPressed_) {
      drawnPressed_ = true;
      repaint();
    }
  } else if (drawnPressed_) {
    drawnPressed_ = false;
    repaint();
  }
}

void TTransparentButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                 int y) {
  if (!isEnabled() || !captured_) return;
  captured_ = false;
  // Capture ends, but tracking_ and drawnPressed_ stay set and OnMouseUp is not raised.
  if (down_) return;  // a latched button stays drawn pressed
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  tracking_ = false;
  drawnPressed_ = false;
  repaint();
}

void TTransparentButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  const QPoint p = event->position().toPoint();
  // Set before MouseDown, so the pop-up menu path can cancel the click.
  if (event->button() == Qt::LeftButton) clickPending_ = true;
  MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TTransparentButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  const QPoint p = event->position().toPoint();
  MouseMove(event->modifiers(), p.x(), p.y());
}

void TTransparentButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && clickPending_) {
    clickPending_ = false;
    // OnClick runs before MouseUp, while the button is still drawn pressed, and only for a release
    // over the button.
    if (inside(p.x(), p.y())) Click();
  }
  MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TTransparentButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!isEnabled()) return;
  mouseInside_ = true;
  if (OnMouseEnter) OnMouseEnter(this);
  // Only the Explorer style changes its look on hover.
  if (frameStyle_ == fsExplorer) repaint();
}

void TTransparentButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!isEnabled()) return;
  mouseInside_ = false;
  if (OnMouseExit) OnMouseExit(this);
  if (frameStyle_ == fsExplorer) repaint();
}

void TTransparentButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  // Clearing every interaction flag means a press interrupted by disabling can never complete as a
  // click.
  if (!isEnabled()) {
    drawnPressed_ = false;
    tracking_ = false;
    captured_ = false;
    mouseInside_ = false;
    clickPending_ = false;
  } else {
    // A latched button enabled again shows its latch, as setting Down did.
    tracking_ = down_;
    drawnPressed_ = down_;
  }
  repaint();
}

bool TTransparentButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    // Id 0 means no shortcut was grabbed, so it never matches.
    if (shortcut->shortcutId() == shortcutId_ && shortcutId_ != 0) {
      const QChar letter = accelerator(caption_);
      // DialogChar also checks that the button is enabled; when it declines, the event falls
      // through to QWidget.
      if (!letter.isNull() && DialogChar(letter)) return true;
    }
  }
  return QWidget::event(event);
}

// ---- painting ----

int TTransparentButton::GlyphIndex() const {
  // With two cells, 0 is enabled and 1 disabled; with three or more, 1 is disabled, 2 pressed and
  // 0 otherwise.
  int index = 0;
  if (numGlyphs_ == 2) {
    index = isEnabled() ? 0 : 1;
  } else if (numGlyphs_ >= 3) {
    index = !isEnabled() ? 1 : drawnPressed_ ? 2 : 0;
  }
  const int count = glyphList_.count();
  // With Explorer style and AutoGray, the gray image replaces any cell while the pointer is
  // outside.
  if (frameStyle_ == fsExplorer && autoGray_ && !mouseInside_) index = count - 2;
  // A single-cell strip has no disabled cell, so the generated disabled image is used; this check
  // runs last and wins.
  if (!isEnabled() && numGlyphs_ == 1) index = count - 1;
  return index;
}

void TTransparentButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

void TTransparentButton::Paint(QPainter& painter) {
  PixelCanvas canvas(painter);
  const int W = width();
  const int H = height();

  // The outline is drawn as a filled rectangle when opaque, or as a bevel alone when Transparent
  // so the parent shows inside it.
  switch (frameStyle_) {
    case fsRegular:
      if (!transparent_) {
        canvas.rectangle({1, 1, W, H}, clBlack, borderWidth_, clBtnFace);
      } else {
        Box outline{1, 1, W, H};
        canvas.bevel(outline, clBlack, clBlack, borderWidth_);
      }
      break;
    case fsIndent: {
      if (!transparent_) {
        canvas.rectangle({0, 0, W - 1, H - 1}, clBtnShadow, borderWidth_, clBtnFace);
      } else {
        Box outline{0, 0, W - 1, H - 1};
        canvas.bevel(outline, clBtnShadow, clBtnShadow, borderWidth_);
      }
      Box light{1, 1, W, H};
      canvas.bevel(light, clBtnHighlight, clBtnHighlight, borderWidth_);
      break;
    }
    default:
      if (!transparent_) canvas.fill({0, 0, W, H}, clBtnFace);
      break;
  }

  Box r{0, 0, W, H};
  // For Explorer, the pressed bevel appears only while hovered or latched; with ShowPressed off,
  // Explorer draws a raised bevel instead.
  if (drawnPressed_ && frameStyle_ != fsNone) {
    switch (frameStyle_) {
      case fsRegular:
      case fsIndent:
        if (showPressed_) {
          canvas.bevel(r, clBlack, clBtnHighlight, borderWidth_);
          canvas.bevel(r, clBtnShadow, clBtnFace, borderWidth_);
        }
        break;
      case fsExplorer:
        if (mouseInside_ || down_) {
          if (showPressed_)
            canvas.bevel(r, clBtnShadow, clBtnHighlight, borderWidth_);
          else
            canvas.bevel(r, clBtnHighlight, clBtnShadow, borderWidth_);
        }
        break;
      case fsLight:
        if (showPressed_) canvas.bevel(r, clBtnShadow, clBtnHighlight, 1);
        break;
      case fsDark:
        if (showPressed_) canvas.bevel(r, cl3DDkShadow, clBtnFace, 1);
        break;
      case fsMono:
        if (showPressed_) canvas.bevel(r, cl3DDkShadow, clBtnHighlight, 1);
        break;
      default:
        break;
    }
  }
  // Raised bevels for the resting state; Explorer draws one only on hover.
  if (!drawnPressed_) {
    switch (frameStyle_) {
      case fsRegular:
        canvas.bevel(r, clBtnHighlight, clBlack, borderWidth_);
        canvas.bevel(r, clBtnFace, clBtnShadow, borderWidth_);
        break;
      case fsIndent:
        canvas.bevel(r, clBtnShadow, clBtnHighlight, borderWidth_);
        break;
      case fsExplorer:
        if (mouseInside_) canvas.bevel(r, clBtnHighlight, clBtnShadow, borderWidth_);
        break;
      case fsNone:
        break;
      case fsLight:
        canvas.bevel(r, clBtnHighlight, clBtnShadow, 1);
        break;
      case fsDark:
        canvas.bevel(r, clBtnFace, cl3DDkShadow, 1);
        break;
      case fsMono:
        canvas.bevel(r, clBtnHighlight, cl3DDkShadow, 1);
        break;
    }
  }

  // Content layout.
  int cw = glyph_.width() / numGlyphs_;
  // cw is 0 when the strip is narrower than NumGlyphs pixels; the whole strip width is used
  // instead.
  if (cw <= 0) cw = glyph_.width();
  const int gh = glyph_.height();
  const int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic |
                        (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
  int tw = 0;
  int th = 0;
  if (!caption_.isEmpty()) {
    // Measuring inside the control rectangle makes word wrap break at the control's width.
    const QRect measured =
        QFontMetrics(font()).boundingRect(QRect(0, 0, W, H), textFlags, caption_);
    tw = measured.width();
    th = measured.height();
  }
  const int s = spacing_;
  int gx = (W - cw) / 2;
  int gy = 0;
  int dx = 0;
  int dy = 0;
  // TextAlign names where the caption goes, and the glyph takes the opposite side. For example,
  // with ttaTop, H=60, glyph height 16, spacing 2 and text height 14: gy=42 and dy=26.
  switch (textAlign_) {
    case ttaTopLeft:
      gy = H - gh - s;
      dx = s;
      dy = gy - th - s;
      break;
    case ttaTop:
      gy = H - gh - s;
      dx = W / 2 - tw / 2;
      dy = gy - th - s;
      break;
    case ttaTopRight:
      gy = H - gh - s;
      dx = W - tw - s;
      dy = gy - th - s;
      break;
    case ttaRight:
      gx = s;
      gy = (H - gh) / 2;
      dx = W - tw - s;
      dy = H / 2 - th / 2;
      break;
    case ttaBottomRight:
      gy = s;
      dx = W - tw - s;
      dy = gy + gh + s;
      break;
    case ttaBottom:
      gy = s;
      dx = W / 2 - tw / 2;
      dy = gy + gh + s;
      break;
    case ttaBottomLeft:
      gy = s;
      dx = s;
      dy = gy + gh + s;
      break;
    case ttaLeft:
      gx = W - cw - s;
      gy = (H - gh) / 2;
      dx = s;
      dy = H / 2 - th / 2;
      break;
    case ttaCenter:
      gy = (H - gh) / 2;
      dx = W / 2 - tw / 2;
      dy = H / 2 - th / 2;
      break;
  }
  // Pressed content shifts one pixel down and right, but only when ShowPressed is on.
  const bool shift = drawnPressed_ && showPressed_;

  if (!glyph_.isNull() && glyph_.width() > 0 && glyph_.height() > 0) {
    const QPoint at = QPoint(gx, gy) + (shift ? QPoint(1, 1) : QPoint());
    glyphList_.draw(painter, GlyphIndex(), at, transparent_, clBtnFace);
  }

  if (!caption_.isEmpty()) {
    QRect box(dx, dy, tw, th);
    if (shift) box.translate(1, 1);
    painter.setFont(font());
    painter.setBackgroundMode(Qt::TransparentMode);
    // The box is exactly the measured size, so clipping is turned off to keep the shifted or
    // embossed text whole.
    const int flags = textFlags | Qt::TextDontClip;
    if (isEnabled()) {
      painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
      painter.drawText(box, flags, caption_);
    } else {
      // The disabled caption is embossed: highlight one pixel down-right, then shadow in place on
      // top.
      painter.setPen(toQColor(clBtnHighlight));
      painter.drawText(box.translated(1, 1), flags, caption_);
      painter.setPen(toQColor(clBtnShadow));
      painter.drawText(box, flags, caption_);
    }
  }
}

}  // namespace controls
