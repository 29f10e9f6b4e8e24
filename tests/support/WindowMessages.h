// Test pieces for programs that talk through registered windows: a window registry of the run's
// own, and a real-time wait that keeps the run's events and posted window messages flowing.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "platform/MessageWindow.h"

namespace corvana::test {

// Every window of the run (and of the programs it starts) registers in a folder of its own, so
// windows of other runs on the machine are never found. Add it once per test program with
// testing::AddGlobalTestEnvironment.
class PrivateWindowRegistry : public testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

// Handles events until `done` or `ms` milliseconds of real time have passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::ProcessPostedMessages();
  }
  return done();
}

}  // namespace corvana::test
