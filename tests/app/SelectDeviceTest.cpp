// The device dialog: its geometry from the picture, its texts, a tool window, and the choice a
// user makes through the scripted interaction (a device, Enter, Escape, no answer at all).
#include "app/SelectDevice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ScriptedInteraction.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {
namespace {

// Device names shared by the tests: the scripted choice picks the second, and Enter takes the
// first.
const QStringList kCameras{QStringLiteral("Front Camera"), QStringLiteral("Desk Camera"),
                           QStringLiteral("Corvana Test Pattern Camera")};

// Builds a solid-colour picture of the given size, or a null pixmap for an empty size, so a case
// can stand for having no picture.
QPixmap pictureOfSize(QSize size) {
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  return QPixmap::fromImage(image);
}

// The dialog takes the picture's size (389 by 278 without one), is centred on the primary screen,
// and places its controls from that size. For a 390 by 280 picture, OK sits at y = 280 - OK height
// - 35, and the label and the list are each 365 wide.
TEST(SelectDeviceTest, GeometryFollowsThePicture) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    QSize picture;  // empty: no picture
    QSize expected;
  };
  // The sizes lie both above and below the size used without a picture, so the dialog's size comes
  // from the picture alone.
  const Case cases[] = {
      {QSize(), QSize(389, 278)},
      {QSize(390, 280), QSize(390, 280)},
      {QSize(501, 321), QSize(501, 321)},
      {QSize(300, 211), QSize(300, 211)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.width());
    TForm_SelectDevice dialog(kCameras, pictureOfSize(c.picture));
    const int w = c.expected.width();
    const int h = c.expected.height();
    EXPECT_EQ(dialog.size(), c.expected);
    // Centring uses integer division: a 1920-wide screen and w = 389 give an x offset of 765.
    EXPECT_EQ(dialog.pos(), QPoint(screen.x() + (screen.width() - w) / 2,
                                   screen.y() + (screen.height() - h) / 2));
    EXPECT_EQ(dialog.Image->geometry(), QRect(0, 0, w, h));
    EXPECT_EQ(dialog.OK->y(), h - dialog.OK->height() - 35);
    EXPECT_GT(dialog.OK->height(), 0);
    EXPECT_EQ(dialog.Label_Select->x(), 15);
    EXPECT_EQ(dialog.Label_Select->width(), w - 25);
    EXPECT_EQ(dialog.ComboBoxDevice->x(), 5);
    EXPECT_EQ(dialog.ComboBoxDevice->width(), w - 25);
    // Everything stays inside the dialog, the list above the button.
    for (const QWidget* control :
         {static_cast<QWidget*>(dialog.Label_Select), static_cast<QWidget*>(dialog.ComboBoxDevice),
          static_cast<QWidget*>(dialog.OK)})
      EXPECT_TRUE(QRect(0, 0, w, h).contains(control->geometry()))
          << control->objectName().toStdString();
    // bottom() is the last row inside the list, so a value below OK's y means the two do not
    // overlap.
    EXPECT_LT(dialog.ComboBoxDevice->geometry().bottom(), dialog.OK->y());
  }
}

TEST(SelectDeviceTest, ListsTheDevicesAndIsAToolWindowWithoutButtons) {
  TForm_SelectDevice dialog(kCameras, QPixmap());
  ASSERT_EQ(dialog.ComboBoxDevice->count(), kCameras.size());
  for (int i = 0; i < kCameras.size(); ++i)
    EXPECT_EQ(dialog.ComboBoxDevice->itemText(i), kCameras[i]);
  EXPECT_EQ(dialog.ComboBoxDevice->currentIndex(), 0);
  EXPECT_FALSE(dialog.ComboBoxDevice->isEditable());
  // Masking with WindowType_Mask leaves only the window type, apart from the hint bits checked
  // next.
  EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                       Qt::WindowContextHelpButtonHint));
  EXPECT_TRUE(dialog.OK->isDefault());
  EXPECT_EQ(dialog.objectName(), QStringLiteral("Form_SelectDevice"));
  // Before the dialog has run, no name is chosen.
  EXPECT_TRUE(dialog.chosenName().isEmpty());

  // With no devices the list has no current item, which Qt reports as -1.
  TForm_SelectDevice none(QStringList{}, QPixmap());
  EXPECT_EQ(none.ComboBoxDevice->currentIndex(), -1);
}

// Each case runs the dialog modally through the scripted interaction and checks the result and
// chosenName.
TEST(SelectDeviceTest, TheChoiceThroughTheScriptedInteraction) {
  using Act = std::function<void(QDialog&)>;
  const Act chooseSecond = [](QDialog& d) {
    auto& dialog = static_cast<TForm_SelectDevice&>(d);
    dialog.ComboBoxDevice->setCurrentIndex(1);
    dialog.OK->click();
  };
  const Act pressEnter = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); };
  const Act pressEscape = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
  struct Case {
    const char* name;
    bool answered;  // false: no queued answer (the dialog is unexpected)
    Act act;
    int expectedResult;
    QString expectedName;
  };
  const Case cases[] = {
      {"second device", true, chooseSecond, QDialog::Accepted, kCameras[1]},
      {"enter takes the first", true, pressEnter, QDialog::Accepted, kCameras[0]},
      {"escape", true, pressEscape, QDialog::Rejected, QString()},
      {"closed without a choice", true, {}, QDialog::Rejected, QString()},
      {"no answer queued", false, {}, QDialog::Rejected, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh interaction for each case keeps modals() limited to this case's one dialog.
    platform::ScriptedInteraction user;
    user.install();
    // Rejected is the queued result. When the act itself accepts the dialog (a choice, Enter),
    // Accepted wins, and with no act the dialog ends rejected.
    if (c.answered) user.answerModal(QDialog::Rejected, c.act);
    TForm_SelectDevice dialog(kCameras, QPixmap());
    EXPECT_EQ(platform::userInteraction().runModal(dialog), c.expectedResult);
    EXPECT_EQ(dialog.chosenName(), c.expectedName);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(user.modals().size(), 1u);
    // A dialog counts as unexpected only when no answer was queued for it.
    EXPECT_EQ(user.modals()[0].unexpected, !c.answered);
    EXPECT_EQ(user.modals()[0].className, QStringLiteral("app::TForm_SelectDevice"));
    // The texts are set by the time the dialog is on screen.
    EXPECT_EQ(user.modals()[0].title, platform::LoadStr(82));
    // The title, label, button text and label font family all come from the string table.
    EXPECT_EQ(dialog.Label_Select->text(), platform::LoadStr(83));
    EXPECT_EQ(dialog.OK->text(), platform::LoadStr(56));
    EXPECT_EQ(dialog.Label_Select->font().family(), platform::LoadStr(50));
    EXPECT_TRUE(dialog.Label_Select->wordWrap());
  }
}

// The picture loaded from the build's panel folder lies within 40 by 30 pixels of the design size,
// and a folder without it gives a null pixmap.
TEST(SelectDeviceTest, TheBuildsPictureSizesTheDialogAndShowsBehindTheControls) {
  const QPixmap picture = TForm_SelectDevice::LoadPicture(QStringLiteral(CORVANA_PANEL_DIR));
  ASSERT_FALSE(picture.isNull());
  EXPECT_NEAR(picture.width(), TForm_SelectDevice::kDesignWidth, 40);
  EXPECT_NEAR(picture.height(), TForm_SelectDevice::kDesignHeight, 30);
  EXPECT_TRUE(TForm_SelectDevice::LoadPicture(QStringLiteral("/nonexistent")).isNull());

  TForm_SelectDevice dialog(kCameras, picture);
  dialog.show();
  // Both images are converted to RGB32 so their pixel values compare without format differences.
  const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
  dialog.hide();
  const QImage drawn = picture.toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), drawn.size());
  // Where no control lies, the dialog shows its picture; under the label the text differs.
  EXPECT_EQ(shown.pixel(2, shown.height() - 3), drawn.pixel(2, drawn.height() - 3));
  EXPECT_EQ(shown.pixel(shown.width() - 3, 2), drawn.pixel(drawn.width() - 3, 2));
  const QRect label = dialog.Label_Select->geometry();
  int differing = 0;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x)
      differing += shown.pixel(x, y) != drawn.pixel(x, y);
  // More than 50 differing pixels under the label show that its text is drawn over the picture.
  EXPECT_GT(differing, 50);
}

}  // namespace
}  // namespace app
