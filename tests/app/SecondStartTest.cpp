// A second start of the real program hands its file name to the running panel (this test
// process plays the first instance) and ends.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include "app/vmailmain.h"
#include "platform/RuntimeFolder.h"
#include "platform/ScriptedInteraction.h"
#include "platform/SingleInstance.h"
#include "platform/WindowRegistry.h"

namespace {

// How long a second start may take to hand over and end (it does so in well under a second).
constexpr int kEndLimitMs = 60000;

// Runs the started `program` to its end while this process's event loop keeps answering (it is
// the first instance). The exit code when the program ended normally within `limitMs`; nothing
// when it crashed or was still running at the limit (it is then killed).
std::optional<int> RunToEnd(QProcess& program, int limitMs) {
  QElapsedTimer waited;
  waited.start();
  while (program.state() != QProcess::NotRunning && waited.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    program.waitForFinished(20);
  }
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished(5000);
    return std::nullopt;
  }
  if (program.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return program.exitCode();
}

TEST(RunToEnd, TellsAnEndedProgramFromOneStillRunning) {
  struct Case {
    const char* script;
    int limitMs;
    std::optional<int> result;
  } cases[] = {
      {"exit 0", kEndLimitMs, 0},
      {"exit 3", kEndLimitMs, 3},
      {"sleep 30", 300, std::nullopt},            // still running at the limit
      {"kill -9 $$", kEndLimitMs, std::nullopt},  // crashed
  };
  for (const Case& c : cases) {
    QProcess program;
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)});
    ASSERT_TRUE(program.waitForStarted(20000)) << c.script;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(RunToEnd(program, c.limitMs), c.result) << c.script;
    EXPECT_LT(took.elapsed(), 20000) << c.script;
    EXPECT_EQ(program.state(), QProcess::NotRunning) << c.script << ": nothing is left running";
  }
}

class SecondStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    platform::SetRuntimeFolder(runtime.path() + QStringLiteral("/corvana"));
    user.install();
  }
  void TearDown() override { platform::SetRuntimeFolder({}); }

  // Starts the program as a user would and runs it to its end. Returns its exit code; a start
  // that did not end within the limit, or crashed, fails the test and gives -1.
  int startProgram(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CORVANA_PANEL_DIR "/Skyvane"), arguments);
    EXPECT_TRUE(program.waitForStarted(20000));
    const std::optional<int> code = RunToEnd(program, kEndLimitMs);
    EXPECT_TRUE(code.has_value()) << "the second start did not end normally within " << kEndLimitMs
                                  << " ms";
    return code.value_or(-1);
  }

  QTemporaryDir runtime;
  platform::ScriptedInteraction user;
};

TEST_F(SecondStart, HandsItsFileToTheRunningPanelAndEnds) {
  platform::SingleInstance marker(QStringLiteral("TSKYVANE"));
  ASSERT_EQ(marker.state(), platform::SingleInstance::State::Created);
  app::TSKYVANE panel(QStringLiteral("/nowhere/"));
  ASSERT_TRUE(platform::RegisterWindow(&panel.messageWindow(), QStringLiteral("TSKYVANE"),
                                       QStringLiteral("Corvana"), &panel)
                  .ok());

  EXPECT_EQ(
      startProgram({QStringLiteral("/n"), QStringLiteral("/V"), QStringLiteral("/data/hello.exe")}),
      0);
  EXPECT_EQ(panel.shell.CommandLineFile, QStringLiteral("/data/hello.exe"));
  EXPECT_EQ(user.beeps(), 1);

  // While recording, the hand-over is refused; the second start still ends normally.
  panel.transport.Recording = true;
  EXPECT_EQ(startProgram({QStringLiteral("/A"), QStringLiteral("/data/other.wav")}), 0);
  EXPECT_EQ(panel.shell.CommandLineFile, QStringLiteral("/data/hello.exe"));

  // An empty name ("/V" last) is ignored by the running panel.
  panel.transport.Recording = false;
  EXPECT_EQ(startProgram({QStringLiteral("/V")}), 0);
  EXPECT_EQ(panel.shell.CommandLineFile, QStringLiteral("/data/hello.exe"));
  EXPECT_EQ(user.beeps(), 1);
  platform::UnregisterWindow(&panel.messageWindow());
}

TEST_F(SecondStart, EndsSilentlyWhenThePanelHasNoWindowYet) {
  platform::SingleInstance marker(QStringLiteral("TSKYVANE"));
  ASSERT_TRUE(marker.state() == platform::SingleInstance::State::Created);
  EXPECT_EQ(startProgram({QStringLiteral("/V"), QStringLiteral("x.exe")}), 0);
}

}  // namespace
