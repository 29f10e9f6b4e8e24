// Where the panel's controls stand in each size class (Small, Big, VGA), as data. The panel's
// layout routine and the skin generator both read this table, so the drawn wells of a skin and
// the controls placed over them cannot drift apart. Plain C++ (no Qt) so the generator, a
// separate build-time program, includes it as it is.
//
// A place is a top and a left, each one of:
//   Ref    a reference point of the skin: trunc(v / reference size x mask size + off), computed
//          in floating point, the offset added after the scaling and before the truncation;
//   Abs    an absolute pixel position in the window;
//   TopOf, LeftOf        the top (left) of another control + v;
//   BelowOf, RightOf     directly below (right of) another control + v;
//   FrameAfter           left of another control + one glyph frame of the Record button + 1;
//   GlyphAfter           left of another control + that control's glyph height + 1;
//   TopPlusGlyph         top of another control + the glyph height of a third + v.
// Sizes are either kept (the glyph sizing gives them), absolute, or in reference units (scaled
// like the points).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace app::layout {

enum Ctl : int {
  Setup,
  CardMaker,
  Close,
  Min,
  Help,
  Olvenna,
  PinTitle,
  Audio,
  Audio_d,
  Video,
  Video_d,
  Open,
  Save,
  Snap,
  Snap_d,
  SendMail,
  Album,
  Record,
  Stop,
  Pause,
  Play,
  Meter,
  LabelTime,
  LabelOverlay,
  LabelFileSize,
  LabelFileName,
  SliderMic,
  SliderSpeaker,
  ImageCompression1,
  SliderQuality,
  ImageCompression2,
  ImageFrameRate,
  ImageFrameRateNum,
  LabelFrameRate,
  SliderFrameRate,
  VidoeFormat,
  VideoSource,
  Display,
  ComboSource,
  RecordAvi,
  RecordExe,
  AviPanel,
  CtlCount
};

enum Layout : int { Small = 0, Big = 1, Vga = 2 };

// Reference skin sizes: the mask size the reference points are given for.
struct RefSize {
  int width, height;
};
inline constexpr RefSize kReference[2] = {{494, 312}, {630, 455}};

// The live picture of each layout (Small at a reference point, the others absolute).
struct PictureBox {
  bool ref;
  int top, left, width, height;
  int trackGap;  // TrackBar1's top below the picture's bottom
};
inline constexpr PictureBox kPicture[3] = {
    {true, 80, 64, 176, 144, 18}, {false, 92, 45, 352, 288, 10}, {false, 55, 83, 640, 480, 0}};

enum class How : uint8_t {
  None,
  Ref,
  Abs,
  TopOf,
  LeftOf,
  BelowOf,
  RightOf,
  FrameAfter,
  GlyphAfter,
  TopPlusGlyph
};

struct Coord {
  How how = How::None;
  double v = 0;
  double off = 0;
  Ctl base = CtlCount;
  Ctl glyphOf = CtlCount;
  constexpr Coord() = default;
  constexpr Coord(How h, double value, double offset = 0, Ctl b = CtlCount, Ctl g = CtlCount)
      : how(h), v(value), off(offset), base(b), glyphOf(g) {}
};

enum class SizeHow : uint8_t { Keep, Abs, Ref };
struct Size {
  SizeHow how = SizeHow::Keep;
  double w = 0, h = 0;  // 0 keeps that side
  constexpr Size() = default;
  constexpr Size(SizeHow kind, double width, double height) : how(kind), w(width), h(height) {}
};

struct Place {
  Coord top, left;
  Size size;
  constexpr Place() = default;
  constexpr Place(Coord t, Coord l, Size s = Size()) : top(t), left(l), size(s) {}
  constexpr bool placed() const { return top.how != How::None; }
};

struct Row {
  Ctl ctl;
  const char* name;  // objectName of the panel's control
  Place at[3];       // Small, Big, VGA
};

constexpr Coord R(double v, double off = 0) { return {How::Ref, v, off}; }
constexpr Coord A(double v) { return {How::Abs, v}; }
constexpr Coord TopOf(Ctl c, double v = 0) { return {How::TopOf, v, 0, c}; }
constexpr Coord LeftOf(Ctl c, double v = 0) { return {How::LeftOf, v, 0, c}; }
constexpr Coord BelowOf(Ctl c) { return {How::BelowOf, 0, 0, c}; }
constexpr Coord RightOf(Ctl c, double v) { return {How::RightOf, v, 0, c}; }
constexpr Coord FrameAfter(Ctl c) { return {How::FrameAfter, 0, 0, c}; }
constexpr Coord GlyphAfter(Ctl c) { return {How::GlyphAfter, 0, 0, c}; }
constexpr Coord TopPlusGlyph(Ctl c, Ctl g, double v) { return {How::TopPlusGlyph, v, 0, c, g}; }
constexpr Size Px(double w, double h) { return {SizeHow::Abs, w, h}; }
constexpr Size RefUnits(double w, double h) { return {SizeHow::Ref, w, h}; }
inline constexpr Place kNotPlaced{};

// Design sizes of the controls without a glyph (sliders, labels, radio buttons, the list).
inline constexpr Size kSliderSmall = Px(150, 16);
inline constexpr Size kSliderBig = Px(150, 16);
inline constexpr Size kQualitySmall = Px(104, 16);
inline constexpr Size kQualityBig = Px(108, 16);
inline constexpr Size kFrameRateSmall = Px(96, 16);
inline constexpr Size kFrameRateBig = Px(100, 16);
inline constexpr Size kClock = Px(62, 15);
inline constexpr Size kFileSize = Px(70, 14);
inline constexpr Size kOverlay = Px(48, 14);
inline constexpr Size kFileNameSmall = Px(150, 14);
inline constexpr Size kFileNameBig = Px(150, 14);
inline constexpr Size kFileNameVga = Px(320, 14);
inline constexpr Size kFrameRateLabel = Px(22, 14);
inline constexpr Size kRadio = Px(92, 18);
inline constexpr Size kList = Px(120, 20);

// The table, in an order where every control named by a rule is placed before it, except the
// radio buttons of VGA and Big (which refer to each other the other way round; the evaluation
// runs twice).
inline constexpr Row kRows[] = {
    {Setup, "TransparentButton_Setup", {{R(43), R(372)}, {R(35), R(484)}, kNotPlaced}},
    {CardMaker,
     "TransparentButton_CardMaker",
     {{R(83, 3), R(436, -10)}, {R(99, 5), R(556, -10)}, {A(400), A(-5)}}},
    {Close, "TransparentButton_Close", {{R(27), R(52)}, {R(35), R(60)}, {A(100), A(23)}}},
    {Min,
     "TransparentButton_Min",
     {{R(11), R(75)}, {R(19), R(83)}, {BelowOf(Close), LeftOf(Close, -1)}}},
    {Help,
     "TransparentButton_Help",
     {{R(48), R(32)}, {R(56), R(40)}, {BelowOf(Min), LeftOf(Close, -1)}}},
    {Olvenna, "TransparentButton_Olvenna", {{R(30, -5), R(105)}, {R(22), R(128)}, {A(15), A(120)}}},
    {PinTitle,
     "TransparentButton_PinTitle",
     {{A(100), A(300)}, {A(140), A(445)}, {TopOf(Olvenna, -10), LeftOf(Olvenna, 90)}}},
    {Audio, "TransparentButton_Audio", {{R(195), R(300)}, {R(266), R(450)}, kNotPlaced}},
    {Audio_d, "TransparentButton_Audio_d", {{R(195), R(300)}, {R(266), R(450)}, kNotPlaced}},
    {Video, "TransparentButton_Video", {{R(195), R(332)}, {R(266), R(482)}, kNotPlaced}},
    {Video_d, "TransparentButton_Video_d", {{R(195), R(332)}, {R(266), R(482)}, kNotPlaced}},
    {Open, "TransparentButton_Open", {{R(195), R(364, 1)}, {R(266), R(514)}, kNotPlaced}},
    {Save, "TransparentButton_Save", {{R(195), R(396, 2)}, {R(266), R(546)}, kNotPlaced}},
    {Snap, "TransparentButton_Snap", {{R(195), R(428, 2)}, {R(266), R(578)}, kNotPlaced}},
    {Snap_d, "TransparentButton_Snap_d", {{R(195), R(428, 2)}, {R(266), R(578)}, kNotPlaced}},
    {SendMail, "TransparentButton_SendMail", {{R(240), R(308)}, {R(320), R(480)}, kNotPlaced}},
    {Album,
     "TransparentButton_Album",
     {{R(248), R(417)}, {R(384), R(545)}, {BelowOf(CardMaker), LeftOf(CardMaker, 8)}}},
    {Record, "TransparentButton_Record", {{R(257), R(96)}, {R(409), R(168)}, kNotPlaced}},
    {Stop,
     "TransparentButton_Stop",
     {{TopOf(Record), FrameAfter(Record)}, {TopOf(Record), FrameAfter(Record)}, kNotPlaced}},
    {Pause,
     "TransparentButton_Pause",
     {{TopOf(Record), FrameAfter(Stop)}, {TopOf(Record), FrameAfter(Stop)}, kNotPlaced}},
    {Play,
     "TransparentButton_Play",
     {{TopOf(Record), FrameAfter(Pause)}, {TopOf(Record), FrameAfter(Pause)}, kNotPlaced}},
    {Meter,
     "dbmeter1",
     {{R(88), R(250), RefUnits(15, 129)},
      {R(92), R(407), RefUnits(10, 265)},
      {A(65), A(725), Px(0, 450)}}},
    {LabelTime,
     "Label_Time",
     {{R(224), R(105), kClock}, {R(383), R(200), kClock}, {A(550), A(170), kClock}}},
    {LabelOverlay,
     "Label_Overlay",
     {{R(224), R(200), kOverlay}, {R(383), R(344), kOverlay}, kNotPlaced}},
    {LabelFileSize,
     "Label_FileSize",
     {{R(224), R(170), kFileSize},
      {R(383), R(322), kFileSize},
      {TopOf(LabelTime), A(635), kFileSize}}},
    {LabelFileName,
     "Label_FileName",
     {{R(280), R(285), kFileNameSmall},
      {R(372), R(468), kFileNameBig},
      {TopOf(LabelTime), A(300), kFileNameVga}}},
    {SliderMic,
     "Slider_Mic",
     {{R(149), R(296), kSliderSmall}, {R(205), R(456), kSliderBig}, kNotPlaced}},
    {SliderSpeaker,
     "Slider_Speaker",
     {{R(174), R(296), kSliderSmall}, {R(225), R(456), kSliderBig}, kNotPlaced}},
    {ImageCompression1, "Image_Compression_1", {{R(128), R(288)}, {R(200), R(434)}, kNotPlaced}},
    {SliderQuality,
     "Slider_Quality",
     {{TopOf(ImageCompression1), R(304), kQualitySmall},
      {R(200), R(472, -10), kQualityBig},
      kNotPlaced}},
    {ImageCompression2,
     "Image_Compression_2",
     {{TopOf(ImageCompression1), R(412)}, {R(200), R(584)}, kNotPlaced}},
    {ImageFrameRate,
     "Image_FrameRate",
     {{TopOf(ImageCompression1, 20), R(288)}, {R(230), R(434)}, kNotPlaced}},
    {ImageFrameRateNum,
     "Image_FrameRateNum",
     {{TopOf(ImageFrameRate, 20), R(408)}, {R(250), R(560)}, kNotPlaced}},
    {LabelFrameRate,
     "Label_FrameRate",
     {{TopOf(ImageFrameRateNum, 2), R(440, -10), kFrameRateLabel},
      {R(252), R(584), kFrameRateLabel},
      kNotPlaced}},
    {SliderFrameRate,
     "Slider_FrameRate",
     {{TopOf(ImageFrameRate), R(308), kFrameRateSmall},
      {R(230), R(456), kFrameRateBig},
      kNotPlaced}},
    {VidoeFormat,
     "TransparentButton_VidoeFormat",
     {{R(206), R(345, -15)}, {R(275), R(496, -15)}, kNotPlaced}},
    {VideoSource,
     "TransparentButton_VideoSource",
     {{TopOf(VidoeFormat), GlyphAfter(VidoeFormat)},
      {TopOf(VidoeFormat), GlyphAfter(VidoeFormat)},
      kNotPlaced}},
    {Display,
     "TransparentButtonDisplay",
     {{TopOf(VidoeFormat), GlyphAfter(VideoSource)},
      {TopOf(VidoeFormat), GlyphAfter(VideoSource)},
      kNotPlaced}},
    {ComboSource,
     "ComboBoxSource",
     {{TopPlusGlyph(VidoeFormat, VideoSource, 10), LeftOf(VidoeFormat, -25), kList},
      {TopPlusGlyph(VidoeFormat, VideoSource, 10), LeftOf(VidoeFormat, -25), kList},
      {A(560), A(420), kList}}},
    {RecordAvi,
     "RecordAvi",
     {{A(260), A(60), kRadio},
      {A(350), LeftOf(ComboSource), kRadio},
      {TopOf(RecordExe), A(300), kRadio}}},
    {RecordExe,
     "RecordExe",
     {{TopOf(RecordAvi), RightOf(RecordAvi, 5), kRadio},
      {TopOf(RecordAvi, 20), LeftOf(RecordAvi), kRadio},
      {A(565), A(150), kRadio}}},
    // The AVI panel button has no place of its own in the reference skins: it sits on the
    // capture page beside the logo.
    {AviPanel, "ToAviPanel", {{A(96), A(250)}, {A(136), A(400)}, kNotPlaced}},
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// What the evaluation needs besides the table: the mask size, each control's current size
// (glyph sizing), each button's glyph height and the Record button's glyph width.
struct Inputs {
  int maskWidth = 0, maskHeight = 0;
  std::array<Rect, CtlCount> rects{};  // sizes in, places and sizes out
  std::array<int, CtlCount> glyphHeight{};
  int recordGlyphWidth = 0;
};

inline int Scale(double v, double off, int reference, int mask) {
  return static_cast<int>(std::trunc(v / reference * mask + off));
}

inline int Resolve(const Coord& c, bool vertical, Layout layout, const Inputs& in) {
  const RefSize ref = kReference[layout == Big ? 1 : 0];
  const Rect* base = c.base < CtlCount ? &in.rects[c.base] : nullptr;
  switch (c.how) {
    case How::Ref:
      return vertical ? Scale(c.v, c.off, ref.height, in.maskHeight)
                      : Scale(c.v, c.off, ref.width, in.maskWidth);
    case How::Abs:
      return static_cast<int>(c.v);
    case How::TopOf:
      return base->y + static_cast<int>(c.v);
    case How::LeftOf:
      return base->x + static_cast<int>(c.v);
    case How::BelowOf:
      return base->y + base->h + static_cast<int>(c.v);
    case How::RightOf:
      return base->x + base->w + static_cast<int>(c.v);
    case How::FrameAfter:
      return base->x + in.recordGlyphWidth / 3 + 1;
    case How::GlyphAfter:
      return base->x + in.glyphHeight[c.base] + 1;
    case How::TopPlusGlyph:
      return base->y + in.glyphHeight[c.glyphOf] + static_cast<int>(c.v);
    case How::None:
      break;
  }
  return 0;
}

// Places every control of the table for `layout`; controls the layout does not place keep
// their rectangles. Returns a mask of the controls placed.
inline std::array<bool, CtlCount> Evaluate(Layout layout, Inputs& in) {
  std::array<bool, CtlCount> placed{};
  const RefSize ref = kReference[layout == Big ? 1 : 0];
  for (int pass = 0; pass < 2; ++pass) {
    for (const Row& row : kRows) {
      const Place& p = row.at[layout];
      if (!p.placed()) continue;
      Rect& r = in.rects[row.ctl];
      if (p.size.how == SizeHow::Abs) {
        if (p.size.w > 0) r.w = static_cast<int>(p.size.w);
        if (p.size.h > 0) r.h = static_cast<int>(p.size.h);
      } else if (p.size.how == SizeHow::Ref) {
        r.w = Scale(p.size.w, 0, ref.width, in.maskWidth);
        r.h = Scale(p.size.h, 0, ref.height, in.maskHeight);
      }
      r.y = Resolve(p.top, true, layout, in);
      r.x = Resolve(p.left, false, layout, in);
      placed[row.ctl] = true;
    }
  }
  return placed;
}

// The live picture's rectangle of a layout for a mask size.
inline Rect PictureRect(Layout layout, int maskWidth, int maskHeight) {
  const PictureBox& b = kPicture[layout];
  if (!b.ref) return {b.left, b.top, b.width, b.height};
  const RefSize ref = kReference[layout == Big ? 1 : 0];
  return {Scale(b.left, 0, ref.width, maskWidth), Scale(b.top, 0, ref.height, maskHeight), b.width,
          b.height};
}

// Where the controller's place is measured from.
enum class ControllerOrigin { Screen, Panel };

struct ControllerSpot {
  Rect place;
  ControllerOrigin from;
};

// The controller window's place for the VGA layout: on a 480-line screen in its bottom-right
// corner (from the screen's origin), otherwise centred under the live picture near the bottom
// of the panel (from the panel's origin, so it follows the panel wherever it is centred).
inline ControllerSpot ControllerPlace(int screenHeight, int width, int height) {
  const PictureBox& v = kPicture[Vga];
  if (screenHeight == 480)
    return {{635 - width, 475 - height, width, height}, ControllerOrigin::Screen};
  return {{(v.width - width) / 2 + v.left + 122, v.top + v.height - height + 93, width, height},
          ControllerOrigin::Panel};
}

}  // namespace app::layout
