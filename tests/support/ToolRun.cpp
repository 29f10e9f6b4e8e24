#include "support/ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

extern char** environ;

namespace corvana::test {
namespace {

using Clock = std::chrono::steady_clock;

// The file a program name stands for: itself when it holds a '/', else the first executable
// of that name in a PATH folder.
std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= folders.size()) {
    size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    const std::string folder = to > from ? folders.substr(from, to - from) : ".";
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return std::nullopt;
}

// The test's environment with the entries of `extra` set over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
  for (const std::string& entry : extra) {
    const std::string key = entry.substr(0, entry.find('=') + 1);
    std::erase_if(entries,
                  [&](const std::string& e) { return e.compare(0, key.size(), key) == 0; });
    entries.push_back(entry);
  }
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what a pipe holds now into `to`; false once the pipe is closed at the other end.
bool drain(int fd, std::string& to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      to.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// A descriptor that becomes readable when the process ends; -1 where the system has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& argv, const ToolLimits& limits) {
  ToolRun run;
  if (argv.empty()) {
    run.err = "no program named";
    return run;
  }
  const std::optional<std::string> program = findProgram(argv[0]);
  if (!program) {
    run.err = argv[0] + ": not found on PATH";
    return run;
  }
  // Everything the child needs is made before it is forked: between fork and exec it only
  // calls functions that are safe in a copy of a threaded process.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = environmentWith(limits.environment);
  std::vector<char*> argp = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  int out[2], err[2], failure[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]), ::close(out[1]);
    return run;
  }
  if (::pipe2(failure, O_CLOEXEC) != 0) {
    ::close(out[0]), ::close(out[1]), ::close(err[0]), ::close(err[1]);
    return run;
  }
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (limits.fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit size {};
      ::getrlimit(RLIMIT_FSIZE, &size);
      size.rlim_cur = static_cast<rlim_t>(limits.fileSizeLimit);
      ::setrlimit(RLIMIT_FSIZE, &size);
    }
    ::execve(program->c_str(), argp.data(), envp.data());
    const int reason = errno;
    [[maybe_unused]] const ssize_t told = ::write(failure[1], &reason, sizeof reason);
    ::_exit(127);
  }
  ::close(nothing);
  ::close(out[1]);
  ::close(err[1]);
  ::close(failure[1]);
  if (pid < 0) {
    ::close(out[0]), ::close(err[0]), ::close(failure[0]);
    run.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return run;
  }
  int reason = 0;
  ssize_t told = 0;
  do {
    told = ::read(failure[0], &reason, sizeof reason);
  } while (told < 0 && errno == EINTR);
  ::close(failure[0]);
  run.started = told != static_cast<ssize_t>(sizeof reason);
  if (!run.started) run.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(reason);

  // Read both pipes while the program runs. It has ended when its process descriptor turns
  // readable (or, without one, when waitpid says so); a program it started itself may keep the
  // pipes open after that, so the end of the pipes is not waited for.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  const int ended = processDescriptor(pid);
  bool outOpen = true, errOpen = true;
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    int wait = ended >= 0 ? -1 : 10;
    if (limits.timeoutMs > 0 && !run.timedOut) {
      const auto left = std::chrono::milliseconds(limits.timeoutMs) - (Clock::now() - start);
      const int leftMs = static_cast<int>(
          std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      wait = wait < 0 ? leftMs : std::min(wait, leftMs);
    }
    pollfd fds[3] = {
        {outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {ended, POLLIN, 0}};
    const int ready = ::poll(fds, 3, wait);
    if (ready < 0 && errno != EINTR) break;
    if (outOpen && fds[0].revents != 0) outOpen = drain(out[0], run.out);
    if (errOpen && fds[1].revents != 0) errOpen = drain(err[0], run.err);
    if (ended < 0 || fds[2].revents != 0) reaped = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!reaped && limits.timeoutMs > 0 && !run.timedOut &&
        Clock::now() - start >= std::chrono::milliseconds(limits.timeoutMs)) {
      ::kill(pid, SIGKILL);
      run.timedOut = true;
    }
  }
  if (!reaped) ::waitpid(pid, &status, 0);
  if (outOpen) drain(out[0], run.out);
  if (errOpen) drain(err[0], run.err);
  if (ended >= 0) ::close(ended);
  ::close(out[0]);
  ::close(err[0]);
  run.elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  if (run.started) {
    run.crashed = !WIFEXITED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

ToolRun runTool(const QString& program, const QStringList& arguments, const ToolLimits& limits) {
  std::vector<std::string> argv = {program.toLocal8Bit().toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toLocal8Bit().toStdString());
  return runTool(argv, limits);
}

}  // namespace corvana::test
