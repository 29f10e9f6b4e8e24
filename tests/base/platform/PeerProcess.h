// Starts the registry_peer helper as a real second process and reads the line it prints when
// it is ready; ends it when the test is over.
#pragma once

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace platform {

class PeerProcess {
 public:
  // Hang guard only: the helper prints its line as soon as it has started.
  static constexpr int kGuardMs = 60000;

  explicit PeerProcess(const QStringList& arguments) {
    process_.setProgram(QStringLiteral(REGISTRY_PEER));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
  }
  ~PeerProcess() { kill(); }

  // The first line the helper prints ("ready", "created", ...), or "" when it ended first.
  QString firstLine() {
    while (!process_.canReadLine()) {
      if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(kGuardMs)) {
        if (!process_.canReadLine()) return QString();
      }
    }
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
  }

  // Ends the helper at once (SIGKILL), as a crash would.
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kGuardMs);
  }

  // Closes the helper's input (the lock helper then ends normally).
  bool closeInputAndWait() {
    process_.closeWriteChannel();
    return process_.waitForFinished(kGuardMs) && process_.exitCode() == 0;
  }

  bool waitForEnd() { return process_.waitForFinished(kGuardMs); }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

}  // namespace platform
