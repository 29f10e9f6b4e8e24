// Draws the panel's default skin set into a program folder (see README.md): the pages, masks,
// button glyph strips, slider and caption pictures of Bmp/, the controller's pictures of CtrlBmp/,
// the splash and device dialog pictures, the cursors of Cursors/ and the shutter sound
// camera.wav. The wells under the controls come from the panel's own layout table, so the art
// and the controls placed over it cannot drift. Usage: makeskins PROGRAM_FOLDER
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/LayoutTable.h"
#include "app/SkinArt.h"

namespace {

using app::layout::Ctl;
namespace L = app::layout;
using skinart::Icon;

// Glyph cells of the default set.
constexpr int kCell = 30;        // transport, channel, file and option buttons
constexpr int kTitleCell = 18;   // help, close, minimize
constexpr int kSetupCell = 35;   // shows its middle 12 rows
constexpr int kMailCell = 48;    // shows its middle 20 rows
constexpr int kLogoWidth = 110;  // one of the logo's two frames
constexpr int kLogoHeight = 22;
constexpr int kThumbWidth = 9;
constexpr int kSliderHeight = 16;

struct Files {
  QDir folder;
  bool ok = true;
  void save(const QImage& image, const QString& name) {
    if (!image.save(folder.filePath(name), "BMP")) {
      std::fprintf(stderr, "makeskins: cannot write %s\n", qPrintable(name));
      ok = false;
    }
  }
};

QFont Font(int pixels, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The sizes the panel gives its controls from the default pictures (its glyph sizing).
L::Inputs SizedInputs(int maskWidth, int maskHeight) {
  L::Inputs in;
  in.maskWidth = maskWidth;
  in.maskHeight = maskHeight;
  auto square = [&](Ctl c, int cell) {
    in.rects[c].w = in.rects[c].h = cell;
    in.glyphHeight[c] = cell;
  };
  for (Ctl c : {L::Audio, L::Audio_d, L::Video, L::Video_d, L::Open, L::Save, L::Snap, L::Snap_d,
                L::Album, L::Record, L::Stop, L::Pause, L::Play, L::VidoeFormat, L::VideoSource,
                L::CardMaker, L::Display})
    square(c, kCell);
  for (Ctl c : {L::Close, L::Min, L::Help}) square(c, kTitleCell);
  in.rects[L::Setup] = {0, 0, kSetupCell,
                        static_cast<int>(std::trunc(kSetupCell * 0.34285714285714286))};
  in.glyphHeight[L::Setup] = kSetupCell;
  in.rects[L::SendMail] = {0, 0, kMailCell,
                           static_cast<int>(std::trunc(kMailCell * 0.4329896907216495))};
  in.glyphHeight[L::SendMail] = kMailCell;
  in.rects[L::PinTitle] = {0, 0, kLogoWidth, kLogoHeight};
  in.rects[L::AviPanel] = {0, 0, 39, 41};
  in.rects[L::ImageCompression1] = in.rects[L::ImageCompression2] = {0, 0, 14, 14};
  in.rects[L::ImageFrameRate] = {0, 0, 16, 14};
  in.rects[L::ImageFrameRateNum] = {0, 0, 48, 18};
  in.recordGlyphWidth = kCell * 3;
  return in;
}

QRect Q(const L::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }

// The outline of the Small and Big bodies: a wide rounded slab whose top-left corner is a deep
// curve (the title buttons sit along it) and whose right side carries a tab for the setup button.
QPainterPath BodyOutline(int w, int h) {
  QPainterPath path;
  const double r = h * 0.16;
  path.moveTo(w * 0.20, 2);
  path.lineTo(w - r - 2, 2);
  path.quadTo(w - 2, 2, w - 2, r + 2);
  path.lineTo(w - 2, h - r - 2);
  path.quadTo(w - 2, h - 2, w - r - 2, h - 2);
  path.lineTo(r + 2, h - 2);
  path.quadTo(2, h - 2, 2, h - r - 2);
  path.lineTo(2, h * 0.30);
  path.cubicTo(2, h * 0.06, w * 0.04, 2, w * 0.20, 2);
  path.closeSubpath();
  return path;
}

QImage Mask(const QPainterPath& outline, int w, int h) {
  QImage mask(w, h, QImage::Format_RGB32);
  mask.fill(Qt::black);
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(outline);
  p.end();
  // Hard edges only: the shaper reads every non-black pixel as inside.
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRed(line[x]) >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  return mask;
}

// A page: outside black (the top-left pixel), the body inside the mask with a dark rim along
// the edge, so the window's 1-bit edge meets dark pixels only.
QImage Body(const QImage& mask, const QPainterPath& outline, bool dark) {
  const int w = mask.width(), h = mask.height();
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::black);
  QPainter p(&page);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  if (dark) {
    g.setColorAt(0, QColor(58, 60, 66));
    g.setColorAt(1, QColor(22, 23, 26));
  } else {
    g.setColorAt(0, QColor(232, 234, 238));
    g.setColorAt(0.5, QColor(200, 203, 209));
    g.setColorAt(1, QColor(168, 171, 178));
  }
  p.setPen(QPen(QColor(20, 20, 22), 5));
  p.setBrush(g);
  p.drawPath(outline);
  // A highlight a little inside the dark rim.
  p.setPen(QPen(dark ? QColor(110, 112, 118) : QColor(255, 255, 255, 170), 1));
  p.setBrush(Qt::NoBrush);
  QTransform in;
  in.translate(w / 2.0, h / 2.0);
  in.scale((w - 12.0) / w, (h - 12.0) / h);
  in.translate(-w / 2.0, -h / 2.0);
  p.drawPath(in.map(outline));
  p.end();
  // Outside the mask stays exactly the outside colour.
  const QRgb outside = mask.pixel(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask.pixel(x, y) == outside) page.setPixel(x, y, qRgb(0, 0, 0));
  return page;
}

// Whatever was drawn outside the outline goes back to the outside colour.
QImage ClipToMask(QImage page, const QImage& mask) {
  const QRgb outside = mask.pixel(0, 0);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (mask.pixel(x, y) == outside) page.setPixel(x, y, qRgb(0, 0, 0));
  return page;
}

void Legend(QPainter& p, const QRect& box, const QString& text, const QColor& colour,
            int flags = Qt::AlignCenter) {
  p.setFont(Font(9, true));
  p.setPen(colour);
  p.drawText(box, flags, text);
}

// The capture and options pages of Small (0) or Big (1).
void DrawPages(Files& out, L::Layout layout, const QString& prefix, const QString& maskName) {
  const L::RefSize ref = L::kReference[layout];
  const int w = ref.width, h = ref.height;
  const QPainterPath outline = BodyOutline(w, h);
  const QImage mask = Mask(outline, w, h);
  out.save(mask, maskName);

  L::Inputs in = SizedInputs(w, h);
  L::Evaluate(layout, in);
  const QRect picture = Q(L::PictureRect(layout, w, h));
  const QColor ink(40, 44, 52);

  auto common = [&](QPainter& p) {
    skinart::Well(p, picture.adjusted(-5, -5, 5, 5), 6, QColor(8, 8, 10));
    for (Ctl c : {L::Close, L::Min, L::Help, L::Setup})
      skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 5);
    // The band the logo sits on.
    skinart::Well(p, Q(in.rects[L::PinTitle]).adjusted(-3, -3, 3, 3), 6, QColor(60, 64, 72));
  };

  // Capture page.
  QImage capture = Body(mask, outline, false);
  {
    QPainter p(&capture);
    common(p);
    const QRect meter = Q(in.rects[L::Meter]);
    skinart::Well(p, meter.adjusted(-3, -3, 3, 3), 3);
    for (Ctl c : {L::Audio, L::Video, L::Open, L::Save, L::Snap, L::Record, L::Stop, L::Pause,
                  L::Play, L::SendMail})
      skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 6);
    // The clock's LCD well holds the time, the size and the overlay note.
    const QRect lcd = Q(in.rects[L::LabelTime])
                          .united(Q(in.rects[L::LabelFileSize]))
                          .united(Q(in.rects[L::LabelOverlay]));
    skinart::Well(p, lcd.adjusted(-4, -3, 4, 3), 4, Qt::black);
    for (Ctl c : {L::SliderMic, L::SliderSpeaker})
      skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 4);
    // Legends: a microphone and a speaker left of their sliders.
    const QRect mic = Q(in.rects[L::SliderMic]);
    const QRect spk = Q(in.rects[L::SliderSpeaker]);
    p.setRenderHint(QPainter::Antialiasing);
    skinart::DrawIcon(p, Icon::Audio, QRectF(mic.left() - 20, mic.top() - 1, 17, 17), ink);
    {
      const QRectF s(spk.left() - 20, spk.top() - 1, 17, 17);
      QPainterPath cone;
      cone.moveTo(s.left() + 3, s.top() + 6);
      cone.lineTo(s.left() + 7, s.top() + 6);
      cone.lineTo(s.left() + 12, s.top() + 2);
      cone.lineTo(s.left() + 12, s.bottom() - 2);
      cone.lineTo(s.left() + 7, s.bottom() - 6);
      cone.lineTo(s.left() + 3, s.bottom() - 6);
      cone.closeSubpath();
      p.fillPath(cone, ink);
      p.setPen(QPen(ink, 1.4));
      p.drawArc(QRectF(s.left() + 9, s.top() + 4, 7, 9), -50 * 16, 100 * 16);
    }
    const QRect name = Q(in.rects[L::LabelFileName]);
    p.setPen(QPen(QColor(130, 134, 142), 1));
    p.drawLine(name.bottomLeft() + QPoint(0, 2), name.bottomRight() + QPoint(0, 2));
    p.end();
  }
  out.save(ClipToMask(capture, mask), prefix + QStringLiteral("Capture.bmp"));

  // Options page.
  QImage options = Body(mask, outline, false);
  {
    QPainter p(&options);
    common(p);
    for (Ctl c : {L::VidoeFormat, L::VideoSource, L::Display})
      skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 6);
    for (Ctl c : {L::SliderQuality, L::SliderFrameRate})
      skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 4);
    for (Ctl c : {L::ImageCompression1, L::ImageCompression2, L::ImageFrameRate})
      skinart::Well(p, Q(in.rects[c]).adjusted(-1, -1, 1, 1), 2);
    skinart::Well(p, Q(in.rects[L::ImageFrameRateNum]).adjusted(-2, -2, 2, 2), 3, Qt::black);
    // Legends right of the quality and frame-rate rows, and over the device list.
    const QRect quality = Q(in.rects[L::ImageCompression2]);
    Legend(p, QRect(quality.right() + 4, quality.top(), w - quality.right() - 12, quality.height()),
           QStringLiteral("QUALITY"), ink, Qt::AlignLeft | Qt::AlignVCenter);
    const QRect rate = Q(in.rects[L::SliderFrameRate]);
    const QRect num = Q(in.rects[L::ImageFrameRateNum]);
    Legend(p, QRect(num.left() - 74, num.top(), 70, num.height()), QStringLiteral("FRAMES/S"), ink,
           Qt::AlignRight | Qt::AlignVCenter);
    (void)rate;
    const QRect list = Q(in.rects[L::ComboSource]);
    Legend(p, QRect(list.left(), list.bottom() + 2, list.width(), 12), QStringLiteral("CAMERA"),
           ink);
    const QRect avi = Q(in.rects[L::RecordAvi]).united(Q(in.rects[L::RecordExe]));
    skinart::Well(p, avi.adjusted(-3, -2, 3, 2), 4,
                  layout == L::Big ? QColor(191, 192, 191) : QColor(Qt::white));
    p.end();
  }
  out.save(ClipToMask(options, mask), prefix + QStringLiteral("Option.bmp"));
}

// The VGA frame: a slim dark frame around the 640 x 480 picture, the meter on the right, the
// clock, file name, radio buttons and list below, the title buttons on the left.
void DrawVga(Files& out) {
  const int w = 760, h = 600;
  QPainterPath outline;
  outline.addRoundedRect(QRectF(2, 2, w - 4, h - 4), 26, 26);
  const QImage mask = Mask(outline, w, h);
  out.save(mask, QStringLiteral("VgaMask.bmp"));
  L::Inputs in = SizedInputs(w, h);
  in.rects[L::Meter].w = 15;
  L::Evaluate(L::Vga, in);
  QImage page = Body(mask, outline, true);
  QPainter p(&page);
  const QRect picture = Q(L::PictureRect(L::Vga, w, h));
  skinart::Well(p, picture.adjusted(-3, -3, 3, 3), 4, Qt::black);
  skinart::Well(p, Q(in.rects[L::Meter]).adjusted(-3, -3, 3, 3), 3, Qt::black);
  for (Ctl c : {L::Close, L::Min, L::Help})
    skinart::Well(p, Q(in.rects[c]).adjusted(-2, -2, 2, 2), 5, QColor(10, 10, 12));
  skinart::Well(
      p, Q(in.rects[L::LabelTime]).united(Q(in.rects[L::LabelFileSize])).adjusted(-4, -2, 4, 2), 4,
      Qt::black);
  skinart::Well(p,
                Q(in.rects[L::RecordExe]).united(Q(in.rects[L::RecordAvi])).adjusted(-3, -2, 3, 2),
                4, Qt::black);
  p.setFont(Font(11, true));
  p.setPen(QColor(150, 154, 162));
  p.drawText(QRect(20, 20, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CORVANA"));
  p.end();
  out.save(ClipToMask(page, mask), QStringLiteral("Dravik-VgaCapture.bmp"));
}

void DrawGlyphs(Files& out) {
  struct Strip {
    const char* file;
    Icon icon;
    int cell;
    int frames;
  };
  const Strip strips[] = {
      {"HelpBtn.bmp", Icon::Help, kTitleCell, 3},   {"CloseBtn.bmp", Icon::Close, kTitleCell, 3},
      {"MinBtn.bmp", Icon::Min, kTitleCell, 3},     {"VdoBtn.bmp", Icon::Video, kCell, 3},
      {"AdoBtn.bmp", Icon::Audio, kCell, 3},        {"OpenBtn.bmp", Icon::Open, kCell, 3},
      {"SaveBtn.bmp", Icon::Save, kCell, 3},        {"TalwenBtn.bmp", Icon::Talwen, kCell, 3},
      {"AlbumBtn.bmp", Icon::Album, kCell, 3},      {"RecordBtn.bmp", Icon::Record, kCell, 3},
      {"StopBtn.bmp", Icon::Stop, kCell, 3},        {"PauseBtn.bmp", Icon::Pause, kCell, 3},
      {"PlayBtn.bmp", Icon::Play, kCell, 3},        {"SnapshotBtn.bmp", Icon::Snapshot, kCell, 3},
      {"VdoSourceBtn.bmp", Icon::Source, kCell, 3}, {"VdoDisplayBtn.bmp", Icon::Display, kCell, 3},
      {"VdoFormatBtn.bmp", Icon::Format, kCell, 3},
  };
  for (const Strip& s : strips)
    out.save(skinart::GlyphStrip(s.icon, s.cell, s.frames), QString::fromLatin1(s.file));
  out.save(skinart::DisabledCell(Icon::Video, kCell), QStringLiteral("VdoDisableBtn.bmp"));
  out.save(skinart::DisabledCell(Icon::Audio, kCell), QStringLiteral("AdoDisableBtn.bmp"));
  out.save(skinart::DisabledCell(Icon::Snapshot, kCell), QStringLiteral("SnapShotDisableBtn.bmp"));
  out.save(skinart::BandStrip(QStringLiteral("SETUP"), Icon::Options, kSetupCell, 12, 3),
           QStringLiteral("SetupBtn.bmp"));
  out.save(skinart::BandStrip(QStringLiteral("MAIL"), Icon::Mail, kMailCell, 20, 3),
           QStringLiteral("SendMailBtn.bmp"));

  // The logo: two frames (normal, disabled) of the name on a dark plate.
  QImage logo(kLogoWidth * 2, kLogoHeight, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  {
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 2; ++f) {
      const QRectF plate(f * kLogoWidth + 1, 1, kLogoWidth - 2, kLogoHeight - 2);
      p.setPen(Qt::NoPen);
      p.setBrush(f == 0 ? QColor(60, 64, 72) : QColor(120, 122, 128));
      p.drawRoundedRect(plate, 6, 6);
      p.setFont(Font(14, true));
      p.setPen(f == 0 ? QColor(120, 230, 120) : QColor(190, 190, 190));
      p.drawText(plate, Qt::AlignCenter, QStringLiteral("CORVANA"));
    }
  }
  out.save(skinart::Harden(logo), QStringLiteral("DravikLogo.BMP"));
}

void DrawSmallPictures(Files& out) {
  const QImage track = skinart::SliderTrack(150, kSliderHeight, false);
  out.save(track, QStringLiteral("MicSpeakerBg.bmp"));
  out.save(skinart::SliderTrack(108, kSliderHeight, false), QStringLiteral("QualityBg.bmp"));
  out.save(skinart::SliderTrack(100, kSliderHeight, false), QStringLiteral("FrameRateBg.bmp"));
  for (const char* name :
       {"MicThumb.bmp", "SpeakerThumb.bmp", "QualityThumb.bmp", "FrameRateThumb.bmp"})
    out.save(skinart::SliderThumb(kThumbWidth, kSliderHeight), QString::fromLatin1(name));

  // Quality legends: a coarse and a fine grid; the frame rate: a strip of film.
  auto grid = [](int cells) {
    QImage img(14, 14, QImage::Format_RGB32);
    img.fill(QColor(28, 30, 34));
    QPainter p(&img);
    const int step = 12 / cells;
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x)
        if ((x + y) % 2 == 0)
          p.fillRect(1 + x * step, 1 + y * step, step, step, QColor(120, 220, 120));
    return img;
  };
  out.save(grid(2), QStringLiteral("WorseCmPressImg.bmp"));
  out.save(grid(6), QStringLiteral("BestCmPressImg.bmp"));
  QImage film(16, 14, QImage::Format_RGB32);
  film.fill(QColor(28, 30, 34));
  {
    QPainter p(&film);
    p.fillRect(3, 1, 10, 12, QColor(120, 220, 120));
    for (int y = 2; y < 13; y += 3) {
      p.fillRect(1, y, 1, 2, QColor(120, 220, 120));
      p.fillRect(14, y, 1, 2, QColor(120, 220, 120));
    }
  }
  out.save(film, QStringLiteral("FrameRateImg.bmp"));

  // The sound picture shown instead of video for sound messages (stretched by the panel).
  QImage sound(176, 144, QImage::Format_RGB32);
  {
    QPainter p(&sound);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 144);
    g.setColorAt(0, QColor(16, 24, 40));
    g.setColorAt(1, QColor(4, 6, 10));
    p.fillRect(sound.rect(), g);
    p.setPen(QPen(QColor(90, 220, 90), 2));
    QPainterPath wave;
    for (int x = 10; x <= 166; ++x) {
      const double y = 72 + 34 * std::sin((x - 10) / 9.0) * std::exp(-std::pow((x - 88) / 50.0, 2));
      if (x == 10)
        wave.moveTo(x, y);
      else
        wave.lineTo(x, y);
    }
    p.drawPath(wave);
  }
  out.save(sound, QStringLiteral("AdoImg.bmp"));
}

// The controller's outline and its two pages, about 310 x 90, wells at the controls' places.
void DrawController(Files& out) {
  const int w = 310, h = 90;
  QPainterPath outline;
  outline.addRoundedRect(QRectF(2, 2, w - 4, h - 4), 18, 18);
  out.save(Mask(outline, w, h), QStringLiteral("ctrlMask.bmp"));
  const QImage mask = Mask(outline, w, h);
  auto page = [&](bool options) {
    QImage img = Body(mask, outline, false);
    QPainter p(&img);
    skinart::Well(p, QRect(278, 38, 21, 21), 5);  // close
    skinart::Well(p, QRect(243, 8, 44, 20), 5);   // setup
    if (!options) {
      skinart::Well(p, QRect(26, 45, 5 * kCell + 4, kCell + 4), 7);  // record .. snapshot
      skinart::Well(p, QRect(208, 38, 34, 34), 6);                   // mail
      skinart::Well(p, QRect(28, 15, 92, kSliderHeight + 4), 4);     // microphone
      skinart::Well(p, QRect(128, 15, 92, kSliderHeight + 4), 4);    // speaker
      Legend(p, QRect(28, 1, 92, 13), QStringLiteral("MIC"), QColor(40, 44, 52));
      Legend(p, QRect(128, 1, 92, 13), QStringLiteral("SPEAKER"), QColor(40, 44, 52));
    } else {
      skinart::Well(p, QRect(22, 42, 7 * kCell + 4, kCell + 4), 7);  // channels .. display
      skinart::Well(p, QRect(70, 7, 89, kSliderHeight + 4), 4);      // quality
      skinart::Well(p, QRect(70, 24, 114, kSliderHeight + 4), 4);    // frame rate
      skinart::Well(p, QRect(203, 14, 28, 18), 3, Qt::black);        // frame-rate number
      p.setFont(Font(8, true));
      p.setPen(QColor(40, 44, 52));
      p.drawText(QRect(8, 8, 60, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("QUALITY"));
      p.drawText(QRect(8, 25, 60, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("FPS"));
    }
    return ClipToMask(img, mask);
  };
  out.save(page(false), QStringLiteral("ctrler.bmp"));
  out.save(page(true), QStringLiteral("ctrler2.bmp"));
}

bool DrawSplash(const QString& path) {
  QImage image(400, 240, QImage::Format_RGB888);
  QPainter painter(&image);
  QLinearGradient body(0, 0, 0, image.height());
  body.setColorAt(0, QColor(232, 234, 238));
  body.setColorAt(1, QColor(168, 171, 178));
  painter.fillRect(image.rect(), body);
  skinart::Well(painter, QRect(30, 40, 176, 144), 6, QColor(8, 8, 10));
  painter.setPen(QColor(40, 44, 52));
  painter.setFont(Font(30, true));
  painter.drawText(QRect(210, 60, 180, 50), Qt::AlignCenter, QStringLiteral("Corvana"));
  painter.setFont(Font(16));
  painter.drawText(QRect(210, 110, 180, 30), Qt::AlignCenter, QStringLiteral("Video Panel"));
  painter.setRenderHint(QPainter::Antialiasing);
  skinart::DrawIcon(painter, Icon::Video, QRectF(78, 72, 80, 80), QColor(90, 220, 90));
  painter.end();
  return image.save(path, "BMP");
}

// The device dialog's background; its size is the dialog's size. The text sits in the top band,
// the list and the OK button in the bottom one, a camera between them.
bool DrawSelectDevice(const QString& path) {
  QImage image(390, 280, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, image.height());
  back.setColorAt(0, QColor(236, 241, 248));
  back.setColorAt(1, QColor(196, 210, 230));
  painter.fillRect(image.rect(), back);
  painter.setPen(QPen(QColor(120, 140, 175), 1));
  painter.drawLine(12, 72, image.width() - 12, 72);
  painter.drawLine(12, 148, image.width() - 12, 148);
  const QPointF centre(image.width() / 2.0, 104);
  painter.setPen(QPen(QColor(40, 50, 70), 2));
  painter.setBrush(QColor(70, 85, 110));
  painter.drawEllipse(centre, 26, 26);
  painter.setBrush(QColor(20, 25, 35));
  painter.drawEllipse(centre, 13, 13);
  painter.setBrush(QColor(90, 150, 220));
  painter.drawEllipse(centre + QPointF(-3, -3), 4, 4);
  painter.setBrush(QColor(70, 85, 110));
  painter.drawRect(QRectF(centre.x() - 3, centre.y() + 26, 6, 8));
  painter.drawRoundedRect(QRectF(centre.x() - 22, centre.y() + 33, 44, 5), 2, 2);
  painter.end();
  return image.save(path, "BMP");
}

// A cursor picture: `fill` with a black outline on a transparent ground, its hot spot stored in
// the PNG text keys the loader reads.
bool SaveCursor(const QString& path, const QPainterPath& outline, QPoint hotSpot,
                const QColor& fill) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(fill);
  painter.drawPath(outline.simplified());
  painter.end();
  image.setText(QStringLiteral("HotSpotX"), QString::number(hotSpot.x()));
  image.setText(QStringLiteral("HotSpotY"), QString::number(hotSpot.y()));
  return image.save(path, "PNG");
}

QPainterPath Hand() {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(10, 2, 5, 16), 2.5, 2.5);    // index finger
  hand.addRoundedRect(QRectF(15, 10, 4.5, 9), 2.2, 2.2);  // folded fingers
  hand.addRoundedRect(QRectF(19.5, 11, 4.5, 9), 2.2, 2.2);
  hand.addRoundedRect(QRectF(24, 12.5, 4, 8), 2, 2);
  hand.addRoundedRect(QRectF(5, 14, 9, 5), 2.5, 2.5);  // thumb
  hand.addRoundedRect(QRectF(8, 16, 20, 13), 5, 5);    // palm
  return hand;
}

QPainterPath Fist() {
  QPainterPath fist;
  for (int i = 0; i < 4; ++i) fist.addRoundedRect(QRectF(8 + i * 4.5, 7, 4.5, 8), 2.2, 2.2);
  fist.addRoundedRect(QRectF(6, 11, 22, 16), 5, 5);
  fist.addRoundedRect(QRectF(3, 14, 8, 5), 2.5, 2.5);
  return fist;
}

// The shutter sound: two short clicks of decaying noise, 16-bit mono PCM, 0.3 s at 22050 Hz.
bool WriteShutter(const QString& path) {
  const int rate = 22050;
  const int n = rate * 3 / 10;
  std::vector<int16_t> samples(n, 0);
  QRandomGenerator random(1963);
  for (const auto& [start, length, level] :
       {std::tuple{0.0, 0.035, 0.8}, std::tuple{0.11, 0.06, 0.6}}) {
    const int s0 = static_cast<int>(start * rate);
    const int len = static_cast<int>(length * rate);
    double low = 0;
    for (int i = 0; i < len && s0 + i < n; ++i) {
      const double noise = random.generateDouble() * 2 - 1;
      low = low * 0.6 + noise * 0.4;  // a little darker than white noise
      const double envelope = std::exp(-6.0 * i / len);
      samples[s0 + i] =
          static_cast<int16_t>(std::clamp(low * envelope * level * 32767, -32767.0, 32767.0));
    }
  }
  QByteArray wav;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    for (int i = 0; i < 2; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const uint32_t data = static_cast<uint32_t>(n * 2);
  wav.append("RIFF");
  u32(36 + data);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  wav.append("data");
  u32(data);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeskins PROGRAM_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("Bmp")) || !folder.mkpath(QStringLiteral("CtrlBmp")) ||
      !folder.mkpath(QStringLiteral("Cursors"))) {
    std::fprintf(stderr, "makeskins: cannot make the skin folders in %s\n", argv[1]);
    return 1;
  }
  Files bmp{QDir(folder.filePath(QStringLiteral("Bmp")))};
  DrawPages(bmp, L::Small, QStringLiteral("Dravik-Small"), QStringLiteral("SmallMask.bmp"));
  DrawPages(bmp, L::Big, QStringLiteral("Dravik-Big"), QStringLiteral("BigMask.bmp"));
  DrawVga(bmp);
  DrawGlyphs(bmp);
  DrawSmallPictures(bmp);
  Files ctrl{QDir(folder.filePath(QStringLiteral("CtrlBmp")))};
  DrawController(ctrl);
  const QColor white(Qt::white), lime(200, 255, 200);
  const bool ok = bmp.ok && ctrl.ok &&
                  DrawSplash(folder.filePath(QStringLiteral("Bmp/Splash_Dravik.bmp"))) &&
                  DrawSelectDevice(folder.filePath(QStringLiteral("Bmp/SelectDevice.bmp"))) &&
                  SaveCursor(folder.filePath(QStringLiteral("Cursors/MYHAND.png")), Hand(),
                             QPoint(12, 2), white) &&
                  SaveCursor(folder.filePath(QStringLiteral("Cursors/MYDRAG.png")), Fist(),
                             QPoint(16, 16), white) &&
                  SaveCursor(folder.filePath(QStringLiteral("Cursors/HANDCURSOR.png")), Hand(),
                             QPoint(12, 2), lime) &&
                  SaveCursor(folder.filePath(QStringLiteral("Cursors/HANDDRAG.png")), Fist(),
                             QPoint(16, 16), lime) &&
                  WriteShutter(folder.filePath(QStringLiteral("camera.wav")));
  if (!ok) {
    std::fprintf(stderr, "makeskins: cannot write the skin set into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
