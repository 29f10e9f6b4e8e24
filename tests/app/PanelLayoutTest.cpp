// The panel's layouts and skins over a skin set written by the test (made-up sizes, names in
// other letter cases), with an injected screen: the table's rectangles, the window's shape and
// place, the pages, the skin loading and its warning, and the remote controller.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <tuple>

#include "support/PanelFixture.h"
#include "ovvideo/DeviceSource.h"
#include "platform/LittleEndian.h"
#include "app/ControlPanel.h"
#include "app/LayoutTable.h"
#include "app/TImage.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TBmpAnimator.h"
#include "controls/TControlShaper.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "olvmixer/VirtualMixer.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "platform/UserInteraction.h"
#include "player/vmPlayer.h"

namespace {

constexpr int kCell = 20;  // glyph cell of the test skin's square buttons

// An RGB32 image of a single colour, used for every skin picture the test writes.
QImage Filled(int w, int h, QColor colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// A mask of w x h: outside black in the corners, inside white.
QImage TestMask(int w, int h) {
  // A border 4 px wide stays black. For example, TestMask(494, 312) has a white inside of 486 x
  // 304 starting at (4, 4).
  QImage img = Filled(w, h, Qt::black);
  QPainter p(&img);
  p.fillRect(4, 4, w - 8, h - 8, Qt::white);
  return img;
}

void Save(const QImage& image, const QString& path) {
  // Saved as BMP whatever the extension; a failure names the path and returns only from this
  // helper.
  ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

class PanelLayout : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    MakeFolders({"prog/bmp"});  // found as "Bmp"
    // The first show turns live video on: a camera of 360x240 suggests no size class, so the
    // class each test stores stays.
    camera.testPattern().size = QSize(360, 240);
    // The fixture's camera becomes the device source for every panel the test makes; TearDown
    // removes it again after the fixture's own teardown.
    ovvideo::setDeviceSource(&camera);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    ovvideo::setDeviceSource(nullptr);
  }

  QString skin() const { return programFolder() + QStringLiteral("bmp/"); }

  // A whole skin set: masks `scale` times the reference sizes, strips of three kCell cells,
  // names in other letter cases than the panel asks for.
  void WriteSkin(int scale = 1) {
    // Only the Small and Big masks and pages follow scale; the VGA mask and page stay 760 x 600,
    // so VGA places do not change with scale.
    Save(TestMask(494 * scale, 312 * scale), skin() + QStringLiteral("SMALLMASK.BMP"));
    Save(TestMask(630 * scale, 455 * scale), skin() + QStringLiteral("bigmask.bmp"));
    Save(TestMask(760, 600), skin() + QStringLiteral("VgaMask.BMP"));
    Save(Filled(494 * scale, 312 * scale, Qt::lightGray),
         skin() + QStringLiteral("dravik-smallcapture.bmp"));
    Save(Filled(494 * scale, 312 * scale, Qt::gray),
         skin() + QStringLiteral("DRAVIK-SMALLOPTION.bmp"));
    Save(Filled(630 * scale, 455 * scale, Qt::lightGray),
         skin() + QStringLiteral("Dravik-BigCapture.bmp"));
    Save(Filled(630 * scale, 455 * scale, Qt::gray),
         skin() + QStringLiteral("Dravik-BigOption.bmp"));
    Save(Filled(760, 600, Qt::darkGray), skin() + QStringLiteral("Dravik-VgaCapture.bmp"));
    // Each of these buttons gets a strip of three kCell cells, 60 x 20.
    for (const char* name :
         {"helpbtn.bmp", "CloseBtn.bmp", "MinBtn.bmp", "VdoBtn.bmp", "AdoBtn.bmp", "OpenBtn.bmp",
          "SaveBtn.bmp", "TalwenBtn.bmp", "AlbumBtn.bmp", "RECORDBTN.bmp", "StopBtn.bmp",
          "PauseBtn.bmp", "PlayBtn.bmp", "SnapshotBtn.bmp", "VdoSourceBtn.bmp", "VdoDisplayBtn.bmp",
          "VdoFormatBtn.bmp"})
      Save(Filled(3 * kCell, kCell, Qt::blue), skin() + QString::fromLatin1(name));
    // The disabled twins get a single cell of 20 x 20.
    for (const char* name : {"VdoDisableBtn.bmp", "SnapShotDisableBtn.bmp", "AdoDisableBtn.bmp"})
      Save(Filled(kCell, kCell, Qt::gray), skin() + QString::fromLatin1(name));
    Save(Filled(105, 35, Qt::blue), skin() + QStringLiteral("SetupBtn.bmp"));     // 35 x 12
    Save(Filled(291, 97, Qt::blue), skin() + QStringLiteral("SendMailBtn.bmp"));  // 97 x 42
    Save(Filled(200, 30, Qt::green), skin() + QStringLiteral("draviklogo.bmp"));  // 100 x 30
    // The slider backgrounds are 100 x 16 and the thumbs 7 x 16; the thumb width is what ThumbSize
    // is later expected to report.
    for (const char* name : {"MicSpeakerBg.bmp", "FrameRateBg.bmp", "QualityBg.bmp"})
      Save(Filled(100, 16, Qt::darkGray), skin() + QString::fromLatin1(name));
    for (const char* name :
         {"FrameRateThumb.bmp", "QualityThumb.bmp", "MicThumb.bmp", "SpeakerThumb.bmp"})
      Save(Filled(7, 16, Qt::white), skin() + QString::fromLatin1(name));
    // The compression and frame-rate pictures get three different sizes, so a control's size shows
    // which file it took. AdoImg is 176 x 144, the Small picture size.
    Save(Filled(14, 12, Qt::green), skin() + QStringLiteral("WorseCmPressImg.bmp"));
    Save(Filled(15, 13, Qt::green), skin() + QStringLiteral("BestCmPressImg.bmp"));
    Save(Filled(16, 14, Qt::green), skin() + QStringLiteral("FrameRateImg.bmp"));
    Save(Filled(176, 144, Qt::black), skin() + QStringLiteral("AdoImg.bmp"));
  }

  // The size class is stored in the settings before creating, and the panel gets a screen-geometry
  // function returning the given rectangle, so placement never depends on the real screen.
  app::TSKYVANE& Create(int vdoSize = 0, QRect screen = QRect(0, 0, 1920, 1080)) {
    WriteSettings(QStringLiteral("[VideoSetup]\nVdoSize=%1\n").arg(vdoSize).toLatin1());
    return CreatePanel(
        [screen](app::TSKYVANE& p) { p.layoutState.ScreenGeometry = [screen] { return screen; }; });
  }
  app::TSKYVANE& CreateAndShow(int vdoSize = 0, QRect screen = QRect(0, 0, 1920, 1080)) {
    Create(vdoSize, screen);
    panel->show();
    return *panel;
  }
  // VdoSize is set before ApplyLayout, which then lays out that class on the live panel.
  void ChangeLayout(int vdoSize) {
    panel->shell.VdoSize = vdoSize;
    panel->ApplyLayout();
  }

  ovvideo::BuiltinDevices camera{clock};
};

// A missing name fails the expectation but returns an empty rectangle, so the remaining rows still
// run.
QRect Geometry(app::TSKYVANE& p, const char* name) {
  QWidget* w = p.findChild<QWidget*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w ? w->geometry() : QRect();
}

// ---- The table ----

TEST_F(PanelLayout, ControlsStandWhereTheTablePutsThem) {
  // The rows trace the rules with numbers. Record stands at (96, 257), and each later transport
  // button is one 20 px frame plus 1 further right: Stop 117, Pause 138, Play 159. Doubling the
  // masks doubles reference points, so Close moves from (52, 27) to (104, 54) and the meter from
  // 250, 88, 15 x 129 to 500, 176, 30 x 258. Absolute places such as the logo's (300, 100) stay.
  struct Case {
    const char* name;
    // 0 is Small, 1 Big and 2 VGA, as stored in VdoSize.
    int vdoSize;
    int scale;  // of the masks against the reference sizes
    const char* control;
    QRect expected;  // width or height 0: not checked
  } cases[] = {
      // Small at the reference size: reference points as given, bracketed offsets after scaling.
      {"small close", 0, 1, "TransparentButton_Close", QRect(52, 27, kCell, kCell)},
      {"small talwen, offsets", 0, 1, "TransparentButton_CardMaker", QRect(426, 86, kCell, kCell)},
      {"small open +1", 0, 1, "TransparentButton_Open", QRect(365, 195, 0, 0)},
      {"small snapshot +2", 0, 1, "TransparentButton_Snap_d", QRect(430, 195, 0, 0)},
      {"small record", 0, 1, "TransparentButton_Record", QRect(96, 257, kCell, kCell)},
      {"small stop, one frame + 1", 0, 1, "TransparentButton_Stop", QRect(117, 257, 0, 0)},
      {"small pause", 0, 1, "TransparentButton_Pause", QRect(138, 257, 0, 0)},
      {"small play", 0, 1, "TransparentButton_Play", QRect(159, 257, 0, 0)},
      {"small meter in reference units", 0, 1, "dbmeter1", QRect(250, 88, 15, 129)},
      {"small setup, middle band", 0, 1, "TransparentButton_Setup", QRect(372, 43, 35, 12)},
      {"small mail", 0, 1, "TransparentButton_SendMail", QRect(308, 240, 97, 42)},
      {"small logo absolute", 0, 1, "TransparentButton_PinTitle", QRect(300, 100, 100, 30)},
      {"small picture", 0, 1, "CapVideo1", QRect(64, 80, 176, 144)},
      {"small track bar", 0, 1, "TrackBar1", QRect(74, 80 + 144 + 18, 161, 16)},
      {"small quality after its picture", 0, 1, "Slider_Quality", QRect(304, 128, 0, 0)},
      {"small frame-rate label", 0, 1, "Label_FrameRate", QRect(430, 128 + 20 + 20 + 2, 0, 0)},
      {"small format", 0, 1, "TransparentButton_VidoeFormat", QRect(330, 206, 0, 0)},
      {"small source after format", 0, 1, "TransparentButton_VideoSource", QRect(351, 206, 0, 0)},
      {"small display after source", 0, 1, "TransparentButtonDisplay",
       QRect(372, 206, kCell, kCell)},
      {"small list", 0, 1, "ComboBoxSource", QRect(305, 236, 0, 0)},
      // Doubled masks: reference points double, absolutes stay.
      {"small doubled close", 0, 2, "TransparentButton_Close", QRect(104, 54, kCell, kCell)},
      {"small doubled talwen", 0, 2, "TransparentButton_CardMaker", QRect(862, 169, 0, 0)},
      {"small doubled stop", 0, 2, "TransparentButton_Stop", QRect(192 + 21, 514, 0, 0)},
      {"small doubled meter", 0, 2, "dbmeter1", QRect(500, 176, 30, 258)},
      {"small doubled logo stays", 0, 2, "TransparentButton_PinTitle", QRect(300, 100, 100, 30)},
      {"small doubled picture", 0, 2, "CapVideo1", QRect(128, 160, 176, 144)},
      // Big.
      {"big talwen, offsets", 1, 1, "TransparentButton_CardMaker", QRect(546, 104, 0, 0)},
      {"big video, one pixel short", 1, 1, "TransparentButton_Video", QRect(481, 266, 0, 0)},
      {"big quality, offset", 1, 1, "Slider_Quality", QRect(462, 200, 0, 0)},
      {"big picture", 1, 1, "CapVideo1", QRect(45, 92, 352, 288)},
      {"big player shares it", 1, 1, "myPlayer", QRect(45, 92, 352, 288)},
      {"big track bar", 1, 1, "TrackBar1", QRect(55, 390, 337, 16)},
      {"big meter", 1, 1, "dbmeter1", QRect(407, 92, 10, 265)},
      {"big radio under the list", 1, 1, "RecordAvi", QRect(481 - 25, 350, 0, 0)},
      {"big exe under avi", 1, 1, "RecordExe", QRect(456, 370, 0, 0)},
      {"big doubled picture stays", 1, 2, "CapVideo1", QRect(45, 92, 352, 288)},
      {"big doubled close", 1, 2, "TransparentButton_Close", QRect(120, 70, 0, 0)},
      {"big doubled logo stays", 1, 2, "TransparentButton_PinTitle", QRect(445, 140, 0, 0)},
      // VGA absolutes.
      {"vga close", 2, 1, "TransparentButton_Close", QRect(23, 100, 0, 0)},
      {"vga minimize after close", 2, 1, "TransparentButton_Min", QRect(22, 120, 0, 0)},
      {"vga help after minimize", 2, 1, "TransparentButton_Help", QRect(22, 140, 0, 0)},
      {"vga picture", 2, 1, "CapVideo1", QRect(83, 55, 640, 480)},
      {"vga meter", 2, 1, "dbmeter1", QRect(725, 65, 0, 450)},
      {"vga clock", 2, 1, "Label_Time", QRect(170, 550, 0, 0)},
      {"vga size beside it", 2, 1, "Label_FileSize", QRect(635, 550, 0, 0)},
      {"vga avi at the exe's top", 2, 1, "RecordAvi", QRect(300, 565, 0, 0)},
      {"vga list", 2, 1, "ComboBoxSource", QRect(420, 560, 0, 0)},
  };
  // The skin is rewritten only when a row's scale differs from the last one written; written
  // starts at 0, so the first row always writes. With the rows in this order the scale runs 1, 2,
  // 1, 2, 1, so the skin is written five times.
  int written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (written != c.scale) {
      WriteSkin(c.scale);
      written = c.scale;
    }
    // Each row makes a new panel, which reads the skin and the stored size class afresh.
    app::TSKYVANE& p = CreateAndShow(c.vdoSize);
    const QRect r = Geometry(p, c.control);
    EXPECT_EQ(r.topLeft(), c.expected.topLeft());
    if (c.expected.width() > 0) {
      EXPECT_EQ(r.width(), c.expected.width());
    }
    if (c.expected.height() > 0) {
      EXPECT_EQ(r.height(), c.expected.height());
    }
  }
  // Every row's skin is complete, so no warning box may appear across the whole table.
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(PanelLayout, ReferenceSizeAndMeterFollowTheLayout) {
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(1);
  // Big takes its mask's 630 x 455 as the reference size, and the meter has 29 greens.
  EXPECT_EQ(p.layoutState.RefWidth, 630);
  EXPECT_EQ(p.layoutState.RefHeight, 455);
  EXPECT_EQ(p.dbmeter1->Greens(), 29);
  ChangeLayout(2);
  // VGA gives 66 greens but leaves the reference size as the previous layout set it.
  EXPECT_EQ(p.dbmeter1->Greens(), 66);
  EXPECT_EQ(p.layoutState.RefWidth, 630);  // kept from the last Big or Small layout
  ChangeLayout(0);
  // Small sets 494 x 312 and 19 greens.
  EXPECT_EQ(p.layoutState.RefWidth, 494);
  EXPECT_EQ(p.layoutState.RefHeight, 312);
  EXPECT_EQ(p.dbmeter1->Greens(), 19);
  // After the return to Small, the small shaper is the active one.
  EXPECT_EQ(p.layoutState.ActiveShaper, p.layoutState.SmallShaper.get());
}

// ---- Window shape and place ----

TEST_F(PanelLayout, TheWindowTakesTheMaskAndIsPlacedOnTheScreen) {
  struct Case {
    const char* name;
    int vdoSize;
    QRect screen;
    QRect window;
  } cases[] = {
      {"small centred", 0, QRect(0, 0, 1920, 1080), QRect(713, 384, 494, 312)},
      {"big centred", 1, QRect(0, 0, 1920, 1080), QRect(645, 312, 630, 455)},
      {"big on 640 x 480: never above or left", 1, QRect(0, 0, 640, 480), QRect(5, 12, 630, 455)},
      {"vga on 640 x 480: the picture on the screen", 2, QRect(0, 0, 640, 480),
       QRect(-83, -55, 760, 600)},
      {"vga on a large screen, centred", 2, QRect(0, 0, 1920, 1080), QRect(580, 240, 760, 600)},
      {"vga on 800 x 600", 2, QRect(0, 0, 800, 600), QRect(20, 0, 760, 600)},
      {"second screen", 0, QRect(1920, 0, 1280, 1024), QRect(1920 + 393, 356, 494, 312)},
  };
  // Centred placement is screen origin plus half the spare room. Small on 1920 x 1080 gives
  // (1426/2, 768/2) = (713, 384), and Big gives (645, 312) with 312.5 cut down. On 640 x 480 Big
  // gets (5, 12) and is never pushed off the top or left. VGA there is placed at (-83, -55), so
  // the picture at (83, 55) lands on the screen origin.
  WriteSkin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = CreateAndShow(c.vdoSize, c.screen);
    EXPECT_EQ(p.geometry(), c.window);
    ASSERT_NE(p.layoutState.ActiveShaper, nullptr);
    // The active shaper must shape the panel itself.
    EXPECT_EQ(p.layoutState.ActiveShaper->ControlHandle(), &p);
    EXPECT_TRUE(p.layoutState.ActiveShaper->ShapeActive());
    // Only the active shaper shapes the window.
    for (controls::TControlShaper* s :
         {p.layoutState.SmallShaper.get(), p.layoutState.BigShaper.get(), p.CtrlShape})
      if (s != p.layoutState.ActiveShaper) {
        // Every other shaper must have no handle at all.
        EXPECT_EQ(s->ControlHandle(), nullptr);
      }
    // The main page picture covers the whole window from (0, 0) at the window's size.
    EXPECT_EQ(p.Image_Main176->geometry(), QRect(QPoint(0, 0), c.window.size()));
  }
}

// The rows' places follow from the VGA panel's place. On 1920 x 1080 the panel is at (580, 240),
// so the controller is at (950, 778). On 2560 x 1440 the panel is at (900, 420). On 800 x 600 the
// y of 538 + 90 would pass 600, so it is held at 510. On 800 x 480 and 640 x 480 the controller
// goes to the same (325, 385).
TEST_F(PanelLayout, TheControllerIsPlacedByTheScreenAndKeptOnIt) {
  struct Case {
    const char* name;
    QRect screen;
    QPoint place;  // of a 310 x 90 controller
  } cases[] = {
      {"640 x 480: 5 px inside the corner", QRect(0, 0, 640, 480), QPoint(635 - 310, 475 - 90)},
      // Elsewhere under the picture of the centred panel: panel origin + (370, 538).
      {"1920 x 1080: under the centred panel's picture", QRect(0, 0, 1920, 1080),
       QPoint(580 + 370, 240 + 538)},
      {"2560 x 1440", QRect(0, 0, 2560, 1440), QPoint(900 + 370, 420 + 538)},
      {"2560 x 1440 right of a first screen", QRect(1920, 0, 2560, 1440),
       QPoint(1920 + 900 + 370, 420 + 538)},
      {"800 x 600: kept inside", QRect(0, 0, 800, 600), QPoint(20 + 370, 510)},
      {"800 x 480: the corner rule", QRect(0, 0, 800, 480), QPoint(325, 385)},
  };
  // The controller's skin goes in CtrlBmp, again in mixed letter case, all three files 310 x 90.
  WriteSkin();
  const QString ctrl = programFolder() + QStringLiteral("CtrlBmp/");
  ASSERT_TRUE(QDir().mkpath(ctrl));
  Save(TestMask(310, 90), ctrl + QStringLiteral("ctrlmask.bmp"));
  Save(Filled(310, 90, Qt::gray), ctrl + QStringLiteral("ctrler.bmp"));
  Save(Filled(310, 90, Qt::darkGray), ctrl + QStringLiteral("CTRLER2.bmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(0, c.screen);
    // The controller is attached before the first show; it stays hidden in Small, shows after the
    // switch to VGA and hides again in Big.
    auto* controller = new app::TControler(p);
    p.Controler = controller;
    p.show();
    EXPECT_TRUE(controller->isHidden());
    ChangeLayout(2);
    EXPECT_FALSE(controller->isHidden());
    EXPECT_EQ(controller->size(), QSize(310, 90));
    EXPECT_EQ(controller->pos(), c.place);
    // Over the panel and on its screen.
    EXPECT_TRUE(p.geometry().intersects(controller->geometry()));
    EXPECT_TRUE(c.screen.contains(controller->geometry()));
    ChangeLayout(1);
    EXPECT_TRUE(controller->isHidden());
  }
}

// ---- Pages ----

TEST_F(PanelLayout, PagesShowTheirControlsByLayoutAndCompanions) {
  struct Case {
    const char* name;
    int vdoSize;
    bool options;
    bool snapshotVideo;  // the snapshot button (not its disabled twin) is offered
    QStringList companions;
    QStringList shown, hidden;
  } cases[] = {
      {"small capture, nothing installed",
       0,
       false,
       false,
       {},
       {"TransparentButton_Record", "Slider_Mic", "dbmeter1", "TransparentButton_Setup",
        "Label_Time"},
       {"ToAviPanel", "TransparentButton_SendMail", "Slider_Quality", "ComboBoxSource", "RecordExe",
        "TransparentButton_Album", "TransparentButton_Video_d", "TrackBar1",
        "TransparentButton_Olvenna"}},
      {"small capture, companions",
       0,
       false,
       false,
       {"OvMail.exe", "OvAVIPanel.exe", "Talwen.exe"},
       {"ToAviPanel", "TransparentButton_SendMail", "TransparentButton_CardMaker"},
       {"TransparentButton_Album"}},
      {"big options",
       1,
       true,
       false,
       {"OvMail.exe", "OvAVIPanel.exe"},
       {"Slider_Quality", "ComboBoxSource", "RecordExe", "RecordAvi", "TransparentButtonDisplay",
        "Image_FrameRateNum"},
       {"ToAviPanel", "TransparentButton_SendMail", "TransparentButton_Record", "dbmeter1",
        "Slider_Mic", "TransparentButton_Snap", "TransparentButton_Snap_d"}},
      {"vga: the controller carries the buttons",
       2,
       false,
       false,
       {"OvMail.exe"},
       {"dbmeter1", "Label_Time", "Label_FileName", "RecordExe", "RecordAvi", "ComboBoxSource"},
       {"TransparentButton_Setup", "TransparentButton_Record", "TransparentButton_SendMail",
        "Slider_Mic", "TransparentButton_PinTitle", "Slider_Quality", "TransparentButton_Olvenna",
        "TransparentButton_Snap", "TransparentButton_Snap_d"}},
  };
  WriteSkin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every companion is removed before each row, so only the row's list is present. With none,
    // the AVI panel and mail buttons are hidden; with all three, they and the CardMaker button
    // show.
    for (const QString& f : {QStringLiteral("OvMail.exe"), QStringLiteral("OvAVIPanel.exe"),
                             QStringLiteral("Talwen.exe")})
      QFile::remove(programFolder() + f);
    for (const QString& f : c.companions) {
      // An empty file is written; that is enough for the row with companions to expect their
      // buttons.
      QFile file(programFolder() + f);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    app::TSKYVANE& p = CreateAndShow(c.vdoSize);
    // The options page is reached through the setup button's click handler.
    if (c.options) p.TransparentButton_SetupClick(&p);
    for (const QString& name : c.shown)
      EXPECT_FALSE(p.findChild<QWidget*>(name)->isHidden()) << name.toStdString();
    for (const QString& name : c.hidden)
      EXPECT_TRUE(p.findChild<QWidget*>(name)->isHidden()) << name.toStdString();
  }
}

TEST_F(PanelLayout, SetupTurnsThePageAndBackAndTheLayoutKeepsIt) {
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(0);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool options;
    bool vga;  // neither page's controls on the panel
  } steps[] = {
      {"setup", [&] { p.TransparentButton_SetupClick(&p); }, true, false},
      {"setup again", [&] { p.TransparentButton_SetupClick(&p); }, false, false},
      {"options, then VGA",
       [&] {
         p.TransparentButton_SetupClick(&p);
         ChangeLayout(2);
       },
       true, true},
      {"back to Big shows the options", [&] { ChangeLayout(1); }, true, false},
      {"the page changed in VGA",
       [&] {
         ChangeLayout(2);
         p.layoutState.OptionsShown = false;
         ChangeLayout(0);
       },
       false, false},
  };
  // The steps carry OptionsShown through a class change. The options page chosen before VGA shows
  // again on the return to Big, and clearing the flag while in VGA brings Small back on the
  // capture page.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(p.layoutState.OptionsShown, s.options);
    // The setup button's Down state always matches the page flag.
    EXPECT_EQ(p.TransparentButton_Setup->Down(), s.options);
    // Exactly one of the two main pictures is visible, the options one while the flag is set.
    EXPECT_EQ(p.Image_MainSetup176->isHidden(), !s.options);
    EXPECT_EQ(p.Image_Main176->isHidden(), s.options);
    // In VGA, Quality and Record stay hidden whatever the page, and the setup button too.
    EXPECT_EQ(p.Slider_Quality->isHidden(), s.vga || !s.options);
    EXPECT_EQ(p.TransparentButton_Record->isHidden(), s.vga || s.options);
    EXPECT_EQ(p.TransparentButton_Setup->isHidden(), s.vga);
  }
}

// ---- Skin files ----

TEST_F(PanelLayout, SkinsLoadInAnyLetterCaseAndSizeTheButtons) {
  // The skin's files have other letter cases than the panel asks for, yet each listed button must
  // get its glyph and lose its caption, frame and automatic greying.
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(0);
  for (controls::TTransparentButton* b :
       {p.TransparentButton_Record, p.TransparentButton_Help, p.TransparentButton_PinTitle,
        p.TransparentButton_Setup, p.TransparentButton_SendMail}) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_FALSE(b->Glyph().isNull());
    EXPECT_TRUE(b->Caption().isEmpty());
    EXPECT_EQ(b->FrameStyle(), controls::fsNone);
    EXPECT_FALSE(b->AutoGray());
  }
  // The glyph counts follow the strip widths: 60 x 20 gives three frames and a single 20 x 20 cell
  // gives one.
  EXPECT_EQ(p.TransparentButton_Record->NumGlyphs(), 3);
  EXPECT_EQ(p.TransparentButton_Video_d->NumGlyphs(), 1);
  EXPECT_EQ(p.TransparentButton_Video_d->size(), QSize(kCell, kCell));
  // The logo's 200 x 30 picture gives two glyphs.
  EXPECT_EQ(p.TransparentButton_PinTitle->NumGlyphs(), 2);
  // The thumb is as wide as its 7 px picture.
  EXPECT_EQ(p.Slider_Mic->ThumbSize(), 7);
  // Image_Compression_2 takes BestCmPressImg's 15 x 13, which no other test picture has.
  EXPECT_EQ(p.Image_Compression_2->size(), QSize(15, 13));
  EXPECT_EQ(p.ToAviPanel->size(), QSize(39, 41));
  EXPECT_EQ(p.ToAviPanel->NumGlyphs(), 3);
  EXPECT_EQ(p.Image_FrameRateNum->size(), QSize(48, 18));
  // The window and the small shaper both take the Small mask's 494 x 312.
  EXPECT_EQ(p.size(), QSize(494, 312));
  EXPECT_EQ(p.layoutState.SmallShaper->MaskWidth(), 494);
  EXPECT_TRUE(user.boxes().empty());
}

// The size label shows a long recording's size whole in every size class of the skinned panel:
// its text fits the label, in a smaller font where the panel's does not fit.
TEST_F(PanelLayout, TheSizeLabelShowsLargeSizesWhole) {
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(0);
  for (int layout : {0, 1, 2}) {
    ChangeLayout(layout);
    // Sizes run from zero to 99999.9 KB in every size class.
    for (double kilobytes : {0.0, 145.0, 15216.0, 99999.9}) {
      SCOPED_TRACE(testing::Message() << "size class " << layout << ", " << kilobytes << " KB");
      p.ShowFileSize(kilobytes);
      QLabel* label = p.Label_FileSize;
      // The label's text is exactly what SizeLabelText gives for the same size.
      EXPECT_EQ(label->text(), app::TSKYVANE::SizeLabelText(kilobytes));
      // The text's pixel advance must fit the label's contents width; the failure message prints
      // the label width and point size.
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                label->contentsRect().width())
          << "label " << label->width() << " px, font " << label->font().pointSizeF() << " pt";
      // A shrunk font still never goes below 6 points.
      EXPECT_GE(label->font().pointSizeF(), 6.0);
      // Small sizes keep the panel's own font.
      if (kilobytes < 1000) {
        EXPECT_EQ(label->font().pointSizeF(), p.font().pointSizeF());
      }
    }
  }
}

// The snapshot twin stands in for the snapshot button while it cannot be used (playing,
// recording, video off). Its skin picture is drawn disabled already: a grey rounded square
// with a dark camera on magenta corners. The user sees that picture, camera and all.
TEST_F(PanelLayout, TheDisabledSnapshotTwinShowsItsSkinPicture) {
  WriteSkin();
  const QColor corner(255, 0, 255);
  const QColor square(200, 200, 200);
  const QColor camera(60, 60, 60);
  // A magenta cell with a grey square from (2, 2), 16 x 16, and a dark camera from (6, 7), 8 x 6.
  // The probes (3, 3) and (16, 15) fall in the square only, and (8, 9) and (13, 12) fall in the
  // camera.
  QImage twin = Filled(kCell, kCell, corner);
  {
    QPainter painter(&twin);
    painter.fillRect(2, 2, kCell - 4, kCell - 4, square);
    painter.fillRect(6, 7, 8, 6, camera);
  }
  Save(twin, skin() + QStringLiteral("SnapShotDisableBtn.bmp"));
  app::TSKYVANE& p = CreateAndShow(0);
  p.SetPanelControlsEnabled(false);  // as while playing or recording
  ASSERT_TRUE(p.TransparentButton_Snap_d->isVisible());
  EXPECT_FALSE(p.TransparentButton_Snap_d->isEnabled());
  // grab() renders the widget as it is painted, so the sampled colours are those the user sees and
  // must equal the picture's exactly.
  const QImage shown = p.TransparentButton_Snap_d->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(kCell, kCell));
  struct Spot {
    const char* what;
    QPoint at;
    QColor colour;
  };
  for (const Spot& spot : {Spot{"square", {3, 3}, square}, Spot{"square", {16, 15}, square},
                           Spot{"camera", {8, 9}, camera}, Spot{"camera", {13, 12}, camera}}) {
    SCOPED_TRACE(spot.what);
    EXPECT_EQ(shown.pixelColor(spot.at).rgb(), spot.colour.rgb())
        << spot.at.x() << "," << spot.at.y();
  }
}

TEST_F(PanelLayout, UnreadableSkinFilesAreNamedInOneBoxAndThePanelGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const QString& skin)> damage;
    QStringList named;
    QSize window;
  } cases[] = {
      {"missing glyph and truncated mask",
       [](const QString& s) {
         // RECORDBTN.bmp is removed, and the mask is cut to 40 bytes, shorter than the 54-byte
         // header the next row builds.
         QFile::remove(s + QStringLiteral("RECORDBTN.bmp"));
         QFile mask(s + QStringLiteral("SMALLMASK.BMP"));
         ASSERT_TRUE(mask.open(QIODevice::ReadWrite));
         mask.resize(40);
       },
       {"RecordBtn.bmp", "SmallMask.bmp"},
       QSize(494, 312)},
      {"a huge picture and a missing page",
       [](const QString& s) {
         QFile f(s + QStringLiteral("helpbtn.bmp"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         // A bitmap header claiming 60000 x 60000 pixels.
         QByteArray h(54, '\0');
         // The fields follow the BMP layout: BM at 0, the pixel offset 54 at 10, the info-header
         // size 40 at 14, then width and height at 18 and 22.
         h[0] = 'B', h[1] = 'M', h[10] = 54, h[14] = 40;
         const int side = 60000;
         platform::PutLe32(reinterpret_cast<uint8_t*>(h.data()) + 18, side);
         platform::PutLe32(reinterpret_cast<uint8_t*>(h.data()) + 22, side);
         // One plane at 26 and 24 bits a pixel at 28; no pixel data follows the header.
         h[26] = 1, h[28] = 24;
         f.write(h);
         QFile::remove(s + QStringLiteral("dravik-smallcapture.bmp"));
       },
       {"HelpBtn.bmp", "Dravik-SmallCapture.bmp"},
       QSize(494, 312)},
      {"no masks, no pages",
       [](const QString& s) {
         // With no mask at all, the window falls back to kDesignWidth x kDesignHeight.
         for (const char* n :
              {"SMALLMASK.BMP", "bigmask.bmp", "VgaMask.BMP", "dravik-smallcapture.bmp"})
           QFile::remove(s + QString::fromLatin1(n));
       },
       {"SmallMask.bmp", "BigMask.bmp", "VgaMask.bmp", "Dravik-SmallCapture.bmp"},
       QSize(app::kDesignWidth, app::kDesignHeight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh, complete skin, so one row's damage never carries into the
    // next.
    QDir(skin()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(skin()));
    WriteSkin();
    c.damage(skin());
    user.clearRecords();
    app::TSKYVANE& p = CreateAndShow(0);
    // All unreadable files share one box, named in the letter case the panel asks for, e.g.
    // RecordBtn.bmp for the RECORDBTN.bmp on disk.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    for (const QString& name : c.named)
      EXPECT_TRUE(user.boxes()[0].text.contains(name)) << name.toStdString();
    EXPECT_EQ(p.size(), c.window);
    // A button without its glyph keeps a readable caption and a size.
    if (c.named.contains(QStringLiteral("RecordBtn.bmp"))) {
      EXPECT_EQ(p.TransparentButton_Record->Caption(), QStringLiteral("Rec"));
      EXPECT_GE(p.TransparentButton_Record->width(), 30);
    }
    // Later layouts say nothing more.
    ChangeLayout(1);
    ChangeLayout(2);
    ChangeLayout(0);
    EXPECT_EQ(user.boxes().size(), 1u);
    // The window keeps a non-empty size in every class despite the damaged masks.
    EXPECT_FALSE(p.size().isEmpty());
  }
}

TEST_F(PanelLayout, WithoutASkinThePlainArrangementStaysAndIsToldOnce) {
  struct Case {
    const char* name;
    QStringList files;  // in the skin folder
  } cases[] = {
      {"no skin folder", {}},
      {"only the start and device pictures", {"Splash_Dravik.bmp", "SelectDevice.bmp"}},
  };
  // Beside the picture every shown control has a place of its own, inside the window.
  auto expectPlainColumn = [](app::TSKYVANE& p, std::size_t least) {
    std::vector<QWidget*> column;
    for (QWidget* w : p.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Only controls the panel would show are checked; hidden ones may overlap freely.
      if (!w->isVisibleTo(&p)) continue;
      // No button lies over the picture.
      if (qobject_cast<controls::TTransparentButton*>(w)) {
        // No button may overlap the picture's plain place, 352 x 288 at (8, 8).
        EXPECT_FALSE(w->geometry().intersects(QRect(8, 8, 352, 288)))
            << w->objectName().toStdString();
      }
      // Controls from x = 368 on, past the picture's right edge at 8 + 352 = 360, form the column
      // checked for overlap.
      if (w->geometry().left() >= 368) column.push_back(w);
    }
    // least is the minimum number of controls in that column: 12 on the capture page, 8 on the
    // options page.
    EXPECT_GE(column.size(), least);
    for (size_t i = 0; i < column.size(); ++i) {
      EXPECT_TRUE(p.rect().contains(column[i]->geometry()))
          << column[i]->objectName().toStdString();
      for (size_t j = i + 1; j < column.size(); ++j) {
        EXPECT_FALSE(column[i]->geometry().intersects(column[j]->geometry()))
            << column[i]->objectName().toStdString() << " lies over "
            << column[j]->objectName().toStdString();
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(skin()).removeRecursively();
    if (!c.files.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(skin()));
    }
    for (const QString& f : c.files) Save(Filled(40, 30, Qt::blue), skin() + f);
    user.clearRecords();
    app::TSKYVANE& p = Create(1);
    p.layoutState.ReportMissingSkins = true;  // as the program runs
    p.show();
    // Without a mask the window takes kDesignWidth x kDesignHeight, and buttons keep captions such
    // as "Rec".
    EXPECT_EQ(p.size(), QSize(app::kDesignWidth, app::kDesignHeight));
    EXPECT_EQ(p.TransparentButton_Record->Caption(), QStringLiteral("Rec"));
    // One box names the folder the skin is missing from.
    ASSERT_EQ(user.boxes().size(), 1u);
    // The box names the skin folder in native separators.
    EXPECT_TRUE(user.boxes()[0].text.contains(QDir::toNativeSeparators(p.shell.SkinFolder)))
        << user.boxes()[0].text.toStdString();
    expectPlainColumn(p, 12);
    // The options page: the driver buttons, captioned, where the first row was.
    p.TransparentButton_SetupClick(p.TransparentButton_Setup);
    for (controls::TTransparentButton* b :
         {p.TransparentButton_VidoeFormat, p.TransparentButton_VideoSource,
          p.TransparentButtonDisplay}) {
      EXPECT_TRUE(b->isVisibleTo(&p)) << b->objectName().toStdString();
      EXPECT_FALSE(b->Caption().isEmpty()) << b->objectName().toStdString();
    }
    // Format takes the first row's place, the same rectangle the now hidden Record button has.
    EXPECT_EQ(p.TransparentButton_VidoeFormat->geometry(), p.TransparentButton_Record->geometry());
    expectPlainColumn(p, 8);
    p.TransparentButton_SetupClick(p.TransparentButton_Setup);
    // Setup again returns to the capture page's column, and the class changes after it raise no
    // second box.
    expectPlainColumn(p, 12);
    ChangeLayout(2);
    ChangeLayout(1);
    EXPECT_EQ(user.boxes().size(), 1u);
  }
}

TEST_F(PanelLayout, AMissingControllerSkinIsToldOnceAndLeavesAPlate) {
  // No CtrlBmp folder is written, so both controller pictures are missing.
  WriteSkin();
  app::TSKYVANE& p = Create(2);
  p.layoutState.ReportMissingSkins = true;  // as the program runs
  auto* controller = new app::TControler(p);
  p.Controler = controller;
  p.show();
  ASSERT_FALSE(controller->isHidden());
  ASSERT_EQ(user.boxes().size(), 1u);
  // The box names them as the panel asks for them, e.g. ctrlMask.bmp.
  for (const char* file : {"ctrlMask.bmp", "ctrler.bmp"})
    EXPECT_TRUE(user.boxes()[0].text.contains(QLatin1String(file))) << file;
  // The controller still takes 310 x 90 and shows a drawn plate picture.
  EXPECT_EQ(controller->size(), QSize(310, 90));
  EXPECT_FALSE(controller->Image1->pixmap().isNull());
  // Pages and later showings say nothing more.
  controller->ShowControllerPage(true);
  controller->ShowControllerPage(false);
  controller->hide();
  controller->show();
  EXPECT_EQ(user.boxes().size(), 1u);
}

// ---- The device list ----

// The cameras CORVANA_DEVICES names, noting at each opening which close buttons are enabled;
// one of them can be made to fail.
class WatchedCameras : public ovvideo::DeviceSource {
 public:
  // What open() saw: the index asked for and whether each close button was enabled at that moment.
  struct Opening {
    std::size_t index;
    bool panelClose;
    bool controllerClose;
  };
  platform::Clock& clock() override { return system_.clock(); }
  std::vector<QString> deviceNames() override { return system_.deviceNames(); }
  std::unique_ptr<ovvideo::VideoDevice> open(std::size_t index) override {
    // Openings are noted only once both the panel and the controller are set, so the first show's
    // opening is left out.
    if (panel && controller)
      openings.push_back({index, panel->TransparentButton_Close->isEnabled(),
                          controller->TransparentButtonClose->isEnabled()});
    // For the failing index, open() returns nullptr instead of a device.
    if (static_cast<int>(index) == failing) return nullptr;
    return system_.open(index);
  }

  app::TSKYVANE* panel = nullptr;
  app::TControler* controller = nullptr;
  // -1 matches no index, so by default nothing fails.
  int failing = -1;
  std::vector<Opening> openings;

 private:
  ovvideo::SystemDevices system_;
};

TEST_F(PanelLayout, ChoosingADeviceRestartsVideoOnItWithBothCloseButtonsOff) {
  // The variable's old value is kept for the restore at the end; builtin:2 gives two cameras.
  const QByteArray saved = qgetenv("CORVANA_DEVICES");
  qputenv("CORVANA_DEVICES", "builtin:2");
  WatchedCameras cameras;
  ovvideo::setDeviceSource(&cameras);
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.shell.DeviceName = ovvideo::BuiltinCameraNames(2)[0];  // the user's camera: no device dialog
  p.show();
  // Both cameras are listed, and live video runs on the first.
  ASSERT_EQ(p.ComboBoxSource->count(), 2);
  ASSERT_EQ(p.CapVideo1->GetConnectIndex(), 0);
  // Openings are watched only from here on.
  cameras.panel = &p;
  cameras.controller = c;

  struct Case {
    const char* name;
    int chosen;
    bool fails;                       // the chosen camera does not open
    std::vector<std::size_t> opened;  // the cameras tried, in order
    int inUse;                        // the camera live video runs on afterwards
  } cases[] = {
      {"second camera", 1, false, {1}, 1},
      {"back to the first", 0, false, {0}, 0},
      // A failed switch goes back to the camera in use; the list and Video stay usable.
      {"a camera that fails", 1, true, {1, 0}, 0},
      {"after a failure, the other one again", 1, false, {1}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // failing is set to the chosen index only in the failing row.
    cameras.failing = k.fails ? k.chosen : -1;
    cameras.openings.clear();
    user.clearRecords();
    p.ComboBoxSource->setCurrentIndex(k.chosen);
    // The change handler is called directly after setting the index, so the checks below see the
    // restart's result.
    p.ComboBoxSourceChange(p.ComboBoxSource);
    // The restart opened the chosen camera (and the one it went back to) while both close
    // buttons were off.
    ASSERT_EQ(cameras.openings.size(), k.opened.size());
    for (std::size_t i = 0; i < k.opened.size(); ++i) {
      EXPECT_EQ(cameras.openings[i].index, k.opened[i]);
      EXPECT_FALSE(cameras.openings[i].panelClose);
      EXPECT_FALSE(cameras.openings[i].controllerClose);
    }
    EXPECT_EQ(user.boxes().size(), k.fails ? 1u : 0u);
    // And on again afterwards.
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    EXPECT_TRUE(c->TransparentButtonClose->isEnabled());
    // The list names the camera in use; it and the Video button can be used again.
    EXPECT_EQ(p.CapVideo1->GetConnectIndex(), k.inUse);
    EXPECT_TRUE(p.transport.VideoOn);
    EXPECT_TRUE(p.TransparentButton_Video->Down());
    EXPECT_TRUE(p.TransparentButton_Video->isEnabled());
    EXPECT_TRUE(c->TransparentButtonVdo->isEnabled());
    EXPECT_TRUE(p.ComboBoxSource->isEnabled());
    // SelectedDevice, the list's current row and DeviceName all name the camera in use, which
    // after a failure is the old one.
    EXPECT_EQ(p.shell.SelectedDevice, k.inUse);
    EXPECT_EQ(p.ComboBoxSource->currentIndex(), k.inUse);
    EXPECT_EQ(p.shell.DeviceName, p.ComboBoxSource->itemText(k.inUse));
  }
  // Watching stops and the panel is destroyed while cameras still exists; then the fixture's
  // camera and the old variable come back.
  cameras.panel = nullptr;
  panel.reset();
  ovvideo::setDeviceSource(&camera);
  qputenv("CORVANA_DEVICES", saved);
}

// ---- The AVI panel button ----

TEST_F(PanelLayout, TheAviPanelStartsAfterTheClosePromptWhateverItsAnswer) {
  struct Case {
    const char* name;
    bool unsaved;  // a recording waits to be saved: the close asks
    int answer;    // the answer to that question
    bool closed;
  } cases[] = {
      {"nothing to save", false, 0, true},
      {"unsaved, No", true, platform::IDNO, true},
      {"unsaved, Cancel", true, platform::IDCANCEL, false},
  };
  WriteSkin();
  // OvAVIPanel.exe is written as a shell script that appends to the marker file, so its start
  // shows as the marker appearing. It is made executable for the owner.
  const QString marker = root.filePath(QStringLiteral("started"));
  {
    QFile stub(programFolder() + QStringLiteral("OvAVIPanel.exe"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(marker).toUtf8());
    stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(marker);
    app::TSKYVANE& p = CreateAndShow(0);
    EXPECT_FALSE(p.ToAviPanel->isHidden());  // present: offered on the capture page
    user.clearRecords();
    // RecordingSaved set to false makes the close ask, and the answer is queued before the click.
    p.transport.RecordingSaved = !c.unsaved;
    if (c.unsaved) user.answerBox(c.answer);
    p.ToAviPanelClick(p.ToAviPanel);
    EXPECT_EQ(user.boxes().size(), c.unsaved ? 1u : 0u);
    // Only Cancel leaves the close unaccepted.
    EXPECT_EQ(p.shell.CloseAccepted, c.closed);
    // The stub program writes its marker soon after it starts (bounded wait for the process).
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i) QTest::qWait(50);
    // The marker must exist within 100 x 50 ms = 5 s in every row, including Cancel, where the
    // panel stays open.
    EXPECT_TRUE(QFile::exists(marker));
  }
}

// What a page looks like: every control's visibility, place and enabled state, and the pressed
// look of the setup button.
struct PageLook {
  // Keyed by object name: visibility to the panel, geometry and enabled state.
  QMap<QString, std::tuple<bool, QRect, bool>> controls;
  bool setupDown = false;
  // Down is the button's state, and IsDrawnPressed is what it paints; both are compared.
  bool setupDrawnPressed = false;
};

PageLook LookOf(app::TSKYVANE& p) {
  PageLook look;
  // Only direct children that are not windows count, so separate windows such as the controller
  // stay out of the comparison.
  for (QWidget* w : p.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isWindow())
      look.controls[w->objectName()] = {w->isVisibleTo(&p), w->geometry(), w->isEnabled()};
  look.setupDown = p.TransparentButton_Setup->Down();
  look.setupDrawnPressed = p.TransparentButton_Setup->IsDrawnPressed();
  return look;
}

TEST_F(PanelLayout, ASaveCancelledFromTheClosePromptLeavesEitherPageAsItWas) {
  struct Case {
    const char* name;
    int vdoSize;
    bool options;
  } cases[] = {
      {"small, options page", 0, true},
      {"big, options page", 1, true},
      {"small, capture page", 0, false},
  };
  WriteSkin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = CreateAndShow(c.vdoSize);
    ASSERT_TRUE(p.transport.VideoOn);
    // A recording waits to be saved, as after Stop.
    p.transport.RecordingSaved = false;
    // The session's kind is set to Message through the probe, with the Save button enabled next.
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
    p.TransparentButton_Save->setEnabled(true);
    if (c.options) p.TransparentButton_SetupClick(&p);
    const PageLook before = LookOf(p);
    ASSERT_EQ(before.setupDrawnPressed, c.options);

    user.clearRecords();
    // Yes to the save question, then the save file dialog is cancelled, so the close must stop
    // with the page unchanged.
    user.answerBox(platform::IDYES);
    user.cancelFileDialog();
    p.TransparentButton_CloseClick(p.TransparentButton_Close);
    EXPECT_FALSE(p.shell.CloseAccepted);
    // Exactly one file dialog, the save one, was offered.
    EXPECT_EQ(user.fileDialogs().size(), 1u);

    const PageLook after = LookOf(p);
    EXPECT_EQ(after.setupDown, before.setupDown);
    EXPECT_EQ(after.setupDrawnPressed, before.setupDrawnPressed);
    for (auto it = before.controls.begin(); it != before.controls.end(); ++it) {
      const auto& [visible, place, enabled] = it.value();
      // A control missing afterwards reads as a default tuple (hidden, null place, disabled) and
      // so fails unless it matched that before.
      const auto& [visibleNow, placeNow, enabledNow] = after.controls.value(it.key());
      EXPECT_EQ(visibleNow, visible) << it.key().toStdString();
      EXPECT_EQ(placeNow, place) << it.key().toStdString();
      EXPECT_EQ(enabledNow, enabled) << it.key().toStdString();
    }
    // The options page's buttons are not drawn over by the capture page's.
    if (c.options) {
      // On the options page, none of these capture-page buttons may be visible after the cancelled
      // save.
      for (QWidget* capture : {static_cast<QWidget*>(p.TransparentButton_Video),
                               static_cast<QWidget*>(p.TransparentButton_Video_d),
                               static_cast<QWidget*>(p.TransparentButton_Audio_d),
                               static_cast<QWidget*>(p.TransparentButton_Snap_d)})
        EXPECT_FALSE(capture->isVisibleTo(&p)) << capture->objectName().toStdString();
    }
  }
}

// ---- Pictures drawn by the program ----

TEST_F(PanelLayout, WindowIconSoundAnimationAndTinyPictureAreDrawnWithOrWithoutASkin) {
  for (bool skinned : {true, false}) {
    SCOPED_TRACE(skinned ? "skinned" : "no skin");
    if (skinned)
      WriteSkin();
    else
      ASSERT_TRUE(QDir(skin()).removeRecursively());
    app::TSKYVANE& p = Create(0);
    auto* c = new app::TControler(p);
    p.Controler = c;
    p.show();
    // Skinned() reports whether the skin folder was found.
    ASSERT_EQ(p.Skinned(), skinned);

    // Both windows carry the same icon, offered small and large, and it is a picture.
    for (QWidget* window : std::initializer_list<QWidget*>{&p, c}) {
      SCOPED_TRACE(window->objectName().toStdString());
      const QIcon icon = window->windowIcon();
      ASSERT_FALSE(icon.isNull());
      // The icon offers both 16 x 16 and 64 x 64 sizes.
      EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
      EXPECT_TRUE(icon.availableSizes().contains(QSize(64, 64)));
      const QImage big = icon.pixmap(64, 64).toImage();
      EXPECT_EQ(big.size(), QSize(64, 64));
      // Every fourth pixel of the 64 x 64 rendering, 256 samples, must give at least four colours,
      // so the icon is a picture, not a flat fill.
      QSet<QRgb> colours;
      for (int y = 0; y < big.height(); y += 4)
        for (int x = 0; x < big.width(); x += 4) colours.insert(big.pixel(x, y));
      EXPECT_GE(colours.size(), 4);
    }
    // Both windows use the same icon: their 32 x 32 renderings match.
    EXPECT_EQ(c->windowIcon().pixmap(32, 32).toImage(), p.windowIcon().pixmap(32, 32).toImage());

    // The sound animation: four frames of 105 x 33, speed 15, forward over frames 0..3, each
    // frame its own picture; hidden at show.
    const controls::TBmpAnimator* sound = p.SoundAnimator;
    // The strip is four frames of 105 x 33 side by side, 420 x 33.
    EXPECT_EQ(sound->Image().size(), QSize(4 * 105, 33));
    EXPECT_EQ(sound->NumFrames(), 4);
    EXPECT_EQ(sound->Orientation(), controls::toHorizontal);
    EXPECT_EQ(sound->FrameSize(), QSize(105, 33));
    EXPECT_EQ(sound->Speed(), 15);
    EXPECT_EQ(sound->Min(), 0);
    EXPECT_EQ(sound->Max(), 3);
    EXPECT_EQ(sound->Direction(), controls::tdForward);
    EXPECT_EQ(sound->size(), QSize(105, 33));
    EXPECT_TRUE(sound->isHidden());
    ASSERT_EQ(sound->Frames().count(), 4);
    // All six pairs of frames must differ.
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        EXPECT_NE(sound->Frames().image(a), sound->Frames().image(b)) << a << " " << b;

    // TinyBmp: a three-frame glyph, hidden.
    EXPECT_FALSE(p.TinyBmp->Glyph().isNull());
    // A glyph three times as wide as it is high holds three square frames.
    EXPECT_EQ(p.TinyBmp->Glyph().width(), 3 * p.TinyBmp->Glyph().height());
    EXPECT_TRUE(p.TinyBmp->isHidden());
  }
}

// ---- The controller ----

class Controller : public PanelLayout {};

TEST_F(Controller, CopiesThePanelsRangesAndValuesAndStaysInStep) {
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(0);
  // The panel's values are set before the controller exists; the controller must copy them when
  // made.
  p.Slider_Quality->setValue(42);
  p.Slider_FrameRate->setValue(12);
  auto* c = new app::TControler(p);
  p.Controler = c;
  EXPECT_EQ(c->SliderMic->Maximum(), p.Slider_Mic->Maximum());
  EXPECT_EQ(c->SliderSpeaker->Maximum(), p.Slider_Speaker->Maximum());
  EXPECT_EQ(c->SliderQuality->Value(), 42);
  // The quality tooltip is the value with a percent sign.
  EXPECT_EQ(c->SliderQuality->toolTip(), QStringLiteral("42%"));
  EXPECT_EQ(c->SliderFrameRate->Value(), 12);
  EXPECT_EQ(c->Label_FrameRate->text(), QStringLiteral("12"));
  EXPECT_EQ(c->SliderFrameRate->width(), 110);
  EXPECT_EQ(c->SliderQuality->width(), 85);
  EXPECT_EQ(c->TransparentButtonRecord->size(), QSize(30, 30));
  EXPECT_EQ(c->TransparentButtonClose->size(), QSize(17, 17));
  EXPECT_EQ(c->SliderMic->isEnabled(), p.Slider_Mic->isEnabled());

  // The speaker row uses std::min to keep 9 inside the panel slider's range.
  struct Case {
    const char* name;
    controls::TSlider* from;
    controls::TSlider* to;
    int value;
  } cases[] = {
      {"controller quality to panel", c->SliderQuality, p.Slider_Quality, 77},
      {"controller frame rate to panel", c->SliderFrameRate, p.Slider_FrameRate, 25},
      {"controller speaker to panel", c->SliderSpeaker, p.Slider_Speaker,
       std::min(9, p.Slider_Speaker->Maximum())},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int changes = 0;
    auto previous = k.to->OnValueChange;
    // The target's handler is wrapped to count calls and chained to the old one, then put back
    // after the row.
    k.to->OnValueChange = [&](QObject* s) {
      ++changes;
      if (previous) previous(s);
    };
    k.from->setValue(k.value);
    EXPECT_EQ(k.to->Value(), k.value);
    EXPECT_EQ(changes, 1);
    k.from->setValue(k.value);  // unchanged: nothing runs again
    EXPECT_EQ(changes, 1);
    k.to->OnValueChange = previous;
  }
  // The last quality and frame-rate rows left the controller's tooltip and label in step.
  EXPECT_EQ(c->SliderQuality->toolTip(), QStringLiteral("77%"));
  EXPECT_EQ(c->Label_FrameRate->text(), QStringLiteral("25"));
}

TEST_F(Controller, VolumeSlidersFollowEachOtherAndTheMixerBothWays) {
  WriteSkin();
  app::TSKYVANE& p = CreateAndShow(0);
  ASSERT_TRUE(p.Mixer1->MixerOpened());
  auto* c = new app::TControler(p);
  p.Controler = c;
  olvmixer::VirtualMixer& mixer = olvmixer::virtualMixer();
  using olvmixer::Fader;
  enum class From { Panel, Controller, OtherProgram };
  struct Case {
    const char* name;
    Fader fader;
    From from;
    int value;
  } cases[] = {
      {"speaker: panel to controller and mixer", Fader::Speaker, From::Panel, 5},
      {"speaker: controller to panel and mixer", Fader::Speaker, From::Controller, 21},
      {"speaker: another mixer program to both", Fader::Speaker, From::OtherProgram, 13},
      {"mic: panel to controller and mixer", Fader::Mic, From::Panel, 3},
      {"mic: controller to panel and mixer", Fader::Mic, From::Controller, 27},
      {"mic: another mixer program to both", Fader::Mic, From::OtherProgram, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // own is the panel's slider for the fader, twin the controller's.
    controls::TSlider* own = k.fader == Fader::Speaker ? p.Slider_Speaker : p.Slider_Mic;
    controls::TSlider* twin = k.fader == Fader::Speaker ? c->SliderSpeaker : c->SliderMic;
    // The new value must differ from the current one, or no change would fire and both counts
    // would stay 0.
    ASSERT_NE(own->Value(), k.value);
    int ownChanges = 0;
    int twinChanges = 0;
    auto ownHandler = own->OnValueChange;
    auto twinHandler = twin->OnValueChange;
    own->OnValueChange = [&](QObject* s) {
      ++ownChanges;
      ownHandler(s);
    };
    twin->OnValueChange = [&](QObject* s) {
      ++twinChanges;
      twinHandler(s);
    };
    switch (k.from) {
      case From::Panel:
        own->setValue(k.value);
        break;
      case From::Controller:
        twin->setValue(k.value);
        break;
      case From::OtherProgram:
        // setFromOutside changes the fader as another program would; both sliders must follow.
        ASSERT_TRUE(mixer.setFromOutside(k.fader, static_cast<uint32_t>(k.value)));
        break;
    }
    // QTRY_COMPARE waits until the mixer's change has reached the panel slider.
    QTRY_COMPARE(own->Value(), k.value);
    QTest::qWait(20);  // the mixer's own change notice comes back later: it must not move anything
    EXPECT_EQ(own->Value(), k.value);
    EXPECT_EQ(twin->Value(), k.value);
    // The mixer ends at the same value, whichever side moved first.
    EXPECT_EQ(mixer.value(k.fader), static_cast<uint32_t>(k.value));
    // Each slider changed once: nothing was copied back and forth.
    EXPECT_EQ(ownChanges, 1);
    EXPECT_EQ(twinChanges, 1);
    own->OnValueChange = ownHandler;
    twin->OnValueChange = twinHandler;
  }
}

TEST_F(Controller, SetupTwiceReturnsToTheMainPageAndButtonsFollowThePanel) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.show();
  // The controller shows only in VGA, so the class is switched first.
  ChangeLayout(2);
  ASSERT_FALSE(c->isHidden());
  struct Step {
    const char* name;
    std::function<void()> act;
    bool options;
  } steps[] = {
      {"setup", [&] { c->TransparentButtonSetupClick(c); }, true},
      {"setup again", [&] { c->TransparentButtonSetupClick(c); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // The controller's page flag and the panel's OptionsShown change together.
    EXPECT_EQ(c->OptionsPage(), s.options);
    EXPECT_EQ(p.layoutState.OptionsShown, s.options);
    EXPECT_EQ(c->SliderQuality->isHidden(), !s.options);
    EXPECT_EQ(c->TransparentButtonRecord->isHidden(), s.options);
    // Setup and Close stay visible on both pages.
    EXPECT_FALSE(c->TransparentButtonSetup->isHidden());
    EXPECT_FALSE(c->TransparentButtonClose->isHidden());
  }
  // The panel's setup keeps the controller's page flag.
  p.TransparentButton_SetupClick(&p);
  EXPECT_TRUE(c->OptionsPage());
  p.TransparentButton_SetupClick(&p);
  EXPECT_FALSE(c->OptionsPage());
  // Format hides the controller until a right click on the panel.
  user.answerModal(QDialog::Rejected);
  c->TransparentButtonFormatClick(c);
  EXPECT_TRUE(c->isHidden());
  p.PopupMenu1Popup(&p);
  EXPECT_FALSE(c->isHidden());
}

TEST_F(Controller, DraggingThePictureMovesTheWindow) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.show();
  ChangeLayout(2);
  const QPoint start = c->pos();
  // Press at (10, 10), move to (40, 25): the window moves by the difference, (30, 15).
  c->Image1MouseDown(c->Image1, Qt::LeftButton, {}, 10, 10);
  c->Image1MouseMove(c->Image1, {}, 40, 25);
  c->Image1MouseUp(c->Image1, Qt::LeftButton, {}, 40, 25);
  EXPECT_EQ(c->pos(), start + QPoint(30, 15));
  // After the release the move is ignored and Dragging is false.
  c->Image1MouseMove(c->Image1, {}, 90, 90);  // no longer dragging
  EXPECT_EQ(c->pos(), start + QPoint(30, 15));
  EXPECT_FALSE(c->Dragging);
}

TEST_F(Controller, RecordStopAndCloseRunThePanelsHandlers) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.show();
  struct Step {
    const char* name;
    std::function<void()> act;
    // Record disables the controller's setup and mail buttons; Stop enables setup again, while
    // mail stays off as on the panel.
    bool setupEnabled, mailEnabled;
  } steps[] = {
      {"record", [&] { c->TransparentButtonRecordClick(c); }, false, false},
      {"stop", [&] { c->TransparentButtonStopClick(c); }, true, false},  // mail follows the panel
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(c->TransparentButtonSetup->isEnabled(), s.setupEnabled);
    EXPECT_EQ(c->TransparentButtonSendMail->isEnabled(), s.mailEnabled);
  }
  // Close with an unsaved recording asks; Cancel keeps the panel.
  p.transport.RecordingSaved = false;
  user.clearRecords();
  user.answerBox(platform::IDCANCEL);
  // Cancel on the save question leaves the close unaccepted, and FormCloseDone stays false.
  c->TransparentButtonCloseClick(c);
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(user.boxes()[0].text,
            QStringLiteral("Do you want to save before exiting video panel?"));
  EXPECT_FALSE(p.shell.CloseAccepted);
  EXPECT_FALSE(p.FormCloseDone());
}

TEST_F(Controller, ARealMouseDragMovesItEvenWhileRecording) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.show();
  ChangeLayout(2);
  p.transport.Recording = true;
  const QPoint start = c->pos();
  QTest::mousePress(c->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  // The move event carries the left button as held, as a real drag does.
  QMouseEvent move(QEvent::MouseMove, QPointF(25, 17), c->Image1->mapToGlobal(QPointF(25, 17)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(c->Image1, &move);
  QTest::mouseRelease(c->Image1, Qt::LeftButton, {}, QPoint(25, 17));
  // Press at (5, 5), move to (25, 17): the window moved by (20, 12).
  EXPECT_EQ(c->pos(), start + QPoint(20, 12));
  EXPECT_FALSE(c->Dragging);
}

// The display server reports a pointer move relative to where the window was when the pointer
// moved; while the window's last move is still on its way, that is not where the window now is.
// The drag must follow the pointer's screen position, never move the window a second time for
// the same pointer step.
TEST_F(Controller, ADragFollowsThePointerWhileTheWindowsLastMoveIsStillOnItsWay) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  p.show();
  ChangeLayout(2);
  const QPoint start = c->pos();
  const QPoint pressedAt = c->Image1->mapToGlobal(QPoint(5, 5));
  QTest::mousePress(c->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  // The image's screen origin at the press; both moves are reported against it, as if the window
  // had not yet moved.
  const QPoint imageBefore = c->Image1->mapToGlobal(QPoint(0, 0));
  struct Step {
    QPoint pointer;  // on the screen
  } steps[] = {{pressedAt + QPoint(23, 20)}, {pressedAt + QPoint(100, 100)}};
  for (const Step& step : steps) {
    // Both moves are reported against the window's place before the drag started.
    QMouseEvent move(QEvent::MouseMove, QPointF(step.pointer - imageBefore), QPointF(step.pointer),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(c->Image1, &move);
    // Step one is +(23, 20) from the press, so the window goes to start + (23, 20). Step two goes
    // to start + (100, 100), not that plus the first step again.
    EXPECT_EQ(c->pos(), start + (step.pointer - pressedAt));
  }
  QTest::mouseRelease(c->Image1, Qt::LeftButton, {}, c->Image1->mapFromGlobal(steps[1].pointer));
  // The release at the last pointer leaves the window there.
  EXPECT_EQ(c->pos(), start + QPoint(100, 100));
}

TEST_F(Controller, TwinsCarryTheNamesThePanelLooksFor) {
  WriteSkin();
  app::TSKYVANE& p = Create(0);
  auto* c = new app::TControler(p);
  p.Controler = c;
  const std::pair<QWidget*, const char*> twins[] = {
      {p.TransparentButton_Record, "TransparentButtonRecord"},
      {p.TransparentButton_Stop, "TransparentButtonStop"},
      {p.TransparentButton_Play, "TransparentButtonPlay"},
      {p.TransparentButton_Audio, "TransparentButtonAdo"},
      {p.TransparentButton_Video, "TransparentButtonVdo"},
      {p.TransparentButton_Save, "TransparentButtonSave"},
      {p.Slider_Quality, "SliderQuality"},
      {p.Slider_FrameRate, "SliderFrameRate"},
  };
  for (const auto& [control, twin] : twins) {
    SCOPED_TRACE(twin);
    // TwinOf maps each panel control to the controller child named in the table.
    EXPECT_EQ(p.TwinOf(control), c->findChild<QWidget*>(QString::fromLatin1(twin)));
    EXPECT_NE(p.TwinOf(control), nullptr);
  }
  // SetTwinEnabled finds the controller control by name; here it disables the snapshot and mail
  // twins.
  p.SetTwinEnabled("TransparentButtonSnapshot", false);
  EXPECT_FALSE(c->TransparentButtonSnapshot->isEnabled());
  p.SetTwinEnabled("TransparentButtonSendMail", false);
  EXPECT_FALSE(c->TransparentButtonSendMail->isEnabled());
}

// ---- The generated default set ----

TEST(DefaultSkin, FilesFollowTheSkinRules) {
  // These checks read the shipped files, not the test skin.
  const QString bmp = QStringLiteral(CORVANA_PANEL_DIR "/Bmp/");
  struct Mask {
    const char* mask;
    QStringList pages;
    QSize size;
  } masks[] = {
      {"SmallMask.bmp", {"Dravik-SmallCapture.bmp", "Dravik-SmallOption.bmp"}, QSize(494, 312)},
      {"BigMask.bmp", {"Dravik-BigCapture.bmp", "Dravik-BigOption.bmp"}, QSize(630, 455)},
      {"VgaMask.bmp", {"Dravik-VgaCapture.bmp"}, QSize(760, 600)},
  };
  for (const Mask& m : masks) {
    SCOPED_TRACE(m.mask);
    const QImage mask(bmp + QString::fromLatin1(m.mask));
    ASSERT_EQ(mask.size(), m.size);
    // Pixel (0, 0) is taken as the outside colour, both for the mask and for each page.
    const QRgb outside = mask.pixel(0, 0);
    for (const QString& name : m.pages) {
      const QImage page(bmp + name);
      ASSERT_EQ(page.size(), m.size) << name.toStdString();
      const QRgb pageOutside = page.pixel(0, 0);
      int rimDark = 0, rim = 0;
      // Only interior pixels are scanned, so x - 1 and x + 1 stay in range. Outside the mask a
      // page must be its outside colour; inside, pixels with an outside neighbour to the left or
      // right form the rim.
      for (int y = 1; y < m.size.height() - 1; ++y)
        for (int x = 1; x < m.size.width() - 1; ++x) {
          const bool in = mask.pixel(x, y) != outside;
          if (!in) {
            ASSERT_EQ(page.pixel(x, y), pageOutside)
                << name.toStdString() << " at " << x << "," << y;
          } else if (mask.pixel(x - 1, y) == outside || mask.pixel(x + 1, y) == outside) {
            ++rim;
            if (qGray(page.pixel(x, y)) < 80) ++rimDark;
          }
        }
      EXPECT_GT(rim, 0);
      // At least 90 % of rim pixels must have a grey level under 80: rimDark * 10 >= rim * 9.
      EXPECT_GE(rimDark * 10, rim * 9) << name.toStdString() << ": the edge is not dark";
    }
  }
  // The VGA mask holds the picture at (83, 55).
  const QImage vga(bmp + QStringLiteral("VgaMask.bmp"));
  // These points must lie inside the VGA mask, the first being the picture's corner at (83, 55).
  for (const QPoint pt : {QPoint(83, 55), QPoint(722, 534), QPoint(730, 300), QPoint(170, 580)})
    EXPECT_NE(vga.pixel(pt), vga.pixel(0, 0)) << pt.x() << "," << pt.y();

  struct Strip {
    const char* file;
    int frames;
  } strips[] = {{"RecordBtn.bmp", 3},     {"VdoBtn.bmp", 3},
                {"AdoBtn.bmp", 3},        {"HelpBtn.bmp", 3},
                {"SetupBtn.bmp", 3},      {"PlayBtn.bmp", 3},
                {"VdoDisableBtn.bmp", 1}, {"SnapShotDisableBtn.bmp", 1}};
  for (const Strip& s : strips) {
    SCOPED_TRACE(s.file);
    const QImage img(bmp + QString::fromLatin1(s.file));
    ASSERT_FALSE(img.isNull());
    // The width must be height times frames, so every cell is square.
    ASSERT_EQ(img.width(), img.height() * s.frames);
    const int cell = img.height();
    std::vector<QImage> cells;
    for (int f = 0; f < s.frames; ++f) {
      const QImage c = img.copy(f * cell, 0, cell, cell);
      // Each cell's bottom-left pixel must be the magenta key.
      const QRgb key = c.pixel(0, cell - 1);
      EXPECT_EQ(key, qRgb(255, 0, 255));
      // No blended halo: every pixel next to a key pixel is far from the key colour or is it.
      for (int y = 0; y < cell; ++y)
        for (int x = 1; x < cell; ++x)
          if (c.pixel(x - 1, y) == key && c.pixel(x, y) != key) {
            const QRgb v = c.pixel(x, y);
            // A pixel just right of a key pixel must not be near magenta (red and blue over 200,
            // green under 120), which would be a blended edge.
            EXPECT_FALSE(qRed(v) > 200 && qBlue(v) > 200 && qGreen(v) < 120) << x << "," << y;
          }
      cells.push_back(c);
    }
    // All frames of a strip must differ from one another.
    for (size_t a = 0; a < cells.size(); ++a)
      for (size_t b = a + 1; b < cells.size(); ++b)
        EXPECT_NE(cells[a], cells[b]) << "frames " << a << " and " << b;
  }
  // The shutter sound: 16-bit PCM, about 0.3 s.
  QFile wav(QStringLiteral(CORVANA_PANEL_DIR "/camera.wav"));
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  // A 44-byte header is read: format 1 at 20, bits per sample at 34 and the sample rate at 24.
  const QByteArray h = wav.read(44);
  ASSERT_EQ(h.left(4), QByteArray("RIFF"));
  EXPECT_EQ(h.mid(8, 4), QByteArray("WAVE"));
  EXPECT_EQ(static_cast<uint8_t>(h[20]), 1);   // PCM
  EXPECT_EQ(static_cast<uint8_t>(h[34]), 16);  // bits per sample
  const uint32_t rate = platform::GetLe32(reinterpret_cast<const uint8_t*>(h.constData()) + 24);
  // The division by 2 counts two bytes a sample on one channel; e.g. 26460 data bytes at 44100 Hz
  // give 0.3 s.
  const double seconds = (wav.size() - 44) / 2.0 / rate;
  EXPECT_NEAR(seconds, 0.3, 0.05);
  for (const char* name : {"CtrlBmp/ctrlMask.bmp", "CtrlBmp/ctrler.bmp", "CtrlBmp/ctrler2.bmp"}) {
    const QImage img(QStringLiteral(CORVANA_PANEL_DIR "/") + QString::fromLatin1(name));
    // The controller's pictures are 310 x 90, the size the controller tests expect.
    EXPECT_EQ(img.size(), QSize(310, 90)) << name;
  }
}

}  // namespace
