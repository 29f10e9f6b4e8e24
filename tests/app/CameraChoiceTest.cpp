// The panel's camera choice over cameras that come, go, refuse to open or change their order:
// which camera live video opens at the first show, after a choice in the list and when the
// Video button is pressed again; the one box that names a camera not used; the camera kept in
// the settings file at the close (by identity, never a stand-in the user did not choose); the
// list and the Video button usable after any failure and the list locked while recording.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "support/PanelFixture.h"
#include "support/TestCameras.h"
#include "app/ControlPanel.h"
#include "app/SelectDevice.h"
#include "app/vmailmain.h"
#include "capture/DeviceChoice.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TTransparentButton.h"
#include "ovvideo/DeviceSource.h"
#include "ovvideo/TestPatternCamera.h"
#include "platform/MessageWindow.h"

namespace {

using Camera = testsupport::TestCameras::Camera;

const QString kStandIn = QString::fromLatin1(ovvideo::TestPatternCamera::kName);
const QString kStandInId = QStringLiteral("builtin:test-pattern");
const QString kNoCamera = QStringLiteral("Please check your video device connection.");

const Camera kUsb{QStringLiteral("USB Camera"),
                  QStringLiteral("v4l2:by-id/usb-Acme_Cam-video-index0")};
const Camera kLaptop{QStringLiteral("Laptop Camera"), QStringLiteral("v4l2:Laptop Camera@pci-0")};
const Camera kDock{QStringLiteral("Dock Camera"),
                   QStringLiteral("v4l2:by-id/usb-Dock-video-index0")};
const Camera kPattern{kStandIn, kStandInId};

Camera Refusing(Camera camera) {
  camera.refuses = true;
  return camera;
}

class CameraChoice : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    ovvideo::setDeviceSource(&cameras);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    ovvideo::setDeviceSource(nullptr);
  }

  QString iniPath() const { return programFolder() + QStringLiteral("Skyvane.INI"); }
  QStringList iniLines() const {
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n')
                                          : QStringList();
  }
  void Store(const QString& name, const QString& id = QString()) {
    QByteArray ini = "[VideoSetup]\n";
    if (!name.isNull()) ini += "DeviceName=" + name.toUtf8() + "\n";
    if (!id.isNull()) ini += "DeviceId=" + id.toUtf8() + "\n";
    WriteSettings(ini);
  }
  app::TSKYVANE& Show() {
    CreatePanel();
    panel->show();
    return *panel;
  }
  void Close() {
    panel->TransparentButton_CloseClick(panel.get());
    ASSERT_TRUE(panel->FormCloseDone());
  }
  void ChooseInDialog(const QString& name) {
    user.answerModal(0, [name](QDialog& dialog) {
      auto& select = static_cast<app::TForm_SelectDevice&>(dialog);
      select.ComboBoxDevice->setCurrentIndex(select.ComboBoxDevice->findText(name));
      select.OKClick();
    });
  }
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& box : user.boxes()) texts.append(box.text);
    return texts;
  }
  void ChooseInList(const QString& name) {
    panel->ComboBoxSource->setCurrentIndex(panel->ComboBoxSource->findText(name));
    panel->ComboBoxSourceChange(panel->ComboBoxSource);
  }
  // Live video runs on `name`, the list shows it, and both the list and the Video button can
  // be used.
  void ExpectLiveOn(const QString& name) {
    EXPECT_TRUE(panel->transport.VideoOn);
    EXPECT_TRUE(panel->TransparentButton_Video->Down());
    EXPECT_EQ(panel->CapVideo1->GetConnectIndex(), panel->ComboBoxSource->findText(name));
    EXPECT_EQ(panel->ComboBoxSource->currentText(), name);
    ExpectUsable();
  }
  void ExpectUsable() {
    EXPECT_TRUE(panel->TransparentButton_Video->isEnabled());
    EXPECT_TRUE(panel->TransparentButton_Video->isVisible());
    EXPECT_TRUE(panel->ComboBoxSource->isEnabled());
  }

  // Delivers what the capture library posted, without moving the clock.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      platform::ProcessPostedMessages();
      QCoreApplication::processEvents();
    }
  }

  testsupport::TestCameras cameras{clock};
};

// ---- The first show ----

TEST_F(CameraChoice, TheStoredCameraOrTheNextThatOpensWithOneBoxAndOnlyAnOpenedCameraKept) {
  struct Case {
    const char* name;
    std::vector<Camera> installed;
    QString storedName, storedId;  // null: no such line
    const char* dialogChoice;      // the device dialog is shown and this is chosen (null: none)
    QString opened;                // the camera live video runs on (empty: none)
    QStringList boxes;
    QString keptName, keptId;  // in the settings file after the close
  } cases[] = {
      {"stored camera by identity, though its name is another's",
       {kUsb, kLaptop, kPattern},
       kUsb.name,
       kLaptop.id,
       nullptr,
       kLaptop.name,
       {},
       kLaptop.name,
       kLaptop.id},
      {"settings without identity: found by name, the identity added",
       {kUsb, kLaptop, kPattern},
       kLaptop.name,
       QString(),
       nullptr,
       kLaptop.name,
       {},
       kLaptop.name,
       kLaptop.id},
      {"renamed camera, same identity",
       {{QStringLiteral("Acme Cam 2"), kUsb.id}, kPattern},
       kUsb.name,
       kUsb.id,
       nullptr,
       QStringLiteral("Acme Cam 2"),
       {},
       QStringLiteral("Acme Cam 2"),
       kUsb.id},
      {"stored camera gone, one other",
       {kLaptop, kPattern},
       kUsb.name,
       kUsb.id,
       nullptr,
       kLaptop.name,
       {capture::FallbackCameraText(kUsb.name, kLaptop.name)},
       kLaptop.name,
       kLaptop.id},
      {"stored camera gone, two others: asked",
       {kLaptop, kDock, kPattern},
       kUsb.name,
       kUsb.id,
       "Dock Camera",
       kDock.name,
       {capture::MissingCameraText(kUsb.name)},
       kDock.name,
       kDock.id},
      {"stored camera gone, only the stand-in",
       {kPattern},
       kUsb.name,
       QString(),
       nullptr,
       kStandIn,
       {capture::FallbackCameraText(kUsb.name, kStandIn)},
       QString(),
       QString()},
      // Of two webcams the busy one may be free at the next start, which asks.
      {"stored camera busy, one other",
       {Refusing(kUsb), kLaptop, kPattern},
       kUsb.name,
       kUsb.id,
       nullptr,
       kLaptop.name,
       {capture::FallbackCameraText(kUsb.name, kLaptop.name)},
       QString(),
       QString()},
      {"stored camera busy, two others: the first, not kept",
       {kLaptop, Refusing(kUsb), kDock},
       kUsb.name,
       kUsb.id,
       nullptr,
       kLaptop.name,
       {capture::FallbackCameraText(kUsb.name, kLaptop.name)},
       QString(),
       QString()},
      {"no camera opens",
       {Refusing(kUsb)},
       kUsb.name,
       kUsb.id,
       nullptr,
       QString(),
       {kNoCamera},
       QString(),
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cameras.cameras = c.installed;
    Store(c.storedName, c.storedId);
    user.clearRecords();
    if (c.dialogChoice) ChooseInDialog(QString::fromLatin1(c.dialogChoice));
    app::TSKYVANE& p = Show();
    EXPECT_EQ(user.modals().size(), c.dialogChoice ? 1u : 0u);
    EXPECT_EQ(boxTexts(), c.boxes);
    if (c.opened.isEmpty()) {
      EXPECT_FALSE(p.transport.VideoOn);
      EXPECT_EQ(p.ComboBoxSource->currentIndex(), -1);
      ExpectUsable();
    } else {
      ExpectLiveOn(c.opened);
    }
    Close();
    const QStringList lines = iniLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("DeviceName=") + c.keptName))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("DeviceId=") + c.keptId))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(user.allAnswersUsed());
    panel.reset();
  }
}

TEST_F(CameraChoice, AfterNoCameraOpenedTheVideoButtonTriesAgain) {
  cameras.cameras = {Refusing(kUsb)};
  Store(kUsb.name, kUsb.id);
  app::TSKYVANE& p = Show();
  ASSERT_EQ(boxTexts(), QStringList{kNoCamera});
  cameras.cameras[0].refuses = false;  // the other program let go of it
  p.TransparentButton_VideoClick(p.TransparentButton_Video);
  ExpectLiveOn(kUsb.name);
  EXPECT_EQ(user.boxes().size(), 1u);
  Close();
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceId=") + kUsb.id));
}

TEST_F(CameraChoice, AStandInIsKeptOnlyWhenChosenSoAWebcamPluggedInLaterIsUsed) {
  // The first run without a webcam.
  cameras.cameras = {kPattern};
  Show();
  ExpectLiveOn(kStandIn);
  Close();
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceName=")));
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceId=")));
  // A webcam plugged in since: used without a question or a box, and kept.
  cameras.cameras = {kUsb, kPattern};
  Show();
  ExpectLiveOn(kUsb.name);
  // The user picks the stand-in in the list: now it is the user's camera.
  ChooseInList(kStandIn);
  ExpectLiveOn(kStandIn);
  Close();
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceName=") + kStandIn));
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceId=") + kStandInId));
  Show();
  ExpectLiveOn(kStandIn);
  EXPECT_TRUE(user.boxes().empty());
  EXPECT_TRUE(user.modals().empty());
}

TEST_F(CameraChoice, TheCameraInUseIsKeptWhenTheListChangesOrderWhileThePanelRuns) {
  cameras.cameras = {kUsb, kLaptop};
  Store(kLaptop.name, kLaptop.id);
  Show();
  ExpectLiveOn(kLaptop.name);
  // A camera plugged in before it in the list, one unplugged: the connect index 1 now names
  // another camera.
  cameras.cameras = {kDock, kUsb, kLaptop};
  Close();
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceName=") + kLaptop.name));
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceId=") + kLaptop.id));
}

// ---- The list ----

TEST_F(CameraChoice, AFailedSwitchGoesBackToTheCameraInUseAndLeavesEverythingUsable) {
  cameras.cameras = {kUsb, Refusing(kLaptop), kDock};
  Store(kUsb.name, kUsb.id);
  Show();
  ExpectLiveOn(kUsb.name);
  cameras.openings.clear();
  ChooseInList(kLaptop.name);
  EXPECT_EQ(cameras.openings, (std::vector<QString>{kLaptop.id, kUsb.id}));
  EXPECT_EQ(boxTexts(), QStringList{capture::FallbackCameraText(kLaptop.name, kUsb.name)});
  ExpectLiveOn(kUsb.name);
  EXPECT_TRUE(panel->TransparentButton_Close->isEnabled());
  // Another camera can still be chosen, and is kept.
  ChooseInList(kDock.name);
  ExpectLiveOn(kDock.name);
  Close();
  EXPECT_TRUE(iniLines().contains(QStringLiteral("DeviceId=") + kDock.id));
}

TEST_F(CameraChoice, TheListReadsTheCamerasAfreshWhenItOpensAndKeepsTheOneInUse) {
  cameras.cameras = {kUsb};
  Store(kUsb.name, kUsb.id);
  Show();
  ExpectLiveOn(kUsb.name);
  ASSERT_EQ(panel->ComboBoxSource->count(), 1);
  cameras.openings.clear();
  struct Step {
    const char* what;
    std::vector<Camera> present;
    QStringList listed;
  };
  const Step steps[] = {
      {"a camera plugged in, listed first", {kDock, kUsb}, {kDock.name, kUsb.name}},
      {"nothing changed", {kDock, kUsb}, {kDock.name, kUsb.name}},
      {"pulled out again", {kUsb}, {kUsb.name}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    cameras.cameras = step.present;
    panel->ComboBoxSource->showPopup();
    QStringList listed;
    for (int i = 0; i < panel->ComboBoxSource->count(); ++i)
      listed << panel->ComboBoxSource->itemText(i);
    EXPECT_EQ(listed, step.listed);
    panel->ComboBoxSource->hidePopup();
    // Reading the list opens no camera, and live video stays where it was.
    EXPECT_TRUE(cameras.openings.empty());
    EXPECT_TRUE(panel->transport.VideoOn);
    EXPECT_EQ(panel->ComboBoxSource->currentText(), kUsb.name);
    ExpectUsable();
  }
  // The camera that came is one choice away.
  cameras.cameras = {kDock, kUsb};
  panel->ComboBoxSource->showPopup();
  panel->ComboBoxSource->hidePopup();
  ChooseInList(kDock.name);
  ExpectLiveOn(kDock.name);
}

TEST_F(CameraChoice, AChoiceWhileRecordingNeitherEndsNorLosesTheRecording) {
  cameras.cameras = {kUsb, kLaptop};
  Store(kUsb.name, kUsb.id);
  for (int sizeClass : {0, 1, 2}) {
    SCOPED_TRACE(sizeClass);
    WriteSettings(QStringLiteral("[VideoSetup]\nVdoSize=%1\nDeviceName=%2\nDeviceId=%3\n")
                      .arg(sizeClass)
                      .arg(kUsb.name, kUsb.id)
                      .toUtf8());
    CreatePanel();
    auto* controller = new app::TControler(*panel);
    panel->Controler = controller;
    panel->show();
    ExpectLiveOn(kUsb.name);
    panel->TransparentButton_RecordClick(panel->TransparentButton_Record);
    Settle();
    ASSERT_TRUE(panel->transport.Recording);
    EXPECT_FALSE(panel->ComboBoxSource->isEnabled());
    // A choice that reaches the list anyway.
    cameras.openings.clear();
    ChooseInList(kLaptop.name);
    EXPECT_TRUE(cameras.openings.empty());
    EXPECT_TRUE(panel->transport.Recording);
    EXPECT_EQ(panel->ComboBoxSource->currentText(), kUsb.name);
    EXPECT_FALSE(panel->TransparentButton_Close->isEnabled());
    EXPECT_FALSE(controller->TransparentButtonClose->isEnabled());
    panel->TransparentButton_StopClick(panel->TransparentButton_Stop);
    Settle();  // the capture library reports the end
    EXPECT_FALSE(panel->transport.Recording);
    EXPECT_TRUE(panel->TransparentButton_Close->isEnabled());
    EXPECT_TRUE(panel->ComboBoxSource->isEnabled());
    panel.reset();
  }
}

}  // namespace
