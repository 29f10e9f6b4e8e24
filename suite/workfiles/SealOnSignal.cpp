/*
 * Routes SIGTERM and SIGHUP to registered seal routines. When activeCount shows a routine is
 * registered, the handler only writes the signal number into a pipe. The detached sealing thread
 * reads that byte, runs sealAll under the registry lock and ends the process. With nothing
 * registered, the handler passes the signal to the disposition saved in previous.
 */
#include "workfiles/SealOnSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

namespace workfiles {

namespace {

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<int, SealOnSignal::Seal>& registry() {
  static std::map<int, SealOnSignal::Seal> r;
  return r;
}
int nextId = 1;  // guarded by registryMutex()
// Mirrors the registry's size so the handler can check it without taking the mutex.
std::atomic<int> activeCount{0};

int wakePipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP};
struct sigaction previous[2];

void onSignal(int number) {
  const int saved = errno;
  if (activeCount.load() > 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    if (::write(wakePipe[1], &byte, 1) == 1) {
      errno = saved;
      return;
    }
  }
  // Nothing records: the signal goes where it went before.
  const std::size_t slot = number == SIGTERM ? 0 : 1;
  // The slot order matches kSignals, with SIGTERM in 0 and SIGHUP in 1.
  const struct sigaction& before = previous[slot];
  // For a previous SIG_DFL, the default is restored and the signal is raised again so the default
  // action happens; for SIG_IGN nothing is done.
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(number, nullptr, nullptr);
  } else if (before.sa_handler != SIG_IGN && before.sa_handler != SIG_DFL) {
    before.sa_handler(number);
  } else if (before.sa_handler == SIG_DFL) {
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  errno = saved;
}

void sealingThread() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(wakePipe[0], &number, 1);
    if (got == 1) {
      // The exit status is 128 plus the signal number, and _exit skips static destructors and
      // atexit work.
      SealOnSignal::sealAll();
      ::_exit(128 + number);
    }
    // EINTR retries the read; end of file or any other error ends the thread.
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

}  // namespace

int SealOnSignal::add(Seal seal) {
  std::lock_guard<std::mutex> lock(registryMutex());
  const int id = nextId++;
  registry().emplace(id, std::move(seal));
  activeCount.store(static_cast<int>(registry().size()));
  return id;
}

void SealOnSignal::remove(int id) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry().erase(id);
  activeCount.store(static_cast<int>(registry().size()));
}

// The lock is held while the routines run, so a concurrent remove waits; clearing the registry
// afterwards keeps each routine to one run.
void SealOnSignal::sealAll() {
  std::lock_guard<std::mutex> lock(registryMutex());
  for (auto& [id, seal] : registry())
    if (seal) seal();
  registry().clear();
  activeCount.store(0);
}

int SealOnSignal::active() { return activeCount.load(); }

bool SealOnSignal::install() {
  // The static initializer runs the setup once, and later calls return its first result. The pipe
  // and the thread exist before any handler is installed, so a byte written by the handler always
  // has a reader.
  static const bool installed = [] {
    if (::pipe2(wakePipe, O_CLOEXEC) != 0) return false;
    try {
      std::thread(sealingThread).detach();
    } catch (...) {
      return false;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = onSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      if (::sigaction(kSignals[i], &action, &previous[i]) != 0) return false;
    }
    return true;
  }();
  return installed;
}

}  // namespace workfiles
