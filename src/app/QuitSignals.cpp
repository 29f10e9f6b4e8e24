/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback on the Qt event loop. The handler only writes
 * the signal number as one byte into a socket pair, and a QSocketNotifier on the read end wakes
 * readSignal, which takes a byte and calls onQuit. The pair's ends are process globals, so only
 * the first QuitSignals installs handlers; a later one reports installed() false and never calls
 * its onQuit.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {
namespace {

// The write end of the pair the handler signals through; a handler may only write to it.
int gSignalWriteEnd = -1;
int gSignalReadEnd = -1;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  // A failed write is ignored, so nothing here blocks or reports.
  if (gSignalWriteEnd >= 0) (void)!::write(gSignalWriteEnd, &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject* parent)
    : QObject(parent), onQuit_(std::move(onQuit)) {
  if (gSignalWriteEnd >= 0) return;  // one set of handlers per process
  int pair[2];
  // On failure nothing is installed, installed_ stays false and the signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  gSignalWriteEnd = pair[0];
  gSignalReadEnd = pair[1];
  notifier_ = new QSocketNotifier(gSignalReadEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) sigaction(number, &action, nullptr);
  installed_ = true;
}

QuitSignals::~QuitSignals() {
  if (!installed_) return;
  for (int number : kSignals) std::signal(number, SIG_DFL);
  delete notifier_;
  ::close(gSignalWriteEnd);
  ::close(gSignalReadEnd);
  gSignalWriteEnd = gSignalReadEnd = -1;
}

void QuitSignals::readSignal() {
  char byte = 0;
  // One byte is read per wake-up, so each signal received leads to one onQuit call.
  if (::read(gSignalReadEnd, &byte, 1) != 1) return;
  if (onQuit_) onQuit_();
}

}  // namespace app
