// The panel on the machine's webcams as the capture library finds them, here the emulated UVC
// cameras of tests/support/fakeuvc (preloaded by CTest: a busy, an HD, a loose and a locked
// camera, in real time), with the panel's own clock manual: the first start of an HD camera in
// each stored size class, a busy or locked camera named in one box with live video off and the
// list usable, and a camera pulled out while live.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include "support/PanelFixture.h"
#include "app/vmailmain.h"
#include "capture/DeviceChoice.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TTransparentButton.h"
#include "outside/CaptureLibrary.h"
#include "ovvideo/DeviceSource.h"
#include "platform/MessageWindow.h"

namespace {

const QString kHd = QStringLiteral("Emulated HD Webcam");
const QString kBusy = QStringLiteral("Emulated Busy Webcam");
const QString kLocked = QStringLiteral("Emulated Locked Webcam");
const QString kLoose = QStringLiteral("Emulated Loose Webcam");

// The machine's cameras, on the test's clock.
class WebcamsOnClock : public ovvideo::SystemDevices {
 public:
  explicit WebcamsOnClock(platform::Clock& clock) : clock_(clock) {}
  platform::Clock& clock() override { return clock_; }

 private:
  platform::Clock& clock_;
};

class PanelWebcam : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    ovvideo::setDeviceSource(&webcams);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    ovvideo::setDeviceSource(nullptr);
  }

  app::TSKYVANE& ShowOn(const QString& camera, int vdoSize = 1) {
    WriteSettings(QStringLiteral("[VideoSetup]\nVdoSize=%1\nDeviceName=%2\n")
                      .arg(vdoSize)
                      .arg(camera)
                      .toUtf8());
    CreatePanel();
    panel->show();
    return *panel;
  }
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& box : user.boxes()) texts.append(box.text);
    return texts;
  }
  // Moves the panel's clock on in steps of a picture and delivers what was posted, until
  // `done` or 10 s of real time (the emulated camera runs in real time).
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      clock.advance(66);
      platform::ProcessPostedMessages();
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    return true;
  }
  void ExpectVideoOffAndListUsable() {
    EXPECT_FALSE(panel->transport.VideoOn);
    EXPECT_FALSE(panel->TransparentButton_Video->Down());
    EXPECT_TRUE(panel->TransparentButton_Video->isEnabled());
    EXPECT_TRUE(panel->ComboBoxSource->isEnabled());
  }

  WebcamsOnClock webcams{clock};
};

TEST_F(PanelWebcam, AnHdCameraStartsInTheStoredClassWithItsPictures) {
  struct Case {
    int vdoSize;
    int suggestFormat;
    QSize picture;
  };
  // The camera starts at 1280x720; each class gets its own size from it.
  for (const Case c : {Case{0, 2, {176, 144}}, Case{1, 5, {352, 288}}, Case{2, 6, {640, 480}}}) {
    SCOPED_TRACE(c.vdoSize);
    app::TSKYVANE& p = ShowOn(kHd, c.vdoSize);
    EXPECT_EQ(boxTexts(), QStringList());  // no format error, no other box
    EXPECT_TRUE(p.transport.VideoOn);
    EXPECT_EQ(p.shell.VdoSize, c.vdoSize);
    EXPECT_EQ(p.CapVideo1->SuggestFormat(), c.suggestFormat);
    auto* window = static_cast<ovvideo::CaptureWindow*>(p.recording.CaptureHandle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(RunUntil([&] { return !window->currentPicture().isNull(); }));
    const QImage picture = window->currentPicture();
    EXPECT_EQ(picture.size(), c.picture);
    // The camera's white bar at the left, its blue one at 6.5/8 of the width.
    const QRgb left = picture.pixel(2, picture.height() - 3);
    const QRgb blue = picture.pixel(picture.width() * 13 / 16, picture.height() / 2);
    EXPECT_GT(qGray(left), 200);
    EXPECT_GT(qBlue(blue), 200);
    EXPECT_LT(qRed(blue), 60);
    panel.reset();
    user.clearRecords();
  }
}

TEST_F(PanelWebcam, ABusyOrLockedCameraIsNamedInOneBoxAndNoOtherStartsInItsPlace) {
  const std::pair<QString, int> cases[] = {{kBusy, VDO_FAULT_BUSY}, {kLocked, VDO_FAULT_DENIED}};
  for (const auto& [camera, fault] : cases) {
    SCOPED_TRACE(camera.toStdString());
    ShowOn(camera);
    EXPECT_EQ(boxTexts(), QStringList{capture::CameraFaultText(camera, fault)});
    ExpectVideoOffAndListUsable();
    EXPECT_FALSE(panel->recording.CaptureHandle);
    EXPECT_GE(panel->ComboBoxSource->findText(kHd), 0);  // another can be chosen
    panel.reset();
    user.clearRecords();
  }
}

TEST_F(PanelWebcam, ACameraPulledOutWhileLiveIsReportedAndLeavesTheList) {
  app::TSKYVANE& p = ShowOn(kLoose);
  ASSERT_TRUE(p.transport.VideoOn);
  ASSERT_TRUE(RunUntil([&] { return !user.boxes().empty(); }));
  EXPECT_EQ(boxTexts(), QStringList{capture::CameraFaultText(kLoose, VDO_FAULT_GONE)});
  ExpectVideoOffAndListUsable();
  EXPECT_LT(p.ComboBoxSource->findText(kLoose), 0);
  EXPECT_GE(p.ComboBoxSource->findText(kHd), 0);
}

}  // namespace
