// "vmsg record": a recording from the built-in camera and sound card on a manual clock becomes a
// message that the message check accepts, and bad usage or a missing device fail clearly.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MessageTestFiles.h"
#include "messagefile/MessageCheck.h"
#include "ovvideo/DeviceSource.h"
#include "platform/ManualClock.h"
#include "vmsg/RecordCommand.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace {

using namespace messagetest;

// The test installs its own device source and sound card, all driven by one manual clock, so a
// recording advances only when run() moves the clock.
class VmsgRecord : public testing::Test {
 protected:
  // Both fakes are installed process-wide before any test body starts a recording.
  VmsgRecord() {
    ovvideo::setDeviceSource(&devices);
    waveio::setSoundCard(&card);
  }
  // Posted messages are handled first, while the fakes are still installed; only then are the
  // global hooks cleared.
  ~VmsgRecord() override {
    platform::ProcessPostedMessages();
    ovvideo::setDeviceSource(nullptr);
    waveio::setSoundCard(nullptr);
  }
  // Moves the clock in 5 ms steps, letting the devices and the posted reports follow.
  void run(uint32_t ms) {
    // The clock moves in steps of 5, so a request that is not a multiple of 5 is rounded up:
    // run(3) still moves the clock by 5, and run(3000) takes 600 steps.
    for (uint32_t done = 0; done < ms; done += 5) {
      clock.advance(5);
      card.settle();
      platform::ProcessPostedMessages();
    }
  }

  // Members are built in the order they are declared, so the clock must stay above the devices and
  // the card, which are given it.
  platform::ManualClock clock{1000};
  ovvideo::BuiltinDevices devices{clock};
  waveio::VirtualSoundCard card{clock};
  QTemporaryDir dir;
};

TEST_F(VmsgRecord, ThreeSecondsBecomeAPlayableMessage) {
  struct Case {
    QSize size;
    bool sound;
  } cases[] = {{{352, 288}, true}, {{176, 144}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    vmsg::RecordOptions options;
    options.size = c.size;
    options.sound = c.sound;
    options.frameRate = 15;
    vmsg::MessageRecording recording;
    ASSERT_TRUE(recording.start(options).ok());
    run(3000);
    const platform::Status stopped = recording.stop();
    ASSERT_TRUE(stopped.ok()) << stopped.error().toStdString();
    const QString target = dir.filePath(QStringLiteral("m%1.exe").arg(c.size.width()));
    const platform::Status made = recording.assemble(PanelFile("_VExtract.exe"), target);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();

    const Bytes file = ReadBytes(target);
    const auto check = messagefile::CheckMessage(file);
    ASSERT_TRUE(check.ok()) << check.error().error().toStdString();
    EXPECT_EQ(check.value().header.width, c.size.width());
    EXPECT_EQ(check.value().header.height, c.size.height());
    // At 15 frames per second, 3 seconds gives 45 pictures. The last one starts at 44/15 s, about
    // 2933 ms.
    EXPECT_NEAR(static_cast<double>(check.value().frameCount), 45.0, 2.0);
    EXPECT_NEAR(static_cast<double>(check.value().lastFrameMs), 2933.0, 100.0);
    // GSM 6.10: 65 bytes for every 320 samples at 11025 samples/s.
    const double soundSeconds = check.value().audioBytes / 65.0 * 320.0 / 11025.0;
    if (c.sound) {
      EXPECT_NEAR(soundSeconds, 3.0, 0.1);
    } else {
      EXPECT_EQ(check.value().audioBytes, 0u);
    }
  }
}

TEST_F(VmsgRecord, AMissingDeviceFailsToStart) {
  vmsg::RecordOptions options;
  options.device = QStringLiteral("No Such Camera");
  vmsg::MessageRecording recording;
  const platform::Status started = recording.start(options);
  EXPECT_FALSE(started.ok());
  // The error must name the device that was asked for, not give a general failure.
  EXPECT_TRUE(started.error().contains(QStringLiteral("No Such Camera")));
}

// Each refused command line must give no options and an error containing the expected text. The
// last call shows that a full command line with every option fills every field.
TEST(VmsgRecordOptions, BadUsageIsRefused) {
  const struct {
    QStringList args;
    const char* problem;
  } cases[] = {
      {{"record", "--seconds", "3"}, "no output file"},
      {{"record", "--size", "320x240", "-o", "x.exe"}, "bad option"},
      {{"record", "--quality", "0", "-o", "x.exe"}, "bad option"},
      {{"record", "-o"}, "needs a value"},
      {{"record", "-o", "x.exe", "--seconds", "-o"}, "bad option"},
      {{"record", "--colour", "red", "-o", "x.exe"}, "bad option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QString error;
    // "-o" at the end has no value. After "--seconds", "-o" is read as its value and refused, and
    // 320x240 is refused while 640x480 below is accepted.
    EXPECT_FALSE(vmsg::ParseRecordOptions(c.args, error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String(c.problem))) << error.toStdString();
  }
  QString error;
  const auto options = vmsg::ParseRecordOptions({"record", "--seconds", "7", "--size", "640x480",
                                                 "--no-sound", "--quality", "90", "-o", "m.exe"},
                                                error);
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->seconds, 7);
  EXPECT_EQ(options->size, QSize(640, 480));
  EXPECT_FALSE(options->sound);
  EXPECT_EQ(options->quality, 90);
  EXPECT_EQ(options->output, QStringLiteral("m.exe"));
}

// Exit code 2 is expected for usage errors and 1 for a device that will not start, and a failed
// start must leave no output file.
TEST(VmsgRecordTool, ExitCodesForUsageAndDeviceFailures) {
  const QString vmsgPath = PanelFile("vmsg");
  const ProgramRun usage = messagetest::Run(vmsgPath, {"record", "--seconds", "2"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_TRUE(usage.err.contains(QStringLiteral("usage: vmsg record")));
  QTemporaryDir dir;
  const ProgramRun noDevice = messagetest::Run(
      vmsgPath,
      {"record", "--device", "No Such Camera", "-o", dir.filePath(QStringLiteral("x.exe"))});
  EXPECT_EQ(noDevice.exitCode, 1);
  EXPECT_FALSE(noDevice.crashed);
  EXPECT_TRUE(noDevice.err.contains(QStringLiteral("could not be started")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.exe"))));
}

}  // namespace
