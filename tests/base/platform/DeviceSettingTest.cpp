// Reading the CORVANA_DEVICES setting: the built-in devices alone, with one or several
// test-pattern cameras, with the machine's webcams, and values that ask for nothing.
#include "platform/DeviceSetting.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Rows give the expected builtinOnly, camera count, camera size and webcams flag; the size
// defaults to an empty QSize and webcams to false, so most rows leave them out.
TEST(DeviceSettingTest, ValuesTable) {
  struct Case {
    const char* value;
    bool builtinOnly;
    int cameras;
    QSize size = {};
    bool webcams = false;
  };
  // The rows show that the word is matched in any case and with spaces around it, a count outside
  // 1 to 10 or one that is not a number gives 1, and a size counts only as exactly WIDTHxHEIGHT
  // within range, even when the count beside it is rejected.
  const Case cases[] = {
      {"", false, 1},
      {"builtin", true, 1},
      {" BuiltIn\n", true, 1},
      {"builtin:2", true, 2},
      {"builtin: 3 ", true, 3},
      {"BUILTIN:10", true, 10},
      {"builtin:1", true, 1},
      {"builtin:11", true, 1},
      {"builtin:0", true, 1},
      {"builtin:-2", true, 1},
      {"builtin:two", true, 1},
      {"builtin:", true, 1},
      {"builtins", false, 1},
      {"hardware", false, 1},
      {"builtin2", false, 1},
      {"builtin:1:176x144", true, 1, {176, 144}},
      {"builtin:2: 640X480 ", true, 2, {640, 480}},
      {"builtin:x:352x288", true, 1, {352, 288}},
      {"builtin:1:352", true, 1},
      {"builtin:1:0x144", true, 1},
      {"builtin:1:99999x144", true, 1},
      {"builtin:1:176x144:9", true, 1},
      {"webcams", true, 1, {}, true},
      {" WebCams ", true, 1, {}, true},
      {"webcams:2", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const DeviceSetting setting = ParseDeviceSetting(QString::fromLatin1(c.value));
    EXPECT_EQ(setting.builtinOnly, c.builtinOnly);
    EXPECT_EQ(setting.builtinCameras, c.cameras);
    EXPECT_EQ(setting.builtinCameraSize, c.size);
    EXPECT_EQ(setting.webcams, c.webcams);
  }
}

TEST(DeviceSettingTest, ReadsTheEnvironment) {
  // The value and whether the variable was set are saved separately, since unset and empty differ,
  // and the last line restores the variable only if it was set before.
  const QByteArray saved = qgetenv("CORVANA_DEVICES");
  const bool wasSet = qEnvironmentVariableIsSet("CORVANA_DEVICES");
  qputenv("CORVANA_DEVICES", "builtin:2");
  // Each call reads the environment again, so the value put by qputenv is seen here and its
  // removal is seen two lines later.
  EXPECT_EQ(CurrentDeviceSetting().builtinCameras, 2);
  EXPECT_TRUE(CurrentDeviceSetting().builtinOnly);
  qunsetenv("CORVANA_DEVICES");
  EXPECT_FALSE(CurrentDeviceSetting().builtinOnly);
  if (wasSet) qputenv("CORVANA_DEVICES", saved);
}

}  // namespace
}  // namespace platform
