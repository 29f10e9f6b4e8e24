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

// Each row gives the installed names, the stored name, the expected count and whether to ask.
// Asking happens only with at least two counted devices and a stored name that matches no
// installed name exactly. A match is case-sensitive, so cam1 in upper case still asks. A trailing
// fallback after a webcam is not counted, but a leading one is.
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
    // The count and the decision are checked separately, so a row can show a count of 2 with no
    // asking when the stored name is installed.
    EXPECT_EQ(CountedDevices(c.installed), c.counted);
    EXPECT_EQ(NeedsDeviceChoice(c.installed, c.stored), c.ask);
  }
}

// A camera is found by its identity before its name, and the stand-in is never kept unchosen.
TEST(DeviceChoiceTest, FindingAndKeepingACamera) {
  // Each entry pairs a shown name with an identity string, and entry 2 is the fallback pattern.
  const DeviceList devices = {{QStringLiteral("USB Camera"), QStringLiteral("v4l2:by-id/usb-a")},
                              {QStringLiteral("USB Camera #2"), QStringLiteral("v4l2:by-id/usb-b")},
                              {kPattern, QStringLiteral("builtin:test-pattern")}};
  struct Find {
    const char* name;
    QString id, shown;
    int found;
  } finds[] = {
      {"identity", QStringLiteral("v4l2:by-id/usb-b"), {}, 1},
      {"identity before name", QStringLiteral("v4l2:by-id/usb-b"), QStringLiteral("USB Camera"), 1},
      {"gone identity, name still there", QStringLiteral("v4l2:by-id/usb-z"),
       QStringLiteral("USB Camera"), 0},
      {"name only", {}, QStringLiteral("USB Camera #2"), 1},
      {"neither", QStringLiteral("v4l2:by-id/usb-z"), QStringLiteral("Old"), -1},
      {"nothing stored", {}, {}, -1},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(FindDevice(devices, f.id, f.shown), f.found);
    // The list overload of NeedsDeviceChoice asks exactly when FindDevice finds nothing.
    EXPECT_EQ(NeedsDeviceChoice(devices, f.id, f.shown), f.found < 0);
  }

  EXPECT_FALSE(IsStandInCamera(devices, 0));
  EXPECT_TRUE(IsStandInCamera(devices, 2));
  EXPECT_FALSE(IsStandInCamera(devices, 3));
  struct Keep {
    const char* name;
    DeviceList devices;
    int opened;
    bool kept;
  } keeps[] = {
      {"one webcam of two counted", devices, 0, false},
      {"the stand-in", devices, 2, false},
      {"the only webcam", {devices[0], devices[2]}, 0, true},
      {"the stand-in alone", {devices[2]}, 0, false},
      {"nothing opened", devices, -1, false},
  };
  for (const Keep& k : keeps) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(KeepsUnchosenCamera(k.devices, k.opened), k.kept);
  }
}

TEST(DeviceChoiceTest, StartOrderTriesTheWantedThenThePreviousThenTheRest) {
  struct Case {
    const char* name;
    int count, wanted, previous;
    std::vector<int> order;
  } cases[] = {
      {"none wanted", 3, -1, -1, {0, 1, 2}},        {"wanted first", 3, 2, -1, {2, 0, 1}},
      {"then the previous", 4, 2, 3, {2, 3, 0, 1}}, {"wanted is the previous", 3, 1, 1, {1, 0, 2}},
      {"outside the list", 2, 5, -3, {0, 1}},       {"empty list", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartOrder(c.count, c.wanted, c.previous), c.order);
  }
}

// Sets CORVANA_DEVICES and the system device source for one test, restoring both afterwards.
class SystemSourceWith {
 public:
  // The old environment value is saved before overwriting. Passing nullptr to setDeviceSource
  // selects the system source, which builds its list from this setting.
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
  // "builtin" gives one unnumbered pattern camera. "builtin:N" gives N numbered ones, so asking
  // starts at two.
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
    // With the last installed name stored, no case asks.
    EXPECT_FALSE(NeedsDeviceChoice(installed, installed.last()));
    // Each with its identity, in the same order.
    const DeviceList devices = ListCaptureDevices();
    ASSERT_EQ(DeviceNames(devices), c.expected);
    // A single pattern has the plain identity. Numbered ones append ":" and their 1-based
    // position, so the second of "builtin:2" ends in ":2".
    for (std::size_t i = 0; i < devices.size(); ++i)
      EXPECT_EQ(devices[i].id, installed.size() == 1
                                   ? QStringLiteral("builtin:test-pattern")
                                   : QStringLiteral("builtin:test-pattern:%1").arg(i + 1));
  }
}

}  // namespace
}  // namespace capture
