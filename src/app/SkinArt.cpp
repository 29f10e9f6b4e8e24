/*
 * Draws the panel's skin graphics in code: strips of button cells with an icon or a word on a
 * face, an animated sound-meter strip, slider track and thumb, sunken wells and the window icon.
 * Button strips are painted antialiased on transparent ARGB and then passed through Harden. Harden
 * flattens each strip to opaque RGB32 and sets every mostly transparent pixel to the key colour
 * kKey. The rest of the panel can then use that colour as its see-through mask. The frame index
 * picks the look: 1 is disabled, 2 is pressed, and 0, 3 and any other value are normal.
 */
#include "app/SkinArt.h"

#include <QFont>
#include <algorithm>
#include <QPixmap>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace skinart {

namespace {

enum class Look { Normal, Disabled, Pressed };

// The disabled grey wins for every icon. Record is red in the normal and pressed looks; every
// other icon is near-black normally and green when pressed.
QColor IconColour(Icon icon, Look look) {
  if (look == Look::Disabled) return QColor(150, 152, 156);
  if (icon == Icon::Record)
    return look == Look::Pressed ? QColor(255, 60, 40) : QColor(200, 20, 20);
  if (look == Look::Pressed) return QColor(0, 200, 0);
  return QColor(30, 34, 40);
}

void DrawFace(QPainter& p, const QRectF& face, Look look) {
  QLinearGradient g(face.topLeft(), face.bottomLeft());
  switch (look) {
    case Look::Normal:
      g.setColorAt(0, QColor(250, 251, 253));
      g.setColorAt(1, QColor(176, 180, 188));
      break;
    case Look::Disabled:
      g.setColorAt(0, QColor(214, 215, 218));
      g.setColorAt(1, QColor(196, 197, 200));
      break;
    case Look::Pressed:
      g.setColorAt(0, QColor(120, 124, 132));
      g.setColorAt(1, QColor(170, 174, 182));
      break;
  }
  p.setPen(QPen(look == Look::Pressed ? QColor(40, 42, 46) : QColor(90, 94, 100), 1));
  p.setBrush(g);
  // Corners are rounded by 28% of each side, so a 21-pixel face gets a radius of 5.88.
  p.drawRoundedRect(face, face.width() * 0.28, face.height() * 0.28);
}

Look LookOf(int frame) {
  return frame == 1 ? Look::Disabled : frame == 2 ? Look::Pressed : Look::Normal;
}

}  // namespace

// Pixels with alpha of 128 or more keep their colour at full strength and lose their alpha; the
// rest become kKey. Antialiased edges therefore turn hard, with no partial transparency left for
// the mask to mishandle.
QImage Harden(const QImage& argb) {
  QImage out(argb.size(), QImage::Format_RGB32);
  const QImage src = argb.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      QRgb c = in[x];
      if (qAlpha(c) >= 128) {
        c = qRgb(qRed(c), qGreen(c), qBlue(c));
        // A drawn pixel never takes the key colour by chance.
        if (c == kKey.rgb()) c = qRgb(254, 0, 254);
        o[x] = c;
      } else {
        o[x] = kKey.rgb();
      }
    }
  }
  return out;
}

// Shapes are laid out in fractions of the box through pt, so each icon scales with b. The pen is a
// tenth of the width but never under 1.5. Filled icons switch the pen off, and outlined ones clear
// the brush. The painter's state is saved and restored, so the translation, pen and brush do not
// reach the caller.
void DrawIcon(QPainter& p, Icon icon, const QRectF& b, const QColor& c) {
  p.save();
  p.translate(b.topLeft());
  const double w = b.width(), h = b.height();
  p.setPen(QPen(c, std::max(1.5, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(c);
  auto pt = [&](double x, double y) { return QPointF(x * w, y * h); };
  switch (icon) {
    case Icon::Record:
      p.setPen(Qt::NoPen);
      p.drawEllipse(pt(0.5, 0.5), w * 0.32, h * 0.32);
      break;
    case Icon::Stop:
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(pt(0.22, 0.22), pt(0.78, 0.78)));
      break;
    case Icon::Pause:
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(pt(0.22, 0.2), pt(0.42, 0.8)));
      p.drawRect(QRectF(pt(0.58, 0.2), pt(0.78, 0.8)));
      break;
    case Icon::Play: {
      p.setPen(Qt::NoPen);
      const QPointF tri[] = {pt(0.28, 0.18), pt(0.82, 0.5), pt(0.28, 0.82)};
      p.drawPolygon(tri, 3);
      break;
    }
    case Icon::Video: {
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(pt(0.1, 0.3), pt(0.62, 0.72)), 2, 2);
      const QPointF tri[] = {pt(0.62, 0.5), pt(0.9, 0.3), pt(0.9, 0.72)};
      p.drawPolygon(tri, 3);
      break;
    }
    case Icon::Audio:
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(pt(0.38, 0.12), pt(0.62, 0.58)), w * 0.12, w * 0.12);
      p.setPen(QPen(c, std::max(1.5, w / 12)));
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree: starting at 180 degrees and sweeping 180 draws the
      // lower half of the ellipse, a cup under the capsule.
      p.drawArc(QRectF(pt(0.26, 0.3), pt(0.74, 0.7)), 180 * 16, 180 * 16);
      p.drawLine(pt(0.5, 0.7), pt(0.5, 0.86));
      p.drawLine(pt(0.34, 0.86), pt(0.66, 0.86));
      break;
    case Icon::Open:
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(pt(0.12, 0.3), pt(0.45, 0.4)));
      p.drawRect(QRectF(pt(0.12, 0.38), pt(0.86, 0.78)));
      break;
    case Icon::Save:
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(pt(0.18, 0.16), pt(0.82, 0.84)));
      // The two inner rectangles are filled light grey over the already filled body, so they show
      // as openings in it.
      p.setBrush(QColor(235, 236, 238));
      p.drawRect(QRectF(pt(0.3, 0.2), pt(0.7, 0.42)));
      p.drawRect(QRectF(pt(0.32, 0.58), pt(0.68, 0.82)));
      break;
    case Icon::Mail: {
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.14, 0.26), pt(0.86, 0.74)));
      const QPointF v[] = {pt(0.14, 0.26), pt(0.5, 0.54), pt(0.86, 0.26)};
      p.drawPolyline(v, 3);
      break;
    }
    case Icon::Snapshot:
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(pt(0.12, 0.3), pt(0.88, 0.78)), 2, 2);
      p.drawRect(QRectF(pt(0.36, 0.2), pt(0.64, 0.32)));
      p.setBrush(QColor(235, 236, 238));
      p.drawEllipse(pt(0.5, 0.54), w * 0.14, h * 0.14);
      break;
    case Icon::Setup:
    // Setup and Options share one drawing.
    case Icon::Options:
      p.setBrush(Qt::NoBrush);
      for (double y : {0.3, 0.5, 0.7}) p.drawLine(pt(0.18, y), pt(0.82, y));
      p.setBrush(c);
      p.drawEllipse(pt(0.35, 0.3), w * 0.07, h * 0.07);
      p.drawEllipse(pt(0.65, 0.5), w * 0.07, h * 0.07);
      p.drawEllipse(pt(0.45, 0.7), w * 0.07, h * 0.07);
      break;
    case Icon::Help: {
      // Help is drawn as text sized to 70% of the box height; if the family is not installed, Qt
      // substitutes another font.
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPixelSize(static_cast<int>(h * 0.7));
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case Icon::Close:
      p.drawLine(pt(0.28, 0.28), pt(0.72, 0.72));
      p.drawLine(pt(0.72, 0.28), pt(0.28, 0.72));
      break;
    case Icon::Min:
      p.drawLine(pt(0.26, 0.68), pt(0.74, 0.68));
      break;
    case Icon::Talwen:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.16, 0.24), pt(0.84, 0.76)));
      p.drawLine(pt(0.5, 0.24), pt(0.5, 0.76));
      break;
    case Icon::Album:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.2, 0.16), pt(0.8, 0.84)));
      p.drawLine(pt(0.3, 0.16), pt(0.3, 0.84));
      break;
    case Icon::Format:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.16, 0.28), pt(0.84, 0.72)));
      p.drawRect(QRectF(pt(0.3, 0.4), pt(0.6, 0.6)));
      break;
    case Icon::Source:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(pt(0.5, 0.44), w * 0.22, h * 0.22);
      p.setBrush(c);
      p.drawEllipse(pt(0.5, 0.44), w * 0.08, h * 0.08);
      p.drawLine(pt(0.5, 0.66), pt(0.5, 0.82));
      p.drawLine(pt(0.32, 0.84), pt(0.68, 0.84));
      break;
    case Icon::Display:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.14, 0.2), pt(0.86, 0.66)));
      p.drawLine(pt(0.5, 0.66), pt(0.5, 0.8));
      p.drawLine(pt(0.3, 0.82), pt(0.7, 0.82));
      break;
    case Icon::AviPanel: {
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(pt(0.14, 0.2), pt(0.86, 0.8)));
      for (double x : {0.26, 0.74})
        for (double y : {0.32, 0.5, 0.68}) p.drawPoint(pt(x, y));
      break;
    }
  }
  p.restore();
}

// Lays out `frames` square cells side by side, each with a face inset by 1.5 pixels and an icon in
// the middle 60%. For a 24-pixel cell the icon box starts 4.8 in and is 14.4 wide. In the pressed
// look the icon moves 1 pixel right and down at the same size, so it reads as pushed in.
QImage GlyphStrip(Icon icon, int cell, int frames) {
  QImage argb(cell * frames, cell, QImage::Format_ARGB32);
  argb.fill(Qt::transparent);
  QPainter p(&argb);
  p.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < frames; ++f) {
    // Frame 3 repeats the normal look.
    const Look look = LookOf(f == 3 ? 0 : f);
    const QRectF face(f * cell + 1.5, 1.5, cell - 3.0, cell - 3.0);
    DrawFace(p, face, look);
    const double inset = cell * 0.2 + (look == Look::Pressed ? 1 : 0);
    DrawIcon(p, icon, QRectF(f * cell + inset, inset, cell - 2 * cell * 0.2, cell - 2 * cell * 0.2),
             IconColour(icon, look));
  }
  p.end();
  return Harden(argb);
}

// Each cell holds a band of bandHeight, centred vertically in a square cell, with the word centred
// in the room left after the optional icon.
QImage BandStrip(const QString& word, Icon icon, int cell, int bandHeight, int frames) {
  QImage argb(cell * frames, cell, QImage::Format_ARGB32);
  argb.fill(Qt::transparent);
  QPainter p(&argb);
  p.setRenderHint(QPainter::Antialiasing);
  const double top = (cell - bandHeight) / 2.0;
  for (int f = 0; f < frames; ++f) {
    const Look look = LookOf(f == 3 ? 0 : f);
    const QRectF band(f * cell + 1, top + 1, cell - 2.0, bandHeight - 2.0);
    DrawFace(p, band, look);
    const QColor colour = IconColour(icon, look);
    // The icon only where the word still fits beside it.
    const double iconSide = cell >= 3 * bandHeight ? band.height() - 2 : -2.0;
    if (iconSide > 0)
      DrawIcon(p, icon, QRectF(band.left() + 2, band.top() + 1, iconSide, iconSide), colour);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The font is 62% of the band height with a floor of 6 pixels, so an 18-pixel band gets
    // 11-pixel text.
    font.setPixelSize(std::max(6, static_cast<int>(band.height() * 0.62)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(band.adjusted(iconSide + 2, 0, -1, 0), Qt::AlignCenter, word);
  }
  p.end();
  return Harden(argb);
}

// Paints a normal and a disabled frame and copies out the second, which is the disabled cell
// alone.
QImage DisabledCell(Icon icon, int cell) {
  return GlyphStrip(icon, cell, 2).copy(cell, 0, cell, cell);
}

// Each frame is a black well on a dark ground, holding 12 bars at an 8-pixel pitch (5 wide, 3
// apart), centred across and growing up from 5 pixels above the bottom.
QImage SoundStrip() {
  QImage img(kSoundFrameWidth * kSoundFrames, kSoundFrameHeight, QImage::Format_RGB32);
  img.fill(QColor(28, 30, 34));
  QPainter p(&img);
  constexpr int kBars = 12;
  constexpr int kBarPitch = 8;
  const int left = (kSoundFrameWidth - kBars * kBarPitch) / 2 + 1;
  for (int f = 0; f < kSoundFrames; ++f) {
    Well(p, QRect(f * kSoundFrameWidth + 2, 2, kSoundFrameWidth - 4, kSoundFrameHeight - 4), 3,
         Qt::black);
    for (int b = 0; b < kBars; ++b) {
      // A hump of bars that grows and shifts with the frame, so each frame differs.
      const int phase = (b + 2 * f) % kBars;
      // This folds the phase into a hump: phases 0 to 5 give 0 to 5, and phases 6 to 11 give 5
      // down to 0.
      const int hump = phase < kBars / 2 ? phase : kBars - 1 - phase;
      // Frame 0 with hump 5 gives 4 + 15 = 19, a yellow bar since it is over 18. Frame 1 gives 4 +
      // 45/2 = 26. Heights are capped at the frame height less 10.
      const int height = 4 + (hump * (f + 2) * 3) / 2;
      const int barHeight = std::min(height, kSoundFrameHeight - 10);
      const QRect bar(f * kSoundFrameWidth + left + b * kBarPitch,
                      kSoundFrameHeight - 5 - barHeight, kBarPitch - 3, barHeight);
      p.fillRect(bar, barHeight > 18 ? QColor(230, 220, 0) : QColor(0, 255, 0));
    }
  }
  return img;
}

// s is the side of the square. The face fills it, and a ring of radius 0.3s surrounds a glass of
// 0.18s. The glass gradient's centre is moved up and left, so the lens looks lit from that side.
void DrawWindowIcon(QPainter& p, double s) {
  p.setRenderHint(QPainter::Antialiasing);
  DrawFace(p, QRectF(0.5, 0.5, s - 1, s - 1), Look::Normal);
  // The lens: a dark ring round a blue glass.
  const QPointF centre(s * 0.44, s * 0.54);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 34, 40));
  p.drawEllipse(centre, s * 0.3, s * 0.3);
  QRadialGradient glass(centre - QPointF(s * 0.06, s * 0.06), s * 0.2);
  glass.setColorAt(0, QColor(120, 170, 230));
  glass.setColorAt(1, QColor(20, 40, 90));
  p.setBrush(glass);
  p.drawEllipse(centre, s * 0.18, s * 0.18);
  // The recording dot, top right.
  p.setBrush(QColor(210, 20, 20));
  p.drawEllipse(QPointF(s * 0.8, s * 0.2), s * 0.11, s * 0.11);
}

QImage WindowIconPicture(int side) {
  QImage img(side, side, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  DrawWindowIcon(p, side);
  return img;
}

// Five sizes go into one icon so the platform can pick the one nearest to what it needs.
QIcon WindowIcon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(WindowIconPicture(side)));
  return icon;
}

// A 4-pixel groove is centred vertically with 3 pixels of margin at each end. Tick marks start at
// x = 6 and repeat every 8 pixels along the bottom. `dark` only picks the ground colour.
QImage SliderTrack(int width, int height, bool dark) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(dark ? QColor(24, 26, 30) : QColor(150, 154, 160));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF groove(3, height / 2.0 - 2, width - 6, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(12, 12, 14));
  p.drawRoundedRect(groove, 2, 2);
  p.setPen(QPen(QColor(80, 200, 80), 1));
  for (int x = 6; x < width - 4; x += 8)
    p.drawLine(QPointF(x, height - 2.5), QPointF(x, height - 1));
  return img;
}

QImage SliderThumb(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(QColor(24, 26, 30));
  QPainter p(&img);
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, QColor(250, 250, 252));
  g.setColorAt(1, QColor(150, 154, 162));
  p.setPen(QPen(QColor(60, 62, 66), 1));
  p.setBrush(g);
  p.drawRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0));
  p.setPen(QColor(90, 94, 100));
  p.drawLine(QPointF(width / 2.0, 3), QPointF(width / 2.0, height - 3));
  return img;
}

// Three rounded rectangles are drawn in order: a translucent light one grown 1.5 pixels down and
// right, a dark one grown 1.5 up and left, then the inside on top. This leaves a highlight at the
// bottom right and a shadow at the top left, so the area looks sunken.
void Well(QPainter& p, const QRect& r, int radius, const QColor& inside) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawRoundedRect(QRectF(r).adjusted(0, 0, 1.5, 1.5), radius, radius);
  p.setBrush(QColor(60, 62, 68));
  p.drawRoundedRect(QRectF(r).adjusted(-1.5, -1.5, 0, 0), radius, radius);
  p.setBrush(inside);
  p.drawRoundedRect(QRectF(r), radius, radius);
  p.restore();
}

}  // namespace skinart
