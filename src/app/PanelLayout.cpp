// The panel's layouts and skins: glyphs, window shapes, the capture and options pages, the
// option page's buttons and the AVI panel button.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QPainter>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include "app/ControlPanel.h"
#include "app/LayoutTable.h"
#include "app/SkinArt.h"
#include "app/TImage.h"
#include "app/vmailmain.h"
#include "audio/dbm/Tdbmeter.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TBmpAnimator.h"
#include "controls/TControlShaper.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "outside/Companions.h"
#include "platform/Files.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "player/vmPlayer.h"

namespace app {

namespace {

// Skin pictures larger than this on either side count as damaged.
constexpr int kLargestSkinSide = 4096;

// Every file of the skin folder, for the one warning that names all unreadable ones.
constexpr const char* kSkinFiles[] = {"AdoImg.bmp",
                                      "HelpBtn.bmp",
                                      "CloseBtn.bmp",
                                      "MinBtn.bmp",
                                      "VdoBtn.bmp",
                                      "VdoDisableBtn.bmp",
                                      "SnapShotDisableBtn.bmp",
                                      "AdoDisableBtn.bmp",
                                      "AdoBtn.bmp",
                                      "OpenBtn.bmp",
                                      "SaveBtn.bmp",
                                      "SendMailBtn.bmp",
                                      "TalwenBtn.bmp",
                                      "AlbumBtn.bmp",
                                      "SetupBtn.bmp",
                                      "RecordBtn.bmp",
                                      "StopBtn.bmp",
                                      "PauseBtn.bmp",
                                      "PlayBtn.bmp",
                                      "SnapshotBtn.bmp",
                                      "VdoSourceBtn.bmp",
                                      "VdoDisplayBtn.bmp",
                                      "VdoFormatBtn.bmp",
                                      "MicSpeakerBg.bmp",
                                      "FrameRateBg.bmp",
                                      "QualityBg.bmp",
                                      "FrameRateThumb.bmp",
                                      "QualityThumb.bmp",
                                      "MicThumb.bmp",
                                      "SpeakerThumb.bmp",
                                      "DravikLogo.BMP",
                                      "FrameRateImg.bmp",
                                      "WorseCmPressImg.bmp",
                                      "BestCmPressImg.bmp",
                                      "Dravik-SmallCapture.bmp",
                                      "Dravik-SmallOption.bmp",
                                      "Dravik-BigCapture.bmp",
                                      "Dravik-BigOption.bmp",
                                      "Dravik-VgaCapture.bmp",
                                      "SmallMask.bmp",
                                      "BigMask.bmp",
                                      "VgaMask.bmp"};

// The hidden TinyBmp button's glyph cell.
constexpr int kTinyCell = 16;

// These counts are passed to the meter's SetGreens. Small and Big get theirs in ApplyLayout's
// Small/Big branch, and VGA gets its count after the table placement.
constexpr int kSmallGreens = 19;
constexpr int kBigGreens = 29;
constexpr int kVgaGreens = 66;
// This is the radio buttons' caption background in the Big layout; Small uses white instead.
const QColor kLightGrey(191, 192, 191);  // colour value 12566719

// The widget gets one style sheet, so each call replaces any earlier sheet, including a background
// set before. An invalid `back` (the default) leaves the background out.
void SetTextColours(QWidget* w, const QColor& text, const QColor& back = QColor()) {
  QString sheet = QStringLiteral("color: %1;").arg(text.name());
  if (back.isValid()) sheet += QStringLiteral(" background: %1;").arg(back.name());
  w->setStyleSheet(sheet);
}

// Only the point size changes; the widget's other font attributes are kept.
void SetFontSize(QWidget* w, int points) {
  QFont f = w->font();
  f.setPointSize(points);
  w->setFont(f);
}

// Readable fallback captions of the buttons whose glyph could not be loaded.
QString FallbackCaption(const QString& objectName) {
  static const std::pair<const char*, const char*> captions[] = {
      {"TransparentButton_Help", "?"},         {"TransparentButton_Close", "x"},
      {"TransparentButton_Min", "_"},          {"TransparentButton_Video", "Video"},
      {"TransparentButton_Video_d", "Video"},  {"TransparentButton_Snap_d", "Snap"},
      {"TransparentButton_Audio_d", "Audio"},  {"TransparentButton_Audio", "Audio"},
      {"TransparentButton_Open", "Open"},      {"TransparentButton_Save", "Save"},
      {"TransparentButton_SendMail", "Mail"},  {"TransparentButton_CardMaker", "Talwen"},
      {"TransparentButton_Album", "Album"},    {"TransparentButton_Setup", "Setup"},
      {"TransparentButton_Record", "Rec"},     {"TransparentButton_Stop", "Stop"},
      {"TransparentButton_Pause", "Pause"},    {"TransparentButton_Play", "Play"},
      {"TransparentButton_Snap", "Snap"},      {"TransparentButton_VideoSource", "Source"},
      {"TransparentButtonDisplay", "Display"}, {"TransparentButton_VidoeFormat", "Format"},
      {"TransparentButton_PinTitle", "www"},   {"TransparentButton_Olvenna", ""},
  };
  // The search is linear. A name not in the list gets its own object name as its caption, so an
  // unlisted button still shows text.
  for (const auto& [name, caption] : captions)
    if (objectName == QLatin1String(name)) return QString::fromLatin1(caption);
  return objectName;
}

}  // namespace

// The flag is set by CreateShapers from SkinPresent; before that call it reads as false.
bool TSKYVANE::Skinned() const { return layoutState.SkinInstalled; }

namespace {

// A skin is installed when its folder holds any mask or page picture; a folder with only the
// start picture and the device dialog's picture is not a skin.
bool SkinPresent(const QString& programFolder) {
  // The search stops at the first picture found. Names are resolved case-insensitively under Bmp/,
  // and a directory with a matching name does not count.
  for (const char* name : {"SmallMask.bmp", "BigMask.bmp", "VgaMask.bmp", "Dravik-SmallCapture.bmp",
                           "Dravik-SmallOption.bmp", "Dravik-BigCapture.bmp",
                           "Dravik-BigOption.bmp", "Dravik-VgaCapture.bmp"})
    if (QFileInfo(platform::ResolveCaseInsensitive(
                      programFolder, QStringLiteral("Bmp/") + QString::fromLatin1(name)))
            .isFile())
      return true;
  return false;
}

}  // namespace

// A file is refused when it cannot be read or its header reports a side over kLargestSkinSide,
// checked before decoding. A failure records the shown path in UnreadableSkins and returns a null
// image; a success returns the picture converted to RGB32.
QImage TSKYVANE::ReadSkinPicture(const QString& name) {
  // The skin folder's own name may differ in case too.
  const QString path =
      platform::ResolveCaseInsensitive(shell.ProgramFolder, QStringLiteral("Bmp/") + name);
  QImageReader reader(path);
  QImage picture;
  // For a format that does not report its size, reader.size() is invalid (-1 x -1). The side check
  // then passes, and read() decides.
  const QSize size = reader.size();
  if (reader.canRead() && size.width() <= kLargestSkinSide && size.height() <= kLargestSkinSide)
    picture = reader.read();
  // This also catches read() failing after canRead succeeded, and pictures with no area.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    // The listed path is built from SkinFolder plus the requested name, not from the resolved
    // path. The contains check keeps each name in the list only once, however often it fails.
    const QString shown = QDir::toNativeSeparators(shell.SkinFolder + name);
    if (!layoutState.UnreadableSkins.contains(shown)) layoutState.UnreadableSkins.append(shown);
    return QImage();
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

void TSKYVANE::ReportUnreadableSkins() {
  // At most one warning is shown per run. The flag is set before each box opens, so a later call
  // while or after the box is shown returns here.
  if (layoutState.SkinWarningShown) return;
  if (!Skinned()) {
    // No skin at all: the plain arrangement works, but it is not what was installed.
    if (!layoutState.ReportMissingSkins) return;
    layoutState.SkinWarningShown = true;
    platform::userInteraction().messageBox(
        BoxOwner(),
        QStringLiteral("The panel's skin files are missing from %1; the panel goes on with plain "
                       "buttons.")
            .arg(QDir::toNativeSeparators(shell.SkinFolder)),
        platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
    return;
  }
  // Every file of the set, once, so one box names them all, whichever layout is in force.
  if (!layoutState.SkinSetChecked) {
    layoutState.SkinSetChecked = true;
    // The pictures themselves are discarded. Each read is made only to add its failure to
    // UnreadableSkins, so the pages and masks of layouts not in force are checked too.
    for (const char* name : kSkinFiles) (void)ReadSkinPicture(QString::fromLatin1(name));
  }
  // When every file is readable, no box is shown and SkinWarningShown stays false. The set is not
  // read again, because SkinSetChecked is already set.
  if (layoutState.UnreadableSkins.isEmpty()) return;
  layoutState.SkinWarningShown = true;
  const QString text =
      QStringLiteral(
          "These skin files are missing or cannot be read; the panel goes on without them:\n") +
      layoutState.UnreadableSkins.join(u'\n');
  platform::userInteraction().messageBox(BoxOwner(), text, platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | platform::MB_ICONWARNING);
}

// SkinInstalled is set first, because Skinned() gates the mask loading below and every later skin
// step. The two shapers are created on each call.
void TSKYVANE::CreateShapers() {
  layoutState.SkinInstalled = SkinPresent(shell.ProgramFolder);
  layoutState.SmallShaper = std::make_unique<controls::TControlShaper>();
  layoutState.BigShaper = std::make_unique<controls::TControlShaper>();
  // CtrlShape is the form's VGA shaper. It gets the BMP resource type here, but its mask is loaded
  // only in ApplyLayout's VGA branch.
  for (controls::TControlShaper* s :
       {layoutState.SmallShaper.get(), layoutState.BigShaper.get(), CtrlShape})
    s->Mask().setResType(QStringLiteral("BMP"));
  if (Skinned()) {
    struct MaskFile {
      controls::TControlShaper* shaper;
      const char* file;
    };
    for (const MaskFile& m : {MaskFile{layoutState.SmallShaper.get(), "SmallMask.bmp"},
                              MaskFile{layoutState.BigShaper.get(), "BigMask.bmp"}}) {
      const QImage mask = ReadSkinPicture(QString::fromLatin1(m.file));
      // A mask that cannot be read leaves that shaper without an image. ApplyShape then sizes the
      // window from the page picture instead.
      if (!mask.isNull()) m.shaper->Mask().setImage(mask);
    }
  }
  // The Small shaper starts as the active one, so the first ApplyShape has a shaper to take the
  // window from.
  layoutState.SmallShaper->setControlHandle(this);
  layoutState.SmallShaper->setShapeActive(true);
  layoutState.ActiveShaper = layoutState.SmallShaper.get();
}

// These pictures come from skinart, not from the skin folder, so they are set whether or not a
// skin is installed.
void TSKYVANE::LoadProgramPictures() {
  setWindowIcon(skinart::WindowIcon());
  SoundAnimator->setImage(skinart::SoundStrip());
  // The animator runs forward over every frame of the strip, from 0 to kSoundFrames - 1. It is
  // sized to one frame.
  SoundAnimator->setNumFrames(skinart::kSoundFrames);
  SoundAnimator->setSpeed(15);
  SoundAnimator->setMin(0);
  SoundAnimator->setMax(skinart::kSoundFrames - 1);
  SoundAnimator->setDirection(controls::tdForward);
  SoundAnimator->resize(skinart::kSoundFrameWidth, skinart::kSoundFrameHeight);
  // The hidden button gets a skinart strip of the Video icon, in cells of kTinyCell pixels.
  TinyBmp->setGlyph(skinart::GlyphStrip(skinart::Icon::Video, kTinyCell, 3));
}

// A test can inject ScreenGeometry. Without it, the widget's current screen is used, and the fixed
// 1024 x 768 rectangle only when the widget has no screen.
QRect TSKYVANE::ScreenRect() const {
  if (layoutState.ScreenGeometry) return layoutState.ScreenGeometry();
  if (QScreen* s = screen()) return s->geometry();
  return QRect(0, 0, 1024, 768);
}

// The window shape goes to `shaper`, and then the window is placed and sized from that shaper's
// mask. CtrlShape, the VGA shaper, passes through here just as the Small and Big ones do.
void TSKYVANE::ApplyShape(controls::TControlShaper* shaper) {
  // 1.-2. Only one shaper shapes the window.
  if (layoutState.ActiveShaper && layoutState.ActiveShaper != shaper) {
    layoutState.ActiveShaper->setShapeActive(false);
    layoutState.ActiveShaper->setControlHandle(nullptr);
  }
  layoutState.ActiveShaper = shaper;
  shaper->setControlHandle(this);
  shaper->setShapeActive(true);

  // Without a mask the window stays a rectangle of the page's size (never 0 x 0).
  QSize size(shaper->MaskWidth(), shaper->MaskHeight());
  // Without a mask image the mask sides read as zero. The capture page's pixmap then gives the
  // size, or kDesignWidth x kDesignHeight when that pixmap is null too.
  if (size.isEmpty()) {
    const QPixmap page = Image_Main176->pixmap();
    size = page.isNull() ? QSize(kDesignWidth, kDesignHeight) : page.size();
  }

  // 3. The screen: a VGA panel on a 640 x 480 screen puts its picture exactly on the screen;
  // otherwise it is centred, but never above or left of the screen.
  const QRect screen = ScreenRect();
  // VdoSize 2 is the VGA layout, the value ApplyLayout casts to layout::Vga. The window moves to
  // the screen's origin minus the picture's offset of 83 across and 55 down, so the 640 x 480
  // picture starts at the screen's corner.
  if (screen.width() == 640 && screen.height() == 480 && shell.VdoSize == 2) {
    move(screen.x() - layout::kPicture[layout::Vga].left,
         screen.y() - layout::kPicture[layout::Vga].top);
  } else {
    // On a 1024 x 768 screen, a 630 x 455 window gives left 197 and top trunc(156.5) = 156. A
    // window larger than the screen gets 0, so its top-left corner stays on the screen.
    const int left = std::max(0, (screen.width() - size.width()) / 2);
    const int top = std::max(0, (screen.height() - size.height()) / 2);
    move(screen.x() + left, screen.y() + top);
  }
  // 4.
  resize(size);
}

// Each skin button gets its glyph from the skin folder, or a text caption when the picture cannot
// be read. Then the sliders and the fixed pictures are skinned. Nothing is done without a skin.
void TSKYVANE::LoadSkinGlyphs() {
  if (!Skinned()) return;
  using controls::TTransparentButton;
  // PinTitle and Olvenna read the same logo file. Both reads go through ReadSkinPicture, so an
  // unreadable logo is still listed only once.
  const std::pair<TTransparentButton*, const char*> glyphs[] = {
      {TransparentButton_Help, "HelpBtn.bmp"},
      {TransparentButton_Close, "CloseBtn.bmp"},
      {TransparentButton_Min, "MinBtn.bmp"},
      {TransparentButton_Video, "VdoBtn.bmp"},
      {TransparentButton_Video_d, "VdoDisableBtn.bmp"},
      {TransparentButton_Snap_d, "SnapShotDisableBtn.bmp"},
      {TransparentButton_Audio_d, "AdoDisableBtn.bmp"},
      {TransparentButton_Audio, "AdoBtn.bmp"},
      {TransparentButton_Open, "OpenBtn.bmp"},
      {TransparentButton_Save, "SaveBtn.bmp"},
      {TransparentButton_SendMail, "SendMailBtn.bmp"},
      {TransparentButton_CardMaker, "TalwenBtn.bmp"},
      {TransparentButton_Album, "AlbumBtn.bmp"},
      {TransparentButton_Setup, "SetupBtn.bmp"},
      {TransparentButton_Record, "RecordBtn.bmp"},
      {TransparentButton_Stop, "StopBtn.bmp"},
      {TransparentButton_Pause, "PauseBtn.bmp"},
      {TransparentButton_Play, "PlayBtn.bmp"},
      {TransparentButton_Snap, "SnapshotBtn.bmp"},
      {TransparentButton_VideoSource, "VdoSourceBtn.bmp"},
      {TransparentButtonDisplay, "VdoDisplayBtn.bmp"},
      {TransparentButton_VidoeFormat, "VdoFormatBtn.bmp"},
      {TransparentButton_PinTitle, "DravikLogo.BMP"},
      {TransparentButton_Olvenna, "DravikLogo.BMP"},
  };
  for (const auto& [button, file] : glyphs) {
    // Skin buttons draw their glyph only: no frame, and their colours at rest.
    button->setFrameStyle(controls::fsNone);
    button->setAutoGray(false);
    const QImage glyph = ReadSkinPicture(QString::fromLatin1(file));
    // Clearing the caption leaves the glyph alone on the button. The failure path clears the
    // glyph, so no picture set before stays under the fallback caption.
    if (!glyph.isNull()) {
      button->setGlyph(glyph);
      button->setCaption(QString());
    } else {
      button->setGlyph(QImage());
      button->setCaption(FallbackCaption(button->objectName()));
    }
  }
  // The disabled video and audio twins are given a single cell, so the whole picture is their one
  // look.
  TransparentButton_Video_d->setNumGlyphs(1);
  TransparentButton_Audio_d->setNumGlyphs(1);
  // The snapshot twin is never enabled, and its skin picture already shows the button disabled:
  // two equal cells make that picture its disabled look too, instead of a grey outline of the
  // whole square drawn from it (which hid the camera).
  if (const QImage twin = TransparentButton_Snap_d->Glyph();
      !twin.isNull() && twin.width() == twin.height()) {
    // A 40 x 40 twin becomes an 80 x 40 image holding the same picture in both 40-pixel cells.
    QImage cells(twin.width() * 2, twin.height(), QImage::Format_RGB32);
    QPainter painter(&cells);
    painter.drawImage(0, 0, twin);
    painter.drawImage(twin.width(), 0, twin);
    // The painter is ended before the image is handed to the button.
    painter.end();
    TransparentButton_Snap_d->setGlyph(cells);
  }

  // A null sound picture leaves ImageAudio empty; the failure is already listed for the warning.
  const QImage sound = ReadSkinPicture(QStringLiteral("AdoImg.bmp"));
  ImageAudio->setPixmap(QPixmap::fromImage(sound));
  ImageAudio->setScaledContents(true);

  struct SliderSkin {
    controls::TSlider* slider;
    const char* track;
    const char* thumb;
  };
  for (const SliderSkin& s : {SliderSkin{Slider_Mic, "MicSpeakerBg.bmp", "MicThumb.bmp"},
                              SliderSkin{Slider_Speaker, "MicSpeakerBg.bmp", "SpeakerThumb.bmp"},
                              SliderSkin{Slider_FrameRate, "FrameRateBg.bmp", "FrameRateThumb.bmp"},
                              SliderSkin{Slider_Quality, "QualityBg.bmp", "QualityThumb.bmp"}}) {
    // Track and thumb are read for each slider, so Mic and Speaker both read MicSpeakerBg.bmp. A
    // failure is still listed once.
    const QImage track = ReadSkinPicture(QString::fromLatin1(s.track));
    const QImage thumb = ReadSkinPicture(QString::fromLatin1(s.thumb));
    s.slider->setBackgroundPicture(track);
    s.slider->setThumbPicture(thumb);
    // A thumb picture that could not be read is not drawn.
    s.slider->setThumbPictureVisible(!thumb.isNull());
    // The track is drawn in the background picture; the slider's own track is a thin groove.
    s.slider->setCtl3D(false);
    // Without a track picture, the slider's own groove is kept 6 wide and drawn in the
    // button-shadow colour, so the track stays visible.
    s.slider->setTrackWidth(track.isNull() ? 6 : 2);
    s.slider->setTrackColor(track.isNull() ? controls::clBtnShadow : controls::TColor(0x303030));
  }

  // Drawn by the program itself: the frame-rate number's LCD and the AVI panel button.
  QImage lcd(48, 18, QImage::Format_RGB32);
  lcd.fill(Qt::black);
  Image_FrameRateNum->setPixmap(QPixmap::fromImage(lcd));
  ToAviPanel->setFrameStyle(controls::fsNone);
  ToAviPanel->setAutoGray(false);
  // The AVI button's strip comes from skinart with 36-pixel cells. SizeControlsFromGlyphs then
  // gives the button a fixed 39 x 41.
  ToAviPanel->setGlyph(skinart::GlyphStrip(skinart::Icon::AviPanel, 36, 3));
  ToAviPanel->setCaption(QString());

  // A failed read gives a null pixmap here, and SizeControlsFromGlyphs then keeps that image's
  // earlier size.
  const std::pair<TImage*, const char*> pictures[] = {{Image_FrameRate, "FrameRateImg.bmp"},
                                                      {Image_Compression_1, "WorseCmPressImg.bmp"},
                                                      {Image_Compression_2, "BestCmPressImg.bmp"}};
  for (const auto& [image, file] : pictures)
    image->setPixmap(QPixmap::fromImage(ReadSkinPicture(QString::fromLatin1(file))));
}

// Every skin button is sized from its glyph, which LoadSkinGlyphs must have set first.
// ApplyLayout's table keeps these sizes wherever a row gives no size of its own. Nothing is done
// without a skin.
void TSKYVANE::SizeControlsFromGlyphs() {
  if (!Skinned()) return;
  using controls::TTransparentButton;
  auto glyphSize = [](TTransparentButton* b) { return b->Glyph().size(); };
  // A button without a glyph keeps a size its caption fits in.
  auto sizeOr = [](TTransparentButton* b, int w, int h) {
    if (b->Glyph().isNull()) {
      const QFontMetrics m(b->font());
      // A 24-pixel-wide caption with a 15-pixel font height gives 32 x 21. Short captions still
      // get at least 30 x 20.
      b->resize(std::max(30, m.horizontalAdvance(b->Caption()) + 8), std::max(20, m.height() + 6));
    } else {
      b->resize(w, h);
    }
  };
  // The result is truncated toward zero: a glyph 40 high with factor 0.234375 gives trunc(9.375) =
  // 9.
  auto part = [](int h, double f) { return static_cast<int>(std::trunc(h * f)); };

  {
    const QSize g = glyphSize(TransparentButton_Setup);
    // The Setup button is as wide as its glyph is high, and only part of that high: a 40-pixel
    // glyph gives 40 x trunc(13.71) = 13.
    sizeOr(TransparentButton_Setup, g.height(), part(g.height(), 0.34285714285714286));
  }
  for (TTransparentButton* b :
       {TransparentButton_Save, TransparentButton_Audio, TransparentButton_Video,
        TransparentButton_Snap, TransparentButton_Open, TransparentButton_Album,
        TransparentButton_Min, TransparentButton_Close, TransparentButton_Help,
        TransparentButton_Record, TransparentButton_Stop, TransparentButton_Pause,
        TransparentButton_Play, TransparentButton_Video_d, TransparentButton_Audio_d,
        TransparentButton_Snap_d, TransparentButton_VidoeFormat, TransparentButton_VideoSource,
        TransparentButton_CardMaker}) {
    const QSize g = glyphSize(b);
    // The width is taken from the glyph's height, giving a square button whatever the strip's
    // width.
    sizeOr(b, g.height(), g.height());
  }
  {
    const QSize g = glyphSize(TransparentButton_SendMail);
    // The Mail glyph's width is split in three: a 120 x 100 glyph gives 40 x trunc(43.3) = 43.
    sizeOr(TransparentButton_SendMail, g.width() / 3, part(g.height(), 0.4329896907216495));
  }
  {
    const QSize g = glyphSize(TransparentButton_Olvenna);
    // NumGlyphs is floored at 1, so a zero count cannot divide by zero.
    sizeOr(TransparentButton_Olvenna,
           g.width() / std::max(1, TransparentButton_Olvenna->NumGlyphs()),
           part(g.height(), 0.234375));
  }
  // The program-drawn AVI button gets this fixed size, independent of its strip.
  ToAviPanel->resize(39, 41);
  {
    const QSize g = glyphSize(TransparentButton_PinTitle);
    sizeOr(TransparentButton_PinTitle, g.height(), part(g.height(), 0.24087591240875914));
  }
  {
    const QSize g = glyphSize(TransparentButtonDisplay);
    sizeOr(TransparentButtonDisplay, g.width() / std::max(1, TransparentButtonDisplay->NumGlyphs()),
           g.height());
  }
  // Plain pictures take their pixmap's size; a null pixmap keeps the earlier size.
  for (TImage* image :
       {Image_Compression_1, Image_Compression_2, Image_FrameRate, Image_FrameRateNum}) {
    const QPixmap p = image->pixmap();
    if (!p.isNull()) image->resize(p.size());
  }
  // The sound animator is hidden whenever a skin is installed.
  SoundAnimator->hide();
  for (controls::TSlider* s : {Slider_Mic, Slider_Speaker, Slider_Quality, Slider_FrameRate})
    if (!s->ThumbPicture().isNull()) s->setThumbSize(s->ThumbPicture().width());
}

// The capture page's controls are shown or hidden, but each is decided on its own, so some stay
// hidden even when `show` is true.
void TSKYVANE::ShowCaptureControls(bool show) {
  const QString& folder = shell.ProgramFolder;
  // Album is hidden on this page in every case.
  TransparentButton_Album->hide();
  // The AVI panel and mail buttons appear only when their companion program is found in the
  // program folder.
  ToAviPanel->setVisible(
      show && outside::CompanionPresent(folder, QString::fromLatin1(outside::kAviPanelProgram)));
  TransparentButton_SendMail->setVisible(
      show && outside::CompanionPresent(folder, QString::fromLatin1(outside::kMailProgram)));
  for (QWidget* w : std::initializer_list<QWidget*>{
           TransparentButton_Record, TransparentButton_Pause, TransparentButton_Stop,
           TransparentButton_Play, TransparentButton_Video, TransparentButton_Audio,
           TransparentButton_Open, TransparentButton_Save})
    w->setVisible(show);
  // The working snapshot button is shown when snapshots are enabled and video is on, and its
  // disabled twin otherwise. With `show` true, the other button is not touched here.
  if (snapshot.SnapshotEnabled && transport.VideoOn)
    TransparentButton_Snap->setVisible(show);
  else
    TransparentButton_Snap_d->setVisible(show);
  // Leaving the page takes both snapshot buttons with it, whichever was shown before.
  if (!show) {
    TransparentButton_Snap->hide();
    TransparentButton_Snap_d->hide();
  }
  // The disabled audio and video twins are hidden on both pages; this routine never shows them.
  TransparentButton_Video_d->hide();
  TransparentButton_Audio_d->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{dbmeter1, Label_Time, Label_FileName,
                                                    Slider_Mic, Slider_Speaker})
    w->setVisible(show);
}

// The options page's controls all follow `show` together, including the recording kinds and the
// device list.
void TSKYVANE::ShowOptionControls(bool show) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           TransparentButton_VidoeFormat, TransparentButton_VideoSource, TransparentButtonDisplay,
           Slider_FrameRate, Label_FrameRate, Image_FrameRate, Image_FrameRateNum,
           Image_Compression_1, Image_Compression_2, Slider_Quality, RecordExe, RecordAvi,
           ComboBoxSource})
    w->setVisible(show);
}

// In VGA both pages' controls and Setup go, and only the meter, the time and the file name stay.
// Elsewhere OptionsShown picks which page's controls show.
void TSKYVANE::ApplyVgaControls(bool vga) {
  if (vga) {
    ShowCaptureControls(false);
    ShowOptionControls(false);
    TransparentButton_Setup->hide();
    dbmeter1->show();
    Label_Time->show();
    Label_FileName->show();
  } else {
    TransparentButton_Setup->show();
    ShowCaptureControls(!layoutState.OptionsShown);
    ShowOptionControls(layoutState.OptionsShown);
  }
}

// The panel is arranged for the size class in shell.VdoSize (0 Small, 1 Big, 2 VGA). The pages and
// window shape come first, then the live picture. Every table control is then placed against the
// window's new size, followed by the layout's own touches and the skin warning.
void TSKYVANE::ApplyLayout() {
  // Without a skin folder the panel keeps its plain arrangement; only the controller follows
  // the size class.
  if (!Skinned()) {
    // Even without a skin, the controller shows only in VGA (VdoSize 2).
    if (Controler) Controler->setVisible(shell.VdoSize == 2);
    ReportUnreadableSkins();
    return;
  }
  // 1. Every layout.
  TrackBar1->hide();
  SetTextColours(RecordExe, Qt::black);
  SetTextColours(RecordAvi, Qt::black);
  SetFontSize(Label_FileName, 8);
  TransparentButton_PinTitle->setEnabled(true);
  SetHint(TransparentButton_PinTitle, QString::fromLatin1(kMakerWebSite));
  // The twins get one cell and their glyph's size in every layout.
  for (controls::TTransparentButton* b : {TransparentButton_Video_d, TransparentButton_Audio_d}) {
    b->setNumGlyphs(1);
    if (!b->Glyph().isNull()) b->resize(b->Glyph().size());
  }
  Image_Main176->move(0, 0);
  Image_MainSetup176->move(0, 0);

  const int size = shell.VdoSize;
  // A size out of range stops after the common steps only, with no shape, placement or warning.
  if (size < 0 || size > 2) return;
  const auto layoutNow = static_cast<layout::Layout>(size);

  QRect picture;
  if (layoutNow == layout::Vga) {
    // 1.-2. The VGA shape and its one page picture.
    const QImage mask = ReadSkinPicture(QStringLiteral("VgaMask.bmp"));
    CtrlShape->Mask().setImage(mask);
    CtrlShape->setShapeActive(true);
    const QPixmap page =
        QPixmap::fromImage(ReadSkinPicture(QStringLiteral("Dravik-VgaCapture.bmp")));
    // VGA has one page picture, used for both the capture and the options image.
    Image_Main176->setPixmap(page);
    Image_MainSetup176->setPixmap(page);
    // ApplyShape runs after the mask and pages are set, because it sizes the window from the mask
    // or, without one, from Image_Main176's pixmap.
    ApplyShape(CtrlShape);
    TransparentButton_Olvenna->hide();
    TransparentButton_PinTitle->hide();
    TransparentButton_Album->hide();
    ApplyVgaControls(true);
  } else {
    // 1.-4. Small and Big.
    if (Controler) Controler->hide();
    ApplyVgaControls(false);
    const bool big = layoutNow == layout::Big;
    const char* capture = big ? "Dravik-BigCapture.bmp" : "Dravik-SmallCapture.bmp";
    const char* options = big ? "Dravik-BigOption.bmp" : "Dravik-SmallOption.bmp";
    Image_Main176->setPixmap(QPixmap::fromImage(ReadSkinPicture(QString::fromLatin1(capture))));
    Image_MainSetup176->setPixmap(
        QPixmap::fromImage(ReadSkinPicture(QString::fromLatin1(options))));
    ApplyShape(big ? layoutState.BigShaper.get() : layoutState.SmallShaper.get());
    // kReference is indexed by the size here, which holds because only 0 and 1 reach this branch.
    layoutState.RefWidth = layout::kReference[size].width;
    layoutState.RefHeight = layout::kReference[size].height;
    dbmeter1->SetGreens(big ? kBigGreens : kSmallGreens);
    SetTextColours(Label_FileName, Qt::black);
    if (!layoutState.OptionsShown) {
      RecordAvi->hide();
      RecordExe->hide();
      ComboBoxSource->hide();
    }
    // Radio captions get the page's background: light grey in Big, white in Small.
    const QColor radio = big ? kLightGrey : QColor(Qt::white);
    for (QRadioButton* r : {RecordExe, RecordAvi}) SetTextColours(r, Qt::black, radio);
    // Back from VGA: the page picture and both setup buttons follow the page in force.
    Image_Main176->setVisible(!layoutState.OptionsShown);
    Image_MainSetup176->setVisible(layoutState.OptionsShown);
    // Setup and its controller twin, named TransparentButtonSetup, are pressed exactly when the
    // options page is in force.
    SetDownWithTwin(TransparentButton_Setup, layoutState.OptionsShown);
    SetTwinDown("TransparentButtonSetup", layoutState.OptionsShown);
  }
  // A page picture covers the form; without one the page is the black form itself.
  for (TImage* page : {Image_Main176, Image_MainSetup176}) {
    const QPixmap p = page->pixmap();
    page->resize(p.isNull() ? this->size() : p.size());
    // Lowering puts both page pictures beneath every control.
    page->lower();
  }

  // The live picture and the surfaces that share its place.
  const int mw = width();
  const int mh = height();
  // Small on a 494 x 312 mask puts the picture at 64,80 with size 176 x 144. On a mask twice as
  // wide, its left becomes trunc(64 / 494 x 988) = 128.
  const layout::Rect pic = layout::PictureRect(layoutNow, mw, mh);
  picture = QRect(pic.x, pic.y, pic.w, pic.h);
  // These four surfaces share one rectangle.
  for (QWidget* w : std::initializer_list<QWidget*>{CapVideo1, ImageAudio, Panel_Record, myPlayer})
    w->setGeometry(picture);
  Panel_Record->setFrameShape(QFrame::NoFrame);
  if (layoutNow != layout::Vga) {
    // TrackBar1 lies trackGap below the picture. On the Small reference mask that is y = 80 + 144
    // + 18 = 242, x = 74, width 161.
    TrackBar1->setGeometry(picture.left() + 10,
                           picture.top() + picture.height() + layout::kPicture[size].trackGap,
                           picture.width() - 15, 16);
  }

  // Every other control of the table.
  layout::Inputs in;
  in.maskWidth = mw;
  in.maskHeight = mh;
  // Controls are looked up by the table's objectName. A name not found leaves a null widget, and
  // that control is skipped when the results are applied.
  std::array<QWidget*, layout::CtlCount> widgets{};
  for (const layout::Row& row : layout::kRows) {
    QWidget* w = findChild<QWidget*>(QLatin1String(row.name));
    widgets[row.ctl] = w;
    if (!w) continue;
    in.rects[row.ctl] = {w->x(), w->y(), w->width(), w->height()};
    // Only TTransparentButtons give a glyph height. Other controls keep 0, which GlyphAfter and
    // TopPlusGlyph would then add.
    if (auto* b = qobject_cast<controls::TTransparentButton*>(w))
      in.glyphHeight[row.ctl] = b->Glyph().height();
  }
  // FrameAfter steps by a third of this width plus one, placing Stop, Pause and Play after Record.
  in.recordGlyphWidth = TransparentButton_Record->Glyph().width();
  // Evaluate starts from the current sizes, so the glyph-based sizes are kept wherever a row gives
  // no size.
  const auto placed = layout::Evaluate(layoutNow, in);
  for (int c = 0; c < layout::CtlCount; ++c) {
    // Controls that this layout leaves unplaced keep their geometry.
    if (!placed[c] || !widgets[c]) continue;
    const layout::Rect& r = in.rects[c];
    widgets[c]->setGeometry(r.x, r.y, r.w, r.h);
  }

  if (layoutNow == layout::Vga) {
    // 3. The meter, the file name in lime, the labels in front.
    dbmeter1->SetGreens(kVgaGreens);
    SetTextColours(Label_FileName, QColor(0, 255, 0));
    Label_Time->raise();
    Label_FileName->raise();
    Label_FileSize->raise();
    // 5. The controller near the bottom of the picture (or the screen's corner).
    if (Controler) {
      Controler->show();
      const QRect screen = ScreenRect();
      // On a 640 x 480 screen, a 200 x 100 controller lands at the screen's origin plus 435,375.
      // Elsewhere its offset from the panel is (640 - 200) / 2 + 83 + 122 = 425 across and 55 +
      // 480 - 100 + 93 = 528 down.
      const layout::ControllerSpot spot =
          layout::ControllerPlace(screen.height(), Controler->width(), Controler->height());
      const layout::Rect& c = spot.place;
      const QPoint origin = spot.from == layout::ControllerOrigin::Panel ? pos() : screen.topLeft();
      // Kept inside the screen whatever the formula gives.
      const int left = std::clamp(origin.x() + c.x, screen.left(),
                                  std::max(screen.left(), screen.right() + 1 - c.w));
      // The max keeps each upper bound no lower than the lower one, so std::clamp always gets a
      // valid range. A controller larger than the screen then sits at its left or top edge.
      const int top = std::clamp(origin.y() + c.y, screen.top(),
                                 std::max(screen.top(), screen.bottom() + 1 - c.h));
      Controler->move(left, top);
    }
    // 6. The recording kind and the device list, white on black.
    for (QRadioButton* r : {RecordExe, RecordAvi}) {
      SetTextColours(r, Qt::white, Qt::black);
      r->show();
    }
    ComboBoxSource->show();
  } else {
    // 7. The logo.
    TransparentButton_Olvenna->hide();
    // In Small and Big the logo is PinTitle with two cells, sized to one of them: a 200-pixel-wide
    // logo gives a 100-pixel-wide button.
    TransparentButton_PinTitle->setNumGlyphs(2);
    const QImage& logo = TransparentButton_PinTitle->Glyph();
    if (!logo.isNull()) TransparentButton_PinTitle->resize(logo.width() / 2, logo.height());
    TransparentButton_PinTitle->setEnabled(true);
    SetHint(TransparentButton_PinTitle, QString::fromLatin1(kMakerWebSite));
    TransparentButton_PinTitle->show();
  }
  // The labels go above every control and picture in each layout, after the page pictures were
  // lowered.
  for (QWidget* w :
       std::initializer_list<QWidget*>{Label_Time, Label_FileName, Label_FileSize, Label_Overlay})
    w->raise();
  FitFileSizeLabel();  // the size label's width may have changed
  // The warning comes last, so the panel is already arranged when the box opens.
  ReportUnreadableSkins();
  update();
}

// The page flips, and the flag is mirrored into the controller. Then one page's controls and
// picture are shown, and the hidden picture is also lowered beneath everything.
void TSKYVANE::TransparentButton_SetupClick(QObject*) {
  layoutState.OptionsShown = !layoutState.OptionsShown;
  // qobject_cast gives null unless Controler is a TControler, and then only the panel changes.
  if (auto* controller = qobject_cast<TControler*>(Controler.data()))
    controller->setOptionsPage(layoutState.OptionsShown);
  if (layoutState.OptionsShown) {
    TransparentButton_Setup->setDown(true);
    SetTwinDown("TransparentButtonSetup", true);
    ShowCaptureControls(false);
    ShowOptionControls(true);
    Image_Main176->hide();
    Image_Main176->lower();
    Image_MainSetup176->show();
  } else {
    TransparentButton_Setup->setDown(false);
    SetTwinDown("TransparentButtonSetup", false);
    ShowCaptureControls(true);
    ShowOptionControls(false);
    Image_MainSetup176->hide();
    Image_MainSetup176->lower();
    Image_Main176->show();
  }
}

void TSKYVANE::TransparentButton_VidoeFormatClick(QObject*) {
  // Another picture format lets go of the message held: not while it is recorded or played.
  if (transport.Recording || transport.Playing) return;
  CapVideo1->ShowFormatDialog();
}

void TSKYVANE::TransparentButton_VideoSourceClick(QObject*) { CapVideo1->ShowSourceDialog(); }

void TSKYVANE::TransparentButtonDisplayClick(QObject*) { CapVideo1->ShowDisplayDialog(); }

// The camera switches to the chosen device by running the Video button's handler off and on. The
// earlier choice is restored when the new camera does not open.
void TSKYVANE::ComboBoxSourceChange(QObject*) {
  const int s = ComboBoxSource->currentIndex();
  // A recording or playing under way keeps its camera (the list is disabled then; a change
  // that arrives anyway is undone).
  if (transport.Recording || transport.Playing || recording.VideoToggleBusy || s < 0) {
    // The list is reset through SelectOpenDevice, and the device settings stay untouched.
    SelectOpenDevice();
    return;
  }
  const QString id = ComboBoxSource->itemData(s).toString();
  // Choosing the camera that is already running does nothing.
  if (transport.VideoOn && id == shell.OpenDeviceId) return;
  const QString keptName = shell.DeviceName;
  const QString keptId = shell.DeviceId;
  // Video is turned off first, so the later handler call turns it on with the new device.
  if (transport.VideoOn) TransparentButton_VideoClick(this);
  shell.DeviceName = ComboBoxSource->itemText(s);
  shell.DeviceId = id;
  // Close is disabled on the panel and on the controller while the camera opens, and enabled again
  // afterwards.
  TransparentButton_Close->setEnabled(false);
  SetTwinEnabled("TransparentButtonClose", false);
  TransparentButton_VideoClick(this);
  TransparentButton_Close->setEnabled(true);
  SetTwinEnabled("TransparentButtonClose", true);
  // A camera that did not open is not kept: the one chosen before stays the user's camera.
  if (!transport.VideoOn || shell.OpenDeviceId != id) {
    shell.DeviceName = keptName;
    shell.DeviceId = keptId;
  }
  SelectOpenDevice();
}

// Recording stops, video is turned off and the panel closes before the AVI panel program starts.
void TSKYVANE::ToAviPanelClick(QObject*) {
  TransparentButton_StopClick(this);
  if (transport.VideoOn) TransparentButton_VideoClick(this);
  TransparentButton_CloseClick(this);
  // Started whether or not the panel closed; the result is not examined.
  (void)platform::StartProgram(
      outside::CompanionPath(shell.ProgramFolder, QString::fromLatin1(outside::kAviPanelProgram)));
}

void TSKYVANE::ArrangeUnskinned() {
  // Without skins the controls stand in plain rows: the picture on the left, the clock, the
  // transport and file buttons, the sliders and the meter on the right.
  const QRect picture(8, 8, 352, 288);
  for (QWidget* w : std::initializer_list<QWidget*>{CapVideo1, myPlayer, Panel_Record, ImageAudio})
    w->setGeometry(picture);
  // The recording surface lies under the live picture; its outline marks the picture's place.
  Panel_Record->setGeometry(picture.adjusted(-1, -1, 1, 1));
  Panel_Record->setFrameShape(QFrame::Box);
  QPalette outline = Panel_Record->palette();
  outline.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
  Panel_Record->setPalette(outline);
  // Stacked under CapVideo1, the surface is covered by the camera picture, and only its outline
  // shows.
  Panel_Record->stackUnder(CapVideo1);
  // Both page pictures cover the whole window and go to the bottom.
  Image_Main176->setGeometry(rect());
  Image_MainSetup176->setGeometry(rect());
  Image_Main176->lower();
  Image_MainSetup176->lower();

  const int left = 372;
  Label_Time->setGeometry(left, 8, 150, 28);
  TransparentButton_Min->setGeometry(582, 8, 20, 20);
  TransparentButton_Close->setGeometry(606, 8, 20, 20);
  TransparentButton_Help->setGeometry(558, 8, 20, 20);
  TransparentButton_PinTitle->setGeometry(528, 8, 24, 20);

  struct Cell {
    controls::TTransparentButton* button;
    const char* caption;
  };
  const Cell rows[][4] = {
      {{TransparentButton_Record, "Rec"},
       {TransparentButton_Stop, "Stop"},
       {TransparentButton_Pause, "Pause"},
       {TransparentButton_Play, "Play"}},
      {{TransparentButton_Video, "Video"},
       {TransparentButton_Audio, "Audio"},
       {TransparentButton_Open, "Open"},
       {TransparentButton_Save, "Save"}},
      {{TransparentButton_Snap, "Snap"},
       {TransparentButton_SendMail, "Mail"},
       {TransparentButton_Setup, "Setup"},
       {TransparentButton_CardMaker, "Card"}},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const Cell& cell = rows[r][c];
      // Cells are 50 x 26 on a 54 by 30 pitch. Row 1, column 2 lands at 372 + 108 = 480 across and
      // 44 + 30 = 74 down.
      cell.button->setGeometry(left + c * 54, 44 + r * 30, 50, 26);
      cell.button->setCaption(QString::fromLatin1(cell.caption));
    }
  // Every transparent button of the form, twins and hidden ones included, gets white text and a
  // light frame.
  for (controls::TTransparentButton* b : findChildren<controls::TTransparentButton*>()) {
    QPalette light = b->palette();
    light.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(light);
    b->setFrameStyle(controls::fsLight);
  }
  TransparentButton_Min->setCaption(QStringLiteral("_"));
  TransparentButton_Close->setCaption(QStringLiteral("x"));
  TransparentButton_Help->setCaption(QStringLiteral("?"));
  TransparentButton_PinTitle->setCaption(QStringLiteral("www"));
  // Twins share the place of the button they stand for.
  TransparentButton_Snap_d->setGeometry(TransparentButton_Snap->geometry());
  TransparentButton_Snap_d->setCaption(QStringLiteral("Snap"));
  TransparentButton_Video_d->setGeometry(TransparentButton_Video->geometry());
  TransparentButton_Audio_d->setGeometry(TransparentButton_Audio->geometry());
  TransparentButton_Video_d->hide();
  TransparentButton_Audio_d->hide();
  TransparentButton_Olvenna->hide();
  // The options page's driver buttons take the places of the first row, which that page hides.
  const Cell driverButtons[] = {{TransparentButton_VidoeFormat, "Format"},
                                {TransparentButton_VideoSource, "Source"},
                                {TransparentButtonDisplay, "Display"}};
  for (int c = 0; c < 3; ++c) {
    // Format, Source and Display take the rectangles of Record, Stop and Pause.
    driverButtons[c].button->setGeometry(rows[0][c].button->geometry());
    driverButtons[c].button->setCaption(QString::fromLatin1(driverButtons[c].caption));
  }
  TransparentButton_VidoeFormat->hide();
  TransparentButton_VideoSource->hide();
  TransparentButtonDisplay->hide();
  Image_FrameRate->hide();
  Image_FrameRateNum->hide();
  Image_Compression_1->hide();
  Image_Compression_2->hide();

  // The sliders stack 20 pixels apart from y = 140. The frame-rate label sits right of its slider,
  // at x = 576.
  const int sliders = 140;
  auto row = [&](controls::TSlider* slider, int y) { slider->setGeometry(left, y, 200, 16); };
  row(Slider_Mic, sliders);
  row(Slider_Speaker, sliders + 20);
  row(Slider_Quality, sliders + 40);
  row(Slider_FrameRate, sliders + 60);
  Label_FrameRate->setGeometry(left + 204, sliders + 58, 28, 18);
  row(TrackBar1, sliders + 80);
  // Below the sliders: the recording kinds, the device list, then the file's name and size on
  // the last row of the window.
  RecordExe->setGeometry(left, sliders + 98, 110, 20);
  RecordAvi->setGeometry(left + 112, sliders + 98, 110, 20);
  ComboBoxSource->setGeometry(left, sliders + 120, 224, 22);
  Label_FileName->setGeometry(left, sliders + 144, 130, 18);
  Label_FileSize->setGeometry(left + 132, sliders + 144, 100, 18);  // room for " 99,999.9 KB"
  Label_Overlay->setGeometry(16, 12, 80, 18);
  Label_CaptureFrameRate->setGeometry(16, 272, 120, 18);
  // The sound animator gets one frame's size, centred on the picture's centre at 183,151.
  SoundAnimator->setGeometry(picture.center().x() - skinart::kSoundFrameWidth / 2,
                             picture.center().y() - skinart::kSoundFrameHeight / 2,
                             skinart::kSoundFrameWidth, skinart::kSoundFrameHeight);
  dbmeter1->setGeometry(610, 140, 15, 140);
  // These sheets replace any sheet the labels had before.
  for (QLabel* label : {Label_FrameRate, Label_FileName, Label_FileSize, Label_CaptureFrameRate})
    label->setStyleSheet(QStringLiteral("color: white;"));
  // White captions; the indicator keeps its own colours, so the chosen mode stays visible.
  for (QRadioButton* radio : {RecordExe, RecordAvi}) {
    // The sheet is cleared first, so colours set by SetTextColours in a skinned layout cannot
    // override this palette.
    radio->setStyleSheet(QString());
    QPalette palette = radio->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    radio->setPalette(palette);
  }
}

}  // namespace app
