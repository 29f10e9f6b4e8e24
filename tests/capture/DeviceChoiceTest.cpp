// When the panel asks for a capture device: several counted devices and no usable stored name.
// The fallback test-pattern camera after real webcams does not count; numbered test-pattern
// cameras do. The installed list comes from the capture library.
#include "capture/DeviceChoice.h"

#include <gtest/gtest.h>

#include "ovvideo/DeviceSource.h"
#include "ovvideo/TestPatternCamera.h"

namespace capture {
namespace {

const QString kPattern = QString::fromLatin1(ovvideo::TestPatternCamera::kName);

TEST(DeviceChoiceTest, WhenToAsk) {
  const QString cam1 = QStringLiteral("USB Camera");
  const QString cam2 = QStringLiteral("Laptop Camera");
  const QString pattern1 = kPattern + QStringLiteral(" 1");
  const QString pattern2 = kPattern + QStringLiteral(" 2");
  struct Case {
    const char* name;
    QStringList installed;
    QString stored;
    int counted;
    bool ask;
  };
  const Case cases[] = {
      {"nothing installed", {}, {}, 0, false},
      {"only the fallback", {kPattern}, {}, 1, false},
      {"one webcam and the fallback", {cam1, kPattern}, {}, 1, false},
      {"one webcam alone", {cam1}, {}, 1, false},
      {"two webcams and the fallback", {cam1, cam2, kPattern}, {}, 2, true},
      {"two webcams, one stored", {cam1, cam2, kPattern}, cam2, 2, false},
      {"two webcams, the fallback stored", {cam1, cam2, kPattern}, kPattern, 2, false},
      {"two webcams, stored one unplugged",
       {cam1, cam2, kPattern},
       QStringLiteral("Old Camera"),
       2,
       true},
      {"stored name in another case", {cam1, cam2, kPattern}, cam1.toUpper(), 2, true},
      {"two webcams without fallback", {cam1, cam2}, {}, 2, true},
      {"two numbered patterns", {pattern1, pattern2}, {}, 2, true},
      {"two numbered patterns, second stored", {pattern1, pattern2}, pattern2, 2, false},
      {"fallback not last counts", {kPattern, cam1}, {}, 2, true},
      {"one webcam, stored but unplugged", {cam2, kPattern}, cam1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountedDevices(c.installed), c.counted);
    EXPECT_EQ(NeedsDeviceChoice(c.installed, c.stored), c.ask);
  }
}

// Sets CORVANA_DEVICES and the system device source for one test, restoring both afterwards.
class SystemSourceWith {
 public:
  explicit SystemSourceWith(const char* setting) : saved_(qgetenv("CORVANA_DEVICES")) {
    qputenv("CORVANA_DEVICES", setting);
    ovvideo::setDeviceSource(nullptr);
  }
  ~SystemSourceWith() { qputenv("CORVANA_DEVICES", saved_); }

 private:
  QByteArray saved_;
};

TEST(DeviceChoiceTest, TheCaptureLibrarysListDrivesTheChoice) {
  struct Case {
    const char* setting;
    QStringList expected;
    bool ask;
  };
  const Case cases[] = {
      {"builtin", {kPattern}, false},
      {"builtin:2", {kPattern + QStringLiteral(" 1"), kPattern + QStringLiteral(" 2")}, true},
      {"builtin:3",
       {kPattern + QStringLiteral(" 1"), kPattern + QStringLiteral(" 2"),
        kPattern + QStringLiteral(" 3")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SystemSourceWith source(c.setting);
    const QStringList installed = InstalledCaptureDevices();
    EXPECT_EQ(installed, c.expected);
    EXPECT_EQ(NeedsDeviceChoice(installed, QString()), c.ask);
    EXPECT_FALSE(NeedsDeviceChoice(installed, installed.last()));
  }
}

}  // namespace
}  // namespace capture
