// A second start of the real program hands its file name to the running panel (this test
// process plays the first instance) and ends.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/vmailmain.h"
#include "platform/RuntimeFolder.h"
#include "platform/ScriptedInteraction.h"
#include "platform/SingleInstance.h"
#include "platform/WindowRegistry.h"

namespace {

class SecondStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    platform::SetRuntimeFolder(runtime.path() + QStringLiteral("/corvana"));
    user.install();
  }
  void TearDown() override { platform::SetRuntimeFolder({}); }

  // Starts the program as a user would and keeps this process's event loop running (it is the
  // first instance and must answer) until the program ends. Returns its exit code.
  int startProgram(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CORVANA_PANEL_DIR "/Skyvane"), arguments);
    EXPECT_TRUE(program.waitForStarted(20000));
    QElapsedTimer waited;
    waited.start();
    while (program.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      program.waitForFinished(20);
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return program.exitCode();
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

  EXPECT_EQ(startProgram({QStringLiteral("/n"), QStringLiteral("/V"), QStringLiteral("/data/hello.exe")}), 0);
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
