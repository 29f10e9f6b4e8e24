// The drawing of the default skin's pieces: button glyph strips, slider pictures and the wells
// the pages show under their controls. Used by the skin generator (build time) and by the
// remote controller, whose strips are drawn by the program itself.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace skinart {

// The colour every glyph cell keeps in its bottom-left pixel: drawn transparent.
inline const QColor kKey(255, 0, 255);

enum class Icon {
  Record,
  Stop,
  Pause,
  Play,
  Video,
  Audio,
  Open,
  Save,
  Mail,
  Snapshot,
  Setup,
  Help,
  Close,
  Min,
  Talwen,
  Album,
  Format,
  Source,
  Display,
  AviPanel,
  Options
};

// A strip of `frames` square cells of `cell` pixels: normal, disabled, pressed (a fourth cell
// repeats the normal one). Content outside the round face is the key colour; edges are hard,
// so no blended halo meets the key colour.
QImage GlyphStrip(Icon icon, int cell, int frames);

// A strip of `frames` cells of `cell` x `cell` whose content is a pill with a word, drawn only
// in the middle band of `bandHeight` rows (buttons that show only that band).
QImage BandStrip(const QString& word, Icon icon, int cell, int bandHeight, int frames);

// One greyed cell (the disabled look of a latched button shown in its place).
QImage DisabledCell(Icon icon, int cell);

// The sound animation: four frames of kSoundFrameWidth x kSoundFrameHeight side by side, a lime
// level bar graph on a dark well whose bars rise from frame to frame.
inline constexpr int kSoundFrameWidth = 105;
inline constexpr int kSoundFrameHeight = 33;
inline constexpr int kSoundFrames = 4;
QImage SoundStrip();

// The window icon of the panel and the controller: a silver tile with the camera lens and the
// red recording dot, drawn at `side` pixels; WindowIcon() holds it at the usual sizes.
QImage WindowIconPicture(int side);
// The same drawing on any surface (a picture, a vector drawing) of `side` x `side`.
void DrawWindowIcon(QPainter& painter, double side);
QIcon WindowIcon();

// A slider's track picture and thumb picture.
QImage SliderTrack(int width, int height, bool dark);
QImage SliderThumb(int width, int height);

// A recessed well under a control (dark inside, light lower-right edge).
void Well(QPainter& p, const QRect& r, int radius, const QColor& inside = QColor(28, 30, 34));

// Draws `icon` into `box` in `colour` (the painter's antialiasing as set).
void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour);

// Turns every pixel of an ARGB picture into either its opaque colour (alpha >= 128) or the key.
QImage Harden(const QImage& argb);

}  // namespace skinart
